// libFuzzer target for the engine printf's format parsing.
//
// Input layout: byte 0 picks the kinds of eight argument slots (with byte 1),
// bytes 2..17 give their values, the rest is the format text. Mismatched and
// missing arguments are part of what is fuzzed: they must read as 0 or an
// empty text, never crash. Checked invariants: the result's buffer is
// terminated at its length, the terminated length never exceeds the length,
// and every specifier consumes at least its '%' and never runs past the end.

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/kesp_sprintf.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 18) return 0;
    const unsigned kinds = data[0] | (data[1] << 8);
    const char* texts[] = {"abc", "", nullptr, "longer text with %d inside"};
    String stringArg("str");
    FormatArg slots[8];
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t a = data[2 + 2 * i], b = data[3 + 2 * i];
        const int value = static_cast<std::int8_t>(a) * 256 + b;
        switch ((kinds >> (2 * i)) & 3) {
            case 0:
                slots[i] = MakeFormatArg(value);
                break;
            case 1:
                slots[i] = MakeFormatArg(static_cast<long long>(value) * 0x100000001LL);
                break;
            case 2:
                slots[i] = MakeFormatArg(value / 7.0 * (b & 1 ? 1e6 : 1e-3));
                break;
            default:
                if (a & 1)
                    slots[i] = MakeFormatArg(stringArg);
                else
                    slots[i] = MakeFormatArg(texts[b & 3]);
                break;
        }
    }
    const std::string format(reinterpret_cast<const char*>(data + 18), size - 18);  // NUL-terminated copy
    const int argCount = data[1] % 9;  // sometimes fewer slots than the format asks

    FormatArgs list(slots, argCount);
    String result = Sprintf(format.c_str(), list);
    Check(result.mData != nullptr);
    Check(result.mData[result.mLength] == 0);
    Check(result.TerminatedLength() <= result.mLength);
    Check(list.Position() <= argCount);

    // Every specifier consumes at least its '%' and stays inside the format.
    const char* f = format.c_str();
    for (const char* p = std::strchr(f, '%'); p; p = std::strchr(p + 1, '%')) {
        FormatArgs again(slots, argCount);
        int consumed = -1;
        String* piece = String::ProcessSpecifier(p, consumed, again);
        Check(piece != nullptr);
        Check(consumed >= 1 && consumed <= static_cast<int>(std::strlen(p)));
        delete piece;
    }

    // The number texts under a word taken from the input.
    unsigned word;
    std::memcpy(&word, data + 2, sizeof word);
    long long value;
    std::memcpy(&value, data + 6, sizeof value);
    double dvalue;
    std::memcpy(&dvalue, data + 10, sizeof dvalue);
    String s;
    s.ParseLong(value, word);
    Check(s.mLength > 0 && s.mLength < 320);
    s.ParseDouble(dvalue, word);
    Check(s.mLength > 0 && s.mLength < 340);
    s.ParseChar(format.c_str(), word);
    return 0;
}
