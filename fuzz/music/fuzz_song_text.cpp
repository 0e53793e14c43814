// The song-text reader over hostile bytes; an accepted song goes through the
// writer (both versions where it can) and must read back to the same model
// and write the same text again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

namespace {

void CheckWriter(BeepBoxSong& song, int version) {
    std::string written;
    if (!WriteSongText(song, version, written)) return;
    BeepBoxSong again;
    if (!again.Load(String(written.c_str()))) __builtin_trap();
    if (DescribeSong(again) != DescribeSong(song)) __builtin_trap();
    std::string rewritten;
    if (!WriteSongText(again, version, rewritten) || rewritten != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    BeepBoxSong song;
    if (!song.Load(String(text.c_str()))) return 0;
    CheckWriter(song, 6);
    CheckWriter(song, 5);
    return 0;
}
