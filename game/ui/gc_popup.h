#pragma once
// GCPopup: a banner with a title and a text that slides down from the top of
// the page, stays 100 updates and slides back; popups made together show one
// after the other. DrawProgress: a modal panel with a caption and a moving
// progress bar. Both use the message-box look of the play sheet.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_rect.h"

class GCPopup : public CPU {
public:
    // The top of the text line before the slide and once slid in.
    static constexpr float kStartY = -45.0f;
    static constexpr float kArrivedY = 20.0f;

    // Measures the banner and adds itself to the application.
    GCPopup(String title, String text);
    ~GCPopup() override;

    void Update() override;
    void Draw() override;
    // The baselines of the title and the text's first line: the two lines
    // centred one under the other, 3 units apart by their drawn ink, in the
    // 35 units inside the border below mY - 3 (and a line step more for each
    // further line of a wrapped text).
    void Baselines(float& titleY, float& textY) const;
    // The banner's rectangle on the page at its present place, centred on
    // x = centreX: everything it draws lies inside.
    KespRect BannerRect(float centreX) const;
    // The text's lines as drawn: the text whole, or for a banner that wraps
    // its words on as many lines as the page's width needs.
    std::vector<String> TextLines() const;
    // From one line of the text's ink to the next.
    float LineStep() const;

    String mTitle;
    String mText;
    float mY = kStartY;
    int32_t mHold = 100;
    float mWidth = 0.0f;
    bool mArrived = false;
    // The text wraps to the page (a notice); an achievement's stays whole.
    bool mWrap = false;
    // Held by gPopupsWait in the last update: not drawn, standing still.
    bool mWaiting = false;
};

// Whether banners wait now: while a screen of the game's own that leaves no
// place for one is shown (the settings dialog: its heading and close button
// at the top, its rows down to the bottom). A banner that has not started
// does not start; one sliding or shown stands still, undrawn; each carries
// on once the screen is gone. Null: never.
extern bool (*gPopupsWait)();

// The popup on screen; others wait until it is gone.
extern GCPopup* gShowingPopup;

// The lowest page y any banner's rectangle reaches, slid in: the band from
// the page's top down to it is all a banner ever covers.
constexpr float kPopupBandBottom = GCPopup::kArrivedY - 3.0f - 20.0f + 35.0f + 40.0f;
// Banners made and not yet destroyed (waiting, showing or sliding away).
int LivePopupCount();
// The thousandths of the window's height, from its top, that a banner may
// cover on a page of any window (the page is never less than 320 units
// high), rounded up; 0 while no banner lives.
int PopupBandPerMille();

// Popups not yet on screen wait until the application's update count reaches
// `count`: a win screen's heading is read first, not covered.
void HoldPopupsUntil(int32_t count);
// Updates a win screen's heading stays uncovered (three seconds at 50 a second).
constexpr int32_t kPopupHeadingUpdates = 150;
// A win screen is on its way (at update `now`): popups wait until it has
// shown and its heading has stood kPopupHeadingUpdates, or at most
// kPopupScreenWaitUpdates for a screen that never shows.
void HoldPopupsForScreen(int32_t now);
constexpr int32_t kPopupScreenWaitUpdates = 500;
// The awaited screen showed first at update `now`; nothing when none is awaited.
void PopupScreenShown(int32_t now);

// What DrawProgress shows: a caption and a progress from 0 to 1.
class ProgressPanel : public CPU {
public:
    String mCaption;
    float mProgress = 0.0f;
};

// Draws the progress panel over the whole page; the caller calls it from its
// own drawing.
void DrawProgress(ProgressPanel* panel);
