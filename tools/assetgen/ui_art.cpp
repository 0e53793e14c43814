// The loader, controls and dialog sheets' pictures.
#include <string>

#include "tools/assetgen/art_kit.h"
#include "tools/assetgen/sheet_art.h"

namespace art {
namespace {

SpriteArt UiArtDone(const Canvas& c) {
    SpriteArt a;
    a.picture = c.ToPicture();
    return a;
}

// A frame for stretching: uniform edges of `border` pixels, a distinct
// corner mark, the inside filled or clear.
Canvas Frame(int w, int h, int border, uint8_t edge, uint8_t inside, uint8_t corner) {
    Canvas c(w, h);
    c.Rect(0, 0, w, h, kOutline);
    c.Rect(1, 1, w - 1, h - 1, edge);
    c.Rect(border, border, w - border, h - border, inside);
    c.Rect(border - 1, border - 1, w - border + 1, border, kOutline);
    c.Rect(border - 1, h - border, w - border + 1, h - border + 1, kOutline);
    c.Rect(border - 1, border - 1, border, h - border + 1, kOutline);
    c.Rect(w - border, border - 1, w - border + 1, h - border + 1, kOutline);
    if (inside == kClear) c.Rect(border, border, w - border, h - border, kClear);
    for (int x : {2, w - 2 - (border - 3)})
        for (int y : {2, h - 2 - (border - 3)}) c.Rect(x, y, x + border - 3, y + border - 3, corner);
    return c;
}

// The upper-left quarter of a frame that is drawn mirrored into the other
// three corners and stretched from its last column and row: edges only along
// the top and the left, so the last column reads as the top edge and the
// last row as the left edge.
Canvas FrameQuarter(int size, int border, uint8_t edge, uint8_t inside, uint8_t corner) {
    Canvas c(size, size);
    c.Rect(0, 0, size, size, kOutline);
    c.Rect(1, 1, size, size, edge);
    c.Rect(border, border, size, size, inside);
    c.Rect(border - 1, border - 1, size, border, kOutline);
    c.Rect(border - 1, border - 1, border, size, kOutline);
    c.Rect(2, 2, border - 1, border - 1, corner);
    c.Set(0, 0, kClear);
    return c;
}

// A key cap with a label.
void Key(Canvas& c, int x, int y, int w, const std::string& label) {
    c.Rect(x, y, x + w, y + 24, kOutline);
    c.Rect(x + 1, y + 1, x + w - 1, y + 23, kSteelLight);
    c.Rect(x + 1, y + 19, x + w - 1, y + 23, kSteel);
    DrawText(c, label, x + (w - TextWidth(label, 2)) / 2, y + 3, 2, kOutline);
}

// An arrow key: a cap with a triangle pointing one way (0 up, 1 left, 2 down, 3 right).
void ArrowKey(Canvas& c, int x, int y, int dir) {
    Key(c, x, y, 28, "");
    const int cx = x + 14, cy = y + 10;
    for (int k = 0; k < 6; ++k) {
        if (dir == 0) c.Rect(cx - k, cy - 4 + k, cx + k + 1, cy - 3 + k, kOutline);
        if (dir == 2) c.Rect(cx - k, cy + 4 - k, cx + k + 1, cy + 5 - k, kOutline);
        if (dir == 1) c.Rect(cx - 4 + k, cy - k, cx - 3 + k, cy + k + 1, kOutline);
        if (dir == 3) c.Rect(cx + 4 - k, cy - k, cx + 5 - k, cy + k + 1, kOutline);
    }
}

SpriteArt UiArtButton(uint8_t ink, bool down, const std::string& glyph) {
    Canvas c(32, 32);
    c.Fill(ink, Disc(32, down ? 34 : 32, 28));
    c.Shade(ink);
    if (!glyph.empty()) DrawText(c, glyph, 16 - TextWidth(glyph, 2) / 2, (down ? 10 : 9), 2, kWhite);
    c.Outline();
    return UiArtDone(c);
}

}  // namespace

SpriteArt LoaderArt(int n) {
    switch (n) {
        case 1: {  // the bar's filling, 192 tall
            Canvas c(16, 192);
            c.Rect(0, 0, 16, 192, kCyan);
            c.Rect(0, 0, 4, 192, kCyanLight);
            c.Rect(12, 0, 16, 192, kCyanDark);
            return UiArtDone(c);
        }
        case 2: {  // its frame
            Canvas c = Frame(24, 200, 4, kSlate, kClear, kSlateLight);
            return UiArtDone(c);
        }
        case 3: {  // the title
            const std::string title = "QUORLET VANTORIUM";
            const int w = TextWidth(title, 3) + 8, h = 7 * 3 + 8;
            Canvas c(w, h);
            DrawText(c, title, 4, 4, 3, kGold);
            c.Shade(kGold);
            c.Outline();
            return UiArtDone(c);
        }
        default:
            return UiArtDone(Canvas::FillArea(8));
    }
}

SpriteArt ControlsArt(int n) {
    if (n == 1) {  // arrow keys with X, C, V and Space
        Canvas c(232, 88);
        ArrowKey(c, 32, 4, 0);
        ArrowKey(c, 2, 32, 1);
        ArrowKey(c, 32, 32, 2);
        ArrowKey(c, 62, 32, 3);
        Key(c, 110, 32, 28, "X");
        Key(c, 142, 32, 28, "C");
        Key(c, 174, 32, 28, "V");
        Key(c, 60, 60, 140, "SPACE");
        return UiArtDone(c);
    }
    if (n == 2) {  // W A S D with J, L, I and Space
        Canvas c(232, 88);
        Key(c, 32, 4, 28, "W");
        Key(c, 2, 32, 28, "A");
        Key(c, 32, 32, 28, "S");
        Key(c, 62, 32, 28, "D");
        Key(c, 142, 4, 28, "I");
        Key(c, 110, 32, 28, "J");
        Key(c, 174, 32, 28, "L");
        Key(c, 60, 60, 140, "SPACE");
        return UiArtDone(c);
    }
    return UiArtDone(Canvas::FillArea(8));
}

SpriteArt FunDialogArt(const std::string& member, int frame) {
    // The menu pages' look: night panels edged in the outline ink, gold
    // marks where the pages put their accent.
    if (member == "mDialogFrame") return UiArtDone(Frame(48, 48, 10, kNightLight, kNightDark, kGold));
    if (member == "mFrameSprite") return UiArtDone(Frame(48, 48, 8, kNightLight, kClear, kGold));
    if (member == "mGroupFrame") return UiArtDone(FrameQuarter(24, 5, kNight, kNightLight, kSlate));
    if (member == "mHeaderSprite") {
        Canvas c(48, 24);
        c.Rect(0, 0, 48, 24, kOutline);
        c.Rect(1, 1, 47, 23, kNightDark);
        c.Rect(1, 1, 47, 4, kNightLight);
        c.Rect(1, 20, 47, 23, kNight);
        c.Rect(2, 5, 6, 19, kGold);
        c.Rect(42, 5, 46, 19, kGold);
        return UiArtDone(c);
    }
    if (member == "mGroupSeparator") {
        // The left end, drawn mirrored at the right and stretched from its
        // last column in between: one outline row, laid on the pixel between
        // two rows, joined to the group frame's side (its outline, three
        // night columns and its inner outline). One row: nothing to blend.
        Canvas c(24, 1);
        c.Rect(0, 0, 24, 1, kOutline);
        c.Rect(1, 0, 4, 1, kNight);
        return UiArtDone(c);
    }
    if (member == "mKeyBox") return UiArtDone(Frame(24, 24, 5, kNightLight, kNightDark, kSlate));
    if (member == "mSliderTrack") {
        Canvas c(24, 10);
        c.Rect(0, 0, 24, 10, kOutline);
        c.Rect(1, 2, 23, 8, kNightLight);
        c.Rect(1, 2, 3, 8, kGold);
        c.Rect(21, 2, 23, 8, kGold);
        return UiArtDone(c);
    }
    if (member == "mTextBoxFrame") return UiArtDone(Frame(24, 24, 4, kNightLight, kNightDark, kSlate));
    if (member == "mNextArrow" || member == "mButtonArrow") {
        Canvas c(16, 20);
        const uint8_t ink = member == "mNextArrow" ? kGoldLight : kGold;
        for (int k = 0; k < 8; ++k) c.Rect(3 + k, 2 + k, 4 + k, 18 - k, ink);
        c.Outline();
        return UiArtDone(c);
    }
    if (member == "mFillSprite") return UiArtDone(Canvas::FillArea(8));
    if (member == "mBackButtonSprites") return UiArtButton(kBlueDark, frame == 1, "<");
    if (member == "mCloseButtonSprites") return UiArtButton(kRed, frame == 1, "X");
    if (member == "mSliderKnobSprites") return UiArtButton(frame == 1 ? kGoldLight : kGold, frame == 1, "");
    // Check box: unticked, ticked.
    Canvas c(24, 24);
    c.Rect(0, 0, 24, 24, kOutline);
    c.Rect(2, 2, 22, 22, kNightLight);
    if (frame == 1) {
        for (int k = 0; k < 3; ++k) {
            c.Line(5, 11 + k, 9, 15 + k, kGreenLight);
            c.Line(9, 15 + k, 18, 5 + k, kGreenLight);
        }
    }
    return UiArtDone(c);
}

}  // namespace art
