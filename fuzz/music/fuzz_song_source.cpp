// The song-source reader of tools/song_source over hostile bytes: it answers
// true or false with a reason, and an accepted source writes song text that
// the game's reader takes back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/music/beepbox_song.h"
#include "tools/song_source/song_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::string source(reinterpret_cast<const char*>(data), size);
    std::string text, error;
    if (!SongSourceToText(source, text, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    BeepBoxSong song;
    if (!song.Load(String(text.c_str()))) __builtin_trap();
    return 0;
}
