#pragma once
// SetupController: the setup panel the in-game menu holds. Four pages: the
// icons (0), the volume sliders (1), nothing (2), the about page (3) and the
// touch-control page (4), which puts the on-screen controls back to their
// default places or opens the layout editor. The menu sets mOffsetY, calls
// Go() and sets mParent; the panel draws translated down by mOffsetY.
//
// The panel's touch handler MouseDown is an ordinary operation: no touch
// dispatch of the CPU tree reaches it. The constructor's CheckDefaulty runs
// for every panel made.
//
// Main thread only.

#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/math/kesp_point.h"
#include "engine/ui/kesp_slider.h"

class SetupController : public CPUPlus {
public:
    // Pages of mPage.
    enum Page { kPageIcons = 0, kPageVolume = 1, kPageEmpty = 2, kPageAbout = 3, kPageTouch = 4 };

    // The default centres of the five touch controls (joypad, jump, shoot,
    // rocket, rocket up): the centres of their old layout's rectangles.
    static const KespPoint kDefaultCentres[5];
    // A control farther than this from its default centre is out of place.
    static constexpr float kInPlaceDistance = 0.5f;
    // Milliseconds between two test sounds of the sound-volume slider.
    static constexpr uint32_t kSoundGap = 100;

    // Both sliders made, mOffsetY 0, then CheckDefaulty.
    SetupController();
    ~SetupController() override;

    void Draw() override;
    // From the sound slider: the sound volume, and a test sound at most once
    // every 100 ms; from the music slider: the music volume.
    void Notify(void* sender) override;
    // Page 0, the sliders at the audio's volumes, the panel their target.
    void Go();
    // gCanDefault 1 when a control stands more than 0.5 units from its
    // default centre, else 0.
    void CheckDefaulty();
    void DrawMenuLevel0();
    void DrawMenuLevel1();
    void DrawMenuLevel2();
    void DrawMenuLevel3();
    void DrawMenuLevel4();
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    void MouseDown(int x, int y, int button);

    int mPage = 0;
    CPU* mParent = nullptr;
    uint32_t mNextSoundTick = 0;
    Slider mMusicSlider;
    Slider mSoundSlider;
    float mOffsetY = 0.0f;

private:
    // Takes the slider out of the CPU that hosts it.
    static void Detach(Slider& slider);
};

// 1 while a touch control stands away from its default place.
extern int gCanDefault;
