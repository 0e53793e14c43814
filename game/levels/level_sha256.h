#pragma once
// A level's content named by the SHA-256 of its file's bytes: what
// publishing records, resume saves, waiting wins and community levels keep
// of the content they mean. 64 lower-case hexadecimal digits; "" for none.

#include <string>

#include "engine/foundation/kesp_string.h"

std::string LevelSha256(const std::string& bytes);
// Of the file at path (virtual or real), read now; "" when it can't be read
// whole or holds more than 64 MiB.
std::string LevelFileSha256(const String& path);
// The same, known again by the file's device, inode, size and modification
// time, so that a listing hashes each file once; for what the pages show,
// never for what the game decides.
std::string KnownLevelFileSha256(const String& path);
// Whether text is 64 lower-case hexadecimal digits.
bool IsSha256Text(const std::string& text);
