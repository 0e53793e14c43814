/*
 * Checks what World::UpdateAmbient does in a tick: it runs the processors in the super-grid
 * buckets near the view centre, changes songs, takes queued boss deaths and counts down to the
 * clearing of coin blocks. The tests build small worlds from text rows, set fields directly, tick,
 * and compare counters, grid cells or the calls logged by the recording services. Delays are set
 * before a tick and counted down within it, so the expected tick numbers depend on that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <memory>
#include "game/entities/anim.h"

#include "game/world/bubbler.h"
#include "tests/support/world_text.h"

using test_world::MakeWorld;
using test_world::RecordingServices;

namespace {

class AmbientTest : public ::testing::Test {
protected:
    RecordingServices fake;
    ScopedGameServices scoped{&fake};
};

// Notes its id each time it runs.
class NotingProcessor : public Processor {
public:
    NotingProcessor(int id, std::vector<int>* out) : mId(id), mOut(out) {}
    void Update() override { mOut->push_back(mId); }
    int mId;
    std::vector<int>* mOut;
};

std::vector<std::string> Rows(int width, int height) {
    return std::vector<std::string>(height, std::string(width, '.'));
}

// Cells are 40 units wide, so cell (31, 2) has its centre at (1260, 100).
KespPoint Centre(int x, int y) { return KespPoint(static_cast<float>(x * 40 + 20), static_cast<float>(y * 40 + 20)); }

TEST_F(AmbientTest, OnlyTheNineBucketsAroundTheCameraRunInTheirOrder) {
    auto w = MakeWorld(Rows(150, 100));  // 6 x 5 super cells
    std::vector<int> ran;
    // Bucket (bx, by) gets id 10 * bx + by; two in the camera's own bucket.
    for (int by = 0; by < 5; ++by)
        for (int bx = 0; bx < 6; ++bx) w->GetSuperGrid(bx, by)->Add(new NotingProcessor(10 * bx + by, &ran));
    w->GetSuperGrid(2, 2)->Add(new NotingProcessor(99, &ran));
    w->camera = Centre(60, 50);  // super cell (2, 2)
    w->UpdateAmbient();
    // The camera's own bucket comes first, its processors in the order they were added, then the
    // neighbours row by row: 11, 21, 31, then 12, 32, then 13, 23, 33.
    const std::vector<int> expected = {22, 99, 11, 21, 31, 12, 32, 13, 23, 33};
    EXPECT_EQ(ran, expected);

    ran.clear();
    w->camera = Centre(0, 0);
    // Camera (20, 20) plus shift (1220, 20) gives x = 1240, which is cell column 31; with 25
    // columns to a super cell that is super column 1. Neighbours beyond the grid's edge are
    // skipped, so six ids remain.
    w->cameraShift = Centre(30, 0);  // the view centre decides: super cell (1, 0)
    w->UpdateAmbient();
    const std::vector<int> edge = {10, 0, 20, 1, 11, 21};
    EXPECT_EQ(ran, edge);
}

TEST_F(AmbientTest, ABubblerTwoSuperCellsAwayNeverBubbles) {
    auto w = MakeWorld(Rows(100, 30));
    // A view this large meets both areas, so distance in super cells is what keeps the far bubbler
    // still.
    w->ambientView = KespRect(-100000.0f, -100000.0f, 200000.0f, 200000.0f);
    auto* near = new Bubbler();
    near->area = KespRect(1240.0f, 0.0f, 40.0f, 100.0f);
    near->point = Centre(31, 2);
    auto* far = new Bubbler();
    far->area = KespRect(2440.0f, 0.0f, 40.0f, 100.0f);
    far->point = Centre(61, 2);
    w->GetSuperGrid(1, 0)->Add(near);
    w->GetSuperGrid(2, 0)->Add(far);
    w->camera = Centre(5, 5);
    for (int t = 0; t < 500; ++t) w->UpdateAmbient();
    EXPECT_EQ(far->countdown, 0);
    // The longest wait between bubbles is 75 ticks, so 500 ticks hold at least 500 / 75 = 6
    // releases.
    EXPECT_GE(w->effectsFront.mCount, 500 / 75);
    for (int i = 0; i < w->effectsFront.mCount; ++i) {
        // A bubble starts within 10 / size (size at least 0.75) of its point.
        auto* bubble = static_cast<Anim*>(w->effectsFront[i]);
        EXPECT_NEAR(bubble->position.x, near->point.x, 10.0f / 0.75f + 0.001f);
    }
}

TEST_F(AmbientTest, ABubblerReleasesItsKindWhenItsAreaMeetsTheView) {
    World w;  // gWorld
    w.ambientView = KespRect(0.0f, 0.0f, 100.0f, 100.0f);
    struct Case {
        KespRect area;
        int bubbles;
    };
    // Touching the view's edge is not meeting it.
    const Case cases[] = {{KespRect(90.0f, 90.0f, 40.0f, 40.0f), 1}, {KespRect(100.0f, 0.0f, 40.0f, 40.0f), 0}};
    for (const Case& c : cases) {
        w.effectsFront.Free();
        Bubbler b;
        b.area = c.area;
        b.point = KespPoint(5.0f, 6.0f);
        b.bubbleKind = 1;
        // With 3 ticks to go, the first two updates just count down and the third acts. Both cases
        // draw a new wait then, whether or not a bubble is released.
        b.countdown = 3;
        b.Update();
        b.Update();
        EXPECT_EQ(w.effectsFront.mCount, 0);
        KespRandom before = gRand;
        b.Update();
        KespRandom after = gRand;
        // Replays the draws: the bubble's (when one is released), then the wait.
        gRand = before;
        std::unique_ptr<Anim_Bubble> same;
        if (c.bubbles) same = std::make_unique<Anim_Bubble>(b.point);
        // Get(51) yields 0 to 50, so the wait is 25 to 75 ticks. A released bubble has to be built
        // before this line, since its draws come first from the same generator.
        int wait = 25 + gRand.Get(51);
        gRand = after;
        EXPECT_EQ(b.countdown, wait);
        EXPECT_GE(b.countdown, 25);
        EXPECT_LE(b.countdown, 75);
        ASSERT_EQ(w.effectsFront.mCount, c.bubbles);
        if (c.bubbles) {
            auto* bubble = static_cast<Anim_Bubble*>(w.effectsFront[0]);
            EXPECT_EQ(bubble->picture, 1);
            EXPECT_EQ(bubble->position.x, same->position.x);
            EXPECT_EQ(bubble->position.y, same->position.y);
        }
    }
}

// Runs ticks 1..n of the ambient update, calling plate(tick) first.
template <class Plate>
void RunTicks(World& w, int n, Plate plate) {
    for (int t = 1; t <= n; ++t) {
        plate(t);
        w.UpdateAmbient();
    }
}

TEST_F(AmbientTest, TheSecondSongStartsTwoHundredFiftyTicksAfterTheFirst) {
    auto w = MakeWorld({"."});
    std::vector<int> changes;
    int last = w->song;
    RunTicks(*w, 600, [&](int t) {
        if (t == 10 || t == 110) {
            w->nextSong = t == 10 ? 2 : 3;
            w->songChangePending = true;
        }
        if (w->song != last) {
            // The plate runs before the tick's update, so a new song seen at t was set during tick
            // t - 1.
            changes.push_back(t - 1);
            last = w->song;
        }
    });
    // The first change sets the delay to 250. Tick 11 starts with 250 and tick 260 with 1, which
    // is low enough for the request left pending since tick 110.
    EXPECT_EQ(changes, std::vector<int>({10, 260}));
    EXPECT_EQ(fake.log,
              std::vector<std::string>({"fade in 3 " + std::to_string(0.1f), "fade in 4 " + std::to_string(0.1f)}));
    EXPECT_EQ(w->songChangeDelay, 0);
}

TEST_F(AmbientTest, SongPlates) {
    struct Case {
        int next;
        bool musicOn;
        int songAfter;
        std::string log;  // "" for nothing
    };
    const Case cases[] = {
        {1, true, 1, ""},  // the song already playing
        {3, false, 3, "fade all except -1 " + std::to_string(1.0f)},
        {7, true, 7, "fade in 4 " + std::to_string(0.1f)},  // four songs at slots 1 to 4
        {-2, true, -2, "fade in 1 " + std::to_string(0.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        fake.log.clear();
        auto w = MakeWorld({"."});
        w->musicOn = c.musicOn;
        w->nextSong = c.next;
        w->songChangePending = true;
        w->UpdateAmbient();
        EXPECT_FALSE(w->songChangePending);
        EXPECT_EQ(w->song, c.songAfter);
        // A switch starts the 250-tick delay even with the music off; asking for the song already
        // playing clears the request and starts no delay.
        EXPECT_EQ(w->songChangeDelay, c.log.empty() ? 0 : 250);
        EXPECT_EQ(fake.log, c.log.empty() ? std::vector<std::string>() : std::vector<std::string>{c.log});
    }
}

TEST_F(AmbientTest, ASongWaitsWhileTheDelayWasTwoOrMoreAtTheTickStart) {
    for (int delay : {1, 2}) {
        auto w = MakeWorld({"."});
        w->songChangeDelay = delay;
        w->nextSong = 2;
        w->songChangePending = true;
        w->UpdateAmbient();
        // A fresh world plays song 1. A delay of 1 lets song 2 in during this tick, while a delay
        // of 2 leaves the request pending.
        EXPECT_EQ(w->song, delay < 2 ? 2 : 1) << delay;
        EXPECT_EQ(w->songChangePending, delay >= 2) << delay;
    }
}

TEST_F(AmbientTest, BossDeathsAreTakenOnePerTickOnceTheDelayRunsOut) {
    auto w = MakeWorld({"B.B"});
    w->bossDeaths.Add(IPoint(0, 0));
    w->bossDeaths.Add(IPoint(2, 0));
    w->bossBlockDelay = 75;
    // After these 74 ticks the delay has 1 left, so the next tick takes the first death and the
    // one after it takes the second, with no new delay between them.
    for (int t = 1; t < 75; ++t) w->UpdateAmbient();
    EXPECT_EQ(w->bossDeaths.mSize, 2);
    w->UpdateAmbient();
    ASSERT_EQ(w->bossDeaths.mSize, 1);
    EXPECT_EQ(w->bossDeaths[0].x, 2);
    w->UpdateAmbient();
    EXPECT_EQ(w->bossDeaths.mSize, 0);
    int delay = w->bossBlockDelay;
    w->UpdateAmbient();
    EXPECT_EQ(w->bossBlockDelay, delay);  // only while deaths wait
}

TEST_F(AmbientTest, ThePitchedCoinSoundFollowsFiftyTicksAfterTheLastCoin) {
    auto w = MakeWorld({"$.$"});
    const std::string sound = "sound sounds://evaporate " + std::to_string(1.5f) + " " + std::to_string(1.0f);
    int heard = -1;
    RunTicks(*w, 200, [&](int t) {
        // Set before the update, 50 runs out on the 50th update counting this one. The second coin
        // restarts it at tick 31, so the clear comes at 31 + 49 = 80 and not at 50.
        if (t == 1 || t == 31) w->coinBlockDelay = 50;  // a coin, another within 50 ticks
        if (heard < 0 && fake.Count(sound) == 1) heard = t - 1;
    });
    EXPECT_EQ(heard, 80);
    EXPECT_EQ(fake.Count(sound), 1);
    EXPECT_EQ(w->GetGrid(0, 0), 0);
    EXPECT_EQ(w->GetGrid(2, 0), 0);
    EXPECT_EQ(w->coinBlocks.mCount, 0);
    EXPECT_EQ(w->effectsBehindObjects.mCount, 2);
}

TEST_F(AmbientTest, AllBitcoinsWithoutCoinBlocksChangesNothing) {
    auto w = MakeWorld({".#"});
    w->coinBlockDelay = 1;
    w->UpdateAmbient();
    EXPECT_FALSE(w->AllBitcoins());
    EXPECT_TRUE(fake.log.empty());
    EXPECT_EQ(w->effectsBehindObjects.mCount, 0);
    EXPECT_EQ(w->GetGrid(1, 0), 1);
}

TEST_F(AmbientTest, AllBitcoinsKeepsTheCodeFlagsAndDropsThePaint) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        auto w = MakeWorld({"$#"}, physics);
        *w->GetGridPtr(0, 0) |= 0xFFFFFF80u;  // every bit above the code
        *w->GetMapPtr(0, 0) = 7;
        EXPECT_TRUE(w->AllBitcoins());
        // Of the bits set above, 16 to 22 stay; the code in the low seven bits, bits 7 to 15 and
        // bits 23 to 31 are cleared.
        EXPECT_EQ(*w->GetGridPtr(0, 0), 0x007F0000u);
        EXPECT_EQ(*w->GetMapPtr(0, 0), physics == 1 ? 99 : 7);
        EXPECT_EQ(w->coinBlocks.mCount, 0);
        EXPECT_FALSE(w->AllBitcoins());
    }
}

}  // namespace
