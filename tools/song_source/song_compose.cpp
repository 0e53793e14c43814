// Writes the song text of a song source:
//   song_compose SOURCE.song OUT.txt
// Prints "SONG WRITTEN N" (the text's length) or the reason the source was
// refused, with exit status 1.

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/song_source/song_source.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: song_compose SOURCE.song OUT.txt\n");
        return 2;
    }
    std::string source, text, error;
    if (!ReadWholeFile(argv[1], source)) {
        std::fprintf(stderr, "song_compose: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!SongSourceToText(source, text, &error)) {
        std::fprintf(stderr, "song_compose: %s:%s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text << "\n";
        out.close();
        if (!out) {
            std::fprintf(stderr, "song_compose: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "song_compose: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("SONG WRITTEN %zu\n", text.size());
    return 0;
}
