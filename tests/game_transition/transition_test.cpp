// The tile transition on the (not started) application object: its tiles,
// its steps run by the application's own update walk, and its two drawing
// passes recorded at the sprite layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/my_app.h"
#include "game/app/transition.h"
#include "tests/support/fake_sprite.h"
#include "tests/support/quad_log.h"

namespace {

// Made by tile_shades.py in this folder: the place in the list, the shade's
// float32 bits and value (r(0) .. r(9), then three whose hash is negative).
struct Shade {
    int index;
    uint32_t bits;
    float value;
};
const Shade kShades[] = {
    {0, 0x3F4E4FB5u, 0.805903733f},    {1, 0x3F5C9F6Bu, 0.861807525f},  {2, 0x3F7B7514u, 0.98225522f},
    {3, 0x3F49C4CAu, 0.788159013f},    {4, 0x3F689A74u, 0.908606768f},  {5, 0x3F76EA29u, 0.9645105f},
    {6, 0x3F55BFD3u, 0.834958255f},    {7, 0x3F640F88u, 0.890861988f},  {8, 0x3F725F3Eu, 0.94676578f},
    {9, 0x3F5134E7u, 0.817213476f},    {63, 0x3F5D6BECu, 0.864928007f}, {1000, 0x3F4F17A0u, 0.808954239f},
    {1880, 0x3F790A96u, 0.972817779f},
};

constexpr int kUnderTexture = 101;
constexpr int kOverTexture = 100;

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Counts its updates and remembers the application update of the first.
class Screen : public CPU {
public:
    explicit Screen(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~Screen() override {
        if (mDestroyed) *mDestroyed = true;
    }
    void Update() override {
        if (mFirstUpdate < 0) mFirstUpdate = gApp.mUpdateCount;
        ++mUpdates;
    }
    int mUpdates = 0;
    int mFirstUpdate = -1;
    bool* mDestroyed;
};

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMath.Go();
        gApp.mGraphics.SetBackend(&mNoRenderer);
        SetPage(569, 320, 0.0f, 0.0f);
        gRand.Seed(7);
        mSavedUnder = gApp.mPlaySheet.mTransitionB;
        mSavedOver = gApp.mPlaySheet.mTransitionA;
        MakeSprite(gApp.mPlaySheet.mTransitionB, kUnderTexture, 20, 20);
        MakeSprite(gApp.mPlaySheet.mTransitionA, kOverTexture, 20, 20);
    }
    void TearDown() override {
        gApp.KillChildren();
        gApp.mPlaySheet.mTransitionB = mSavedUnder;
        gApp.mPlaySheet.mTransitionA = mSavedOver;
        gApp.mGraphics.SetBackend(nullptr);
    }

    static void SetPage(int w, int h, float marginX, float marginY) {
        gApp.mGraphics.mPageSize.width = w;
        gApp.mGraphics.mPageSize.height = h;
        gApp.mGraphics.mLetterbox = KespPoint(marginX, marginY);
    }
    // One application update: its own update, then its children in order.
    static void Step() { gApp.Core_Update(); }
    static int IndexInApp(CPU* cpu) { return gApp.mChildren ? gApp.mChildren->Find(cpu) : -1; }
    static int AppChildren() { return gApp.mChildren ? gApp.mChildren->mCount : 0; }

    std::vector<QuadLog::Quad> Draw(Transition* t) {
        QuadLog log(gApp.mGraphics);
        ScopedSpriteGraphics scope(&log);
        gApp.mGraphics.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        t->Draw();
        EXPECT_EQ(gApp.mGraphics.mColor, Color(1.0f, 1.0f, 1.0f, 1.0f));
        return log.quads;
    }

    GraphicsBackend mNoRenderer;
    Sprite mSavedUnder;
    Sprite mSavedOver;
};

// The progress sequence as the steps define it, in float32 with the 0.01
// step's bound compared in double.
std::vector<float> ProgressSteps() {
    std::vector<float> steps;
    float p = 0.0f;
    while (p < 2.0f) {
        const float step = (p < 1.0f || static_cast<double>(p) >= 1.05) ? 0.075f : 0.01f;
        p = std::min(2.0f, p + step);
        steps.push_back(p);
    }
    return steps;
}

TEST_F(TransitionTest, APageOf569By320GetsEveryTileOnceInShuffledOrder) {
    auto* t = new Transition(nullptr, nullptr);
    ASSERT_EQ(t->mTiles.mCount, 57 * 33);
    EXPECT_EQ(t->mTiles.mCount, 1881);
    std::set<std::pair<int, int>> corners;
    int inGridOrder = 0;
    for (int k = 0; k < t->mTiles.mCount; ++k) {
        const KespPoint p = *t->mTiles.mItems[k];
        corners.insert({static_cast<int>(p.x), static_cast<int>(p.y)});
        EXPECT_EQ(p.x, std::floor(p.x / 10.0f) * 10.0f);
        EXPECT_EQ(p.y, std::floor(p.y / 10.0f) * 10.0f);
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 560.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 320.0f);
        if (p.x == static_cast<float>(k / 33 * 10) && p.y == static_cast<float>(k % 33 * 10)) ++inGridOrder;
    }
    EXPECT_EQ(corners.size(), 1881u);
    EXPECT_LT(inGridOrder, 20);
    // It sits on the application at once, with nothing else added.
    EXPECT_EQ(IndexInApp(t), 0);
    EXPECT_EQ(AppChildren(), 1);

    // The order comes from gRand: the same seed gives the same order.
    gRand.Seed(7);
    auto* again = new Transition(nullptr, nullptr);
    ASSERT_EQ(again->mTiles.mCount, 1881);
    bool same = true;
    for (int k = 0; k < 1881; ++k) same = same && *again->mTiles.mItems[k] == *t->mTiles.mItems[k];
    EXPECT_TRUE(same);
}

TEST_F(TransitionTest, TheTileCountFollowsThePageLessItsLetterbox) {
    struct Case {
        int w, h;
        float mx, my;
        int tiles;
    } cases[] = {
        {600, 360, 31.0f, 40.0f, 57 * 33},  // the visible 569 x 320
        {569, 320, 0.5f, 0.0f, 57 * 33},    // 568.5 truncates to 568
        {10, 10, 19.0f, 0.0f, 1 * 2},       // -9 still gets a column
        {10, 10, 20.0f, 0.0f, 0},           // -10: none
        {300, 10, 0.0f, 25.0f, 0},          // -15 high: none
        {0, 0, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SetPage(c.w, c.h, c.mx, c.my);
        auto* t = new Transition(nullptr, nullptr);
        EXPECT_EQ(t->mTiles.mCount, c.tiles) << c.w << "x" << c.h << " less " << c.mx << "," << c.my;
    }
}

TEST_F(TransitionTest, TheScreensSwapInTheUpdateThatCrossesOneAndItEndsAtTwo) {
    // What the float32 steps give, against the stated 14 and 28.
    const std::vector<float> steps = ProgressSteps();
    int crossing = 0;
    for (size_t k = 0; k < steps.size(); ++k)
        if (crossing == 0 && steps[k] >= 1.0f) crossing = static_cast<int>(k) + 1;
    ASSERT_EQ(crossing, 14);
    ASSERT_EQ(steps.size(), 28u);
    EXPECT_EQ(steps[13], 1.0499999f);
    EXPECT_EQ(steps[14], 1.0599999f);

    // A screen after the transition in the application's list, so the
    // transition's move to the top lands behind the walk.
    bool fromGone = false;
    auto* from = new Screen(&fromGone);
    gApp.AddCPU(from);
    auto* to = new Screen();
    auto* t = new Transition(from, to);
    auto* other = new Screen();
    gApp.AddCPU(other);
    for (int u = 1; u <= 28; ++u) {
        Step();
        ASSERT_EQ(t->mProgress, steps[u - 1]) << "update " << u;
        if (u < 14) {
            EXPECT_FALSE(from->IsKilled()) << u;
            EXPECT_EQ(IndexInApp(to), -1) << u;
        }
        if (u == 14) {
            EXPECT_TRUE(from->IsKilled());
            ASSERT_NE(IndexInApp(to), -1);
            // Drawn above the new screen.
            EXPECT_EQ(IndexInApp(t), AppChildren() - 1);
            EXPECT_GT(IndexInApp(t), IndexInApp(to));
        }
        if (u < 28) {
            EXPECT_FALSE(t->IsKilled()) << u;
        }
    }
    EXPECT_TRUE(t->IsKilled());
    // The new screen ran only after the swap; the old one was destroyed by
    // the tree, and the screen after the transition kept every update.
    EXPECT_GE(to->mFirstUpdate, gApp.mUpdateCount - 14);
    EXPECT_EQ(to->mUpdates, gApp.mUpdateCount - to->mFirstUpdate + 1);
    EXPECT_TRUE(fromGone);
    EXPECT_GE(other->mUpdates, 27);
}

TEST_F(TransitionTest, WithoutAScreenToRemoveNothingIsKilled) {
    auto* kept = new Screen();
    gApp.AddCPU(kept);
    auto* to = new Screen();
    auto* t = new Transition(nullptr, to);
    for (int u = 0; u < 14; ++u) Step();
    EXPECT_FALSE(kept->IsKilled());
    EXPECT_FALSE(to->IsKilled());
    EXPECT_NE(IndexInApp(to), -1);
    EXPECT_EQ(IndexInApp(t), AppChildren() - 1);
    EXPECT_EQ(AppChildren(), 3);
}

TEST_F(TransitionTest, APageWithoutTilesStillSwapsAfterFourteenUpdates) {
    SetPage(100, 100, 110.0f, 0.0f);
    auto* from = new Screen();
    gApp.AddCPU(from);
    auto* to = new Screen();
    auto* t = new Transition(from, to);
    EXPECT_EQ(t->mTiles.mCount, 0);
    for (int u = 0; u < 13; ++u) Step();
    EXPECT_EQ(IndexInApp(to), -1);
    Step();
    EXPECT_NE(IndexInApp(to), -1);
    EXPECT_TRUE(from->IsKilled());
    for (const float p : {0.5f, 1.0f, 1.5f}) {
        t->mProgress = p;
        EXPECT_TRUE(Draw(t).empty()) << p;
    }
}

TEST_F(TransitionTest, ShadesMatchTheIndependentComputation) {
    for (const Shade& s : kShades) {
        EXPECT_EQ(Bits(Transition::TileShade(s.index)), s.bits) << "r(" << s.index << ")";
        EXPECT_EQ(Transition::TileShade(s.index), s.value) << "r(" << s.index << ")";
    }
    // Every shade of a large list lies in 0.75 .. 1.
    for (int i = 0; i < 5000; ++i) {
        const float r = Transition::TileShade(i);
        ASSERT_GE(r, 0.75f) << i;
        ASSERT_LT(r, 1.0f) << i;
    }
}

TEST_F(TransitionTest, CoveringDrawsTheLeadingTilesByTheSineOfTheFourthPower) {
    auto* t = new Transition(nullptr, nullptr);
    // trunc(1881 sin(p^4 x 90 degrees)), worked out in double and far from
    // the next integer.
    const struct {
        float p;
        int count;
    } cases[] = {{0.0f, 0}, {0.25f, 11}, {0.5f, 184}, {0.8f, 1128}, {0.9f, 1613}, {0.975f, 1859}, {1.0f, 1881}};
    for (const auto& c : cases) {
        t->mProgress = c.p;
        const std::vector<QuadLog::Quad> quads = Draw(t);
        ASSERT_EQ(quads.size(), static_cast<size_t>(2 * c.count)) << c.p;
        for (int k = 0; k < c.count; ++k) {
            const KespPoint corner = *t->mTiles.mItems[k];
            EXPECT_EQ(quads[k].texture, kUnderTexture);
            EXPECT_EQ(quads[c.count + k].texture, kOverTexture);
            EXPECT_EQ(quads[k].centre, KespPoint(corner.x + 5.0f, corner.y + 5.0f));
            EXPECT_EQ(quads[c.count + k].centre, KespPoint(corner.x + 5.0f, corner.y + 5.0f));
            EXPECT_EQ(quads[k].width, 10.0f);
        }
    }
}

TEST_F(TransitionTest, UncoveringDrawsTheTailInTwoPassesShadedByListPlace) {
    auto* t = new Transition(nullptr, nullptr);
    t->mProgress = 1.5f;  // s = trunc(1881 x 0.5) = 940
    gApp.mGraphics.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    const std::vector<QuadLog::Quad> quads = Draw(t);
    const int drawn = 1881 - 940;
    ASSERT_EQ(quads.size(), static_cast<size_t>(2 * drawn));
    for (int k = 0; k < drawn; ++k) {
        const int i = 940 + k;
        const KespPoint corner = *t->mTiles.mItems[i];
        const QuadLog::Quad& under = quads[k];
        const QuadLog::Quad& over = quads[drawn + k];
        EXPECT_EQ(under.texture, kUnderTexture);
        EXPECT_EQ(under.color, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(over.texture, kOverTexture);
        EXPECT_EQ(over.color, Color(Transition::TileShade(i), 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(over.centre, KespPoint(corner.x + 5.0f, corner.y + 5.0f));
    }
    // The shade belongs to the list place: swapping two tiles swaps places,
    // not shades.
    std::swap(t->mTiles.mItems[940], t->mTiles.mItems[941]);
    const std::vector<QuadLog::Quad> swapped = Draw(t);
    EXPECT_EQ(swapped[drawn].color, quads[drawn].color);
    EXPECT_EQ(swapped[drawn].centre, quads[drawn + 1].centre);
    // At 2 nothing is left.
    t->mProgress = 2.0f;
    EXPECT_TRUE(Draw(t).empty());
}

}  // namespace
