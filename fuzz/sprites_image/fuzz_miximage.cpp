// ".miximage" packs: any bytes are read without a fault, and unpacking one
// writes only the two files beside it under an accepted extension, removing
// the pack only once both are written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_image.h"

namespace {

// Files in memory.
class MemoryFiles : public HostServices {
public:
    char* ReadFile(const char* path, int* count) override {
        auto found = mFiles.find(path);
        if (found == mFiles.end()) {
            *count = 0;
            return nullptr;
        }
        *count = static_cast<int>(found->second.size());
        // The array is a separate copy that nothing in this class frees. The extra byte keeps the
        // allocation non-empty for an empty file; it is left unset and not included in the count.
        char* bytes = new char[found->second.size() + 1];
        std::memcpy(bytes, found->second.data(), found->second.size());
        return bytes;
    }
    bool WriteFile(const char* path, const char* bytes, int count) override {
        if (mRefuse && std::strstr(path, mRefuse)) return false;
        mFiles[path] = std::string(bytes ? bytes : "", bytes ? static_cast<size_t>(count) : 0);
        return true;
    }
    bool DoesFileExist(const char* path) override { return mFiles.count(path) != 0; }
    int DeleteFile(const char* path) override { return mFiles.erase(path) ? 0 : -1; }

    std::map<std::string, std::string> mFiles;
    const char* mRefuse = nullptr;
};

bool Accepted(const std::string& path, const char* prefix) {
    if (path.compare(0, std::strlen(prefix), prefix) != 0) return false;
    const std::string ext = path.substr(std::strlen(prefix));
    return ext == "png" || ext == "jpg" || ext == "gif";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    IOBuffer source;
    source.SetMemorySource(data, static_cast<int>(size));
    MixImagePack pack;
    const bool accepted = ReadMixImage(source, pack);
    if (accepted && (!IsMixImageExtension(pack.mAlphaExtension) || !IsMixImageExtension(pack.mColourExtension)))
        abort();
    // Checked for a rejected pack too: whatever was filled in before the rejection must still fit
    // the input.
    if (pack.mAlphaFile.mSize + pack.mColourFile.mSize > static_cast<int>(size)) abort();

    // Unpacked through the files, with every write allowed, then with the
    // colour file's write refused.
    for (const char* refuse : {static_cast<const char*>(nullptr), "images://n."}) {
        // A new store for each pass, so files written by the first cannot satisfy the checks of
        // the second.
        MemoryFiles files;
        files.mRefuse = refuse;
        ScopedHost host(&files);
        const std::string packPath = "images://n.miximage";
        files.mFiles[packPath] = std::string(reinterpret_cast<const char*>(data), size);
        const bool unpacked = UnpackMixImage("images://n");
        // Success and the pack's removal must go together; a failed unpacking has to leave the
        // pack in place.
        if (unpacked != (files.mFiles.count(packPath) == 0)) abort();
        if (unpacked && refuse) abort();
        for (const auto& [path, bytes] : files.mFiles) {
            if (path == packPath) continue;
            if (!Accepted(path, "images://n_alpha.") && !Accepted(path, "images://n.")) abort();
        }
        // With the pack gone, the two entries left are the alpha and colour files. After a failure
        // the number is not checked, since the alpha file may already be written when the colour
        // file is refused.
        if (unpacked && files.mFiles.size() != 2) abort();
    }
    return 0;
}
