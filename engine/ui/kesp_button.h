#pragma once
// Button: the engine's push button. A CPU that shows one sprite per state
// (up, down, hover), plays a sound on hover, press and release, tells a
// notify target and an optional callback what happens to it (press, release
// inside, move, drag start), can hand a touch that turns into a drag to the
// CPU beneath it, and can be driven by a key with up to two modifiers.
//
// Notification codes (stored in mNotifyCode before each notification):
//   1 press, 2 release inside, 3 move while down, 7 auto-repeat (variants),
//   9 drag start.
//
// Main thread only.

#include <functional>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_xpointer.h"
#include "engine/math/kesp_point.h"

class Sound;
class Sprite;

class Button : public CPU {
public:
    enum NotifyCode { kNotifyPress = 1, kNotifyRelease = 2, kNotifyMove = 3, kNotifyRepeat = 7, kNotifyDrag = 9 };
    enum KeyMode { kKeyNone = 0, kKeySingle = 1, kKeyEither = 8 };

    Button();
    ~Button() override;

    void Update() override;
    void Draw() override;
    const char* WhoAreYou() override;
    void DragStart(int x, int y) override;
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    void Enter() override;
    void Leave() override;

    // Two sprites: up and down; three or more: up, down and hover; fewer
    // change no sprite. Drawing goes on and, with an up sprite, the size
    // becomes its integer size. The array keeps owning the sprites.
    void SetSprites(Array<Sprite>& sprites);
    // Places the button at the point, sized by the first sprite (an empty
    // array grows to one); with centre set the point becomes the centre.
    void SetSprites(KespPoint at, Array<Sprite>& sprites, bool centre);
    // Key mode 1 (key, two modifiers; -1 for none) or 8 (either of two keys).
    // Nothing on a touch device; otherwise updating on and drawing off.
    void BindToKeyboard(int key, int modifier1, int modifier2);
    void BindToDoubleKeyboard(int key1, int key2, int modifier1, int modifier2);
    // Kind 3: 1 down, 2 hovered, else 0; kind 2: the pressed state; else 0.
    int GetDrawState(int kind);

    // The drag-out sentinel of App::ForceTouchStart / ForceTouchEnd.
    static constexpr float kKeepPosition = 3.4028235e38f;

    XPointer<bool> mDown;
    bool mHover = false;
    bool mTouching = false;
    bool mNotifyOnRelease = true;
    bool mNotifyOnPress = false;
    bool mNotifyOnMove = false;
    bool mNotifyOnDrag = false;
    bool mNotifyOnDoublePress = false;
    bool mReleaseAnywhere = false;
    Sound* mHoverSound = nullptr;
    Sound* mPressSound = nullptr;
    Sound* mReleaseSound = nullptr;
    Sprite* mUpSprite = nullptr;
    Sprite* mDownSprite = nullptr;
    Sprite* mHoverSprite = nullptr;
    float mScale = 1.0f;
    bool mDragOutHorizontal = false;
    bool mDragOutVertical = false;
    float mDragOutThreshold = 5.0f;
    bool mIgnoreReleaseAfterDragOut = true;
    int mKeyMode = kKeyNone;
    int mKeys[4] = {0, 0, 0, 0};
    std::function<void(Button*)> mOnNotify;

    // While set no button sends a notification (the code is still stored).
    static bool mSkipNotify;

private:
    void SendNotify(int code);
    // Gives the touch to whatever lies beneath the button.
    void DragOut();
    static void PlayAtFullVolume(Sound* sound);
};
