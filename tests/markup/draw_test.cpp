// Drawing of an MLBox: which objects are drawn for the visible area, what a
// colour object and a custom picture leave behind, pictures at scale 2 (the
// sprite quads logged), and a box that is not ready.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/kesp_graphics.h"
#include "tests/markup/markup_support.h"
#include "tests/support/quad_log.h"

namespace {

using markup_support::MarkupBox;

// Records its own drawing: the colour and translation in force.
class Probe : public MLObject {
public:
    Probe(std::vector<std::string>* log, const char* name, KespRect r, int32_t f = 0) : mLog(log), mName(name) {
        x = r.x;
        y = r.y;
        w = r.w;
        h = r.h;
        flags = f;
    }
    void Draw() override {
        Graphics* g = CPU::G();
        mLog->push_back(mName + " r" + markup_support::Num(g->mColor.r) + " t" +
                        markup_support::Num(g->mTranslation.x));
    }
    std::vector<std::string>* mLog;
    std::string mName;
};

class TracingBox : public MLBox {
public:
    void DrawPending() override { ++pending; }
    void DrawCustom(String name, MLImage*) override {
        customs.push_back(name.c());
        // Left behind on purpose: it stays in force.
        CPU::G()->Translate(5.0f, 0.0f);
    }
    int pending = 0;
    std::vector<std::string> customs;
};

// Every page is 64 x 64, so sprites of made-up pages load.
class PagedQuadLog : public QuadLog {
public:
    using QuadLog::QuadLog;
    IPoint GetTextureDimensions(int) override { return IPoint(64, 64); }
};

class MarkupDrawing : public MarkupBox {};

TEST_F(MarkupDrawing, VisibleAreaColoursAndCustomPictures) {
    TracingBox tb;
    tb.Resize(0.0f, 0.0f, 100.0f, 50.0f);
    tb.mSwipeAreaSize[0] = 100.0f;
    tb.mSwipeAreaSize[1] = 1000.0f;
    tb.mScroll = KespPoint(0.0f, 200.0f);
    std::vector<std::string> log;
    auto add = [&](MLObject* o) {
        o->owner = &tb;
        tb.objects.Add(SmartPointer<MLObject>(o));
    };
    MLColor* red = new MLColor();
    red->color = Color(0.5f, 0.0f, 0.0f, 1.0f);
    red->x = 0.0f;
    red->y = 0.0f;  // far above the visible area
    add(red);
    add(new Probe(&log, "inside", KespRect(10.0f, 210.0f, 5.0f, 5.0f)));
    add(new Probe(&log, "edge-above", KespRect(10.0f, 190.0f, 5.0f, 10.0f)));
    add(new Probe(&log, "edge-below", KespRect(10.0f, 250.0f, 5.0f, 5.0f)));
    add(new Probe(&log, "always", KespRect(10.0f, 900.0f, 5.0f, 5.0f), kMLAlwaysDrawn));
    add(new Probe(&log, "no-width", KespRect(10.0f, 500.0f, -1.0f, 0.0f)));
    add(new Probe(&log, "nan-width", KespRect(10.0f, 500.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f)));
    MLImage* near = new MLImage();
    near->x = 10.0f;
    near->y = 255.0f;
    near->w = near->h = 5.0f;
    near->margin = 8.0f;
    near->name = "near";
    add(near);
    MLImage* far = new MLImage();
    far->x = 10.0f;
    far->y = 300.0f;
    far->w = far->h = 5.0f;
    far->margin = 8.0f;
    far->name = "far";
    add(far);
    add(new Probe(&log, "after-custom", KespRect(20.0f, 220.0f, 5.0f, 5.0f)));
    MLFillLine* fill = new MLFillLine();
    fill->y = 500.0f;
    fill->thickness = 2.0f;
    add(fill);

    tb.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"inside r0.5 t0", "always r0.5 t0", "no-width r0.5 t0",
                                             "nan-width r0.5 t0", "after-custom r0.5 t5"}));
    EXPECT_EQ(tb.customs, (std::vector<std::string>{"near"}));
    EXPECT_EQ(tb.pending, 0);
    EXPECT_EQ(mApp->mGraphics.mColor.r, 1.0f);

    // Not ready: only the background and the pending hook.
    log.clear();
    tb.ready = false;
    tb.Draw();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tb.pending, 1);
}

TEST_F(MarkupDrawing, PicturesAtScaleTwo) {
    PagedQuadLog quads(mApp->mGraphics);
    ScopedSpriteGraphics scoped(&quads);
    Sprite sprite;
    sprite.ManualLoad(5, KespRect(0.0f, 0.0f, 10.0f, 10.0f), 10, 10, 10.0f, 10.0f, 0.0f, 0.0f, false);
    box->AddIMG(&sprite, "pic");
    box->Preload("<SETUP padtop=50 padleft=100><IMG pic scale=2><IMG pic>");
    box->Draw();
    const std::vector<QuadLog::Quad> drawn = quads.Of(5);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].centre.x, 110.0f);
    EXPECT_EQ(drawn[0].centre.y, 60.0f);
    EXPECT_EQ(drawn[0].width, 20.0f);
    // Both stand on the line's bottom (20 high): the second at (120, 60).
    EXPECT_EQ(drawn[1].centre.x, 125.0f);
    EXPECT_EQ(drawn[1].centre.y, 65.0f);
    EXPECT_EQ(drawn[1].width, 10.0f);
}

}  // namespace
