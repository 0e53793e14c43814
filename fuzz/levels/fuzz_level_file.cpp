// The current level container: any bytes either read or give one of the
// container's texts, and whatever reads writes back to the same parts.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/levels/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LevelFileParts parts;
    std::string error;
    IsLevelFile(bytes.data(), static_cast<int>(bytes.size()));
    if (!ReadLevelFile(bytes, parts, &error)) {
        if (error != "not a .quorlet file" && error != "the file's compressed data is damaged" &&
            error != "the file's encoding is unknown" && error != "the file is damaged")
            std::abort();
        return 0;
    }
    LevelContentHash(parts.world);
    const std::string written = WriteLevelFile(parts);
    LevelFileParts again;
    if (!ReadLevelFile(written, again, &error)) std::abort();
    if (again.world != parts.world || again.session != parts.session || again.extra != parts.extra ||
        again.hasSession != parts.hasSession || again.hasExtra != parts.hasExtra || again.name != parts.name ||
        again.tags != parts.tags)
        std::abort();
    return 0;
}
