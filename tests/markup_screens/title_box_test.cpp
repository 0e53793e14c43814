// The title card over the game's application: the keys that release it (a
// zoom key does not), the 250th update, a touch, and a Transition that
// removes it through gTitleBox after the release.

#include <gtest/gtest.h>

#include <set>

#include "engine/foundation/kesp_random.h"
#include "engine/ui/kesp_input.h"
#include "game/app/browser.h"
#include "game/app/my_app.h"
#include "game/app/transition.h"

namespace {

std::set<int>& Held() {
    static std::set<int> held;
    return held;
}
void HoldKeys(unsigned char* keys) {
    for (int key : Held()) keys[key] = 1;
}

class TitleCard : public ::testing::Test {
protected:
    void SetUp() override {
        // The Transition shuffles its tiles with the engine's generator,
        // which the application seeds at start-up.
        gRand.Seed(7);
        gApp.mInput.injectHook = HoldKeys;
        gApp.mKeyBindings[6] = 13;  // jump: J
        Held().clear();
        gApp.mInput.Update();
    }
    void TearDown() override {
        gApp.mInput.injectHook = nullptr;
        Held().clear();
        gTitleBox = nullptr;
        gApp.KillChildren();
    }
    // One update of the card with these keys down.
    void Step(TitleBox* card, std::set<int> keys = {}) {
        Held() = keys;
        gApp.mInput.Update();
        card->Update();
        Held().clear();
        gApp.mInput.Update();
    }
};

TEST_F(TitleCard, ReleasedByKeysCountdownAndTouch) {
    int calls = 0;
    auto done = [&](CPU*) { ++calls; };

    TitleBox* keyed = new TitleBox();
    keyed->text = "Keys";
    keyed->Go(done);
    Step(keyed, {gApp.mKeyBindings[0]});
    Step(keyed, {gApp.mKeyBindings[1]});
    EXPECT_EQ(calls, 0);
    Step(keyed, {gApp.mKeyBindings[6]});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(keyed->IsKilled());

    calls = 0;
    TitleBox* waiting = new TitleBox();
    waiting->text = "Waiting";
    waiting->Go(done);
    int releasedAt = 0;
    for (int update = 1; update <= 300; ++update) {
        Step(waiting);
        if (calls == 1 && releasedAt == 0) releasedAt = update;
    }
    EXPECT_EQ(releasedAt, 250);
    EXPECT_EQ(calls, 1);

    calls = 0;
    TitleBox* touched = new TitleBox();
    touched->text = "Touched";
    touched->Go(done);
    touched->TouchStart(400, 10);
    EXPECT_EQ(calls, 1);

    // Released, it stays until a Transition swaps the screen.
    gTitleBox = touched;
    EXPECT_FALSE(touched->IsKilled());
    Transition* swap = new Transition(nullptr, new CPU());
    for (int i = 0; i < 40 && !touched->IsKilled(); ++i) swap->Update();
    EXPECT_TRUE(touched->IsKilled());
    gApp.RemoveCPU(swap);
    delete swap;

    // An empty title releases at its first update.
    calls = 0;
    TitleBox* empty = new TitleBox();
    empty->Go(done);
    Step(empty);
    EXPECT_EQ(calls, 1);
}

}  // namespace
