// Cloud keys from outside: the store's key-to-file-name rule and the
// restore's key-to-path mapping. A file name never holds a separator or
// names the folder or its parent; a restored path always lies below one of
// the table's file-name prefixes. The same bytes are also read as a file
// name listed in the store.
//
// Input: byte 0 picks the conversion table; the rest is the key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/kesp_cloudbackup.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/cloud_store.h"

namespace {

void CheckRestoreName(const std::string& key) {
    String name;
    if (!CloudKeyToRestoreName(String(key.c_str()), name)) return;
    const std::string n = name.c();
    std::string rest;
    bool below = false;
    for (const auto& pair : GetCloudConversions()) {
        const std::string prefix = pair.first.c();
        if (!prefix.empty() && Utils::StartsWithIgnoringCase(n, prefix)) {
            below = true;
            rest = n.substr(prefix.size());
            break;
        }
    }
    if (!below) std::abort();
    if (rest.find("..") != std::string::npos || rest.find("://") != std::string::npos) std::abort();
    if (rest.find('\\') != std::string::npos) std::abort();
    if (rest.find_first_not_of('/') == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kTables[] = {"", "sandbox://->/s/;cloud://->/c/", "sandbox://", "x->;;y->z"};
    SetCloudConversions(String(kTables[data[0] % 4]));
    std::string key(reinterpret_cast<const char*>(data + 1), size - 1);
    key = key.substr(0, key.find('\0'));

    std::string file;
    if (OS_Core::CloudKeyToFileName(key.c_str(), file)) {
        if (file.empty() || file == "." || file == ".." || file.size() > 200) std::abort();
        if (file.find_first_of("/\\") != std::string::npos) std::abort();
        // The listed key names the same file.
        std::string again;
        if (!OS_Core::CloudKeyToFileName(OS_Core::CloudFileNameToKey(file.c_str()).c_str(), again) || again != file)
            std::abort();
    }
    // The same bytes as a file name found in the store folder: its key
    // names that file again.
    if (key.find_first_of("/\\") == std::string::npos) {
        std::string back;
        const bool named = OS_Core::CloudKeyToFileName(OS_Core::CloudFileNameToKey(key.c_str()).c_str(), back);
        const bool valid = !key.empty() && key != "." && key != ".." && key.size() <= 200;
        if (named != valid || (valid && back != key)) std::abort();
    }
    CheckRestoreName(key);
    String below;
    if (IsNameBelow("sandbox://m/", ("sandbox://m/" + key).c_str())) {
        if (key.find("..") != std::string::npos || key.find("://") != std::string::npos) std::abort();
    }
    return 0;
}
