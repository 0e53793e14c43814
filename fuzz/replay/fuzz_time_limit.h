#pragma once
// A time limit for every input of the recording targets: a reader whose work
// grows faster than its input shows up as a timeout. Adds "-timeout=5" to
// the command line when it gives none (libFuzzer reads its flags after
// LLVMFuzzerInitialize).

#include <cstring>
#include <vector>

inline void AddRecordingTimeLimit(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-timeout=", 9) == 0) return;
    static std::vector<char*> args;
    static char limit[] = "-timeout=5";
    args.assign(*argv, *argv + *argc);
    args.push_back(limit);
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
}
