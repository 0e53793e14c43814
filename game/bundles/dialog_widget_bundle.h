#pragma once
// DialogWidgetBundle: the look of the game's dialogs (frames, buttons, check
// boxes, sliders, value boxes, three fonts, colours, margins, offsets and the
// click sound). A generated sheet class fills it from its sheet.

#include "engine/foundation/containers.h"
#include "engine/graphics/kesp_font.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/sprites/kesp_sprite.h"

class Sound;

class DialogWidgetBundle : public SpriteBundle {
public:
    DialogWidgetBundle();
    ~DialogWidgetBundle() override;
    DialogWidgetBundle(const DialogWidgetBundle&) = delete;
    DialogWidgetBundle& operator=(const DialogWidgetBundle&) = delete;

    // The panel area of a dialog of that size: (first, second, width + third,
    // height + fourth) of the panel margins.
    AABBRect PanelArea(float width, float height) const;

    Sprite mDialogFrame;
    Sprite mNextArrow;
    Sprite mGroupSeparator;
    Sprite mGroupFrame;
    Sprite mTextBoxFrame;
    Sprite mFillSprite;
    Sprite mSliderTrack;
    Sprite mKeyBox;
    Sprite mButtonArrow;
    Array<Sprite> mSliderKnobSprites;
    Array<Sprite> mBackButtonSprites;
    Array<Sprite> mCheckboxSprites;
    Array<Sprite> mCloseButtonSprites;
    Array<Sprite> mNumberButtons;
    Font mTitleFont;
    Font mWidgetFont;
    Font mValueFont;
    bool mFrameAllCorners = false;
    KespPoint mTextBoxOffset;
    KespPoint mTextBoxInset;
    KespPoint mTextBoxCursorOffset;
    KespPoint mTextBoxTextOffset;
    float mTextBoxCursorWidth = 1.0f;
    Color mTextBoxTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    AABBRect mPanelMargins;
    Color mFontColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color mTitleColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color mClickableColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color mHeaderColor{1.0f, 1.0f, 1.0f, 1.0f};
    KespPoint mValueTextOffset;
    Color mValueTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    KespPoint mWidgetBorder;
    float mPanelMargin = 0.0f;
    KespPoint mCloseButtonOffset;
    KespPoint mTitleOffset;
    KespPoint mBackButtonOffset;
    // Not owned.
    Sound* mClickSound = nullptr;
};

// The dialog sheet's values, set on every Load before the sheet is read.
void SetFunDialogLook(DialogWidgetBundle& look);
// After a Load that read the sheet: glyphs moved up (widget font 3, title
// font 1, value font 2; the fallback glyph never), spacing -3, and the space
// advance 5 narrower (a space glyph made when missing).
void AdjustDialogFonts(DialogWidgetBundle& look);
