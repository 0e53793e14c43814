#pragma once
// Shared helpers of the level file tests: a scratch folder, whole-file reads
// and writes, and a capture of console lines.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"

struct TempFolder {
    std::filesystem::path dir;
    TempFolder() {
        char tmpl[] = "/tmp/ztp-levels-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempFolder() { std::filesystem::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian int32 appended to a byte string.
inline void PutInt(std::string& out, int value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xFF));
}

// Console lines written while the guard lives.
class ConsoleCapture {
public:
    ConsoleCapture() : mPrevious(gConsoleSink) {
        Lines().clear();
        gConsoleSink = &Sink;
    }
    ~ConsoleCapture() { gConsoleSink = mPrevious; }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Sink(const char* text) { Lines().push_back(text ? text : ""); }
    void (*mPrevious)(const char*);
};
