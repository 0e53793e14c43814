// Every line reader over hostile text, each until the data is used up.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/kesp_iobuffer.h"

namespace {

template <class Read>
void UseUp(const uint8_t* data, size_t size, Read read) {
    IOBuffer b;
    b.SetMemorySource(data, static_cast<int>(size));
    // Every call consumes at least one byte, so size + 1 calls always suffice.
    for (size_t guard = 0; b.mCursor < b.mSize; ++guard) {
        if (guard > size) __builtin_trap();
        int before = b.mCursor;
        read(b);
        if (b.mCursor <= before || b.mCursor > b.mSize) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UseUp(data, size, [](IOBuffer& b) { b.ReadLine(); });
    UseUp(data, size, [](IOBuffer& b) { b.ReadRawLine(); });
    UseUp(data, size, [](IOBuffer& b) { b.ReadINILine('{', '}'); });
    UseUp(data, size, [](IOBuffer& b) {
        char dest[16];
        b.ReadLine(dest, sizeof dest);
    });
    static const String delimiters(";,");
    UseUp(data, size, [](IOBuffer& b) { b.ReadCLine(delimiters, true); });
    UseUp(data, size, [](IOBuffer& b) { b.ReadCLine(delimiters, false); });
    return 0;
}
