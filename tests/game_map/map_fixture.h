#pragma once
// The level map drawn into a recording back end: a menu in map mode over a
// text-grid World, fonts that record their texts, map tiles of their own
// textures, the play page's fill sprite registered, and the fills read back
// from the streamed vertices.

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
#include "engine/sprites/kesp_sprite.h"
#include "game/app/in_game_menu.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"
#include "tests/graphics_draw/recording_backend.h"
#include "tests/support/fake_sprite.h"
#include "tests/support/graphics_link.h"
#include "tests/support/world_text.h"

namespace game_map_test {

using ::MakeSprite;

constexpr int kPlayPage = 500;
constexpr int kMapTileBase = 600;  // map tile i on texture 600 + i

// Each Draw call of the font recorded as "name:text".
class TextFont : public Font {
public:
    TextFont(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name)) {
        for (int c = 32; c < 127; ++c) CreateCharacter(c)->mAdvance = 10.0f;
        mDrawHook = [this](int c, KespPoint at, Character*) {
            if (mFresh) {
                mLog->push_back(mName + ":");
                starts.push_back(at);
                mFresh = false;
            }
            mLog->back().push_back(static_cast<char>(c));
            return true;
        };
    }
    void Next() { mFresh = true; }
    // Where each recorded text's first glyph went.
    std::vector<KespPoint> starts;

private:
    std::vector<std::string>* mLog;
    std::string mName;
    bool mFresh = true;
};

struct MapServices : test_world::RecordingServices {
    std::vector<std::string> texts;
    std::vector<int> justifications;
    TextFont caption{&texts, "font5"};
    TextFont captionOutline{&texts, "font8"};
    Graphics* g = nullptr;
    std::vector<Color> textColours;
    int pageWidth = 480;
    float marginX = 0.0f;

    Font* PlayFont(int role) override {
        TextFont* font = role == kCaptionFont ? &caption : role == kCaptionOutlineFont ? &captionOutline : nullptr;
        if (font) font->Next();
        return font;
    }
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = pageWidth;
        h = 320;
        mx = marginX;
        my = 0.0f;
    }
};

// The sprite layer over the fixture's Graphics, recording each sprite quad
// with its texture, page centre, colour and render-white mode.
class RecordingSprites : public GraphicsSprites {
public:
    struct Drawn {
        int texture;
        KespPoint centre;
        float width;
        Color color;
        bool white;
    };
    explicit RecordingSprites(Graphics& g) : GraphicsSprites(g), mG(g) {}
    void SetTexture(int texture, bool force) override {
        mBound = texture;
        GraphicsSprites::SetTexture(texture, force);
    }
    void DrawTexturedQuad(QuadT<KespPoint>& quad, QuadT<KespPoint>& uv) override {
        float x = 0, y = 0;
        for (const KespPoint& c : quad.corner) {
            x += c.x;
            y += c.y;
        }
        drawn.push_back({mBound, KespPoint(x * 0.25f + mG.mTranslation.x, y * 0.25f + mG.mTranslation.y),
                         quad.corner[1].x - quad.corner[0].x, mG.mColor, mG.mRenderWhite != 0});
        GraphicsSprites::DrawTexturedQuad(quad, uv);
    }
    std::vector<Drawn> drawn;
    int mBound = -1;

private:
    Graphics& mG;
};

// One quad of the frame: its rectangle, its first vertex's colour and
// whether its UVs are all one point (a fill).
struct Quad {
    KespRect rect;
    uint32_t color;
    bool fill;
    float u, v;
};

inline uint32_t Packed(float r, float g, float b, float a) { return PackColor(r, g, b, a); }

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        BeginLinkedRender(g, link, core, 480, 320);
        // The play page's fill sprite: a 2 x 2 texel patch of its page.
        MakeSprite(play.mFillSprite, kPlayPage, 2, 2,
                   QuadT<KespPoint>(KespPoint(0.5f, 0.5f), KespPoint(0.5f, 0.5f), KespPoint(0.5f, 0.5f),
                                    KespPoint(0.5f, 0.5f)));
        g.RegisterFillrect(&play.mFillSprite);
        tiles.mMapTiles.GuaranteeSize(11, false);
        for (int i = 0; i < 11; ++i)
            MakeSprite(tiles.mMapTiles[i], kMapTileBase + i, 40, 40,
                       QuadT<KespPoint>(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1)));
        gScrolling = false;
        gScrollAccum = 0.0f;
        gScrollSpot = KespPoint();
    }
    void TearDown() override {
        menu.reset();
        world.reset();
        g.SetBackend(nullptr);
        gBundle_Tiles = nullptr;
        gBundle_Play = nullptr;
    }

    // A World of the rows; every cell's map byte m when seen is set.
    void Make(const std::vector<std::string>& rows, int physics) {
        menu.reset();
        world.reset();
        world = test_world::MakeWorld(rows, physics);
        menu = std::make_unique<InGameMenu>();
        menu->x = 0.0f;
        menu->y = 0.0f;
        menu->w = 480.0f;
        menu->h = 320.0f;
        menu->mMapMode = true;
    }
    void SetMap(int c, int r, uint8_t m) { *world->GetMapPtr(c, r) = m; }
    // Every cell's map byte set from the grid as the World remembers it.
    void SeeAll() {
        for (int r = 0; r < world->gridHeight; ++r)
            for (int c = 0; c < world->gridWidth; ++c) SetMap(c, r, world->IsMapMarkable(c, r));
    }

    // One frame from a clean record at update count u.
    void Frame(int u = 3) {
        host.updates = u;
        core.draws.clear();
        core.boundTextures.clear();
        core.calls.clear();
        services.texts.clear();
        sprites.drawn.clear();
        menu->DrawMap();
        g.FlushDrawBuffer();
        quads.clear();
        for (const RecordingBackend::Draw& d : core.draws) {
            for (size_t i = 0; i + 3 < d.vertices.size(); i += 4) {
                const Vertex2D* v = &d.vertices[i];
                Quad q;
                q.rect = KespRect(v[0].x, v[0].y, v[1].x - v[0].x, v[2].y - v[0].y);
                q.color = v[0].color;
                q.fill = v[0].u == v[1].u && v[1].u == v[2].u && v[2].u == v[3].u && v[0].v == v[3].v &&
                         v[0].v == v[1].v && v[1].v == v[2].v;
                q.u = v[0].u;
                q.v = v[0].v;
                quads.push_back(q);
            }
        }
    }
    std::vector<Quad> Fills() const {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.fill) out.push_back(q);
        return out;
    }
    // The fills exactly at the page rectangle.
    std::vector<uint32_t> FillsAt(float x, float y, float w, float h) const {
        std::vector<uint32_t> out;
        for (const Quad& q : quads)
            if (q.fill && q.rect.x == x && q.rect.y == y && q.rect.w == w && q.rect.h == h) out.push_back(q.color);
        return out;
    }
    // The page position of cell (c, r) with the map centred on the robot's
    // cell (rc, rr) and no offset.
    KespPoint CellAt(int c, int r, int rc, int rr) const {
        return KespPoint(240.0f + static_cast<float>((c - rc) * 11), 160.0f + static_cast<float>((r - rr) * 11));
    }
    std::vector<uint32_t> CellFills(int c, int r, int rc, int rr) const {
        const KespPoint p = CellAt(c, r, rc, rr);
        return FillsAt(p.x, p.y, 11.0f, 11.0f);
    }
    // Fills that lie inside cell (c, r)'s square.
    std::vector<Quad> FillsInCell(int c, int r, int rc, int rr) const {
        const KespPoint p = CellAt(c, r, rc, rr);
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.fill && q.rect.x >= p.x && q.rect.y >= p.y && q.rect.x + q.rect.w <= p.x + 11.0f &&
                q.rect.y + q.rect.h <= p.y + 11.0f)
                out.push_back(q);
        return out;
    }
    RecordingBackend core;
    Graphics g;
    GraphicsLink link;
    ScopedCPULinks links{&link, nullptr};
    ClockHost host;
    ScopedHost hostScope{&host};
    MapServices services;
    ScopedGameServices servicesScope{&services};
    RecordingSprites sprites{g};
    ScopedSpriteGraphics spritesScope{&sprites};
    Bundle_Tiles tiles;
    Bundle_Play play;
    std::unique_ptr<World> world;
    std::unique_ptr<InGameMenu> menu;
    std::vector<Quad> quads;
};

}  // namespace game_map_test
