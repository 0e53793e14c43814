// The touch test ("QVX_TOUCHTEST"): plays a level through the on-screen touch
// controls with a fixed script of touches, ends it so that the recorder
// finishes the run's recording, and prints where that recording is. A level
// that can't be loaded ends it with exit code 2.
#include <cstdio>
#include <cstdlib>

#include "engine/foundation/kesp_string.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/glitchtests/touch_test.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

// Plays a level through a timeline of simulated touches, one phase per update. TouchTestCpu waits
// for the app, starts the level, hands each phase to Touches, then idles the app and exits with a
// code. A touch reaches the World as a position plus gApp.mTouchID, so the ids below keep the pad,
// the tap and the two pinch fingers apart. The pad's phases are written out in Touches and again
// as constants in touch_test.h, so both must change together.
constexpr int kPadId = 100;
constexpr int kTapId = 101;
constexpr int kPinchLeftId = 102;
constexpr int kPinchRightId = 103;

class TouchTestCpu : public CPU {
public:
    void Update() override {
        if (!gApp.mLoaded) return;
        const int n = mUpdates++;
        // Only updates of a loaded app are counted, and n is the count before this one, so the
        // 30th is the first to act.
        if (n < 29) return;
        if (mPhase == -1000) {
            gApp.mTouchControls = true;
            gApp.mUseJoypad = true;
            gApp.GoIdle();
            mPhase = -30;
            return;
        }
        // Counting up from -30, the 20th update reaches -10 and starts the level; ten more reach
        // phase 0.
        if (mPhase < 0) {
            if (++mPhase == -10) StartLevel();
            return;
        }
        if (mPhase < kTouchTestEndPhase) {
            World* w = gWorld;
            // The phase stands still without a World, so no touch of the script is skipped. The
            // count restarts whenever a World is there, so only an unbroken absence reaches the
            // limit.
            if (!w) {
                // A level that cannot be loaded would stop the phase for ever.
                if (++mNoWorld >= kGlitchNoWorldLimit) Finish();
                return;
            }
            mNoWorld = 0;
            Touches(*w, mPhase);
            ++mPhase;
            return;
        }
        // Idling ends the level, and ten more updates pass before Finish asks for the recording's
        // name.
        if (mPhase == kTouchTestEndPhase) gApp.GoIdle();
        if (mPhase == kTouchTestEndPhase + 10) Finish();
        ++mPhase;
    }

private:
    static void StartLevel() {
        const char* level = std::getenv("QVX_TOUCHTEST_LEVEL");
        auto* game = new Game();
        // An empty variable counts as unset and gives the default level.
        game->mLevelPath = String(level && *level ? level : "data://NOVICELEVEL.nubbo");
        game->mSaveName = String("touchtest.sav");
        auto* world = new World();
        game->AddCPU(world);
        world->LoadLevel(game->mLevelPath, true);
        gApp.AddCPU(game);
        // A refused level leaves no level copy beside its recording, so the
        // run could never be replayed: the test ends here.
        if (world->levelRefused) {
            std::printf("TOUCHTEST level %s can't be loaded\n", game->mLevelPath.c());
            GlitchExit(2);
        }
    }

    // An empty name means no recording was finished, and the exit code is then 1.
    [[noreturn]] static void Finish() {
        const std::string name = Rec3LastFinished();
        std::printf("TOUCHTEST recorded %s/%s\n", Rec3Folder().c_str(), name.c_str());
        GlitchExit(name.empty() ? 1 : 0);
    }

    static KespPoint Centre(World& w, int id) {
        const KespRect r = w.touchButtons.GetButtonRect(id);
        return KespPoint(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    }
    // TouchStart takes no id, so mTouchID has to be set first; Move and End keep the same order.
    static void Start(World& w, int id, float x, float y) {
        gApp.mTouchID = id;
        w.TouchStart(static_cast<int>(x), static_cast<int>(y));
    }
    static void Move(World& w, int id, float x, float y) {
        gApp.mTouchID = id;
        w.TouchMove(static_cast<int>(x), static_cast<int>(y));
    }
    static void End(World& w, int id, float x, float y) {
        gApp.mTouchID = id;
        w.TouchEnd(static_cast<int>(x), static_cast<int>(y));
    }
    // Press and release fall in the same update.
    static void Tap(World& w, int button) {
        const KespPoint c = Centre(w, button);
        Start(w, kTapId, c.x, c.y);
        End(w, kTapId, c.x, c.y);
    }

    static void Touches(World& w, int phase) {
        const KespPoint pad = Centre(w, 0);
        int width = 0;
        int height = 0;
        float marginX = 0.0f;
        float marginY = 0.0f;
        gApp.PageAndLetterbox(width, height, marginX, marginY);
        const float screen = static_cast<float>(width) - marginX;
        const float leftX = pad.x - 40.0f;
        const float rightX = pad.x + 40.0f;
        const float left = 0.25f * screen;
        const float right = 0.75f * screen;
        switch (phase) {
            case 10:
            case 400:
                Start(w, kPadId, rightX, pad.y);
                return;
            // The pad is still held right during these taps, so two fingers are down at once.
            case 60:
            case 100:
            case 140:
                Tap(w, 1);
                return;
            case 160:
                // The finger is lifted and put down on the other side within one phase, so the
                // left hold begins where the right one ends.
                End(w, kPadId, rightX, pad.y);
                Start(w, kPadId, leftX, pad.y);
                return;
            case 220:
                End(w, kPadId, leftX, pad.y);
                return;
            case 230: {
                const KespPoint c = Centre(w, 2);
                Start(w, kTapId, c.x, c.y);
                return;
            }
            case 260: {
                const KespPoint c = Centre(w, 2);
                End(w, kTapId, c.x, c.y);
                return;
            }
            case 300:
                Start(w, kPinchLeftId, left, 60.0f);
                Start(w, kPinchRightId, right, 60.0f);
                return;
            case 330:
                // The spread is back to 0 at phase 330, so the fingers lift where they were put
                // down.
                End(w, kPinchLeftId, left, 60.0f);
                End(w, kPinchRightId, right, 60.0f);
                return;
            case 500:
                End(w, kPadId, rightX, pad.y);
                return;
            default:
                break;
        }
        // At phase 310 t is 40, which puts each finger 40 outward from its start.
        if (phase > 300 && phase < 330) {
            const float t = static_cast<float>(TouchTestPinchSpread(phase));
            Move(w, kPinchLeftId, left - t, 60.0f);
            Move(w, kPinchRightId, right + t, 60.0f);
        }
    }

    int mUpdates = 0;
    int mPhase = -1000;
    int mNoWorld = 0;
};

}  // namespace

// Grows by 4 a phase up to 60 at 315, then shrinks by 4: 314 and 316 both give 56. The two
// formulas agree at 315, so the fingers don't jump.
int TouchTestPinchSpread(int phase) { return phase < 315 ? 4 * (phase - 300) : 4 * (330 - phase); }

void StartTouchTest() {
    AppStep("StartTouchTest");
    // The variable only has to exist; even an empty value starts the test.
    if (!std::getenv("QVX_TOUCHTEST")) return;
    gApp.mUpdateList.Add(new TouchTestCpu());
}
