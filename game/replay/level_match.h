#pragma once
// Whether a level file is the level a recording names: by the SHA-256 of its
// bytes when the header gives one, else (a recording of an older game) by
// its 30-bit content hash; and, for a header that names a built-in level,
// whether the file is that level byte for byte.

#include <map>
#include <string>
#include <string_view>

struct LevelMatch {
    // The file is the recording's level.
    bool same = false;
    // The header names its level by SHA-256 (a recording of this game).
    bool namedBySha256 = false;
    // The file's SHA-256, 64 lower-case hexadecimal digits.
    std::string sha256;
    // Why it isn't the recording's level, for the report.
    std::string difference;
    // The built-in level the header names ("" for none), and whether the
    // file is that level byte for byte.
    std::string builtin;
    bool isBuiltin = false;
};

// The match of level (the bytes of a level file, shown as shown) with the
// level a recording's header names.
LevelMatch MatchRecordedLevel(const std::map<std::string, std::string>& header, std::string_view level,
                              const std::string& shown);

// The built-in level a header names by its "level_file" ("data://NAME.EXT"
// with no folder in it): NAME; "" for none.
std::string BuiltinLevelNamed(const std::map<std::string, std::string>& header);
