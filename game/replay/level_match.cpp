// A level file against the level a recording names.

#include "game/replay/level_match.h"

#include <cstdio>

#include "engine/foundation/host.h"
#include "engine/foundation/sha256.h"
#include "game/levels/level_file.h"
#include "game/replay/recording.h"

namespace {

// A missing key and an empty value both give "", so the callers treat them alike.
std::string HeaderValue(const std::map<std::string, std::string>& header, const char* key) {
    const auto it = header.find(key);
    return it == header.end() ? std::string() : it->second;
}

}  // namespace

std::string BuiltinLevelNamed(const std::map<std::string, std::string>& header) {
    const std::string path = HeaderValue(header, "level_file");
    static const char kData[] = "data://";
    if (path.compare(0, sizeof kData - 1, kData) != 0) return std::string();
    std::string name = path.substr(sizeof kData - 1);
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
        return std::string();
    // Read as unsigned, so the bytes of UTF-8 letters, 0x80 and up, don't turn negative and fail
    // as control characters.
    for (unsigned char c : name)
        if (c < 32 || c == 0x7F) return std::string();
    const size_t dot = name.rfind('.');
    if (dot == 0) return std::string();
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Answers two separate questions: same comes from the header's digest or hash, isBuiltin from
// comparing bytes, and neither affects the other. When a SHA-256 is given, level_hash isn't
// consulted, even on a mismatch.
LevelMatch MatchRecordedLevel(const std::map<std::string, std::string>& header, std::string_view level,
                              const std::string& shown) {
    LevelMatch m;
    const std::string digest = Utils::Sha256Bytes(level);
    m.sha256 = Utils::HexOf(digest);
    const std::string named = HeaderValue(header, "level_sha256");
    const std::string hash = HeaderValue(header, "level_hash");
    m.namedBySha256 = !named.empty();
    if (m.namedBySha256) {
        m.same = named == m.sha256;
        if (!m.same)
            m.difference = "the level copy " + ReplayShown(shown, 1024) + " has SHA-256 " + m.sha256 +
                           ", the recording's level has " + ReplayShown(named, 64);
    } else if (hash.empty()) {
        m.difference = "the recording names no level (its header has no level_hash)";
    } else {
        char hex[16];
        // Padded to eight digits because the comparison is of text: 0x1a2b has to read "00001a2b".
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(HashLevelBytes(level.data(), level.size())));
        m.same = hash == hex;
        if (!m.same)
            m.difference = "the level copy " + ReplayShown(shown, 1024) + " is level " + hex +
                           ", the recording's level is " + ReplayShown(hash);
    }
    m.builtin = BuiltinLevelNamed(header);
    if (!m.builtin.empty()) {
        int count = 0;
        // The header's full path is read, extension included, and only after BuiltinLevelNamed has
        // accepted it. The buffer is this function's to delete; null, when nothing could be read,
        // leaves isBuiltin false.
        char* bytes = Host().ReadFile(HeaderValue(header, "level_file").c_str(), &count);
        m.isBuiltin = bytes && count >= 0 && static_cast<size_t>(count) == level.size() &&
                      std::string_view(bytes, static_cast<size_t>(count)) == level;
        delete[] bytes;
    }
    return m;
}
