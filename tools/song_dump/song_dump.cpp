// song_dump SONG.txt
//
// Reads a song text file through the virtual file system and the song
// reader, and prints the model in the fixed form of DescribeSong
// (tools/song_text/song_text.h): a "song" line, then per channel its
// "channel" line, its "instrument" lines and its "pattern" lines each
// followed by that pattern's "note" lines; then "SONG READ" (exit 0). A song
// the reader refuses prints only "SONG REFUSED" (exit 1). Misuse or a file
// that cannot be read prints a message on standard error (exit 2).
//
// One line end at the end of the file is not part of the song and is
// dropped; any other character is read as song text.

#include <cstdio>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "game/music/beepbox_song.h"
#include "tools/song_text/song_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: song_dump SONG.txt\n");
        return 2;
    }
    IOBuffer file;
    file.SetFileSource(argv[1]);
    if (file.mError) {
        std::fprintf(stderr, "song_dump: cannot read %s\n", argv[1]);
        return 2;
    }
    std::string text(file.mData ? file.mData : "", file.mData ? static_cast<size_t>(file.mSize) : 0);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();

    BeepBoxSong song;
    if (!song.Load(String(text.c_str()))) {
        std::fputs("SONG REFUSED\n", stdout);
        return 1;
    }
    std::fputs(DescribeSong(song).c_str(), stdout);
    std::fputs("SONG READ\n", stdout);
    return 0;
}
