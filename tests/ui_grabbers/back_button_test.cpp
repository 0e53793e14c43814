// The application's back-button list: a CPU may register more than once, and
// a destroyed one leaves the list entirely.

#include <gtest/gtest.h>

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"
#include "tests/support/headless_app.h"

namespace {

class BackCounter : public CPU {
public:
    void Back() override { ++backs; }
    int backs = 0;
};

int Entries(const App& app, const CPU* cpu) {
    int n = 0;
    for (int i = 0; i < app.mBackButtonCPUs.mCount; ++i) n += app.mBackButtonCPUs.mItems[i] == cpu ? 1 : 0;
    return n;
}

TEST(BackButtonList, ADestroyedCPURegisteredTwiceLeavesNoEntry) {
    HeadlessApp app;
    BackCounter first;
    BackCounter* twice = new BackCounter;
    twice->FocusBackButton(true);
    first.FocusBackButton(true);
    twice->FocusBackButton(true);
    ASSERT_EQ(Entries(app, twice), 2);
    // The newest registration gets the back action.
    app.System_Back();
    EXPECT_EQ(twice->backs, 1);
    EXPECT_EQ(first.backs, 0);

    delete twice;
    EXPECT_EQ(app.mBackButtonCPUs.mCount, 1);
    EXPECT_EQ(Entries(app, &first), 1);
    app.System_Back();
    EXPECT_EQ(first.backs, 1);
}

TEST(BackButtonList, GivingUpTheFocusStillRemovesOneEntry) {
    HeadlessApp app;
    BackCounter cpu;
    cpu.FocusBackButton(true);
    cpu.FocusBackButton(true);
    cpu.FocusBackButton(false);
    EXPECT_EQ(Entries(app, &cpu), 1);
}

}  // namespace
