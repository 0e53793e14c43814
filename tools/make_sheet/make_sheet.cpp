// make_sheet MEMBERS OUT_DIR NAME: draws a sprite sheet from a member list
// ("sprite N" and "font N" lines in record order), packs the pictures into
// 128 x 128 texture pages with a 2-pixel extruded edge around each, and
// writes OUT_DIR/NAME.png, OUT_DIR/NAME-1.png, ... and OUT_DIR/NAME.bundle.
//
// Sprite k of the sheet shows picture k of the test art (sheet_art.cpp); a
// font is the project's pixel font (ASCII 33..126, advance 6, line height 8,
// one kerning pair 'A' 'V' -1). Every picture is trimmed to its drawn pixels
// (kept an even number of pixels smaller than the whole, so the offsets stay
// whole pixels).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"
#include "sheet_art.h"
#include "tools/sheet_pack/sheet_pack.h"

namespace {

constexpr int kPage = 128;
constexpr int kEdge = 2;

struct Placed {
    Picture picture;
    sheetpack::Placed at;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_sheet MEMBERS OUT_DIR NAME\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_sheet: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<BundleMember> members;
    std::string error;
    if (!ParseBundleMembers(text.str(), members, error)) {
        std::fprintf(stderr, "make_sheet: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string folder = argv[2];
    const std::string name = argv[3];

    // Every picture in record order; fonts hold their glyphs in code order.
    struct Member {
        bool font;
        std::vector<Placed> parts;
        std::vector<int> codes;
    };
    std::vector<Member> sheet;
    int sprites = 0;
    for (const BundleMember& m : members) {
        for (int i = 0; i < m.count; ++i) {
            Member member{m.font, {}, {}};
            if (!m.font) {
                member.parts.push_back({SpritePicture(sprites++), {}});
            } else {
                for (int code = 33; code <= 126; ++code) {
                    Picture glyph = GlyphPicture(code);
                    if (glyph.width == 0) continue;
                    member.parts.push_back({glyph, {}});
                    member.codes.push_back(code);
                }
            }
            sheet.push_back(std::move(member));
        }
    }
    std::vector<sheetpack::Placed*> all;
    for (Member& m : sheet)
        for (Placed& p : m.parts) {
            p.at.width = p.picture.width;
            p.at.height = p.picture.height;
            p.at.pixels = p.picture.pixels.data();
            sheetpack::Trim(p.at);
            all.push_back(&p.at);
        }
    int failed = 0;
    const int pages = sheetpack::PackShelves(all, kPage, kPage, kEdge, 128, &failed);
    if (pages < 0) {
        std::fprintf(stderr, "make_sheet: a picture is larger than a page\n");
        return 1;
    }

    for (int page = 0; page < pages; ++page) {
        std::vector<uint8_t> pixels(static_cast<size_t>(kPage) * kPage * 4, 0);
        for (const sheetpack::Placed* p : all)
            if (p->page == page) sheetpack::Blit(*p, pixels, kPage, kEdge);
        const std::string path =
            folder + "/" + name + (page == 0 ? std::string() : "-" + std::to_string(page)) + ".png";
        std::string why;
        if (!sheetpack::WritePng(path, pixels, kPage, kPage, &why)) {
            std::fprintf(stderr, "make_sheet: cannot write %s: %s\n", path.c_str(), why.c_str());
            return 1;
        }
    }

    BundleWriter writer;
    for (const Member& m : sheet) {
        if (!m.font) {
            writer.WriteSprite(sheetpack::Entry(m.parts[0].at));
            continue;
        }
        BundleFontEntry font;
        font.lineHeight = 8.0f;
        font.spaceAdvance = 6.0f;
        font.kerning.push_back({'A', 'V', -1.0f});
        for (size_t i = 0; i < m.parts.size(); ++i) {
            BundleGlyphEntry glyph;
            glyph.code = m.codes[i];
            glyph.advance = 6.0f;
            // The cell's centre lies (4, -4) from the pen: it stands on the pen line.
            glyph.offsetX = 4.0f;
            glyph.offsetY = -4.0f;
            glyph.sprite = sheetpack::Entry(m.parts[i].at);
            font.glyphs.push_back(glyph);
        }
        writer.WriteFont(font);
    }
    const std::string bundle = folder + "/" + name + ".bundle";
    if (!sheetpack::WriteBytes(bundle, writer.Bytes())) {
        std::fprintf(stderr, "make_sheet: cannot write %s\n", bundle.c_str());
        return 1;
    }
    return 0;
}
