// Feeds arbitrary bytes to the UTF-8 walkers and the base64 decoder.
// Checks the invariants a reader must keep on any input: the cursor stays
// inside the text, walking forward and back ends, a walk visits as many code
// points as LenUTF8 counts, and decoding never yields a NUL byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/string_utf8.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

int Offset(StringUTF8& s) { return static_cast<int>(*s.HelpUTF8() - s.mData); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    StringUTF8 text(bytes.c_str());  // up to the first NUL, as the engine reads it
    const int length = text.mLength;

    int count = 0;
    text.StartUTF8(0);
    while (text.PeekUTF8() != 0) {
        int before = Offset(text);
        text.GetUTF8();
        Check(Offset(text) > before && Offset(text) <= length);
        ++count;
    }
    Check(text.GetUTF8() == 0 && Offset(text) <= length);
    Check(count == text.LenUTF8());
    Check(text.PosUTF8(count) == length);
    for (int i = 0; i < count && i < 64; ++i) {
        int pos = text.PosUTF8(i);
        Check(pos >= 0 && pos < length && text.PeekUTF8Len(pos) >= 1);
    }

    // Rewind from every byte offset: always moves back, never before the start.
    for (int at = 0; at <= length && at < 256; ++at) {
        text.StartUTF8(at);
        text.RewindUTF8();
        int back = Offset(text);
        Check(back >= 0 && back <= at && (at == 0 || back < at) && at - back <= 4);
    }

    if (count > 0) {
        StringUTF8 edited(text);
        edited.DeleteUTF8(count / 2);
        Check(edited.mLength < length);
        edited.InsertUTF8(0x20AC, count / 2);
        Check(edited.mLength >= 3);
    }

    String decoded = String(bytes.c_str()).GetBase64Decode();
    Check(decoded.mLength <= length);
    Check(decoded.mLength == decoded.TerminatedLength());
    String again = decoded.GetBase64Encode().GetBase64Decode();
    Check(again.mLength == decoded.mLength);
    if (decoded.mLength > 0)
        Check(std::string(again.mData, static_cast<std::size_t>(again.mLength)) ==
              std::string(decoded.mData, static_cast<std::size_t>(decoded.mLength)));
    return 0;
}
