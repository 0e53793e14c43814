#pragma once
// A level's content named by the SHA-256 of its file's bytes: what
// publishing records, resume saves, waiting wins and community levels keep
// of the content they mean. 64 lower-case hexadecimal digits; "" for none.

#include <sys/stat.h>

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
// Keeps sha, of bytes read whole from the file at its real path, for
// KnownLevelFileSha256 while the file stays as st (a stat before the read)
// says, and a stat now still says.
void KnowLevelFileSha256(const std::string& real, const struct stat& st, const std::string& sha);
// Whether text is 64 lower-case hexadecimal digits.
bool IsSha256Text(const std::string& text);
