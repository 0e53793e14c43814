#pragma once
// The program's arguments as one command line: the program's path first, the
// arguments separated by one blank, a blank inside an argument written as
// "{::SPACE::}".

#include <string>

inline std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        for (const char* c = argv[i] ? argv[i] : ""; *c; ++c) {
            if (*c == ' ')
                line += "{::SPACE::}";
            else
                line += *c;
        }
    }
    return line;
}
