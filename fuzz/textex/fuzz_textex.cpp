// Formatted text from hostile bytes, measured, wrapped, stripped and drawn
// with the project's pixel font on the quiet drawing layer (which draws
// nothing). Byte 0 picks the justification; the rest, up to its first NUL,
// is the text. Checked: nothing runs away, wrapping only turns spaces and
// hyphens into line breaks, drops spaces and inserts "-\n" (at most one pair
// per byte), and stripping never grows a text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/math/rectcomplex.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

Font& PixelFont() {
    static Font* aFont = [] {
        Font* font = new Font;
        static const std::vector<unsigned char> aRecord = pixelfont::Record();
        IOBuffer stream;
        stream.SetMemorySource(aRecord.data(), static_cast<int>(aRecord.size()));
        font->ManualLoad(1, stream);
        return font;
    }();
    return *aFont;
}

// The bytes that wrapping leaves alone, in order.
std::string Kept(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '-' && c != '\n') out.push_back(c);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Font& font = PixelFont();
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const String s(text.c_str());
    font.mJustify = data[0] % 3;
    font.mJustifyAsBlock = (data[0] & 4) != 0;

    int breakPos = 0;
    font.GetJustifyWidthEX(s, breakPos);
    Check(breakPos >= -1 && breakPos < static_cast<int>(text.size()));
    font.WidthEX(s);
    font.GetBoundingRectEX(StringUTF8(s), 10, 20, font.mJustify);
    RectComplex area;
    font.GetHotAreaEX(s, area, static_cast<int>(data[0] % 16), 40, KespPoint(3, 4));
    font.DrawEX(s, 1.5f, 2.5f);

    for (float width : {0.0f, 1.0f, 200.0f}) {
        const std::string wrapped = font.WrapEX(s, width).c();
        Check(Kept(wrapped) == Kept(text));
        Check(wrapped.size() <= 3 * text.size());
    }
    const std::string plain = font.Unformat(StringUTF8(s)).c();
    Check(plain.size() <= text.size());
    return 0;
}
