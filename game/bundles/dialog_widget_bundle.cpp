/*
 * Sets the values and fonts that dialogs are drawn with. SetFunDialogLook makes plain assignments
 * and can be repeated freely, but AdjustDialogFonts changes glyph offsets and the space advance
 * relative to what they hold, so running it twice on the same glyphs would shift them twice.
 */
#include "game/bundles/dialog_widget_bundle.h"

#include "game/bundles/bundle_sounds.h"
#include "game/bundles/ink_colours.h"

DialogWidgetBundle::DialogWidgetBundle() = default;

DialogWidgetBundle::~DialogWidgetBundle() = default;

AABBRect DialogWidgetBundle::PanelArea(float width, float height) const {
    // The last two margins are added to the size, so negative values pull the far edges in. With
    // the margins set in SetFunDialogLook, a 400 by 300 dialog gives 46, 96, 308, 166.
    return AABBRect(mPanelMargins.x1, mPanelMargins.y1, width + mPanelMargins.x2, height + mPanelMargins.y2);
}

// The menu pages' colours: white text, gold titles and values, cyan for
// what can be clicked.
void SetFunDialogLook(DialogWidgetBundle& look) {
    look.mTextBoxInset = KespPoint(8.0f, 5.0f);
    look.mTextBoxCursorOffset = KespPoint(0.0f, 0.0f);
    look.mTextBoxTextOffset = KespPoint(1.0f, 1.0f);
    look.mTextBoxCursorWidth = 3.0f;
    look.mValueTextColor = InkColour(art::kGoldLight);
    look.mTextBoxTextColor = InkColour(art::kWhite);
    look.mValueTextOffset = KespPoint(0.0f, 1.0f);
    look.mPanelMargins = AABBRect(46.0f, 96.0f, -92.0f, -134.0f);
    look.mFontColor = InkColour(art::kWhite);
    look.mTitleColor = InkColour(art::kGoldLight);
    look.mHeaderColor = InkColour(art::kSteelLight);
    look.mClickableColor = InkColour(art::kCyanLight);
    look.mFrameAllCorners = true;
    look.mWidgetBorder = KespPoint(10.0f, 10.0f);
    look.mPanelMargin = 14.0f;
    look.mCloseButtonOffset = KespPoint(20.0f, 0.0f);
    look.mTitleOffset = KespPoint(0.0f, 5.0f);
    look.mBackButtonOffset = KespPoint(20.0f, 5.0f);
    // Points into the sound bundle, so it stays null when gSounds does not exist yet.
    look.mClickSound = gSounds ? &gSounds->mClick : nullptr;
}

namespace {

void RaiseGlyphs(Font& font, float by) {
    if (font.mLowChar < 0) return;
    for (int code = font.mLowChar; code <= font.mHighChar; ++code) {
        SmartPointer<Font::Character> glyph = font.GetCharacter(code);
        // A code may yield the shared fallback glyph; without this test it would be raised once
        // for every such code.
        if (glyph.IsNull() || glyph.Get() == font.mFallback.Get()) continue;
        glyph->mOffset.y -= by;
    }
}

void NarrowSpace(Font& font) {
    SmartPointer<Font::Character> space = font.GetCharacter(32);
    // Read before CreateCharacter, so the result does not depend on the advance of the glyph that
    // call returns: 12 becomes 7.
    const float advance = space.IsNull() ? 0.0f : space->mAdvance;
    SmartPointer<Font::Character> made = font.CreateCharacter(32);
    if (!made.IsNull()) made->mAdvance = advance - 5.0f;
}

}  // namespace

void AdjustDialogFonts(DialogWidgetBundle& look) {
    RaiseGlyphs(look.mWidgetFont, 3.0f);
    RaiseGlyphs(look.mTitleFont, 1.0f);
    RaiseGlyphs(look.mValueFont, 2.0f);
    for (Font* font : {&look.mTitleFont, &look.mWidgetFont, &look.mValueFont}) font->mExtraSpacing = -3.0f;
    for (Font* font : {&look.mWidgetFont, &look.mTitleFont, &look.mValueFont}) NarrowSpace(*font);
}
