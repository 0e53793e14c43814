// Writes the old-format level fixtures into a folder, each through a
// temporary file renamed over the target.
//   make_level_fixtures FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/level_fixtures.h"

namespace {

// The bytes go to a sibling file, the target's name plus ".tmp", so the rename stays within one
// folder and swaps the finished file in for the old one.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    // The inner block has ended by here, so the stream is closed before its file is renamed.
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_fixtures FOLDER\n");
        return 2;
    }
    std::filesystem::path folder(argv[1]);
    std::error_code error;
    // The error code is not looked at: a folder that could not be made shows up as a failed write
    // of the first fixture.
    std::filesystem::create_directories(folder, error);
    for (const level_fixtures::Fixture& fixture : level_fixtures::All()) {
        if (!WriteFileAtomically(folder / fixture.name, fixture.make())) {
            std::fprintf(stderr, "make_level_fixtures: can't write %s\n", (folder / fixture.name).string().c_str());
            return 1;
        }
    }
    return 0;
}
