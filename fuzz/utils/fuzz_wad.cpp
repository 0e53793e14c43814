// The WAD unpacker over hostile archives. Files go to an in-memory host, so
// nothing touches the disk. Checked: every written path is the target folder,
// a backslash and a relative name without a ".." part, scheme or leading
// separator; the bytes written never exceed the input; a true result means
// the whole input was consumed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_wad.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

const std::string kFolder = "mem://out";

struct MemoryHost : HostServices {
    bool WriteFile(const char* path, const char* bytes, int count) override {
        Check(count >= 0);
        std::string p = path;
        Check(p.compare(0, kFolder.size() + 1, kFolder + "\\") == 0);
        std::string name = p.substr(kFolder.size() + 1);
        Check(!name.empty() && name[0] != '/' && name[0] != '\\');
        Check(name.find("://") == std::string::npos);
        Check(!(name.size() >= 2 && name[1] == ':'));
        std::string parts = "/" + name + "/";
        for (char& c : parts)
            if (c == '\\') c = '/';
        Check(parts.find("/../") == std::string::npos);
        written += count;
        return true;
    }
    bool MakeDirectory(const char*) override { return true; }
    long long written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryHost host;
    ScopedHost scoped(&host);
    // Inputs without the marker would mostly be refused at once: put it in
    // front when byte 0 is even.
    std::string input;
    if (size > 0 && (data[0] & 1) == 0) input = kWadMarker;
    if (size > 0) input.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    IOBuffer b;
    b.SetMemorySource(input.data(), static_cast<int>(input.size()));
    Array<String> written;
    bool ok = ExtractWAD(b, String(kFolder.c_str()), &written);
    Check(host.written <= static_cast<long long>(input.size()));
    Check(b.mCursor <= b.mSize);
    if (ok) Check(b.mCursor == b.mSize && !b.mError);
    return 0;
}
