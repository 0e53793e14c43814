#pragma once
// The current level and save file container: the magic "QVXL", an encoding
// byte (0 plain, 1 one zlib stream) and a short protobuf message whose
// length-delimited fields carry the parts of a level or save:
//   1 world (always written), 2 session, 3 extra, 4 name, 5 one tag each.
// Also the level content hash that identifies a level's content everywhere:
// FNV-1a of the world bytes (or of an old chunk file past its header),
// masked to 30 bits.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/kesp_string.h"

class IOBuffer;

struct LevelFileParts {
    std::string world;
    std::string session;
    std::string extra;
    bool hasSession = false;
    bool hasExtra = false;
    std::string name;
    std::vector<std::string> tags;

    LevelFileParts() = default;
    LevelFileParts(const LevelFileParts&) = default;
    LevelFileParts& operator=(const LevelFileParts&) = default;
    LevelFileParts(LevelFileParts&& other) noexcept;
    // Takes all seven fields; the source's strings and list are left empty.
    LevelFileParts& operator=(LevelFileParts&& other) noexcept;
};

// More than 4 bytes beginning with the magic.
bool IsLevelFile(const char* bytes, int length);
// The whole file: magic, encoding byte and the message, compressed only when
// that is strictly shorter.
std::string WriteLevelFile(const LevelFileParts& parts);
// False with one of the container's error texts through error (when given):
// "not a .quorlet file", "the file's compressed data is damaged", "the
// file's encoding is unknown" or "the file is damaged". Never throws.
bool ReadLevelFile(const std::string& bytes, LevelFileParts& parts, std::string* error = nullptr);
// The file at path through ReadLevelFile; "the file can't be read" when it
// gives no bytes.
bool LoadLevelFile(const String& path, LevelFileParts& parts, std::string* error = nullptr);

// FNV-1a, 32 bits.
uint32_t LevelContentHash(const std::string& world);
uint32_t LevelContentHash(const char* bytes, size_t length);
// The 30-bit content hash of the level file at path (0 .. 0x3FFFFFFF):
// a current-format file hashes its world part (0 when it cannot be read),
// an old chunk file everything after its version, root values, root child
// count and first child (the header with name and tags). Never fails.
int HashLevelContent(const String& path);
// The same of a level file's bytes.
int HashLevelBytes(const char* data, size_t size);
// Moves the buffer's read position past one chunk of the old chunk format
// and all its descendants, stopping where the data runs out.
void SkipSaveGameChunk(IOBuffer& buffer);
