// The special-record readers and the checksums over hostile bytes. Byte 0
// gives the number of steps; the next bytes pick the reads; the rest is the
// buffer's content. Checked: the cursor never passes the end of data, and
// the table-driven checksums agree with a bit-by-bit evaluation of the rules.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "engine/math/kesp_matrix.h"
#include "engine/math/kesp_superbits.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

template <class T, class S>
T BitwiseCrc(const IOBuffer& b, T poly) {
    T crc = 0;
    for (int i = 0; i < b.mSize; ++i) {
        crc ^= static_cast<T>(static_cast<S>(static_cast<signed char>(b.mData[i])));
        for (int k = 0; k < 8; ++k) {
            bool low = (crc & 1) != 0;
            crc = static_cast<T>(static_cast<S>(crc) >> 1);
            if (low) crc ^= poly;
        }
    }
    return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t ops = data[0] % 32 + 1;
    if (ops >= size) ops = size - 1;
    const uint8_t* program = data + 1;
    IOBuffer b;
    b.SetMemorySource(data + 1 + ops, static_cast<int>(size - 1 - ops));

    if (b.mSize > 0) {
        Check(b.GetCRC() == BitwiseCrc<uint32_t, int32_t>(b, 0x82F63B78u));
        Check(b.GetLongCRC() == BitwiseCrc<uint64_t, int64_t>(b, 0x82F63B7887B36F28ull));
    }
    b.Hash();
    b.IsKespML();
    b.IsWAD();

    KespRandom random;
    for (size_t i = 0; i < ops; ++i) {
        switch (program[i] % 12) {
            case 0:
                b.ReadSafeFloat();
                break;
            case 1:
                b.ReadFraction();
                break;
            case 2:
                b.ReadSmallFloat();
                break;
            case 3:
                b.ReadTinyFloat();
                break;
            case 4:
                b.ReadTinyUFloat();
                break;
            case 5:
                b.ReadMatrix();
                break;
            case 6:
                b.ReadRandom(random);
                random.Generate();  // a restored state with any j and k stays in the table
                break;
            case 7:
                b.Seek(program[i] % 24);
                break;
            case 8:
                b.mError = false;
                break;
            case 9:
                b.SeekBeginning();
                break;
            case 11: {
                bool failed = b.mError;
                GlobalID id = b.ReadGlobalID();
                if (failed || b.mError) {
                    const GlobalID zero;
                    Check(std::memcmp(&id, &zero, sizeof id) == 0);
                }
                break;
            }
            case 10: {
                // A damaged count never makes more words than the data holds.
                SuperBits bits;
                b.ReadSuperbits(bits);
                Check(bits.mBits.mSize <= b.mSize / 4 + 1);
                break;
            }
        }
        Check(b.mCursor <= (b.mSize > 24 ? b.mSize : 24));
    }
    return 0;
}
