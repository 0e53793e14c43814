// The typed, string and block readers over hostile bytes. The first byte of
// each step picks the read; the rest of the input is the buffer's content.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/kesp_iobuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Between 1 and 32 steps, cut so that the step bytes stay inside the input. A first byte of 40
    // asks for 9 steps; with 5 bytes in all that becomes 4, and the buffer's content is empty.
    size_t ops = data[0] % 32 + 1;
    if (ops >= size) ops = size - 1;
    const uint8_t* program = data + 1;
    IOBuffer b;
    b.SetMemorySource(data + 1 + ops, static_cast<int>(size - 1 - ops));
    char dest[64];
    for (size_t i = 0; i < ops; ++i) {
        // The same byte picks the read and gives its operand, so the two are tied: 30 picks case
        // 10 and reads 30 % 16 = 14 bytes, well within dest.
        switch (program[i] % 20) {
            case 0:
                b.ReadChar();
                break;
            case 1:
                b.ReadBool();
                break;
            case 2:
                b.ReadShort();
                break;
            case 3:
                b.ReadInt();
                break;
            case 4:
                b.ReadFloat();
                break;
            case 5:
                b.ReadLongLong();
                break;
            case 6:
                b.ReadDouble();
                break;
            case 7:
                b.ReadString();
                break;
            case 8:
                b.ReadBytes(dest, sizeof dest);
                break;
            case 9: {
                IOBuffer inner;
                b.ReadBuffer(inner);
                // A nested block comes out of the outer buffer's bytes, so it can't be the larger
                // of the two.
                if (inner.mSize > b.mSize) __builtin_trap();
                break;
            }
            case 10:
                b.ReadRaw(dest, program[i] % 16);
                break;
            case 11:
                b.PeekChar(program[i] % 8);
                break;
            case 12:
                b.IsPeekString(program[i] % 4, "ab");
                break;
            case 13:
                b.PeekReadBytes();
                break;
            case 14:
                // Clearing the flag between steps lets later reads run from wherever an earlier
                // one left the cursor.
                b.mError = false;
                break;
            case 15:
                b.Rewind(program[i] % 9);
                break;
            case 16:
                b.FastForward(program[i] % 9);
                break;
            case 17:
                b.ToString(program[i] % 8);
                break;
            case 18: {
                QuickStack s;
                // Pushes at most 16 bytes; with fewer than 8 in the buffer, the pop asks for more
                // than was pushed.
                s.Push(b.mData, b.mSize < 16 ? b.mSize : 16);
                s.Pop(dest, 8);
                break;
            }
            case 19:
                b.WriteInt(static_cast<int>(i));
                break;
        }
        // Tested after every step, so the trap falls on the step that moved the cursor below zero.
        if (b.mCursor < 0) __builtin_trap();
    }
    return 0;
}
