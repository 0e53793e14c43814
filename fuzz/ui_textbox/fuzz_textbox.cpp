// Text boxes driven by hostile bytes: a script of typed characters, keys,
// pastes, typed texts, touches, cursor moves and focus losses applied to a
// single-line, a multi-line and a numeric spin box with the project's pixel
// font (nothing is drawn: there is no graphics). Byte 0 picks which boxes
// start from the script's first text; the rest is the script. Checked after
// every step: a text that started as valid UTF-8 stays valid, and the cursor
// stays within the text's code points.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/ui/kesp_textbox.h"
#include "tools/make_pixelfont/pixelfont_record.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

Font& PixelFont() {
    // Built on the first call and kept for the whole process, so all boxes and all inputs share
    // one font. The record is static as well, so its bytes outlive the stream reading them.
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

// Checks only the shape of the sequences: a lead byte followed by its continuation bytes. Overlong
// forms such as 0xC0 0x80 pass, and empty text is valid.
bool ValidUTF8(const char* s, int n) {
    int i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the number of bytes to follow: 0xE2 >> 4 is 14, so two. A
        // stray continuation byte such as 0x80 fits no case and gives -1.
        const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0) return false;
        for (int k = 1; k <= more; ++k)
            if (i + k >= n || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += more + 1;
    }
    return true;
}

// The closing 0 is an ordinary entry, not an end mark: the index wraps over all 15, so 14 picks 0
// and 15 picks 10 again.
const int kKeys[] = {10, 13, 27, 43, 74, 75, 76, 77, 78, 79, 80, 81, 82, 65538, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = script.find('\0');
    const std::string first = script.substr(0, nul);
    const bool startWithText = (data[0] & 1) != 0;
    const bool valid = ValidUTF8(first.data(), static_cast<int>(first.size()));

    // Declared before the boxes so that it outlives the spin box, whose conversion keeps a pointer
    // to it. It starts inside the range checked after each step.
    float value = 3.0f;
    TextBox single, multi, spin;
    multi.mMultiLine = true;
    multi.mNewlines = (data[0] & 2) != 0;
    TextBox* boxes[] = {&single, &multi, &spin};
    for (TextBox* box : boxes) {
        box->mFont = &PixelFont();
        box->Resize(10.0f, 10.0f, 90.0f, 40.0f);
        box->mMaxLength = (data[0] & 4) ? 64 : 0;
        if (startWithText) box->SetText(String(first.c_str()));
    }
    auto* tc = new TextBox::TotalConversion();
    tc->mKind = TextBox::TotalConversion::kFloat | TextBox::TotalConversion::kNotSetUp;
    tc->mVariable = &value;
    tc->mFormat = "%.2f";
    tc->mRangeMin = -5.0f;
    tc->mRangeMax = 1000.0f;
    spin.mConversion = SmartPointer<TextBox::TotalConversion>(tc);
    spin.SetupConversion();

    // The steps begin after the first NUL. Without one, the whole script is the first text and no
    // step runs.
    size_t i = nul == std::string::npos ? script.size() : nul + 1;
    int step = 0;
    while (i < script.size() && step < 4096) {
        ++step;
        const unsigned char op = static_cast<unsigned char>(script[i++]);
        // Only looked at here; each case moves past the bytes it uses, and losing focus uses none.
        // Past the end it reads as 0.
        const unsigned char arg = i < script.size() ? static_cast<unsigned char>(script[i]) : 0;
        // One byte picks both box and action: 22 gives box 1 (multi) and action 7 % 7 = 0, a typed
        // character.
        TextBox& box = *boxes[op % 3];
        switch ((op / 3) % 7) {
            case 0:
                box.Core_Char(arg);
                ++i;
                break;
            case 1:
                box.Core_KeyDown(kKeys[arg % (sizeof kKeys / sizeof kKeys[0])]);
                ++i;
                break;
            case 2: {
                const size_t n = std::min<size_t>(arg, script.size() - i);
                // The pasted text starts after the length byte. The start is held to the script's
                // size because substr throws beyond it, while a length that is too long is merely
                // cut. The paste also ends at its first NUL.
                box.PasteText(String(script.substr(i + 1 < script.size() ? i + 1 : script.size(), n).c_str()));
                i += 1 + n;
                break;
            }
            case 3: {
                const unsigned char y = i + 1 < script.size() ? static_cast<unsigned char>(script[i + 1]) : 0;
                box.TouchStart(static_cast<int>(arg) - 20, static_cast<int>(y) - 20);
                i += 2;
                break;
            }
            case 4:
                box.LostKeyboardFocus();
                break;
            case 5:
                // Sets the cursor anywhere from -8 to 247, often outside the text; the check below
                // requires it to be back in range once ChangedText returns.
                box.mCursor = static_cast<int>(arg) - 8;
                box.ChangedText();
                ++i;
                break;
            default:
                // Covers 0x80 to 0x17F, so characters beyond one byte's range are typed too.
                box.Core_Char(0x80 + arg);
                ++i;
                break;
        }
        for (TextBox* b : boxes) {
            const String& t = b->Text();
            // Only a malformed starting text lifts this check. Malformed pastes do not, so a box
            // must stay valid whatever is pasted into it.
            if (valid || !startWithText) Check(ValidUTF8(t.c(), t.mLength));
            // Counted in code points, not bytes; the position after the last one is allowed.
            Check(b->mCursor >= 0 && b->mCursor <= b->Text().LenUTF8());
        }
        Check(value >= -5.0f && value <= 1000.0f);
    }
    return 0;
}
