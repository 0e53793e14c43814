#pragma once
// The local cloud store: each value is one file in the "FakeCloud" folder on
// the user's desktop, named after its key with every run of one separator
// turned into "~". The folder is private (0700) and so are its files (0600).

#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

namespace OS_Core {

// The store folder: the desktop folder followed by "FakeCloud/".
std::string CloudStoreFolder();
// The file name of a key: '/' and '\\' become '~', and a separator equal to
// the one just before it is dropped. False for a name the store refuses
// ("", "." or "..", or longer than a file name may be).
bool CloudKeyToFileName(const char* key, std::string& name);
// The key a file name stands for: '~' back to '/', or to "//" after a ':'
// (the separator run of a scheme); a run of tildes alternates '/' and '\\'.
// The key names the same file again, and a key with single separators comes
// back as it was stored.
std::string CloudFileNameToKey(const char* name);

// Writes the value as the key's file; false when the key is refused or the
// file could not be written.
bool PutCloud(const char* key, const void* data, int length, bool unused = false);
// A new byte array (delete[]) with the key's value and its length; false
// with null and 0 when the value is missing, empty or the key is refused.
bool GetCloud(const char* key, char** data, int* length);
// "*.*" or "" removes the whole store folder; any other key its file.
void DeleteCloud(const char* key);
// Puts a new copy (delete[]) of every stored key at indexes 0, 1, 2 ... of
// keys, growing it as needed.
void EnumCloud(Array<char*>& keys);
// Whether the store held no file when first asked; later calls repeat that.
bool IsCloudEmpty();
// Forgets IsCloudEmpty's answer (tests).
void ResetCloudEmpty();
bool HasCloud();
bool GetCloudStatus();
// The key unchanged.
String CloudKeyEncode(const char* key, char unused = '_');
String CloudKeyUnencode(const char* key, char unused = '_');

}  // namespace OS_Core
