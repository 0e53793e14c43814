// World::Draw on a recording back end: the cells' pictures and looks, the
// layers, the overlay and the camera.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "engine/math/crmath.h"
#include "game/entities/player.h"

namespace world_draw_test {
namespace {

// Five by five cells of 40 units with the robot at cell (2, 2), so its centre, and with it the
// fixture's camera, is (100, 100). The arrays of 25 entries and the indices x + y * 5 below depend
// on this size.
const std::vector<std::string> kRows = {
    ".....", ".....", "..R..", ".....", ".....",
};

// Cell (1, 1)'s centre on the page for the fixture camera (the robot at
// cell (2, 2)) at zoom 1: S + cell centre - camera.
const KespPoint kCellOnPage(240.0f + 60.0f - 100.0f, 160.0f + 60.0f - 100.0f);

// Layout of the cell values built here: the code sits in the low seven bits, the paint number from
// bit 7, this flag in bit 16, the spring's place in its column from bit 17 and the paint flag in
// bit 23. Paint 480 shifted by 7 is 0xF000, which still stays clear of bit 16.
constexpr uint32_t kActive = 0x10000u;
constexpr uint32_t kPainted = 0x800000u;

// Puts a value into cell (1, 1) of a small level, draws one frame and checks the quads that the
// recording back end kept. Besides the cell pictures it carries the tests for the object order,
// the zoom, the camera and the background, which need the same level.
class CellTest : public WorldDrawTest {
protected:
    // The cell and tube textures a frame draws for cell (1, 1) holding value.
    std::vector<int> Textures(uint32_t value, uint8_t tube = 0) {
        auto world = Make(kRows);
        // The parentheses zero the array, so the other 24 cells have no tube and the returned list
        // can hold tube pieces of cell (1, 1) alone.
        world->tubeMarks = new uint8_t[25]();
        world->tubeMarks[1 + 1 * 5] = tube;
        *world->GetGridPtr(1, 1) = value;
        Frame(*world);
        std::vector<int> out;
        // Pictures numbered from kCrackBase up are left out. The rest keep the order in which they
        // were drawn, so the expected lists check the order as well as the choice.
        for (const RecordingSprites::Quad& q : sprites.quads)
            if (q.texture < kCrackBase) out.push_back(q.texture);
        return out;
    }
};

TEST_F(CellTest, PictureChoice) {
    struct Case {
        const char* what;
        uint32_t value;
        uint8_t tube;
        std::vector<int> textures;
    };
    // A tube value v draws piece v - 1: 4 gives kTubeBase + 3, and 11 gives the last piece,
    // kTubeBase + 10. The refused numbers lie past their tables: code 74 with 74 tile sprites,
    // paint 480 with 470 display tiles, tube 12 with 11 pieces. A refused tube leaves the tile
    // under it drawn.
    const Case cases[] = {
        {"plain tile", 1, 0, {kTileBase + 1}},
        {"painted belt draws its paint", 59 | kActive | kPainted | (5u << 7), 0, {kPaintBase + 5}},
        {"painted plain tile", 1 | kPainted | (300u << 7), 0, {kPaintBase + 300}},
        {"0x38 with the flag: only the tube", 0x38 | kActive, 4, {kTubeBase + 3}},
        {"0x38 without the flag", 0x38, 0, {kTileBase + 0x38}},
        {"empty cell keeps its tube", 0, 11, {kTubeBase + 10}},
        {"code 74", 74, 0, {}},
        {"code 127", 127, 0, {}},
        {"touch plate", 34, 0, {}},
        {"flagged code without a look", 0x39 | kActive, 0, {}},
        {"paint past the table", 1 | kPainted | (480u << 7), 0, {}},
        {"tube past the pieces", 1, 12, {kTileBase + 1}},
        {"tube value beyond 63", 1, 64, {kTileBase + 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Textures(c.value, c.tube), c.textures) << c.what;
        // Cases that expect nothing have no quad to measure. For the others the first picture must
        // be centred on the cell, at (200, 120) on the page, whether it is a tile, a paint or a
        // tube piece.
        if (!sprites.quads.empty() && !c.textures.empty()) {
            const RecordingSprites::Quad* q = sprites.Of(c.textures[0]).front();
            EXPECT_FLOAT_EQ(q->Centre().x, kCellOnPage.x) << c.what;
            EXPECT_FLOAT_EQ(q->Centre().y, kCellOnPage.y) << c.what;
        }
    }
    // Cell data never grows the sheets.
    EXPECT_EQ(sheets.tiles.mDisplayTiles.mSize, 470);
    // An array that made room for an index past its end would show it here, after the cases above
    // have asked for such tube, tile and paint numbers.
    EXPECT_EQ(sheets.tiles.mTubePieces.mSize, 11);
    EXPECT_EQ(sheets.tiles.mTileSprites.mSize, 74);
}

// The top's height over its base depends on the updates since the cell's timer started. Both are
// drawn in the same frame, so their difference does not depend on the camera.
TEST_F(CellTest, SpringTopAfterABounce) {
    struct Case {
        int age;
        float offset;
    };
    // Age -1 stands for no timer at all. The top is 14 up at ages 3 and 7, then comes down as age
    // - 14: 8 gives -6, 10 gives -4, 13 gives -1, and from 14 it rests on the base.
    const Case cases[] = {{-1, 0.0f}, {3, -14.0f}, {7, -14.0f}, {8, -6.0f}, {10, -4.0f}, {13, -1.0f}, {14, 0.0f}};
    for (const Case& c : cases) {
        auto world = Make(kRows);
        *world->GetGridPtr(1, 1) = 0x3D | kActive | (1u << 17);
        if (c.age >= 0) {
            // Another cell's timer first: only this cell's counts.
            world->zoings.Add(SmartPointer<World::ZoingTimer>(new World::ZoingTimer{IPoint(3, 3), 500}));
            // The second number is the update count at which the timer started, so a host count of
            // 503 makes the age 3.
            world->zoings.Add(SmartPointer<World::ZoingTimer>(new World::ZoingTimer{IPoint(1, 1), 500}));
            host.updates = 500 + c.age;
        }
        Frame(*world);
        ASSERT_EQ(sprites.Count(kSpringBase), 1);
        ASSERT_EQ(sprites.Count(kSpringTop), 1) << c.age;
        EXPECT_FLOAT_EQ(sprites.Of(kSpringTop)[0]->Centre().y - sprites.Of(kSpringBase)[0]->Centre().y, c.offset)
            << "age " << c.age;
    }
    // Below the top of its column a spring shows no top.
    auto world = Make(kRows);
    *world->GetGridPtr(1, 1) = 0x3D | kActive | (2u << 17);
    Frame(*world);
    EXPECT_EQ(sprites.Count(kSpringTop), 0);
}

TEST_F(CellTest, BeltPhases) {
    struct Case {
        const char* what;
        uint32_t code;
        uint8_t key;
        float worldPhase;
        float stripA;  // x of the first strip from the cell's centre
    };
    // The strip offset is the phase wrapped at 20 and cut toward zero: 27.9 gives 7, 13.2 gives 13
    // and -7.5 gives -7, where rounding down would give -8. Code 0x3C turns the sign round. Key 5
    // has no entry in keyedBelts, so that cell falls back to the world's phase.
    const Case cases[] = {
        {"key without an entry: world phase", 0x3B, 5, 7.5f, 7.0f},
        {"keyed entry", 0x3B, 3, 7.5f, 13.0f},
        {"no key", 0x3B, 0, 27.9f, 7.0f},
        {"negative phase keeps its sign", 0x3B, 0, -7.5f, -7.0f},
        {"the other way", 0x3C, 0, 7.5f, -7.0f},
    };
    for (const Case& c : cases) {
        auto world = Make(kRows);
        *world->GetGridPtr(1, 1) = c.code | kActive;
        world->keyLayer.assign(25, 0);
        // Index 6 is cell (1, 1) in a row of five. The entry pushed below is for key 3, so the
        // second case alone picks up its phase of 13.2.
        world->keyLayer[1 + 5] = c.key;
        world->keyedBelts.push_back(World::KeyedBelts{3, 0.5f, 0.5f, 13.2f});
        world->beltPhase = c.worldPhase;
        Frame(*world);
        ASSERT_EQ(sprites.Count(kStripA), 1) << c.what;
        ASSERT_EQ(sprites.Count(kStripB), 1) << c.what;
        EXPECT_FLOAT_EQ(sprites.Of(kStripA)[0]->Centre().x - kCellOnPage.x, c.stripA) << c.what;
        // The second strip runs opposite to the first, at the mirrored offset from the cell's
        // centre.
        EXPECT_FLOAT_EQ(sprites.Of(kStripB)[0]->Centre().x - kCellOnPage.x, -c.stripA) << c.what;
        EXPECT_LT(sprites.IndexOf(kBeltBase), sprites.IndexOf(kStripA));
    }
}

TEST_F(CellTest, WavePhases) {
    // The counts stand on both sides of a step of four updates and of the full round of 80: 3
    // still gives the phases of 0, 4 moves on by one step, 79 is the last step and 80 starts
    // again.
    for (int count : {0, 3, 4, 41, 79, 80, 1234567}) {
        World::DrawPhases p = World::WavePhases(count);
        for (int k = 0; k < 4; ++k) {
            // Four phases stand five twentieths apart. For count 41 the step is 10, so phase 0 is
            // 0.5 and phase 3 is (10 + 15) % 20 = 5, which is 0.25. The integer division must come
            // first, or the phase would move between steps.
            const float t = static_cast<float>((count / 4 + 5 * k) % 20) / 20.0f;
            EXPECT_EQ(p.t[k], t);
            // The strength is sin(pi * t * t), worked out in double here. The tolerance leaves
            // room for a float result, while t itself must match exactly.
            EXPECT_NEAR(p.a[k], std::sin(static_cast<double>(t) * static_cast<double>(t) * 3.14159265358979), 2e-6);
        }
    }
}

TEST_F(CellTest, OneWayChevronsSlide) {
    host.updates = 8;  // u = 2: t = 0.1, 0.35, 0.6, 0.85
    auto world = Make(kRows);
    *world->GetGridPtr(1, 1) = 0x36 | kActive;
    Frame(*world);
    auto chevrons = sprites.Of(kChevron);
    ASSERT_EQ(chevrons.size(), 4u);
    const float t[4] = {0.1f, 0.35f, 0.6f, 0.85f};
    for (int k = 0; k < 4; ++k) {
        // A chevron goes from 20 right of the centre to 20 left of it as t runs from 0 to 1. With
        // t = 0.1 the first one stands at 200 + 20 - 4 = 216.
        EXPECT_NEAR(chevrons[k]->Centre().x, kCellOnPage.x + 20.0f - 40.0f * t[k], 1e-4f);
        EXPECT_NEAR(chevrons[k]->color.a, std::sin(t[k] * t[k] * 3.14159265f), 1e-5f);
    }
    // The chevrons change the alpha of the shared colour. It must be back at 1 after the frame, or
    // whatever is drawn next would be faded too.
    EXPECT_EQ(g.mColor.a, 1.0f);
}

TEST_F(CellTest, IntegerHash) {
    // Values from an independent model of the hash.
    struct Case {
        int32_t v;
        bool first;
        int32_t h;
    };
    // The two ends of the int32 range and a negative value are among the inputs, so a change in
    // how the arithmetic wraps or handles signs shows up here. The flag is part of the hash's
    // input and takes both values.
    const Case cases[] = {
        {0, false, 0},          {1, false, 820300991},         {123456, true, 981407996},
        {-5, false, 59978492},  {2147483647, true, 526089216}, {INT32_MIN, false, 770703360},
        {777, true, 790399927},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawHash(c.v, c.first), c.h) << c.v;
    }
}

TEST_F(CellTest, BubblesRiseFromTheirSeeds) {
    // Cell (3, 4): n = 103 x 104; the seeds of the independent model.
    const int32_t seeds[3] = {1012806891, 963449714, 1025689624};
    // Each bubble is three quarters the size of the one before it, from a width of 10.
    const float scales[3] = {1.0f, 0.75f, 0.5625f};
    const std::vector<std::string> rows = {"......", "......", "......", "......", "......", "......"};
    for (int count : {0, 17, 400}) {
        auto world = Make(rows);
        world->camera = KespPoint(140.0f, 180.0f);  // cell (3, 4) on the page's centre
        *world->GetGridPtr(3, 4) = 0x3F | kActive;
        host.updates = count;
        // Seeding, taking one number and seeding again leaves the generator at the start of a
        // known sequence. If the frame drew from it, the number read after the frame would differ
        // from randBefore.
        gRand.Seed(99);
        const int32_t randBefore = gRand.Get(1000000);
        gRand.Seed(99);
        const KespRandom physicsBefore = gPhysicsRand;
        Frame(*world);
        auto bubbles = sprites.Of(kBubble);
        ASSERT_EQ(bubbles.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // The seed shifts the bubble within its cycle of 40 updates. For count 0 and the first
            // seed, q / 2 % 20 is 5, so w is 0.25: the bubble has risen 8.75 of its 35 units and
            // its alpha is about 0.35.
            const int32_t q = count + seeds[k];
            KespRandom r;
            // The generator is seeded anew with each 40 updates of q, so a bubble keeps its
            // sideways place while it rises. The seed changes just when w returns to 0, where the
            // alpha is 0 and the jump cannot be seen.
            r.Seed(q / 40 + 103 * 104);
            const float w = static_cast<float>((q / 2) % 20) / 20.0f;
            // The direction has to be taken before the distance, since both use the same generator
            // and the other order would give another place.
            const KespPoint d = gMath.AngleToVector(&r);
            const float radius = r.GetFraction() * 25.0f;
            EXPECT_NEAR(bubbles[k]->Centre().x, 240.0f + d.x * radius, 1e-3f) << count << " " << k;
            EXPECT_NEAR(bubbles[k]->Centre().y, 160.0f + 20.0f - 35.0f * w + d.y * radius, 1e-3f);
            EXPECT_NEAR(bubbles[k]->quad.corner[1].x - bubbles[k]->quad.corner[0].x, 10.0f * scales[k], 1e-4f);
            EXPECT_NEAR(bubbles[k]->color.a, cr_sinf(w * gMath.mPi) * 0.5f, 1e-6f);
        }
        // The cosmetic and the simulation generators are untouched.
        EXPECT_EQ(gRand.Get(1000000), randBefore);
        EXPECT_EQ(gPhysicsRand.mSeed, physicsBefore.mSeed);
        EXPECT_EQ(gPhysicsRand.mJ, physicsBefore.mJ);
    }
}

TEST_F(CellTest, FieldShimmers) {
    host.updates = 8;
    auto world = Make(kRows);
    *world->GetGridPtr(1, 1) = 0x40 | kActive;
    Frame(*world);
    auto chevrons = sprites.Of(kChevron);
    ASSERT_EQ(chevrons.size(), 9u);
    const float e = static_cast<float>(DrawHash(8 + 1 + 101, true) % 1000000) / 1000000.0f;
    // The hash is cut to a fraction e from 0 up to 1, so the first chevron's width lies between 40
    // and 60.
    EXPECT_NEAR(chevrons[0]->quad.corner[1].x - chevrons[0]->quad.corner[0].x, 40.0f * (1.0f + 0.5f * e), 1e-3f);
    for (const RecordingSprites::Quad* q : chevrons) {
        EXPECT_EQ(q->clipColor.g, 1.0f);
        EXPECT_EQ(q->clipColor.a, 0.5f);
    }
    EXPECT_NEAR(chevrons[1]->color.a, 1.0f - 2.0f * 0.1f, 1e-6f);
    // The half-strength clip colour applies to the field's chevrons. It must be put back together
    // with the alpha, as later draws share both.
    EXPECT_EQ(g.mClipColor.r, 1.0f);
    EXPECT_EQ(g.mColor.a, 1.0f);
}

TEST_F(CellTest, CracksAndBadCounts) {
    auto world = Make(kRows);
    world->cracks.Add(new World::CrackRecord{IPoint(1, 1), 1});
    world->cracks.Add(new World::CrackRecord{IPoint(3, 3), 2});   // past the pictures
    world->cracks.Add(new World::CrackRecord{IPoint(3, 3), -1});  // likewise
    Frame(*world);
    // The record's number picks the picture. Of the three records the valid one alone draws;
    // kCrackBase staying at 0 below shows that -1 is not taken as picture 0, and the size of 2
    // that number 2 adds no entry.
    EXPECT_EQ(sprites.Count(kCrackBase + 1), 1);
    EXPECT_EQ(sprites.Count(kCrackBase), 0);
    EXPECT_EQ(sheets.play.mCrack.mSize, 2);
    EXPECT_FLOAT_EQ(sprites.Of(kCrackBase + 1)[0]->Centre().x, kCellOnPage.x);
}

// A level object that logs its draws.
class Marker : public Player {
public:
    // The log is borrowed and shared by the markers of one test, so its order is the draw order
    // across objects. It is declared before the world there and so outlives the objects in it.
    Marker(std::vector<std::string>* log, std::string name, int k) : mLog(log), mName(std::move(name)) { kind = k; }
    void Draw() override { mLog->push_back(mName); }

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

TEST_F(CellTest, TelepadsAndCrateButtonsLieAbove) {
    for (int physics : {1, 2}) {
        std::vector<std::string> log;
        auto world = Make(kRows, physics);
        // The level's own objects are removed so that the log holds markers alone, and the robot
        // pointer is cleared along with them.
        world->objects.Free();
        world->robot = nullptr;
        auto add = [&](const char* name, int kind, KespPoint at, bool init, bool killed) {
            Marker* m = new Marker(&log, name, kind);
            m->position = at;
            if (init)
                m->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
            else
                m->mObjectFlags |= Object::kNotInitialized;
            if (killed) m->mObjectFlags |= Object::kKilled;
            world->objects.Add(m);
        };
        const KespPoint near(100.0f, 100.0f);
        add("guy", kKindGreenguy, near, true, false);
        add("pad", kKindTelepad, near, true, false);
        add("button", kKindCrateButton, near, true, false);
        add("far pad", kKindTelepad, KespPoint(100.0f, 2000.0f), true, false);
        add("new pad", kKindTelepad, near, false, false);
        add("new button", kKindCrateButton, near, false, false);
        add("dead pad", kKindTelepad, near, true, true);
        Frame(*world);
        // The first pass draws the objects that are in view, initialized and not killed; a second
        // pass then repeats the pad on top. From physics 2 on the buttons are repeated as well,
        // and there an uninitialized button is drawn, while an uninitialized pad stays out.
        std::vector<std::string> want = {"guy", "pad", "button", "pad"};
        if (physics >= 2) {
            want.push_back("button");
            want.push_back("new button");
        }
        EXPECT_EQ(log, want) << "physics " << physics;
    }
}

TEST_F(CellTest, ZoomAndTheDrawnView) {
    struct Case {
        float zoom;
        float width, height;
    };
    // The drawn view is the page plus 200 in each direction, divided by the zoom: (480 + 200) / 2
    // = 340 at zoom 2. It stays centred on the camera, at x = 100.
    const Case cases[] = {{1.0f, 480.0f + 200.0f, 320.0f + 200.0f}, {2.0f, 240.0f + 100.0f, 160.0f + 100.0f}};
    for (const Case& c : cases) {
        auto world = Make(kRows);
        world->zoom = c.zoom;
        Frame(*world);
        EXPECT_FLOAT_EQ(world->drawView.w, c.width);
        EXPECT_FLOAT_EQ(world->drawView.h, c.height);
        EXPECT_FLOAT_EQ(world->drawView.x + world->drawView.w / 2.0f, 100.0f);
        if (c.zoom == 1.0f) {
            EXPECT_TRUE(core.views.empty());
        } else {
            ASSERT_FALSE(core.views.empty());
            // Even entries zoom in: the offset is 240 - 2 * 240 = -240, which leaves the page's
            // centre where it was. Odd entries go back to scale 1 without an offset. An even count
            // means that the frame ends unzoomed.
            for (size_t i = 0; i < core.views.size(); ++i) {
                // Zoom and unzoom alternate, about Z = (240, 160).
                EXPECT_FLOAT_EQ(core.views[i].scale, i % 2 == 0 ? 2.0f : 1.0f);
                EXPECT_FLOAT_EQ(core.views[i].offsetX, i % 2 == 0 ? -240.0f : 0.0f);
            }
            EXPECT_EQ(core.views.size() % 2, 0u);
        }
    }
    // A zoom of 0 is 1 for the frame and comes back afterwards.
    auto world = Make(kRows);
    world->zoom = 0.0f;
    Frame(*world);
    EXPECT_EQ(world->zoom, 0.0f);
    EXPECT_FLOAT_EQ(world->drawView.w, 680.0f);
    // A viewed replay's zoom lasts one frame.
    services.replayViewing = true;
    // The viewer's zoom takes the place of the world's for this frame, so the width is 680 / 2 =
    // 340, and world->zoom must read 1 again afterwards. The global is reset at the end because it
    // outlives this test.
    gViewZoom = 2.0f;
    world->zoom = 1.0f;
    Frame(*world);
    EXPECT_FLOAT_EQ(world->drawView.w, 340.0f);
    EXPECT_EQ(world->zoom, 1.0f);
    gViewZoom = 0.0f;
}

TEST_F(CellTest, CameraSigns) {
    // The view centre subtracts the shift; the background adds it.
    auto world = Make(kRows);
    // With the camera at (100, 100) the shift and the look offset move the view's centre to (70,
    // 90), while the level's pictures move the other way on the page, by +30 and +10.
    world->cameraShift = KespPoint(30.0f, 0.0f);
    world->lookOffset = KespPoint(0.0f, 10.0f);
    Frame(*world);
    EXPECT_FLOAT_EQ(world->drawView.x + world->drawView.w / 2.0f, 70.0f);
    EXPECT_FLOAT_EQ(world->drawView.y + world->drawView.h / 2.0f, 90.0f);
    // The robot's cell centre (100, 100) lands at S + shift - camera + look.
    *world->GetGridPtr(2, 2) = 1;
    Frame(*world);
    ASSERT_EQ(sprites.Count(kTileBase + 1), 1);
    EXPECT_FLOAT_EQ(sprites.Of(kTileBase + 1)[0]->Centre().x, 240.0f + 30.0f);
    EXPECT_FLOAT_EQ(sprites.Of(kTileBase + 1)[0]->Centre().y, 160.0f + 10.0f);
    // Background offset: fmod((camera + shift) x -0.9, 256), by the first tile.
    auto tiles = sprites.Of(kBackground);
    ASSERT_FALSE(tiles.empty());
    // Here (100 + 30) * -0.9 is -117. The tiles are 256 wide, so the first tile's left edge,
    // measured from the page's centre, may differ from this by whole tiles, and the second fmod
    // removes those.
    const float ox = std::fmod((100.0f + 30.0f) * -0.9f, 256.0f);
    const float left = tiles[0]->Centre().x - 128.0f - 240.0f;
    EXPECT_NEAR(std::fmod(left - ox, 256.0f), 0.0f, 1e-3f);
}

TEST_F(CellTest, BackgroundTilesCoverTheViewWithTheCentreTwice) {
    // W = 480, zoom 1: a runs -5.9375 .. 5.0625 (12 values), b -5 .. 5 (11);
    // truncation puts two columns on 0.
    auto world = Make(kRows);
    world->camera = KespPoint(0.0f, 0.0f);
    Frame(*world);
    auto tiles = sprites.Of(kBackground);
    ASSERT_EQ(tiles.size(), 12u * 11u);
    int centreColumn = 0;
    // Cutting toward zero sends both -0.9375 and 0.0625 to column 0, whose tiles are centred at
    // 240 + 128. Two columns of 11 rows make 22.
    for (const RecordingSprites::Quad* q : tiles) centreColumn += q->Centre().x == 240.0f + 128.0f;
    EXPECT_EQ(centreColumn, 2 * 11);
    // Zoomed out, more tiles; the background is drawn before every cell.
    world->zoom = 0.5f;
    *world->GetGridPtr(1, 1) = 1;
    Frame(*world);
    EXPECT_GT(sprites.Count(kBackground), 12 * 11);
    EXPECT_LT(sprites.IndexOf(kBackground), sprites.IndexOf(kTileBase + 1));
    // Background picture numbers past the sheet's draw nothing.
    sprites.quads.clear();
    // The last argument is the picture number. The sheet holds one picture, so 1 is just past the
    // end and -1 is before the start.
    DrawBKGTile(0.0f, 0.0f, 1);
    DrawBKGTile(0.0f, 0.0f, -1);
    EXPECT_TRUE(sprites.quads.empty());
    EXPECT_EQ(sheets.tiles.mBackgroundTile.mSize, 1);
}

class OverlayTest : public WorldDrawTest {};

TEST_F(OverlayTest, Hearts) {
    struct Case {
        int capacity, health;
        int empty, full;
    };
    // One heart fewer than the number is drawn, up to 10: capacity 3 with health 2 gives two empty
    // and one full, 1 gives none, and 14 stops at 10.
    const Case cases[] = {{3, 1, 2, 0}, {3, 3, 2, 2}, {3, 2, 2, 1}, {1, 1, 0, 0}, {14, 14, 10, 10}};
    for (const Case& c : cases) {
        auto world = Make(kRows);
        world->robot->maxHealth = c.capacity;
        world->robot->health = c.health;
        Frame(*world);
        EXPECT_EQ(sprites.Count(kHeartEmpty), c.empty) << c.capacity << "/" << c.health;
        EXPECT_EQ(sprites.Count(kHeartFull), c.full) << c.capacity << "/" << c.health;
        auto empty = sprites.Of(kHeartEmpty);
        for (size_t k = 0; k < empty.size(); ++k) {
            // The row starts 16 from the right edge and grows leftwards by 21, so the second heart
            // is centred at x = 443.
            EXPECT_FLOAT_EQ(empty[k]->Centre().x, 480.0f - 16.0f - 21.0f * static_cast<float>(k));
            EXPECT_FLOAT_EQ(empty[k]->Centre().y, 37.0f);
            EXPECT_FLOAT_EQ(empty[k]->quad.corner[1].x - empty[k]->quad.corner[0].x, 15.0f);
        }
    }
}

TEST_F(OverlayTest, GoalDiedMessage) {
    auto world = Make(kRows);
    world->nubboLost = true;
    Sprite icon;
    MakeSprite(icon, kMessageIcon);
    world->messageIcon = &icon;
    world->messageTime = 0.0f;
    // The lost state sets the message time to 1 again in each frame, so its message does not run
    // out. Three frames check that it holds, and that the icon set above stays hidden. Each text
    // comes as outline first, then plain, which puts the second line's plain text at index 3.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(*world);
        EXPECT_EQ(world->messageTime, 1.0f);
        EXPECT_EQ(sprites.Count(kMessageIcon), 0);
        ASSERT_GE(services.texts.size(), 4u);
        EXPECT_EQ(services.texts[0], "message outline:ROBOT IS SAD");
        EXPECT_EQ(services.texts[1], "message:ROBOT IS SAD");
        EXPECT_EQ(services.texts[3], "message:NO MORE QUORLET");
    }
}

// A built-in level opens with its own message drawn over the play area,
// wrapped to the play area less its margins.
TEST_F(OverlayTest, ABuiltInLevelOpensWithItsMessage) {
    // Loading seeds the physics generator; the cases after this one start
    // from the generator as it was.
    const KespRandom random = gPhysicsRand;
    // The destructor puts the generator back even when an ASSERT leaves the test early.
    struct Restore {
        const KespRandom& random;
        ~Restore() { gPhysicsRand = random; }
    } restore{random};
    int saved = gPhysicsVersionOverride;
    // The override is needed just while the World is constructed and is put back at once, so that
    // later worlds do not pick it up.
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    world->w = 480.0f;
    world->h = 320.0f;
    world->musicOn = false;
    world->LoadLevel(String(ZTP_BUILTIN_DATA "/NOVICELEVEL.nubbo"), true);
    ASSERT_FALSE(world->levelRefused);
    world->fade = 0.0f;
    ASSERT_GT(world->messageTime, 0.0f);
    // Ten units a character: 41 fit in the 480 units less 70.
    EXPECT_STREQ(world->messageText.c(), "Walk right. Find the jump app, hop the\npit and reach the Quorlet.");
    Frame(*world);
    // The fonts record the characters they draw, without the line breaks.
    const std::vector<std::string> expected = {
        "message outline:NOVICE LEVEL",
        "message:NOVICE LEVEL",
        "message outline:Walk right. Find the jump app, hop thepit and reach the Quorlet.",
        "message:Walk right. Find the jump app, hop thepit and reach the Quorlet.",
    };
    // The range below reads four entries, so a shorter list has to stop the test here.
    ASSERT_GE(services.texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(services.texts.begin(), services.texts.begin() + 4), expected);
}

TEST_F(OverlayTest, MessageIconFadesTextsStay) {
    auto world = Make(kRows);
    Sprite icon;
    MakeSprite(icon, kMessageIcon);
    world->messageTitle = "T";
    world->messageText = "B";
    world->messageIcon = &icon;
    world->messageIconX = 50.0f;
    world->messageTime = 0.25f;
    // Moves the message up by 40, so the icon is expected at -40 + 227 - 10 = 177. It is a global
    // and has to return to 0 after the frame, or later messages would be displaced.
    gMessageYMod = -40.0f;
    Frame(*world);
    gMessageYMod = 0.0f;
    ASSERT_EQ(sprites.Count(kMessageIcon), 1);
    const RecordingSprites::Quad* q = sprites.Of(kMessageIcon)[0];
    EXPECT_FLOAT_EQ(q->color.a, 0.25f);
    EXPECT_FLOAT_EQ(q->Centre().x, 50.0f);
    EXPECT_FLOAT_EQ(q->Centre().y, -40.0f + 227.0f - 10.0f);
    EXPECT_FLOAT_EQ(q->quad.corner[1].x - q->quad.corner[0].x, 20.0f);
    EXPECT_EQ(services.texts[1], "message:T");
    EXPECT_EQ(g.mColor.a, 1.0f);
}

TEST_F(OverlayTest, FlashesAndShake) {
    // Counts the vertices with exactly this place and colour, so a corner shared by two quads
    // counts twice.
    auto at = [](const std::vector<Vertex2D>& v, float x, float y, uint32_t color) {
        int n = 0;
        for (const Vertex2D& p : v) n += p.x == x && p.y == y && p.color == color;
        return n;
    };
    const uint32_t white = PackColor(1, 1, 1, 1);
    const uint32_t edge = PackColor(1, 1, 1, 0.8f);
    const uint32_t clear = PackColor(1, 1, 1, 0.0f);
    for (bool noFlashes : {false, true}) {
        services.noFlashes = noFlashes;
        auto world = Make(kRows);
        world->flash = 2.0f;
        // Drops what was recorded earlier, so that Vertices() holds this frame alone.
        core.draws.clear();
        Frame(*world);
        const std::vector<Vertex2D> v = Vertices();
        if (!noFlashes) {
            // Full white over the play area.
            EXPECT_EQ(at(v, -10.0f, -10.0f, white), 1);
            EXPECT_EQ(at(v, 490.0f, 330.0f, white), 1);
            EXPECT_EQ(at(v, -10.0f, -10.0f, edge), 0);
        } else {
            // Four soft edges: alpha 0.8 at the border, 0 inside.
            EXPECT_EQ(at(v, -10.0f, -10.0f, edge), 2);
            EXPECT_EQ(at(v, -10.0f, 64.0f, clear), 1);
            EXPECT_EQ(at(v, 490.0f, 330.0f, edge), 2);
            EXPECT_EQ(at(v, 490.0f, 330.0f, white), 0);
        }
        EXPECT_EQ(g.mColor.a, 1.0f);
    }
    // "NoFlashes": no shake at all, and gRand is not drawn.
    services.noFlashes = true;
    auto world = Make(kRows);
    *world->GetGridPtr(1, 1) = 1;
    Frame(*world);
    const KespPoint still = sprites.Of(kTileBase + 1)[0]->Centre();
    world->shake = 8.0f;
    gRand.Seed(5);
    Frame(*world);
    EXPECT_EQ(sprites.Of(kTileBase + 1)[0]->Centre().x, still.x);
    // A freshly seeded generator has the same mJ as long as no number has been taken, so a shake
    // that drew its direction and then dropped it would be caught too.
    EXPECT_EQ(gRand.mJ, [] {
        KespRandom r;
        r.Seed(5);
        return r.mJ;
    }());
    // With flashes allowed the shake moves the level by shake / 2.
    services.noFlashes = false;
    Frame(*world);
    const KespPoint moved = sprites.Of(kTileBase + 1)[0]->Centre();
    // The direction is random, so the distance is checked instead: 8 / 2 = 4 from the place in the
    // frame without shake.
    EXPECT_NEAR(std::hypot(moved.x - still.x, moved.y - still.y), 4.0f, 1e-3f);
}

TEST_F(OverlayTest, PausedKeepsLevelAndMessage) {
    for (bool paused : {false, true}) {
        services.touchControls = true;
        services.laidOut = true;
        services.replayViewing = true;
        auto world = Make(kRows);
        world->robot->maxHealth = 3;  // two empty hearts
        world->paused = paused;
        world->messageTitle = "HELLO";
        world->messageText = "";
        world->messageTime = 5.0f;
        *world->GetGridPtr(1, 1) = 1;
        Frame(*world);
        EXPECT_EQ(sprites.Count(kTileBase + 1), 1);
        EXPECT_EQ(services.texts[1], "message:HELLO");
        const int overlay = sprites.Count(kHeartEmpty) + sprites.Count(kMapButton);
        bool caption = false, timer = false;
        for (const std::string& t : services.texts) {
            caption |= t == "caption:REPLAY  ALICE";
            // The prefix "caption:" is eight characters long, so a colon found from index 8 on
            // belongs to the text itself, as in a running time.
            timer |= t.rfind("caption:", 0) == 0 && t.find(':', 8) != std::string::npos;
        }
        if (paused) {
            EXPECT_EQ(overlay, 0);
            EXPECT_FALSE(caption);
            EXPECT_EQ(services.texts.size(), 2u);  // the title, outline and plain; no timer
            EXPECT_EQ(services.bars, 0);
        } else {
            EXPECT_EQ(sprites.Count(kHeartEmpty), 2);
            EXPECT_EQ(sprites.Count(kMapButton), 1);
            EXPECT_TRUE(caption);
            EXPECT_TRUE(timer);
            EXPECT_EQ(services.bars, 1);
        }
        // The services belong to the fixture and keep counting over both rounds, so the count
        // starts again for the paused one.
        services.bars = 0;
    }
}

// Under the menus' pause or win page the level shows, its message does
// not: its texts would stand between the page's controls.
TEST_F(OverlayTest, TheMenusPageOverTheLevelHidesItsMessage) {
    for (bool covered : {false, true}) {
        services.menuCovers = covered;
        auto world = Make(kRows);
        world->paused = true;
        world->messageTitle = "3/12";
        world->messageText = "BITCOIN!";
        world->messageTime = 5.0f;
        *world->GetGridPtr(1, 1) = 1;
        Frame(*world);
        EXPECT_EQ(sprites.Count(kTileBase + 1), 1) << covered;
        // Without the page the texts are there, with it none is. The message time stays at 5 in
        // both cases: hiding the message does not use it up.
        EXPECT_EQ(services.texts.empty(), covered) << services.texts.size();
        EXPECT_EQ(world->messageTime, 5.0f);
    }
}

TEST_F(OverlayTest, TouchButtons) {
    struct Case {
        bool touch, viewing, laidOut, jump, gun, rocket, skyward;
        std::vector<int> icons;
    };
    // Each app the robot has brings its own icon. The steering icon depends on the layout instead:
    // with laidOut false it is missing while jump and the upward rocket still show. Without touch
    // controls, or while a replay is viewed, there are no icons even with the apps present.
    const Case cases[] = {
        {true, false, true, true, true, true, true, {kIconSteer, kIconJump, kIconShoot, kIconRocket, kIconRocketUp}},
        {true, false, false, true, false, false, true, {kIconJump, kIconRocketUp}},
        {false, false, true, true, true, true, true, {}},
        {true, true, true, true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        services.touchControls = c.touch;
        services.replayViewing = c.viewing;
        services.laidOut = c.laidOut;
        auto world = Make(kRows);
        world->robot->apps[kAppJump] = c.jump;
        world->robot->apps[kAppDefense] = c.gun;
        world->robot->apps[kAppZoom] = c.rocket;
        world->robot->apps[kAppLaunch] = c.skyward;
        for (int i = 0; i < 5; ++i) world->buttonCorners[i] = KespPoint(10.0f * i, 200.0f);
        Frame(*world);
        std::vector<int> icons;
        for (const RecordingSprites::Quad& q : sprites.quads)
            if (q.texture >= kIconSteer && q.texture <= kIconRocketUp) icons.push_back(q.texture);
        EXPECT_EQ(icons, c.icons);
        // Drawn by their upper-left corners.
        for (const RecordingSprites::Quad& q : sprites.quads) {
            if (q.texture == kIconShoot) {
                // Corner 2 is at x = 20 and the icon is 40 wide, so its centre is at 40.
                EXPECT_FLOAT_EQ(q.Centre().x, 20.0f + 20.0f);
            }
        }
    }
}

TEST_F(OverlayTest, ReplayCaptionAndMapButton) {
    services.replayViewing = true;
    services.viewed = "zoë_b";
    auto world = Make(kRows);
    world->mapButton.x = 400.0f;
    world->mapButton.y = 10.0f;
    world->mapButton.w = 40.0f;
    world->mapButton.h = 30.0f;
    world->x = 5.0f;
    Frame(*world);
    bool found = false;
    // The name is shown in capitals. The comparison ends before the letter outside ASCII, so it
    // does not settle how that one is drawn.
    for (const std::string& t : services.texts) found |= t.rfind("caption:REPLAY  ZO", 0) == 0;
    EXPECT_TRUE(found);
    ASSERT_EQ(sprites.Count(kMapButton), 1);
    // The button moves with the world's x: 400 + 40 / 2 + 5 = 425. While it is held down it is
    // drawn 2 lower, at 27 instead of 25.
    EXPECT_FLOAT_EQ(sprites.Of(kMapButton)[0]->Centre().x, 420.0f + 5.0f);
    EXPECT_FLOAT_EQ(sprites.Of(kMapButton)[0]->Centre().y, 25.0f);
    world->mapButton.mDown = true;
    Frame(*world);
    EXPECT_FLOAT_EQ(sprites.Of(kMapButton)[0]->Centre().y, 27.0f);
}

TEST_F(OverlayTest, FadeCoversThePage) {
    auto world = Make(kRows);
    world->fade = 0.5f;
    core.draws.clear();
    Frame(*world);
    const std::vector<Vertex2D> v = Vertices();
    ASSERT_GE(v.size(), 4u);
    // The last quad: black at half alpha over (0, 0) .. (480, 320).
    const Vertex2D* last = &v[v.size() - 4];
    // The fade has to be the last thing drawn, or what follows would stand out undimmed. Vertex 0
    // is the upper left corner and vertex 3 the lower right.
    EXPECT_EQ(last[0].color, PackColor(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(last[0].x, 0.0f);
    EXPECT_FLOAT_EQ(last[3].x, 480.0f);
    EXPECT_FLOAT_EQ(last[3].y, 320.0f);
    EXPECT_EQ(g.mColor.r, 1.0f);
}

}  // namespace
}  // namespace world_draw_test
