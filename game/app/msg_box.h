#pragma once
// MsgBox: the game's modal message box. A dimmed page with a framed box that
// shows a wrapped text and one button or two side by side ("YES" left, "NO"
// right), answered by touch, mouse, the gamepad, the keys (the arrows move
// the focus, Enter, keypad Enter or Space press its button) or the back key. The answer
// word goes to a callback; the box then kills itself.
//
// Main thread only.

#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/ui/kesp_button.h"

class MsgBox : public CPU {
public:
    // Adds itself to gMsgBoxList and takes the back key.
    MsgBox();
    ~MsgBox() override;
    MsgBox(const MsgBox&) = delete;
    MsgBox& operator=(const MsgBox&) = delete;

    void Update() override;
    void Draw() override;
    void Notify(void* payload) override;
    // The button pictures (the buttons themselves draw nothing).
    void DrawOverlay() override;
    // Closes without an answer.
    void Back() override;
    void TouchStart(int x, int y) override;

    // Shows the box centred on centre and adds it to the application; the
    // answer goes to onAnswer, and a touch outside the box answers "NO".
    void GoX(String text, KespPoint centre, bool twoButtons, std::function<void(String)> onAnswer);
    // The same without a callback; a touch outside only closes the box.
    void GoNoThrottle(String text, KespPoint centre, bool twoButtons);
    // Hands the answer to the callback (when set) and kills the box.
    void Click(String answer);
    // Shows another text in the box, laid out again about its centre.
    void Retext(String text);

    // Width the text is wrapped to; the box's margins around the text.
    static constexpr float kWrapWidth = 400.0f;
    static constexpr float kExtraWidth = 140.0f;
    static constexpr float kExtraHeight = 140.0f + 80.0f;
    // Each button's touch strip, and the buttons' offsets from the box.
    static constexpr float kButtonWidth = 118.0f;
    static constexpr float kButtonHeight = 718.0f;
    static constexpr float kButtonSpread = 65.0f;
    static constexpr float kButtonRaise = 90.0f;

    bool mCloseAnswersNo = false;
    // In the parent's (page) coordinates.
    KespRect mBox;
    String mText;
    Button mFirstButton;
    Button mSecondButton;
    // Never placed or shown; a notification from it answers "NO".
    Button mThirdButton;
    bool mTwoButtons = false;
    bool mPadOnFirst = false;
    // The application's update count when the box was shown: keys count
    // from the next update on.
    int32_t mShownUpdate = -1;
    std::function<void(String)> mOnAnswer;

private:
    // Shared by GoX and GoNoThrottle once the answer mode is set.
    void Show(String text, KespPoint centre, bool twoButtons);
    // The wrapped text, the box about centre and its buttons.
    void Layout(String text, KespPoint centre);
    // A button's centre in the box's coordinates.
    static KespPoint Centre(const Button& button);
};

// Every message box from construction to destruction; owns nothing.
extern PointerList<MsgBox*> gMsgBoxList;

// True while a message box exists (a killed one until it is destroyed).
bool IsMsgBoxActive();
