// The GX debug overlay against a recording renderer: what the add
// operations store, what Draw hands to Graphics, and the state it leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/graphics/kesp_gx.h"
#include "engine/math/kesp_math.h"
#include "engine/sprites/kesp_sprite.h"
#include "tests/graphics_draw/graphics_fixture.h"

namespace {

// Also records the shader the renderer is told to use.
class GXBackend : public RecordingBackend {
public:
    // The text form is what the tests search for in calls, so a shader reset shows up as
    // "SetShader:-1".
    void SetShader(int shader) override { calls.push_back("SetShader:" + std::to_string(shader)); }
};

// Answers the test's Graphics as the application's.
class GraphicsLink : public CPUAppLink {
public:
    explicit GraphicsLink(Graphics* graphics) : mGraphics(graphics) {}
    Graphics* GetGraphics() override { return mGraphics; }
    Graphics* mGraphics;
};

// Members are built in declaration order and destroyed in reverse. The recorder core comes before
// g, and g before the links that take its address, so none of them outlives what it points at.
// Reordering the fields would break this.
class GXTest : public ::testing::Test {
protected:
    // The scoped members make g the application's Graphics, and mSprites the sprite link, for as
    // long as the fixture lives. Each test therefore starts with its own renderer state and its
    // own empty gx.
    GXTest() : mLink(&g), mLinks(&mLink, nullptr), mSprites(g), mSpriteScope(&mSprites) {
        g.SetBackend(&core);
        g.mPageSize = Graphics::IntSize{800, 600};
        g.BeginRender();
        // The viewport size fixes the numbers expected from projection. With the identity matrices
        // set below, x = 0.5 lands at (0.5 + 1) / 2 * 800 = 600.
        g.m3DViewport.width = 800;
        g.m3DViewport.height = 600;
        // Identity world, view and projection: (x, y) in -1..1 spans the 3D viewport.
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < 4; ++i) core.matrices[kind][i * 5] = 1.0f;
        gMath.Go();
        // Drops whatever the set-up itself recorded, so a test counts just its own calls and
        // draws.
        Forget();
    }
    // This body runs before the members are destroyed, so g is already detached from core when the
    // two go away.
    ~GXTest() override { g.SetBackend(nullptr); }

    // Clears the recorded output but keeps the matrices, and does not touch vertices still waiting
    // in g. Those would turn up at the next flush, so tests that draw twice call Drawn() first and
    // Forget() after it.
    void Forget() {
        core.calls.clear();
        core.draws.clear();
        core.boundTextures.clear();
    }

    // Every vertex drawn, after a flush.
    std::vector<Vertex2D> Drawn() {
        // Graphics gathers vertices in a batch, so without this flush the latest shapes would be
        // missing from core.draws. Earlier draws stay in the list until Forget() is called.
        g.FlushDrawBuffer();
        std::vector<Vertex2D> out;
        for (const auto& d : core.draws) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        return out;
    }

    GXBackend core;
    Graphics g;
    GraphicsLink mLink;
    ScopedCPULinks mLinks;
    GraphicsSprites mSprites;
    ScopedSpriteGraphics mSpriteScope;
    GX gx;
};

// Compares exactly, without a tolerance, because a restored colour should be the very value that
// was saved.
bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// GetGX() hands out one shared object. The other tests here use the fixture's gx instead, so
// nothing they add can disturb the count of 0 expected here.
TEST_F(GXTest, TheOneOverlayStartsEmptyAndEnabled) {
    GX& one = GetGX();
    EXPECT_EQ(&one, &GetGX());
    EXPECT_EQ(one.mCount, 0);
    EXPECT_TRUE(one.mEnabled);
    EXPECT_FLOAT_EQ(one.mOffset.x, 0);
    EXPECT_FLOAT_EQ(one.mOffset.z, 0);
}

// Callers can use the returned object without testing whether the overlay is on. While it is off
// the object is filled in but not listed, so the caller's pointer is the sole owner and the use
// count stays at 1.
TEST_F(GXTest, ADisabledOverlayReturnsObjectsButNeverDrawsThem) {
    gx.mEnabled = false;
    SmartPointer<GXLine> line = gx.AddLine(KespPoint(0, 0), KespPoint(10, 0), Color(1, 0, 0, 1), 2);
    ASSERT_FALSE(line.IsNull());
    EXPECT_FLOAT_EQ(line->mTo.x, 10);
    gx.AddCube(CubeT<float>(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), Color(), 1);
    EXPECT_EQ(gx.mCount, 0);
    gx.Draw();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(line.UseCount(), 1);
}

// The offset is added when a primitive is created, not when it is drawn, so the stored coordinates
// already include it. The line's z becomes 1 + 5 = 6 and the third corner's y becomes 1 + 20 = 21.
TEST_F(GXTest, TheOffsetMovesWhatIsAdded) {
    gx.mOffset = Vector(10, 20, 5);
    SmartPointer<GXPoint> p = gx.AddPoint(KespPoint(0, 0), Color(), 1);
    EXPECT_FLOAT_EQ(p->mPosition.x, 10);
    EXPECT_FLOAT_EQ(p->mPosition.y, 20);
    EXPECT_FLOAT_EQ(p->mPosition.z, 0);  // 2D primitives take only x and y
    SmartPointer<GXLine3D> l = gx.AddLine3D(Vector(1, 1, 1), Vector(2, 2, 2), Color(), 1);
    EXPECT_FLOAT_EQ(l->mFrom.z, 6);
    SmartPointer<GXTri> t = gx.AddTri(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), Color(), 1);
    EXPECT_FLOAT_EQ(t->mCorner[2].y, 21);
    EXPECT_EQ(gx.mCount, 3);
}

TEST_F(GXTest, APointIsASquareOfItsSizeInItsColour) {
    gx.AddPoint(KespPoint(100, 100), Color(0, 0, 1, 1), 4);
    gx.Draw();
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // The starting bounds lie far outside the page, so the first vertex replaces them. Size 4
    // around 100 reaches 2 to either side, which gives 98 to 102.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Vertex2D& p : v) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        EXPECT_EQ(Blue(p.color), 255);
        EXPECT_EQ(Red(p.color), 0);
    }
    EXPECT_FLOAT_EQ(minX, 98);
    EXPECT_FLOAT_EQ(minY, 98);
    EXPECT_FLOAT_EQ(maxX, 102);
    EXPECT_FLOAT_EQ(maxY, 102);
}

// Uses a 3D and a 2D primitive together, because Draw has to leave the same state behind after
// both kinds.
TEST_F(GXTest, DrawUnbindsTheTextureAndShaderAndRestoresTheColour) {
    const Color before(0.5f, 0.25f, 1, 0.75f);
    g.SetColor(before);
    gx.AddPlane3D(Vector(0, 0, 0), Vector(0, 0, 1), Color(1, 0, 0, 1), 1);
    gx.AddPoint(KespPoint(5, 5), Color(0, 1, 0, 1), 2);
    gx.Draw();
    EXPECT_TRUE(SameColor(g.mColor, before));
    EXPECT_EQ(g.mTexture, -1);
    EXPECT_EQ(g.mShader, nullptr);
    // The fields of g alone would not prove that the renderer was told, so the recorded call is
    // checked too.
    EXPECT_NE(std::find(core.calls.begin(), core.calls.end(), "SetShader:-1"), core.calls.end());
    // A top of 0 shows that Draw left no extra level on the colour stack.
    EXPECT_EQ(g.mColorStack.mTop, 0);
}

TEST_F(GXTest, AnObjectStaysDrawnAfterItsOutsideReferenceGoes) {
    {
        SmartPointer<GXLine> line = gx.AddLine(KespPoint(0, 0), KespPoint(10, 0), Color(), 2);
        EXPECT_EQ(line.UseCount(), 2);  // shared with the list's entry
        // FindPtr takes the raw pointer and answers with the index in the list, the same index
        // that Remove takes further down.
        EXPECT_EQ(gx.FindPtr(line.Get()), 0);
    }
    // The caller's pointer went out of scope above, so the list's own reference is what keeps the
    // line alive. One line gives one quad of 4 vertices.
    gx.Draw();
    EXPECT_EQ(Drawn().size(), 4u);
    gx.Remove(0);
    // Without this the four vertices of the first draw would still be in core.draws and the empty
    // check would fail.
    Forget();
    gx.Draw();
    EXPECT_TRUE(Drawn().empty());
}

// The cube starts at (1, 2, 3) with size (10, 20, 30), and the offset adds 100 to x. Its corners
// therefore have x 101 or 111, y 2 or 22 and z 3 or 33.
TEST_F(GXTest, ACubeListsItsTwelveEdges) {
    gx.mOffset = Vector(100, 0, 0);
    gx.AddCube(CubeT<float>(1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f), Color(1, 1, 0, 1), 1);
    ASSERT_EQ(gx.mCount, 12);
    std::set<std::pair<std::string, std::string>> edges;
    int along[3] = {0, 0, 0};
    for (int i = 0; i < gx.mCount; ++i) {
        // List entries are GXHolder wrappers, so the line has to be fetched through Held() before
        // its ends can be read.
        const GXHolder* holder = dynamic_cast<const GXHolder*>(gx[i].Get());
        ASSERT_NE(holder, nullptr);
        const GXLine3D* line = dynamic_cast<const GXLine3D*>(holder->Held());
        ASSERT_NE(line, nullptr);
        const Vector d = line->mTo - line->mFrom;
        const float lengths[3] = {d.x, d.y, d.z};
        const float sizes[3] = {10, 20, 30};
        int axes = 0;
        for (int a = 0; a < 3; ++a) {
            // Exact comparison with zero works because these corner values are small whole numbers
            // that a float holds exactly.
            if (lengths[a] == 0) continue;
            ++axes;
            // The sizes are positive, so an edge must run from its lower to its higher corner.
            // That also keeps the same edge from being counted twice under swapped ends.
            EXPECT_FLOAT_EQ(lengths[a], sizes[a]);
            ++along[a];
        }
        EXPECT_EQ(axes, 1);
        EXPECT_TRUE(line->mFrom.x == 101 || line->mFrom.x == 111);
        EXPECT_TRUE(line->mFrom.y == 2 || line->mFrom.y == 22);
        EXPECT_TRUE(line->mFrom.z == 3 || line->mFrom.z == 33);
        edges.insert({std::to_string(line->mFrom.x) + std::to_string(line->mFrom.y) + std::to_string(line->mFrom.z),
                      std::to_string(line->mTo.x) + std::to_string(line->mTo.y) + std::to_string(line->mTo.z)});
    }
    // Twelve different pairs of ends rule out a repeated edge, and four along each axis rule out a
    // wrong mix.
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(along[0], 4);
    EXPECT_EQ(along[1], 4);
    EXPECT_EQ(along[2], 4);
}

TEST_F(GXTest, AFilledTriangleGoesIntoTheBatchAsATriangle) {
    g.Translate(5, 7);
    g.FillRect(0, 0, 1, 1);  // a quad waiting in the batch
    gx.AddFilledTri(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 10), Color(1, 0, 0, 1), 3);
    gx.Draw();
    g.FlushDrawBuffer();
    // Quads and triangles cannot share a draw, so the waiting rectangle goes out first and
    // painting order is kept. The translation of (5, 7) applies to the triangle as well: 10 + 5 =
    // 15 and 10 + 7 = 17.
    ASSERT_EQ(core.draws.size(), 2u);
    EXPECT_EQ(core.draws[0].kind, "indexed");
    EXPECT_EQ(core.draws[1].kind, "list");
    ASSERT_EQ(core.draws[1].vertices.size(), 3u);
    EXPECT_FLOAT_EQ(core.draws[1].vertices[1].x, 15);
    EXPECT_FLOAT_EQ(core.draws[1].vertices[2].y, 17);
    EXPECT_FLOAT_EQ(core.draws[1].vertices[0].z, g.mDrawZ);
    EXPECT_EQ(Red(core.draws[1].vertices[0].color), 255);
}

TEST_F(GXTest, AFilledTriangleTakesTheFillRectangleTextureCoordinates) {
    // A page whose fill-rectangle sprite lies at (0.5..0.75, 0.25..0.5).
    Sprite fill;
    fill.mTexture = 5;
    fill.mTextureQuad = QuadT<KespPoint>(KespPoint(0.5f, 0.25f), KespPoint(0.75f, 0.25f), KespPoint(0.5f, 0.5f),
                                         KespPoint(0.75f, 0.5f));
    g.RegisterFillrect(&fill);
    g.SetTexture(5);
    gx.AddFilledTri(KespPoint(0, 0), KespPoint(10, 0), KespPoint(0, 10), Color(), 1);
    gx.Draw();
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 3u);
    // All three corners take the middle of the sprite's area, (0.5 + 0.75) / 2 = 0.625 and (0.25 +
    // 0.5) / 2 = 0.375, so the triangle samples a single spot of the page.
    for (const Vertex2D& p : v) {
        EXPECT_FLOAT_EQ(p.u, 0.625f);
        EXPECT_FLOAT_EQ(p.v, 0.375f);
    }
}

TEST_F(GXTest, ThreeDPrimitivesAreProjectedAtEachDraw) {
    // y grows upwards in the 3D view.
    SmartPointer<GXPoint3D> p = gx.AddPoint3D(Vector(0.5f, 0.5f, 0), Color(), 2);
    gx.Draw();
    auto v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // Vertices 0 and 3 are opposite corners of the point's square, so their mean is its centre.
    // With y flipped, 0.5 lands at (1 - 0.5) / 2 * 600 = 150.
    EXPECT_FLOAT_EQ((v[0].x + v[3].x) / 2, 600);
    EXPECT_FLOAT_EQ((v[0].y + v[3].y) / 2, 150);

    // Inside a render target y is not flipped.
    Forget();
    g.mRenderFlags |= 1;
    // Changing the stored object is enough to move the point, since the page position is worked
    // out anew in Draw. Unflipped, y = 0.5 gives (0.5 + 1) / 2 * 600 = 450.
    p->mPosition = Vector(-0.5f, 0.5f, 0);
    gx.Draw();
    v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ((v[0].x + v[3].x) / 2, 200);
    EXPECT_FLOAT_EQ((v[0].y + v[3].y) / 2, 450);
    g.mRenderFlags &= ~1;
}

// Packed colours hold alpha in the top byte, then blue, green and red. The far end gives alpha 510
// & 0xFF = 254, blue 255 and green 0.5 * 255 cut to 127, which is 0xFEFF7F00.
TEST_F(GXTest, ADirectedLineRunsBetweenItsTwoColours) {
    g.SetColor(0.2f, 0.2f, 0.2f, 0.2f);
    gx.AddDirLine3D(Vector(0, 0, 0), Vector(0.5f, 0, 0), Color(1, 0, 0, 1), Color(0, 0.5f, 1, 2), 2);
    gx.Draw();
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 4u);
    // From (400, 300) to (600, 300), tinted by the white set first.
    EXPECT_EQ(v[0].color, 0xFF0000FFu);
    // Alpha 2 is not clamped: 510 keeps its low byte.
    EXPECT_EQ(v[2].color, (static_cast<uint32_t>(510 & 0xFF) << 24) | (255u << 16) | (127u << 8));
    EXPECT_FLOAT_EQ(v[0].x, 400);
    EXPECT_FLOAT_EQ(v[2].x, 600);
}

// The first vector is a point on the plane and the second its normal, which need not be unit
// length. Here (0, 0, 2) becomes (0, 0, 1), and the distance is minus the dot product of normal
// and point, -4.
TEST_F(GXTest, APlaneHasAUnitNormalAndAxesInThePlane) {
    SmartPointer<GXPlane3D> plane = gx.AddPlane3D(Vector(0, 0, 4), Vector(0, 0, 2), Color(0, 1, 0, 1), 1);
    EXPECT_FLOAT_EQ(plane->mNormal.z, 1);
    EXPECT_FLOAT_EQ(plane->mDistance, -4);
    // The first axis: (1, 1, 1) without its normal part, made unit.
    EXPECT_NEAR(plane->mAxis1.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(plane->mAxis1.y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(plane->mAxis1.z, 0, 1e-6f);
    // The second: the first turned a quarter turn about the normal before its scaling.
    EXPECT_NEAR(plane->mAxis2.Dot(plane->mAxis1), 0, 1e-5f);
    EXPECT_NEAR(plane->mAxis2.z, 0, 1e-5f);
    // The second axis is turned from (1, 1, 0) before that is made unit, hence its length of the
    // square root of 2.
    EXPECT_NEAR(plane->mAxis2.Length(), std::sqrt(2.0f), 1e-5f);

    gx.Draw();
    const auto v = Drawn();
    // The normal line, the half-opacity square and its four sides.
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(Alpha(v[0].color), 255);
    // Six quads of four vertices make 24: the normal line is 0 to 3, the square 4 to 7 and the
    // sides 8 to 23. Half of 255 is cut to 127.
    EXPECT_EQ(Alpha(v[4].color), 127);
    EXPECT_EQ(Green(v[4].color), 255);
    EXPECT_EQ(Alpha(v[23].color), 127);
}

TEST_F(GXTest, ALabelIsCentredOverItsGrownBackground) {
    Font& font = g.TempFont();
    // Glyphs cut from a 4 x 4 page that the back end does not hold.
    SpriteBundle::OverrideTextureSize(4, 4);
    font.SetupCharacter('A', 6, KespPoint(0, 0), 9, KespRect(0, 0, 4, 4), 4, 4, 4, 4, 0, 0);
    font.SetupCharacter('?', 6, KespPoint(0, 0), 9, KespRect(0, 0, 4, 4), 4, 4, 4, 4, 0, 0);
    SpriteBundle::OverrideTextureSize();
    // The metrics must be in place before AddText, because the label's background is measured
    // there and not in Draw.
    font.mCharHeight = font.mLineHeight = 10;
    SmartPointer<GXText> text = gx.AddText(KespPoint(50, 60), "AA", Color(1, 1, 1, 1), Color(0, 0, 0, 1));
    // "AA": (0, -10, 12, 10) grown to 22 x 20, centred on (50, 60).
    EXPECT_FLOAT_EQ(text->mBackground.x, 39);
    EXPECT_FLOAT_EQ(text->mBackground.y, 50);
    EXPECT_FLOAT_EQ(text->mBackground.w, 22);
    EXPECT_FLOAT_EQ(text->mBackground.h, 20);
    // A setting other than centred shows that Draw centres the label regardless and then puts the
    // font's own value back.
    font.mJustify = 2;
    gx.Draw();
    EXPECT_EQ(font.mJustify, 2);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 12u);  // the background, then two glyphs
    EXPECT_FLOAT_EQ(v[0].x, 39);
    EXPECT_EQ(Red(v[0].color), 0);
    // Centred on x: the glyphs start at 50 - 6.
    EXPECT_FLOAT_EQ(v[4].x, 44 - 2);
    EXPECT_EQ(Red(v[4].color), 255);
    font.mJustify = 1;
}

}  // namespace
