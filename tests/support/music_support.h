#pragma once
// Helpers shared by the music tests: console capture, a bit writer for
// hand-built song text fields, and song loading.

#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

namespace music_test {

// Collects the console lines written while it is installed.
struct ConsoleCapture : HostServices {
    std::vector<std::string> lines;
    void ConsoleLine(const char* text) override { lines.emplace_back(text ? text : ""); }
};

inline const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";

// Bits assembled by hand, packed six per character, most significant first.
class BitText {
public:
    // Bits given as text of "0" and "1"; blanks are ignored.
    BitText& Bits(const char* bits) {
        for (const char* c = bits; *c; ++c)
            if (*c == '0' || *c == '1') mBits.push_back(*c == '1');
        return *this;
    }
    std::string Pack() const {
        std::string out;
        for (size_t c = 0; c * 6 < mBits.size(); ++c) {
            int v = 0;
            for (size_t b = 0; b < 6; ++b) {
                size_t i = c * 6 + b;
                v = (v << 1) | (i < mBits.size() && mBits[i] ? 1 : 0);
            }
            out += kDigits[v];
        }
        return out;
    }
    // A "p" field: tag, length header and the packed bits.
    std::string PatternField() const {
        std::string packed = Pack();
        std::string digits;
        for (size_t rest = packed.size(); rest > 0; rest /= 64) digits.insert(digits.begin(), kDigits[rest % 64]);
        return "p" + std::string(1, kDigits[digits.size()]) + digits + packed;
    }

private:
    std::vector<bool> mBits;
};

// Loads text into a fresh song; answers the printed model or "REFUSED".
inline std::string Read(const std::string& text) {
    BeepBoxSong song;
    if (!song.Load(String(text.c_str()))) return "REFUSED";
    return DescribeSong(song);
}

}  // namespace music_test
