/*
 * The value mFade drives this screen: Update raises it from -2 to 1, and its crossings of 0 and 1
 * set off the one-time steps, while Draw uses it as alpha and shows nothing until it is above 0.
 * The count in mUpdates runs beside it and holds back keys and touches alike until kAcceptAfter.
 * An accepted key goes through TouchStart, so both inputs leave the level by one path.
 */
#include "game/app/win_game.h"

#include <algorithm>

#include "engine/foundation/host.h"
#include "engine/graphics/kesp_graphics.h"
#include "game/app/level_flow.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/ui/gc_popup.h"
#include "game/world/world.h"

namespace {

// The bound actions that continue.
constexpr int kContinueActions[] = {AppLink::kLeft,   AppLink::kRight, AppLink::kJump,    AppLink::kShoot,
                                    AppLink::kRocket, AppLink::kMenu,  AppLink::kRocketUp};

// The slot of the title music.
constexpr int kTitleMusicSlot = 0;

}  // namespace

WinGame::WinGame() {
    Size();
    gWin = this;
    // Banners earned by the win wait for the screen to show, then for its
    // heading's time.
    HoldPopupsForScreen(Host().AppUpdateCount());
}

WinGame::~WinGame() {
    // The pointer is cleared only if it still names this screen, so destroying an older one leaves
    // a newer one registered.
    if (gWin == this) gWin = nullptr;
}

bool WinGame::ContinuePressed() {
    GameServices& services = Services();
    // Bound actions are looked up through KeyBinding at each check; the fixed keys after them work
    // whatever the player has bound.
    for (int action : kContinueActions)
        if (services.KeyPressed(services.KeyBinding(action))) return true;
    for (int key : kFixedContinueKeys)
        if (services.KeyPressed(key)) return true;
    return false;
}

void WinGame::Update() {
    mUpdates += 1;
    // Shrinking comes before the pop below, so the first Draw after the pop shows the full 1.25;
    // five updates of 0.05 bring it back to 1.
    mScale = std::max(1.0f, mScale - 0.05f);

    // Comparing the old and new fade makes each crossing fire once. From -2 in steps of 0.1, the
    // cover stays hidden for about 20 updates and is opaque about 10 later.
    const float before = mFade;
    mFade = std::min(1.0f, mFade + 0.1f);
    // Ends the wait that the constructor began with HoldPopupsForScreen.
    if (before <= 0.0f && mFade > 0.0f) PopupScreenShown(Host().AppUpdateCount());
    if (before < 1.0f && mFade >= 1.0f) {
        // The pop: the jingle, the title music, and the level goes without
        // touching the music.
        mScale = 1.25f;
        GameServices& services = Services();
        services.PlaySound("sounds://win", 1.0f, 1.0f);
        services.FadeInMusic(kTitleMusicSlot, 1.0f);
        if (gWorld) gWorld->musicOn = false;
        if (gGame) gGame->Kill();
    }

    if (mUpdates >= kAcceptAfter && !Services().TouchControls() && ContinuePressed()) TouchStart(1, 1);
}

void WinGame::TouchStart(int x, int y) {
    (void)x;
    (void)y;
    // Update has tested this for keys, but real touches arrive here directly.
    if (mUpdates < kAcceptAfter) return;
    mFeatures &= static_cast<uint16_t>(~(kHitTestable | kHitsOutside));
    FeaturesChanged();
    GameServices& services = Services();
    if (services.ReplayViewing())
        services.ReplayViewerLeave();
    else if (services.WebMenuOn())
        services.WebMenuLeftLevel();
}

void WinGame::Draw() {
    if (!(mFade > 0.0f)) return;
    Graphics* g = G();
    GameServices& services = Services();
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    services.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    // A page 800 wide with a margin of 100 gives a centre of 350.
    const float centreX = (static_cast<float>(pageWidth) - marginX) * 0.5f;

    if (g) {
        g->SetColor(0.0f, 0.0f, 0.0f, mFade);
        g->FillRect(0.0f, 0.0f, static_cast<float>(pageWidth), static_cast<float>(pageHeight));
        g->SetColor(1.0f, 1.0f, 1.0f, mFade);
        if (gBundle_Play) gBundle_Play->mWinBanner.DrawScaled(centreX, 160.0f, mScale);
        // Back to opaque white, so the fade's alpha does not carry over into later drawing.
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }

    if (!gPlazaro || services.ReplayViewing()) return;
    const String text = services.HighscoreMessage(gPlazaro->mCurrentLevelId);
    if (text.c()[0] == '\0') return;
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, mFade);
    const float y = static_cast<float>(pageHeight) - marginY - 28.0f;
    services.DrawHighscoreMessage(text, centreX, y, services.SafeArea().w - 40.0f);
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
