// Font records from hostile bytes. Byte 0 picks the reader (even: the manual
// sprite form on one texture, odd: the sheet form indexing a page list); the
// rest is the record. Checked: the font always gets a fallback, its code
// range holds only record codes, and the loaded font draws, measures and
// wraps text without running away (Wrap keeps every code point).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Font font;
    IOBuffer stream;
    stream.SetMemorySource(data + 1, static_cast<int>(size - 1));
    if (data[0] % 2 == 0) {
        font.ManualLoad(1, stream);
    } else {
        Array<int> pages;
        pages.Add(4);
        pages.Add(5);
        font.BundleLoad(0, pages, stream);
    }
    Check(!font.mFallback.IsNull());
    Check(font.mLowChar >= 1 && font.mLowChar <= font.mHighChar && font.mHighChar <= 32767);
    Check(font.mCharset.mSize <= 32);

    const StringUTF8 text("Ab cd-ef\n\xC3\xA9gh\rij klmnop qrstuvwxyz AV");
    font.Draw(text, 3.5f, 7.25f);
    font.mJustify = static_cast<int>(data[0] % 3);
    font.mJustifyAsBlock = (data[0] & 4) != 0;
    font.Draw(text, 100, 50);
    font.Width(text);
    font.Height(text);
    font.GetBoundingRect(text, 0, 0, font.mJustify);
    const float width = static_cast<float>(data[0] % 40);
    const std::string wrapped = font.Wrap(text, width).c();
    size_t letters = 0;
    for (char c : wrapped)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++letters;
    Check(letters == 28);
    Check(wrapped.size() <= 4 * 48);
    font.Truncate(text, width, "..");
    return 0;
}
