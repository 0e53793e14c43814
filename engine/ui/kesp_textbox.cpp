/*
 * Edits a UTF-8 text, its own or a bound one, with a cursor counted in code points. Typed
 * characters and pastes pass through Char and the tests in Type, and edits end in ChangedText,
 * which keeps the cursor in range and renews the wrapped copy that multi-line drawing and cursor
 * picking work on. GetDrawTextPos and GetDrawCursorRect give positions in the coordinates of x and
 * y; callers subtract these to get local ones. With a conversion set, the text mirrors a number in
 * an outside variable, set up at the first draw and stepped by two arrow buttons.
 */
#include "engine/ui/kesp_textbox.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_button_variants.h"
#include "engine/ui/kesp_pause_overlay.h"

namespace {

constexpr int kTextCursor = 1;
constexpr int kTextBoxGroup = 1;
// Used when there is no mClearSprite to give the width.
constexpr int kClearButtonWidth = 20;

// Codes that KeyDown takes. From kKeyTab to kKeyUp they equal SDL's scancodes, while 10, 13 and 27
// are ASCII control codes. Backspace is not among them: it reaches Char as 8.
enum : int {
    kKeyLineFeed = 10,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyTab = 43,
    kKeyHome = 74,
    kKeyPageUp = 75,
    kKeyDelete = 76,
    kKeyEnd = 77,
    kKeyPageDown = 78,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeyPaste = 65537,
    kKeyCopy = 65538,
};

float UpdateRate() { return gAppPtr ? gAppPtr->mUpdateRate : 100.0f; }

// The UTF-8 bytes of one code point.
String Encode(int c) {
    StringUTF8 one;
    one.InsertUTF8(c, 0);
    return String(one);
}

// The code points of a text, in order.
std::vector<int> CodePoints(const StringUTF8& text) {
    // The walk ends at the first 0 that GetUTF8 returns. It runs on a copy, so the caller's text
    // is not touched.
    std::vector<int> out;
    StringUTF8 walk(text);
    walk.StartUTF8();
    for (int c = walk.GetUTF8(); c != 0; c = walk.GetUTF8()) out.push_back(c);
    return out;
}

// A number typed into a field: saturated before it becomes a float or an int.
double Saturate(double v, double lo, double hi) {
    // NaN needs its own test: it fails the comparisons in min and max, and the result would be lo.
    if (std::isnan(v)) return 0.0;
    return std::max(lo, std::min(v, hi));
}

}  // namespace

TextBox::TextBox() {
    mID = kTextBoxGroup;
    SetCursor(kTextCursor);
    mBlink = new Ticker();
    // A quarter of UpdateRate() in updates, so 25 at the fallback rate of 100. Frame 1 shows the
    // cursor and frame 0 hides it.
    mBlink->mPeriod = static_cast<int32_t>(UpdateRate() * 0.25f);
    mBlink->mCounter = 0;
    mBlink->mFrame = 1;
    AddCPU(mBlink);
}

TextBox::~TextBox() {
    // The focus goes first, while mConversion and mOnNotify, which LostKeyboardFocus uses, are
    // still set.
    if (IsFocusKeyboard(false)) FocusKeyboard(false);
    // The clear button is a member: it must not stay among the children.
    RemoveCPU(&mClearButton);
    mConversion.Release();
    mOnNotify = nullptr;
}

const char* TextBox::WhoAreYou() { return "TEXTBOX"; }

void TextBox::Initialize() {
    // A parking place only; Update gives the button its real rectangle while mShowClearButton is
    // set.
    mClearButton.Resize(-1.0f, -1.0f, -1.0f, -1.0f);
    if (mShowClearButton) {
        mClearButton.mNotifyTarget = this;
        AddCPU(&mClearButton);
    }
    // With a conversion, SetupConversion makes this call. It must happen once, because
    // AdjustTextArea shifts the text further each time.
    if (!mConversion) AdjustTextArea();
}

void TextBox::AdjustTextArea() {
    if (mSuffix.mLength == 0) return;
    if (!mSuffixFont) mSuffixFont = mFont;
    // Makes room for the suffix on the right: a suffix 30 wide moves right-aligned text 30 to the
    // left. The shift adds to mTextOffset.x instead of replacing it.
    if (mAlign > 0 && mSuffixFont) mTextOffset.x -= mSuffixFont->WidthEX(mSuffix);
}

void TextBox::BindText(StringUTF8* text) {
    // The string is used in place, not copied, so it must outlive the binding. Null goes back to
    // the box's own text.
    mText = text ? text : &mOwnText;
    ChangedText();
}

// For the owner's use: the filters and limits of Type are not applied, mModified is not set and
// nothing is notified.
void TextBox::SetText(String text) {
    *mText = text;
    mCursor = Length();
    ChangedText();
}

float TextBox::LineHeight() { return mFont ? mFont->mLineHeight : 0.0f; }

// ---- notifications ----

void TextBox::Send(int code) {
    // The code is set before the calls because the receivers get only the box and read the code
    // from it.
    mNotifyCode = code;
    if (mNotifyTarget) mNotifyTarget->Notify(this);
    if (mOnNotify) mOnNotify(this);
}

// ---- text ----

void TextBox::ChangedText() {
    // A paste keeps the cursor inside the text itself: no walk per character.
    if (mBatch) return;
    // The clamp also catches a bound text that its owner has shortened. Multi-line boxes need the
    // wrap renewed after every edit, since drawing and cursor picking use mWrapped; without a font
    // it is a plain copy.
    mCursor = std::max(0, std::min(mCursor, Length()));
    if (!mMultiLine) return;
    if (mFont)
        mWrapped = StringUTF8(mFont->Wrap(*mText, w - 2.0f * static_cast<float>(mTextInset)));
    else
        mWrapped = *mText;
}

void TextBox::PasteText(String text) {
    text.RemoveLeadingSpaces();
    text.RemoveTrailingSpaces();
    TypeText(text);
}

void TextBox::TypeText(String text) {
    // Only the outermost call opens and closes the batch. ChangedText runs before mBatch is set
    // because it returns at once during a batch, and Type then relies on a cursor already in
    // range.
    const bool outer = !mBatch;
    if (outer) ChangedText();
    mBatch = true;
    const char* bytes = text.c();
    for (int i = 0; i < text.mLength; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Works byte by byte and lets through only line feeds and printable ASCII. "a\r\nb" keeps
        // its line break where newlines are allowed and becomes "ab" elsewhere; bytes of longer
        // UTF-8 characters are dropped.
        if (b == 10) {
            if (mNewlines && !mSingleLine) Char(10);
        } else if (b >= 32 && b <= 126) {
            Char(b);
        }
    }
    if (outer) {
        mBatch = false;
        ChangedText();
    }
    // Keeps a password from showing the last character of a paste.
    mLastTyped = -1;
}

void TextBox::PasteClipboard() { PasteText(PasteFromClipboard()); }

void TextBox::CopyToClipboard() {
    // A password is not put on the clipboard, and an empty text leaves the clipboard as it was.
    if (mPassword || mText->mLength == 0) return;
    ::CopyToClipboard(*mText);
}

String TextBox::GetShownText() {
    if (!mPassword) return *mText;
    const int n = mText->mLength;
    std::string stars(static_cast<size_t>(n), '*');
    // While the box has the focus, the character typed last stays readable if it is one byte long:
    // "abc" with mLastTyped 2 shows as "**c". PosUTF8 turns the code point index into a byte
    // position.
    if (mLastTyped >= 0 && IsFocusKeyboard(false)) {
        const int at = mText->PosUTF8(mLastTyped);
        if (at < n && mText->PeekUTF8Len(at) == 1) stars[static_cast<size_t>(at)] = mText->c()[at];
    }
    return String(stars.c_str());
}

void TextBox::Char(int c) {
    mClearOnTouch = false;
    mLastTyped = -1;
    // Backspace steps back first and then deletes what is now at the cursor: in "abc" with the
    // cursor at 2, it goes to 1 and "b" disappears. At the start nothing happens.
    if (c == 8) {
        if (mCursor > 0) {
            --mCursor;
            mText->DeleteUTF8(mCursor);
            mModified = true;
            ChangedText();
        }
        return;
    }
    Type(c);
    ChangedText();
}

void TextBox::Type(int c) {
    if (c <= 0) return;
    const String one = Encode(c);
    // Both filters see the character as typed, before mUppercase changes it.
    if ((mFilter & kFilterAccept) && mAcceptChars.Find(one.c()) < 0) return;
    if ((mFilter & kFilterReject) && mRejectChars.Find(one.c()) >= 0) return;
    if (mUppercase && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (!mFont) return;
    // The width of the new character is set against the room left: with mMaxWidth 100 and a text
    // 95 wide, a character 6 wide is refused because 95 > 94.
    if (mMaxWidth > 0.0f && mFont->WidthEX(*mText) > mMaxWidth - mFont->WidthEX(Encode(c))) return;
    if (mMaxLength > 0 && Length() >= mMaxLength) return;
    const bool lineFeed = c == 10 && mNewlines && !mSingleLine;
    if (c == 10 && !lineFeed) return;
    // A line feed is let past this test, so the font needs no glyph for it.
    if (!lineFeed && !mFont->IsChar(c)) return;
    // During a batch TypeText has already done this, which saves counting the text for each
    // character.
    if (!mBatch) mCursor = std::max(0, std::min(mCursor, Length()));
    mModified = true;
    mText->InsertUTF8(c, mCursor);
    // Taken before the cursor moves on, so it is the index of the new character itself.
    mLastTyped = mCursor;
    ++mCursor;
}

void TextBox::KeyDown(int key) {
    mClearOnTouch = false;
    mLastTyped = -1;
    const int n = Length();
    switch (key) {
        case kKeyReturn:
            if (mNewlines && !mSingleLine) {
                // Char has already renewed the wrap, so the common ending is not needed.
                Char(10);
                return;
            }
            [[fallthrough]];
        case kKeyLineFeed:
            // Confirm is sent while the box still has the focus; escape and tab give the focus up
            // first and send afterwards.
            Send(kNotifyConfirm);
            FocusKeyboard(false);
            SaveChanges();
            break;
        case kKeyEscape:
            FocusKeyboard(false);
            Send(kNotifyCancel);
            SaveChanges();
            break;
        case kKeyTab:
            FocusKeyboard(false);
            Send(kNotifyTab);
            SaveChanges();
            break;
        case kKeyHome:
            if (mMultiLine) {
                // In a multi-line box Home goes to the start of the cursor's line, by picking at
                // the left edge at the height of that line's middle. A single-line box falls
                // through to the start of the text.
                KespRect r = GetDrawCursorRect();
                const float cy = r.y - y + static_cast<float>(mScrollY) + r.h / 2.0f;
                mCursor = PickMLCursor(static_cast<int>(mCursorWidth / 2.0f), static_cast<int>(cy));
                break;
            }
            [[fallthrough]];
        case kKeyPageUp:
            mCursor = 0;
            break;
        case kKeyDelete:
            if (mCursor < n) mText->DeleteUTF8(mCursor);
            mModified = true;
            break;
        case kKeyEnd:
            if (mMultiLine) {
                KespRect r = GetDrawCursorRect();
                const float cy = r.y - y + static_cast<float>(mScrollY) + r.h / 2.0f;
                // The point lies beyond the right edge of the box, so the last position on that
                // line is picked.
                mCursor = PickMLCursor(static_cast<int>(r.x - x + w + mCursorWidth / 2.0f), static_cast<int>(cy));
                break;
            }
            [[fallthrough]];
        case kKeyPageDown:
            mCursor = n;
            break;
        case kKeyRight:
            mCursor = std::min(mCursor + 1, n);
            break;
        case kKeyLeft:
            mCursor = std::max(mCursor - 1, 0);
            break;
        case kKeyDown:
            if (mMultiLine) MoveMLCursor(1);
            break;
        case kKeyUp:
            if (mMultiLine) MoveMLCursor(-1);
            break;
        case kKeyPaste:
            PasteClipboard();
            break;
        case kKeyCopy:
            CopyToClipboard();
            break;
        default:
            break;
    }
    ChangedText();
}

// ---- geometry ----

KespRect TextBox::GetDrawTextPos() {
    // Only x and y are filled in. y is the bottom of the first line, which is why
    // GetDrawCursorRect takes off a line height to reach its top.
    KespRect r;
    if (!mFont) return r;
    if (mMultiLine) {
        r.x = x + static_cast<float>(mTextInset) + mTextOffset.x;
        r.y = y - static_cast<float>(mScrollY) + mTextOffset.y + LineHeight();
        return r;
    }
    if (mAlign < 0) {
        // mScrollX counts only for left-aligned text; the other two alignments are placed by the
        // width of the shown text.
        r.x = x + static_cast<float>(mTextInset) + mTextOffset.x - mScrollX;
        r.y = y - static_cast<float>(mScrollY) + h + mTextOffset.y;
    } else {
        const float tw = mFont->WidthEX(GetShownText());
        if (mAlign == 0)
            r.x = x + w / 2.0f - tw / 2.0f;
        else
            r.x = x + w - static_cast<float>(mTextInset) - tw + mTextOffset.x;
        r.y = y + h + mTextOffset.y;
    }
    return r;
}

KespRect TextBox::GetDrawCursorRect() {
    KespRect r;
    if (!mFont) return r;
    const KespRect o = GetDrawTextPos();
    const float lh = LineHeight();
    if (mMultiLine) {
        // Positions come from the wrapped text, so the cursor index has to be translated first.
        const KespPoint p = mFont->CharacterPos(mWrapped, TextToWrapped(mCursor));
        r.x = std::max(x + mCursorWidth / 2.0f, o.x + p.x - mCursorWidth / 2.0f + mCursorOffset.x);
        r.y = o.y + p.y - lh + mCursorOffset.y;
    } else {
        // The cursor is centred on the gap between two characters: text at 10, 24 for the
        // characters before it and a cursor 2 wide give 33.
        r.x = o.x + mFont->Width(StringUTF8(GetShownText()), mCursor) - mCursorWidth / 2.0f + mCursorOffset.x;
        r.y = o.y - lh + mCursorOffset.y;
    }
    r.w = mCursorWidth;
    r.h = lh;
    return r;
}

KespRect TextBox::TextArea() {
    // The rectangle is local to the box and serves as the clip for its text.
    float tw = w - 2.0f * static_cast<float>(mTextInset);
    if (mShowClearButton) tw -= static_cast<float>(kClearButtonRoom);
    return KespRect(static_cast<float>(mTextInset), 0.0f, tw, h);
}

// The cursor counts code points of the text; the wrap turns spaces and
// hyphens into line breaks (same count) or splits a long word with an
// inserted "-" and line break (two more).
int TextBox::TextToWrapped(int index) {
    const std::vector<int> t = CodePoints(*mText);
    const int tn = static_cast<int>(t.size());
    const std::vector<int> v = CodePoints(mWrapped);
    const int vn = static_cast<int>(v.size());
    int i = 0, j = 0;
    // Take "abcd" wrapped as "ab-\ncd". Index 3 matches "ab", skips the two inserted characters,
    // matches "c" and gives 5, the place of "d". Index 2 stops at the inserted "-", and the loop
    // at the end moves it on to 4, the place of "c".
    while (i < index && j < vn && i < tn) {
        if (t[i] == v[j]) {
            ++i;
            ++j;
        } else if (v[j] == '\n' && (t[i] == ' ' || t[i] == '-')) {
            ++i;
            ++j;
        } else {
            ++j;
        }
    }
    // Land after an inserted split rather than before it.
    while (i < tn && j + 1 < vn && v[j] == '-' && v[j + 1] == '\n' && t[i] != '-') j += 2;
    return j;
}

int TextBox::WrappedToText(int index) {
    const std::vector<int> t = CodePoints(*mText);
    const int tn = static_cast<int>(t.size());
    const std::vector<int> v = CodePoints(mWrapped);
    const int vn = static_cast<int>(v.size());
    int i = 0, j = 0;
    // The reverse walk: inserted characters advance j alone. In "ab-\ncd" the wrapped indexes 3
    // and 4 both give 2, the place of "c".
    while (j < index && j < vn && i < tn) {
        if (t[i] == v[j] || (v[j] == '\n' && (t[i] == ' ' || t[i] == '-'))) {
            ++i;
            ++j;
        } else {
            ++j;
        }
    }
    return std::min(i, tn);
}

// ---- multi-line ----

int TextBox::PickMLCursor(int px, int py) {
    if (!mFont) return 0;
    const KespRect o = GetDrawTextPos();
    const float ox = o.x - x, oy = o.y - y;
    const float lh = LineHeight();
    const int n = mWrapped.LenUTF8();
    int best = 0;
    // Tries every gap and keeps the last one that is not right of the point and whose line holds
    // its height. With gaps at 0, 10 and 20, a point at 14 picks index 1. A point outside the
    // lines gives 0.
    for (int i = 0; i <= n; ++i) {
        const KespPoint p = mFont->CharacterPos(mWrapped, i);
        const float cx = p.x + ox, cy = p.y + oy;
        const float fx = static_cast<float>(px), fy = static_cast<float>(py);
        if (fx >= cx && cy - lh <= fy && fy <= cy) best = i;
    }
    return WrappedToText(best);
}

void TextBox::MoveMLCursor(int d) {
    if (!mFont) return;
    KespRect r = GetDrawCursorRect();
    r.x -= x;
    r.y -= y;
    // Aims at the middle of the cursor moved by d lines; the character found there becomes the new
    // place.
    r.y += static_cast<float>(d) * LineHeight() + static_cast<float>(mScrollY);
    if (r.y < 0.0f) return;
    const KespRect o = GetDrawTextPos();
    KespRect b = mFont->GetBoundingRect(mWrapped, o.x - x, o.y - y, 1);
    // Five units more on either side, so that a cursor standing at the edge of the text still
    // counts as inside. Outside this rectangle, as above the first line, the cursor stays.
    b.x -= 5.0f;
    b.w += 10.0f;
    const int cx = static_cast<int>(r.x + r.w / 2.0f), cy = static_cast<int>(r.y + r.h / 2.0f);
    if (!b.ContainsPoint(static_cast<float>(cx), static_cast<float>(cy))) return;
    mCursor = PickMLCursor(cx, cy);
}

void TextBox::GuaranteeCursorVisible(bool all) {
    if (!mFont) return;
    const float lh = LineHeight();
    // The steps below are a tenth of this height; with 0 the loops would not end.
    if (lh <= 0.0f) return;
    const KespRect r = GetDrawCursorRect();
    const float c = r.y - y - static_cast<float>(mScrollY);
    // The cursor must end a third of a line above the bottom. With h 100, a line of 20 and
    // mScrollY 0 that is about 93.3; a cursor from 90 to 110 needs nine steps of 2, so mLineScroll
    // ends at -18.
    const float bottom = h - static_cast<float>(mScrollY) - lh / 3.0f;
    // Each test moves the text a tenth of a line; with all set, until it
    // no longer holds (both loops are monotonic, so they end).
    if (all) {
        while (c < -mLineScroll) mLineScroll += lh / 10.0f;
        while (c + r.h > bottom - mLineScroll) mLineScroll -= lh / 10.0f;
        return;
    }
    if (c < -mLineScroll) mLineScroll += lh / 10.0f;
    if (c + r.h > bottom - mLineScroll) mLineScroll -= lh / 10.0f;
}

// ---- touches and focus ----

void TextBox::TouchStart(int px, int py) {
    if (!IsFocusKeyboard(false)) FocusKeyboard(true);
    if (mClearOnTouch) {
        *mText = "";
        mCursor = 0;
        ChangedText();
        mClearOnTouch = false;
    }
    // Stands for touches left of the text, which return early below.
    mCursor = 0;
    if (!mFont) return;
    const float tx = GetDrawTextPos().x - x;
    if (static_cast<float>(px) < tx) return;
    if (mMultiLine) {
        // DrawMulti shifts the text by mLineScroll, so the touch is shifted back before picking.
        mCursor = PickMLCursor(px, py - static_cast<int>(mLineScroll));
    } else {
        const StringUTF8 shown(GetShownText());
        const int n = Length();
        for (int i = 0; i <= n; ++i)
            if (static_cast<float>(px) >= tx + mFont->Width(shown, i)) mCursor = i;
    }
    // In centred text the cursor goes after the touched character, not before it.
    if (mAlign == 0) mCursor = std::min(mCursor + 1, Length());
}

void TextBox::GotKeyboardFocus() {
    mModified = false;
    // Remembered so that losing the focus switches text input off only if this box switched it on.
    mTextInputWasOn = SDL_IsTextInputActive() == SDL_TRUE;
    if (!mTextInputWasOn) WebMenu_SDLTextInput(true);
}

void TextBox::LostKeyboardFocus() {
    mLastTyped = -1;
    if (!mTextInputWasOn) WebMenu_SDLTextInput(false);
    if (!mModified) return;
    mNotifyCode = kNotifyChanged;
    if (mNotifyTarget) mNotifyTarget->Notify(this);
    // mModified is tested again because the target may have cleared it, which keeps mOnNotify from
    // being called.
    if (mModified && mOnNotify) mOnNotify(this);
    SaveChanges();
    if (mConversion && !(mConversion->mKind & TotalConversion::kNotSetUp)) {
        // Reads the typed number into the variable, then clamps it and rewrites the text: 150 in a
        // range of 0 to 100 comes back as 100.
        StoreValue(ReadValue());
        ShowValue();
    }
    mModified = false;
}

void TextBox::LostUserFocus() {
    // The clear button belongs to the box: pressing it empties the text and typing goes on, so the
    // keyboard focus is kept while it is hovered.
    if (gAppPtr && gAppPtr->mHoverCPU == &mClearButton) return;
    FocusKeyboard(false);
}

void TextBox::Notify(void* sender) {
    CPU* child = static_cast<CPU*>(sender);
    if (!child || child->mParent != this) return;
    if (child == &mClearButton) {
        *mText = "";
        mCursor = 0;
        ChangedText();
        // Taking the focus clears the modified mark: take it first.
        FocusKeyboard(true);
        mModified = true;
        gCurrentUserFocus = this;
    }
    mNotifyCode = kNotifyChild;
    if (mNotifyTarget) {
        // For an arrow this call comes before the number changes; SpinChild calls mOnNotify again
        // once the new one is stored.
        if (mOnNotify) mOnNotify(this);
        mNotifyTarget->Notify(this);
    }
    SpinChild(child);
}

// ---- update ----

void TextBox::Update() {
    if (mShowClearButton) {
        const float bw = mClearSprite ? static_cast<float>(static_cast<int>(mClearSprite->mWidth))
                                      : static_cast<float>(kClearButtonWidth);
        mClearButton.Resize(w - bw - static_cast<float>(mTextInset), 0.0f, bw, h);
    }
    if (!IsFocusKeyboard(false) || mCursor == mLastCursor) return;
    mLastCursor = mCursor;
    // Restarts the blink in its visible half, so the cursor can be seen while it moves.
    mBlink->mCounter = 0;
    mBlink->mFrame = 1;
    // For left-aligned text this position already includes mScrollX, so only the overshoot is
    // added: a cursor 12 beyond the right limit scrolls 12 further.
    const float c = GetDrawCursorRect().x;
    const float left = x + static_cast<float>(mTextInset);
    const float right = x + w - 3.0f - static_cast<float>(mTextInset) -
                        (mShowClearButton ? static_cast<float>(kClearButtonRoom) : 0.0f);
    if (c < left)
        mScrollX += c - left;
    else if (c > right)
        mScrollX += c - right;
    if (mScrollX < 0.0f) mScrollX = 0.0f;
}

// ---- spin mode ----

void TextBox::SetupConversion() {
    TotalConversion* tc = mConversion.Get();
    if (!tc || !(tc->mKind & TotalConversion::kNotSetUp)) return;
    // Cleared first, so the setup runs once; a second run would scale the range again and add two
    // more arrows.
    tc->mKind = static_cast<uint16_t>(tc->mKind & ~TotalConversion::kNotSetUp);
    mShowClearButton = false;
    RemoveCPU(&mClearButton);
    if (tc->mKind != TotalConversion::kFloat && tc->mKind != TotalConversion::kUpdates) {
        AdjustTextArea();
        return;
    }
    if (tc->mKind == TotalConversion::kUpdates) {
        const float rate = UpdateRate();
        // The variable counts updates while the text shows updates divided by the rate. The limits
        // are given in the text's unit: at a rate of 100, an increment of 0.5 becomes 50.
        tc->mRangeMin *= rate;
        tc->mRangeMax *= rate;
        tc->mIncrement *= rate;
    }
    mAcceptChars = "0123456789.-";
    mFilter = static_cast<uint16_t>(mFilter | kFilterAccept);
    mAlign = 1;
    // The inset applies to both sides, so this frees a square of the box's height at either end
    // for an arrow.
    mTextInset += static_cast<int>(h);
    const float mx = mBackMargin.x, my = mBackMargin.y;
    for (int i = 0; i < 2; ++i) {
        RepeatingButton* arrow = new RepeatingButton();
        // The first arrow sits on the left and lowers the value, the second on the right and
        // raises it; SpinChild and DrawArrows rely on this order.
        const float ax = i == 0 ? -mx : w - h - mx;
        arrow->Resize(ax, -my, 2.0f * mx + h, 2.0f * my + h);
        arrow->mNotifyTarget = this;
        arrow->mNotifyOnRelease = false;
        arrow->mNotifyOnPress = true;
        arrow->mNotifyOnDoublePress = false;
        if (tc->mSounds.mSize > 0) {
            arrow->mPressSound = tc->mSounds[0];
            arrow->mHoverSound = nullptr;
            arrow->mReleaseSound = nullptr;
        }
        tc->mArrows.Add(arrow);
        AddCPU(arrow);
    }
    ShowValue();
    AdjustTextArea();
}

double TextBox::ReadValue() {
    TotalConversion* tc = mConversion.Get();
    // Text without a number reads as 0. For kUpdates the result is in whole updates: "0.255" at a
    // rate of 100 becomes 25.
    double v = std::atof(mText->c());
    if (tc && (tc->mKind & ~TotalConversion::kNotSetUp) == TotalConversion::kUpdates) {
        v = Saturate(v * static_cast<double>(UpdateRate()), -2147483648.0, 2147483647.0);
        v = std::trunc(v);
    }
    return v;
}

void TextBox::StoreValue(double value) {
    TotalConversion* tc = mConversion.Get();
    if (!tc || !tc->mVariable) return;
    // The kind decides what mVariable must point to: an int32_t for kUpdates, a float otherwise.
    // Values are limited before the cast, since converting a double outside the range of int32_t
    // is undefined.
    if ((tc->mKind & ~TotalConversion::kNotSetUp) == TotalConversion::kUpdates) {
        *static_cast<int32_t*>(tc->mVariable) = static_cast<int32_t>(Saturate(value, -2147483648.0, 2147483647.0));
    } else {
        *static_cast<float*>(tc->mVariable) = static_cast<float>(Saturate(value, -3.4e38, 3.4e38));
    }
}

void TextBox::ShowValue() {
    TotalConversion* tc = mConversion.Get();
    if (!tc || !tc->mVariable) return;
    const int kind = tc->mKind & ~TotalConversion::kNotSetUp;
    if (kind == TotalConversion::kUpdates) {
        int32_t& v = *static_cast<int32_t*>(tc->mVariable);
        const int32_t lo =
            static_cast<int32_t>(Saturate(static_cast<double>(tc->mRangeMin), -2147483648.0, 2147483647.0));
        const int32_t hi =
            static_cast<int32_t>(Saturate(static_cast<double>(tc->mRangeMax), -2147483648.0, 2147483647.0));
        // The clamped number is written back to the variable, not only shown. If the limits are
        // crossed, the lower one wins.
        v = std::max(lo, std::min(v, hi));
        *mText = Sprintf(tc->mFormat.c(), static_cast<float>(v) / UpdateRate());
    } else if (kind == TotalConversion::kFloat) {
        float& v = *static_cast<float*>(tc->mVariable);
        v = std::max(tc->mRangeMin, std::min(v, tc->mRangeMax));
        *mText = Sprintf(tc->mFormat.c(), v);
    } else {
        return;
    }
    mCursor = Length();
    ChangedText();
}

void TextBox::SpinChild(CPU* child) {
    TotalConversion* tc = mConversion.Get();
    if (!tc || tc->mArrows.mSize < 2) return;
    const int kind = tc->mKind & ~TotalConversion::kNotSetUp;
    // Starts from the text, so a number typed but not yet stored counts. At a rate of 100, "2.50"
    // with an increment scaled to 25 goes from 250 to 275 and shows 2.75; ShowValue applies the
    // range.
    double v = ReadValue();
    const bool down = child == tc->mArrows[0], up = child == tc->mArrows[1];
    if (!down && !up) return;
    const double step = kind == TotalConversion::kUpdates ? std::trunc(static_cast<double>(tc->mIncrement))
                                                          : static_cast<double>(tc->mIncrement);
    v += down ? -step : step;
    StoreValue(v);
    ShowValue();
    if (mOnNotify) mOnNotify(this);
}

// ---- drawing ----

void TextBox::Draw() {
    // Done here because the arrows are placed from w and h, which are read once, at this draw.
    if (mConversion && (mConversion->mKind & TotalConversion::kNotSetUp)) SetupConversion();
    if (mMultiLine) {
        DrawMulti();
        return;
    }
    DrawSingle();
}

void TextBox::BeginDraw(Graphics* g, KespPoint fillMargin) {
    if (mPixelSnap) {
        // Drops the fraction of the translation, so 10.6 becomes 10, and switches filtering off.
        // EndDraw undoes both under the same flag.
        g->PushTranslate();
        g->mTranslation = KespPoint(std::floor(g->mTranslation.x), std::floor(g->mTranslation.y));
        g->Filter(false);
    }
    // Stays open after this method; the drawing methods call PopColor once they are done with
    // their colours.
    g->PushColor();
    g->SetColor(mBackColor);
    if (mBackSprite)
        mBackSprite->DrawTelescoped(0.0f, 0.0f, w, h, false);
    else if (mBackBorderSprite)
        mBackBorderSprite->DrawMagicBorderH(0.0f, 0.0f, w);
    else if (mBackColor.a != 0.0f)
        g->FillRect(-fillMargin.x, -fillMargin.y, w + 2.0f * fillMargin.x, h + 2.0f * fillMargin.y);
}

void TextBox::EndDraw(Graphics* g) {
    if (mPixelSnap) {
        g->PopTranslate();
        g->Filter(true);
    }
}

void TextBox::DrawSingle() {
    Graphics* g = G();
    if (!g) return;
    BeginDraw(g, mBackMargin);
    if (mFont) {
        g->PushClip();
        const KespRect area = TextArea();
        g->Clip(area.x, area.y, area.w, area.h);
        const KespRect o = GetDrawTextPos();
        const float ox = o.x - x, oy = o.y - y;
        if (mText->mLength == 0 && mPlaceholder.mLength != 0) {
            g->SetColor(mTextColor.r, mTextColor.g, mTextColor.b, 0.25f);
            mFont->Draw(StringUTF8(mPlaceholder), ox, oy);
        }
        if (mSuffix.mLength != 0 && mSuffixFont) {
            g->SetColor(mTextColor.r, mTextColor.g, mTextColor.b, 0.5f);
            // The setting belongs to the font, which other users may share, so it is put back
            // after drawing.
            const int32_t kept = mSuffixFont->mJustify;
            mSuffixFont->mJustify = -1;
            mSuffixFont->Draw(StringUTF8(mSuffix), area.x + area.w, oy);
            mSuffixFont->mJustify = kept;
        }
        g->SetColor(mTextColor);
        const int32_t kept = mFont->mJustify;
        mFont->mJustify = 1;
        mFont->Draw(StringUTF8(GetShownText()), ox, oy);
        mFont->mJustify = kept;
        if (IsFocusKeyboard(false) && mBlink->mFrame != 0) {
            const KespRect c = GetDrawCursorRect();
            g->FillRect(c.x - x - mCursorPadding.x, c.y - y - mCursorPadding.y, c.w + 2.0f * mCursorPadding.x,
                        c.h + 2.0f * mCursorPadding.y);
        }
        g->PopClip();
    }
    EndDraw(g);
    if (mShowClearButton) {
        if (mClearSprite) {
            g->SetColor(mTextColor.r, mTextColor.g, mTextColor.b, 0.5f);
            mClearSprite->Center(mClearButton.x + mClearButton.w / 2.0f, mClearButton.y + mClearButton.h / 2.0f);
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            g->SetColor(mTextColor.r, mTextColor.g, mTextColor.b, 0.5f);
            const float cx = w - 12.0f - static_cast<float>(mTextInset), cy = h / 2.0f;
            // Three copies of the cross, one unit apart, make its strokes thicker.
            for (float s : {0.0f, -1.0f, 1.0f}) {
                g->DrawLine(KespPoint(cx - 4.0f + s, cy - 4.0f), KespPoint(cx + 4.0f + s, cy + 4.0f), 1.0f);
                g->DrawLine(KespPoint(cx - 4.0f + s, cy + 4.0f), KespPoint(cx + 4.0f + s, cy - 4.0f), 1.0f);
            }
        }
    }
    g->PopColor();
    DrawArrows();
}

void TextBox::DrawMulti() {
    Graphics* g = G();
    if (!g) return;
    // One step per draw, so the text glides to the cursor instead of jumping.
    GuaranteeCursorVisible(false);
    BeginDraw(g, KespPoint(0.0f, 0.0f));
    if (mFont) {
        g->PushTranslate();
        g->PushClip();
        const KespRect area = TextArea();
        g->Clip(area.x, area.y, area.w, area.h);
        g->SetColor(mTextColor);
        // After the clip, so the window stays in place while the text moves under it.
        g->Translate(0.0f, mLineScroll);
        const KespRect o = GetDrawTextPos();
        const float ox = o.x - x, oy = o.y - y;
        if (mText->mLength == 0 && mPlaceholder.mLength != 0) {
            g->SetColor(mTextColor.r, mTextColor.g, mTextColor.b, 0.25f);
            mFont->Draw(StringUTF8(mPlaceholder), ox, oy);
        }
        const int32_t kept = mFont->mJustify;
        mFont->mJustify = 1;
        mFont->Draw(mWrapped, ox, oy);
        mFont->mJustify = kept;
        if (IsFocusKeyboard(false) && mBlink->mFrame != 0) {
            const KespRect c = GetDrawCursorRect();
            g->FillRect(std::max(static_cast<float>(mTextInset), c.x - x), c.y - y, mCursorWidth, LineHeight());
        }
        g->PopClip();
        g->PopTranslate();
    }
    EndDraw(g);
    g->PopColor();
}

void TextBox::DrawArrows() {
    TotalConversion* tc = mConversion.Get();
    Graphics* g = G();
    if (!tc || !g || tc->mArrows.mSize == 0) return;
    const float mx = mBackMargin.x, my = mBackMargin.y;
    g->PushColor();
    for (int i = 0; i < tc->mArrows.mSize; ++i) {
        Button* a = tc->mArrows[i];
        g->PushClip();
        g->Clip(a->x, a->y, a->w, a->h);
        g->SetColor(mTextColor);
        // The colours are swapped against the box: the clip cuts one button out of a fill in the
        // text colour, and the sign is drawn in the background colour. The first gets a bar as a
        // minus, the second a crossing bar as well for a plus.
        g->FillRect(-mx, -my, w + 2.0f * mx, h + 2.0f * my);
        g->SetColor(mBackColor);
        // A pressed arrow draws its sign two units lower.
        const float ax = a->x, ay = a->y + (*a->mDown ? 2.0f : 0.0f), aw = a->w, ah = a->h;
        if (i == 0) {
            g->FillRect(ax + 5.0f, ay + ah / 2.0f - 3.0f, aw - 8.0f, 6.0f);
        } else {
            g->FillRect(ax + 3.0f, ay + ah / 2.0f - 3.0f, aw - 8.0f, 6.0f);
            if (i == 1) g->FillRect(ax + aw / 2.0f - 4.0f, ay + 4.0f, 6.0f, ah - 8.0f);
        }
        g->PopClip();
    }
    g->PopColor();
}

// other must not be null. The text, its binding, the cursor, the suffix and the conversion stay
// this box's own. The clear button becomes a child only in Initialize, so copy before that call.
// mWrapped is not renewed here; it follows the new font at the next ChangedText.
void TextBox::Copy(TextBox* other) {
    CPU::Copy(other);
    mFont = other->mFont;
    mBackSprite = other->mBackSprite;
    mBackBorderSprite = other->mBackBorderSprite;
    mBackColor = other->mBackColor;
    mTextColor = other->mTextColor;
    mTextInset = other->mTextInset;
    mScrollY = other->mScrollY;
    mBackMargin = other->mBackMargin;
    mTextOffset = other->mTextOffset;
    mPlaceholder = other->mPlaceholder;
    mCursorWidth = other->mCursorWidth;
    mCursorOffset = other->mCursorOffset;
    mPixelSnap = other->mPixelSnap;
    mScrollX = other->mScrollX;
    mPassword = other->mPassword;
    mShowClearButton = other->mShowClearButton;
    mFilter = other->mFilter;
    mAcceptChars = other->mAcceptChars;
    mRejectChars = other->mRejectChars;
    mUppercase = other->mUppercase;
    mAlign = other->mAlign;
    mMaxWidth = other->mMaxWidth;
    mMaxLength = other->mMaxLength;
    mClearOnTouch = other->mClearOnTouch;
    mClearSprite = other->mClearSprite;
    mMultiLine = other->mMultiLine;
    mNewlines = other->mNewlines;
    mLineScroll = other->mLineScroll;
    mOnNotify = other->mOnNotify;
    mCursorPadding = other->mCursorPadding;
}
