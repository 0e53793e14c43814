/*
 * Draws one frame of a World and lets a test ask afterwards what was drawn, where and in what
 * order. Since no two fixture sprites share a texture id, a recorded quad can be traced to its
 * sprite by the id alone. A test calls Make for a world, may change it or the services, calls
 * Frame, and then reads the quads, views, texts or vertices. The sprite layer and the back end
 * pass each call on to their base classes after or before recording it, so the normal drawing path
 * still runs.
 */
#pragma once
// A World drawn into a recording back end: sheets whose every sprite has a
// texture id of its own, fonts that record their texts, a service table the
// test sets, and a sprite layer that records every quad with its texture,
// translation, colour and UVs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/graphics_draw/recording_backend.h"
#include "tests/support/fake_sprite.h"
#include "tests/support/graphics_link.h"
#include "tests/support/world_text.h"

namespace world_draw_test {

using ::MakeSprite;

// Texture ids of the fixture sheets.
enum Texture : int {
    // The bases are spaced so that the ranges cannot meet: tiles use 1000 to 1073, paint 2000 to
    // 2469, tubes 3000 to 3010 and cracks 3100 to 3101.
    kTileBase = 1000,   // tile picture code: 1000 + code
    kPaintBase = 2000,  // paint picture index: 2000 + index
    kTubeBase = 3000,   // tube piece v - 1: 3000 + v - 1
    kCrackBase = 3100,
    kBackground = 3200,
    // The names below count up from here by one, kStripA being 3301. A new name at the end keeps
    // the others' ids.
    kBeltBase = 3300,
    kStripA,
    kStripB,
    kChevron,
    kSpringBase,
    kSpringTop,
    kHeartEmpty,
    kHeartFull,
    kBubble,
    kMapButton,
    kIconSteer,
    kIconJump,
    kIconShoot,
    kIconRocket,
    kIconRocketUp,
    kMessageIcon,
};

// Every printable character 10 units wide; each Draw call recorded.
class TextFont : public Font {
public:
    // The hook captures this, so a font must stay at the address where it was built. The log
    // belongs to the caller and must outlive the font.
    explicit TextFont(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {
        for (int c = 32; c < 127; ++c) CreateCharacter(c)->mAdvance = 10.0f;
        mDrawHook = [this](int c, KespPoint, Character*) {
            // The first character after Next opens a new entry and later ones are added to it, so
            // drawing AB gives "message:AB". Once the log has been cleared, Next must come before
            // another character, because back() needs an entry to exist.
            if (mFresh) {
                mLog->push_back(mName + ":");
                mFresh = false;
            }
            mLog->back().push_back(static_cast<char>(c));
            return true;
        };
    }
    void Next() { mFresh = true; }

private:
    std::vector<std::string>* mLog;
    std::string mName;
    bool mFresh = true;
};

struct DrawServices : test_world::RecordingServices {
    bool noFlashes = false;
    bool menuCovers = false;
    bool laidOut = false;
    std::string viewed = "alice";
    int bars = 0;
    std::vector<std::string> texts;
    TextFont message{&texts, "message"};
    TextFont messageOutline{&texts, "message outline"};
    TextFont caption{&texts, "caption"};
    TextFont captionOutline{&texts, "caption outline"};

    // Each fetch of a font starts a new log entry, so texts drawn after one fetch run together in
    // a single entry. A role outside 0 to 3 gives null.
    Font* PlayFont(int role) override {
        TextFont* fonts[4] = {&message, &messageOutline, &caption, &captionOutline};
        if (role < 0 || role > 3) return nullptr;
        fonts[role]->Next();
        return fonts[role];
    }
    bool NoFlashes() override { return noFlashes; }
    bool WebMenuCoversLevel() override { return menuCovers; }
    bool ButtonsLaidOut() override { return laidOut; }
    String ReplayViewerPlayer() override { return String(viewed.c_str()); }
    void ReplayBarDraw() override { ++bars; }
    // A page of 480 by 320 with no margins matches the size used by SetUp and Make.
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = 480;
        h = 320;
        mx = 0.0f;
        my = 0.0f;
    }
    KespPoint VisibilityOffset() override { return KespPoint(); }
};

// The sprite layer over the fixture's Graphics, recording each quad.
class RecordingSprites : public GraphicsSprites {
public:
    // Colour and translation are copied when the quad is drawn, because the Graphics object goes
    // on changing them during the frame.
    struct Quad {
        int texture;
        KespPoint translation;
        Color color;
        Color clipColor;
        QuadT<KespPoint> quad;  // as given, around the translation
        QuadT<KespPoint> uv;
        // The page-space centre (translation added).
        KespPoint Centre() const {
            // The mean of the four corners, moved by the translation: corners 10 units around zero
            // with a translation of (100, 50) give (100, 50).
            float x = 0, y = 0;
            for (const KespPoint& c : quad.corner) {
                x += c.x;
                y += c.y;
            }
            return KespPoint(x * 0.25f + translation.x, y * 0.25f + translation.y);
        }
    };
    explicit RecordingSprites(Graphics& g) : GraphicsSprites(g), mG(g) {}
    void SetTexture(int texture, bool force) override {
        // The id is noted here because a quad arrives without its texture; DrawTexturedQuad pairs
        // it with the last one set.
        mBound = texture;
        GraphicsSprites::SetTexture(texture, force);
    }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override {
        // Recorded before the base call, which takes both quads by non-const reference and could
        // change them.
        quads.push_back({mBound, mG.mTranslation, mG.mColor, mG.mClipColor, quad, uv});
        GraphicsSprites::DrawTexturedQuad(quad, uv);
    }
    // The pointers lead into quads, so they are good only until another quad is recorded or Frame
    // clears the list.
    std::vector<const Quad*> Of(int texture) const {
        std::vector<const Quad*> out;
        for (const Quad& q : quads)
            if (q.texture == texture) out.push_back(&q);
        return out;
    }
    int Count(int texture) const { return static_cast<int>(Of(texture).size()); }
    // Position of the first quad of the texture, or -1.
    int IndexOf(int texture) const {
        // The index is the place in the draw order, so of two sprites the one with the larger
        // index was drawn later.
        for (size_t i = 0; i < quads.size(); ++i)
            if (quads[i].texture == texture) return static_cast<int>(i);
        return -1;
    }

    std::vector<Quad> quads;
    // Stays -1 until a first texture is set.
    int mBound = -1;

private:
    Graphics& mG;
};

// Records every view matrix the frame sets (its scale and x offset).
class ViewBackend : public RecordingBackend {
public:
    struct View {
        float scale;
        float offsetX;
    };
    void SetMatrix(int kind, float* matrix) override {
        RecordingBackend::SetMatrix(kind, matrix);
        // In a column-major 4 x 4 matrix, element 0 is the x scale and element 12 the x
        // translation. A null matrix is passed on but not recorded.
        if (kind == 1 && matrix) views.push_back({matrix[0], matrix[12]});
    }
    std::vector<View> views;
};

// Fixture sheets: every member a sprite on its own texture.
struct Sheets {
    Bundle_Tiles tiles;
    Bundle_Play play;
    std::vector<std::unique_ptr<Sprite>> paint;

    Sheets() {
        for (int code = 0; code < 74; ++code) MakeSprite(tiles.mTileSprites[code], kTileBase + code);
        // paint owns these sprites, while mDisplayTiles gets only raw pointers to them, so paint
        // must not be cleared while the sheet is in use.
        paint.resize(470);
        for (int i = 0; i < 470; ++i) {
            paint[i] = std::make_unique<Sprite>();
            MakeSprite(*paint[i], kPaintBase + i);
            tiles.mDisplayTiles[i] = paint[i].get();
        }
        for (int i = 0; i < 11; ++i) MakeSprite(tiles.mTubePieces[i], kTubeBase + i);
        MakeSprite(tiles.mBackgroundTile[0], kBackground, 256, 256);
        MakeSprite(tiles.mBeltBase, kBeltBase);
        MakeSprite(tiles.mBeltStripA, kStripA);
        MakeSprite(tiles.mBeltStripB, kStripB);
        MakeSprite(tiles.mChevron, kChevron);
        MakeSprite(tiles.mSpringBase, kSpringBase);
        MakeSprite(tiles.mSpringTop, kSpringTop);
        for (int i = 0; i < 2; ++i) MakeSprite(play.mCrack[i], kCrackBase + i);
        MakeSprite(play.mHeartEmpty, kHeartEmpty, 20, 20);
        MakeSprite(play.mHeartFull, kHeartFull, 20, 20);
        MakeSprite(play.mBubble, kBubble, 10, 10);
        MakeSprite(play.mMapButton, kMapButton, 30, 30);
        MakeSprite(play.mIconSteer, kIconSteer);
        MakeSprite(play.mIconJump, kIconJump);
        MakeSprite(play.mIconShoot, kIconShoot);
        MakeSprite(play.mIconRocket, kIconRocket);
        MakeSprite(play.mIconRocketUp, kIconRocketUp);
    }
    // Leaves the global sheet pointers null, so they cannot go on pointing at bundles that are
    // about to be destroyed.
    ~Sheets() {
        gBundle_Tiles = nullptr;
        gBundle_Play = nullptr;
    }
};

// The order of the members matters: each scoped helper follows the object it points at, and
// sprites follows the g it refers to. TearDown detaches the back end while both g and core are
// still alive.
class WorldDrawTest : public ::testing::Test {
protected:
    void SetUp() override { BeginLinkedRender(g, link, core, 480, 320); }
    void TearDown() override { g.SetBackend(nullptr); }

    // A World of the rows with the robot's camera; 480 x 320, fade 0.
    std::unique_ptr<World> Make(const std::vector<std::string>& rows, int physics = 2) {
        auto world = test_world::MakeWorld(rows, physics);
        world->x = 0.0f;
        world->y = 0.0f;
        world->w = 480.0f;
        world->h = 320.0f;
        // A new world starts with its fade at 1.0; at zero the frame is drawn without it.
        world->fade = 0.0f;
        return world;
    }
    // One frame from a clean record.
    void Frame(World& world) {
        // Quads, views and texts are cleared, so they describe this frame alone. core.draws is not
        // cleared here, which matters for Vertices after a second frame.
        sprites.quads.clear();
        core.views.clear();
        services.texts.clear();
        world.Draw();
        // Geometry is buffered, and without this flush the last of it would be missing from
        // core.draws.
        g.FlushDrawBuffer();
    }
    // Every vertex the back end drew, in order.
    std::vector<Vertex2D> Vertices() const {
        std::vector<Vertex2D> out;
        for (const RecordingBackend::Draw& d : core.draws) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        return out;
    }

    ViewBackend core;
    Graphics g;
    GraphicsLink link;
    ScopedCPULinks links{&link, nullptr};
    ClockHost host;
    ScopedHost hostScope{&host};
    DrawServices services;
    ScopedGameServices servicesScope{&services};
    RecordingSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    Sheets sheets;
};

}  // namespace world_draw_test
