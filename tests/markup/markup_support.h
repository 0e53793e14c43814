/*
 * Turns markup objects into short strings, so that a test can compare a parsed or laid-out page
 * with a literal in a table. One pair of helpers describes what objects hold, and another function
 * describes where layout put them; all of them format floats through Num, so a change there alters
 * every expected string. The fixture starts the sandboxed application, loads the font and then
 * builds the box that tests fill with pages. A fixture derived from it that overrides SetUp or
 * TearDown has to call the base version.
 */
#pragma once
// Shared pieces of the markup tests: the pixel font, a box over an
// application sandbox (per-test folders, console lines captured), and a
// one-line description of a markup object for tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/markup/kesp_mlbox.h"
#include "tests/support/app_sandbox.h"

namespace markup_support {

// The function returns void because ASSERT_FALSE needs that. A failed assertion leaves only this
// function, so the caller's SetUp carries on with an unloaded font.
inline void LoadPixelFont(Font& font) {
    std::ifstream in(std::string(ZTP_MARKUP_PIXELFONT_DIR) + "/pixelfont.font", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    IOBuffer stream;
    // bytes is declared before stream, so the memory outlives its reader.
    stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    font.ManualLoad(3, stream);
}

// %g keeps six significant digits and drops trailing zeros: 12.0f gives "12", 4.9999f gives
// "4.9999", and 1000000.0f gives "1e+06".
inline std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Kind, flags and what the kind carries; the link's command and the ID.
inline std::string Describe(MLObject* o) {
    std::ostringstream s;
    s << static_cast<int>(o->kind);
    // kMLPlaced is masked out, so an object reads the same whether or not that bit is set. Other
    // bits print in hex: 0x12 adds " f12".
    if (o->flags & ~kMLPlaced) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " f%x", static_cast<unsigned>(o->flags & ~kMLPlaced));
        s << hex;
    }
    switch (o->kind) {
        case kMLText:
            s << " '" << static_cast<MLText*>(o)->text.c() << "'";
            break;
        case kMLColor: {
            const Color& c = static_cast<MLColor*>(o)->color;
            s << " c" << Num(c.r) << "," << Num(c.g) << "," << Num(c.b) << "," << Num(c.a);
            break;
        }
        case kMLAlign:
            s << " a" << static_cast<MLAlign*>(o)->align;
            break;
        // All three kinds are read through MLMoveCursor, so their objects must stay convertible to
        // it for this cast to be valid.
        case kMLMoveCursor:
        case kMLConfine:
        case kMLTab: {
            const KespPoint& p = static_cast<MLMoveCursor*>(o)->point;
            s << " p" << Num(p.x) << "," << Num(p.y);
            break;
        }
        case kMLFillLine:
            s << " t" << Num(static_cast<MLFillLine*>(o)->thickness);
            break;
        case kMLSpace:
            s << " s" << Num(static_cast<MLSpace*>(o)->size);
            break;
        case kMLRecord:
            s << " " << (static_cast<MLRecord*>(o)->isEnd ? "/" : "") << static_cast<MLRecord*>(o)->name.c();
            break;
        // Size is always printed, the rest only when it differs from the plain case. A 10 by 40
        // picture named tall, with a sprite and scale 2, gives "6 10x40 spr n=tall sc2".
        case kMLImage: {
            MLImage* i = static_cast<MLImage*>(o);
            s << " " << Num(i->w) << "x" << Num(i->h);
            if (i->sprite) s << " spr";
            if (i->name.TerminatedLength() > 0) s << " n=" << i->name.c();
            if (i->scale != 1.0f) s << " sc" << Num(i->scale);
            if (i->hidden) s << " hidden";
            if (i->margin != 0.0f) s << " m" << Num(i->margin);
            if (i->offset.x != 0.0f || i->offset.y != 0.0f) s << " o" << Num(i->offset.x) << "," << Num(i->offset.y);
            break;
        }
        case kMLTextBox: {
            MLTextBox* t = static_cast<MLTextBox*>(o);
            s << " w" << Num(t->w) << " n=" << t->textBox.mName.c();
            if (t->allow.TerminatedLength() > 0) s << " allow=" << t->allow.c();
            if (t->textBox.mMultiLine) s << " multi";
            if (t->textBox.mPassword) s << " password";
            break;
        }
        case kMLCheckBox:
            s << " " << Num(o->w) << "x" << Num(o->h);
            break;
        default:
            break;
    }
    if (o->link) s << " L=" << o->link->command.c();
    if (o->id) s << " id=" << o->id;
    return s.str();
}

// An empty list gives an empty string. Entries must not be null, since Describe reads them
// unchecked.
inline std::string DescribeAll(PointerList<SmartPointer<MLObject>>& list) {
    std::string out;
    for (int i = 0; i < list.mCount; ++i) {
        if (!out.empty()) out += " | ";
        out += Describe(list.mItems[i].Get());
    }
    return out;
}

// Positions: "text@x,y,w,h" for every object left on the page.
inline std::string Geometry(MLBox& box) {
    std::string out;
    for (int i = 0; i < box.objects.mCount; ++i) {
        MLObject* o = box.objects.mItems[i].Get();
        if (!out.empty()) out += " ";
        // Text shows its word, any other kind its number, as in "#6@12,0,10,40".
        if (o->kind == kMLText)
            out += static_cast<MLText*>(o)->text.c();
        else
            out += "#" + std::to_string(o->kind);
        out += "@" + Num(o->x) + "," + Num(o->y) + "," + Num(o->w) + "," + Num(o->h);
    }
    return out;
}

// A sprite that counts its destruction.
class CountedSprite : public Sprite {
public:
    // deaths may be null when the count doesn't matter; otherwise the counter must outlive the
    // sprite.
    explicit CountedSprite(int* deaths, int w = 10, int h = 8) : mDeaths(deaths) {
        mWidth = w;
        mHeight = h;
    }
    ~CountedSprite() override {
        if (mDeaths) ++*mDeaths;
    }
    int* mDeaths;
};

// A box in an application sandbox, sized w x h, with the pixel font as its
// only font ("NORMAL").
class MarkupBox : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        LoadPixelFont(font);
        box = std::make_unique<MLBox>();
        box->Resize(0.0f, 0.0f, 440.0f, 300.0f);
        box->AddFont(&font, "NORMAL");
    }
    // The box goes first, while the application started in SetUp has not yet been torn down.
    void TearDown() override {
        box.reset();
        AppSandbox::TearDown();
    }
    // A character for which the font returns nothing counts as zero width.
    float Advance(char c) {
        SmartPointer<Font::Character> ch = font.GetCharacter(c);
        return ch ? ch->mAdvance : 0.0f;
    }

    // The box is given this font's address, so font is declared first and destroyed last.
    Font font;
    std::unique_ptr<MLBox> box;
};

}  // namespace markup_support
