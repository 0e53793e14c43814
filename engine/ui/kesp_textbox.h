#pragma once
// TextBox: the engine's text entry. Takes the keyboard focus when touched and
// edits a UTF-8 text with a cursor counted in code points: typing, Backspace,
// Delete, the cursor keys, copy and paste. It filters what it accepts, can
// mask a password, shows a placeholder and a suffix, scrolls to keep the
// cursor visible, blinks the cursor and has a clear button.
//
// Modes: multi-line (mMultiLine: wrapped to the box, cursor moved by lines,
// scrolled vertically; mNewlines lets line feeds in) and numeric spin (a
// TotalConversion record: the box shows and edits a bound float or count of
// updates, with decrease and increase arrows).
//
// Notifications (mNotifyCode): 4 confirm, 5 cancel, 6 focus lost after a
// change, 8 a child (clear button, arrow) clicked, 10 tab.
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/string_utf8.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/ui/kesp_button.h"

class Font;
class Sound;
class Sprite;
class Ticker;

class TextBox : public CPU {
public:
    enum NotifyCode { kNotifyConfirm = 4, kNotifyCancel = 5, kNotifyChanged = 6, kNotifyChild = 8, kNotifyTab = 10 };
    enum Filter : uint16_t { kFilterAccept = 1, kFilterReject = 2 };

    // The numeric spin mode's record, shareable between boxes.
    struct TotalConversion {
        enum : uint16_t { kFloat = 1, kUpdates = 2, kNotSetUp = 0x8000 };
        uint16_t mKind = kNotSetUp;
        void* mVariable = nullptr;
        String mFormat;
        Array<Button*> mArrows;
        Array<Sound*> mSounds;
        Array<Sprite*> mSprites;
        float mRangeMin = 0.0f;
        float mRangeMax = 0.0f;
        float mIncrement = 1.0f;
    };

    TextBox();
    ~TextBox() override;

    void Initialize() override;
    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;
    const char* WhoAreYou() override;
    bool WantsOnscreenKeyboard() override { return true; }
    void TouchStart(int x, int y) override;
    void KeyDown(int key) override;
    void Char(int c) override;
    void GotKeyboardFocus() override;
    void LostKeyboardFocus() override;
    void LostUserFocus() override;
    // Called when an edit is confirmed or the focus is lost.
    virtual void SaveChanges() {}

    void AdjustTextArea();
    // Trims spaces at both ends, then types each byte (32 to 126; a line feed
    // only with mNewlines); other bytes are dropped.
    void PasteText(String text);
    // The same without trimming.
    void TypeText(String text);
    void PasteClipboard();
    // Puts a non-empty text on the clipboard; never a password's.
    void CopyToClipboard();
    // The text as drawn: a password as one "*" per byte but the one just typed.
    String GetShownText();
    // The text origin (baseline) in the parent's coordinates.
    KespRect GetDrawTextPos();
    // The cursor in the parent's coordinates.
    KespRect GetDrawCursorRect();
    // Replaces the text; the cursor goes to its end.
    void SetText(String text);
    // The edited text (the box's own, or a bound one).
    StringUTF8& Text() { return *mText; }
    // Binds the box to an outside string (null: its own text again).
    void BindText(StringUTF8* text);
    void Copy(TextBox* other);
    // Re-wraps (multi-line) and keeps the cursor inside the text.
    void ChangedText();

    // ---- multi-line ----
    // The cursor picked at a point of the box (code points of the text).
    int PickMLCursor(int px, int py);
    void MoveMLCursor(int d);
    // One step (or, with all set, every step) of the vertical follow.
    void GuaranteeCursorVisible(bool all);

    // ---- spin mode ----
    void SetupConversion();
    // Clamps and stores the variable, then shows it.
    void ShowValue();
    // The text as the variable's value (seconds to updates for kind 2).
    double ReadValue();
    void StoreValue(double value);

    Font* mFont = nullptr;
    Sprite* mBackSprite = nullptr;
    Sprite* mBackBorderSprite = nullptr;
    Color mBackColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t mTextInset = 0;
    int32_t mScrollY = 0;
    KespPoint mBackMargin;
    KespPoint mTextOffset;
    KespPoint mCursorPadding;
    String mPlaceholder;
    String mSuffix;
    Font* mSuffixFont = nullptr;
    bool mModified = false;
    Ticker* mBlink = nullptr;
    int32_t mCursor = 0;
    int32_t mLastCursor = 0;
    float mCursorWidth = 3.0f;
    KespPoint mCursorOffset;
    bool mPixelSnap = false;
    float mScrollX = 0.0f;
    bool mPassword = false;
    int32_t mLastTyped = -1;
    bool mShowClearButton = true;
    StringUTF8 mOwnText;
    StringUTF8 mWrapped;
    StringUTF8* mText = &mOwnText;
    uint16_t mFilter = 0;
    String mAcceptChars;
    String mRejectChars;
    bool mUppercase = false;
    int8_t mAlign = -1;
    float mMaxWidth = 0.0f;
    int32_t mMaxLength = 0;
    bool mClearOnTouch = false;
    Button mClearButton;
    Sprite* mClearSprite = nullptr;
    bool mMultiLine = false;
    bool mNewlines = false;
    float mLineScroll = 0.0f;
    std::function<void(TextBox*)> mOnNotify;
    SmartPointer<TotalConversion> mConversion;

    // Keeps the text on one line: line feeds are never typed, Return confirms.
    bool mSingleLine = false;
    // A stored name and a flag for dialogs that build boxes.
    String mName;
    bool mDialog = false;

    // Room kept for the clear button at the right of the text area.
    static constexpr int kClearButtonRoom = 15;

private:
    void Send(int code);
    void Type(int c);
    // Code point index of the text <-> of mWrapped.
    int TextToWrapped(int index);
    int WrappedToText(int index);
    float LineHeight();
    int Length() { return mText->LenUTF8(); }
    KespRect TextArea();
    void SpinChild(CPU* child);
    void DrawArrows();
    // The pixel snap, a pushed colour and the background (a fill widened by
    // the margin); EndDraw undoes the snap.
    void BeginDraw(Graphics* g, KespPoint fillMargin);
    void EndDraw(Graphics* g);
    void DrawSingle();
    void DrawMulti();
    // Whether SDL text input was on before this box took the focus.
    bool mTextInputWasOn = false;
    // Set while a paste or typed text runs: the wrap waits for the end.
    bool mBatch = false;
};
