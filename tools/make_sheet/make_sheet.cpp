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
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"
#include "sheet_art.h"

namespace {

constexpr int kPage = 128;
constexpr int kEdge = 2;

struct Placed {
    Picture picture;
    // The drawn part of the picture.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    // Where the drawn part lies on its page.
    int page = 0, px = 0, py = 0;
};

void Trim(Placed& p) {
    const Picture& pic = p.picture;
    int x0 = pic.width, y0 = pic.height, x1 = 0, y1 = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (pic.pixels[(static_cast<size_t>(y) * pic.width + x) * 4 + 3] != 0) {
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x + 1 > x1) x1 = x + 1;
                if (y + 1 > y1) y1 = y + 1;
            }
    if (x1 <= x0 || y1 <= y0) {
        x0 = y0 = 0;
        x1 = pic.width;
        y1 = pic.height;
    }
    if ((pic.width - (x1 - x0)) % 2 != 0) {
        if (x1 < pic.width)
            ++x1;
        else
            --x0;
    }
    if ((pic.height - (y1 - y0)) % 2 != 0) {
        if (y1 < pic.height)
            ++y1;
        else
            --y0;
    }
    p.x0 = x0;
    p.y0 = y0;
    p.w = x1 - x0;
    p.h = y1 - y0;
}

// Shelves in member order; a new page when a shelf no longer fits.
bool Pack(std::vector<Placed*>& all, int& pages) {
    int x = 0, y = 0, shelf = 0, page = 0;
    for (Placed* p : all) {
        const int cw = p->w + 2 * kEdge, ch = p->h + 2 * kEdge;
        if (cw > kPage || ch > kPage) return false;
        if (x + cw > kPage) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + ch > kPage) {
            ++page;
            x = y = shelf = 0;
        }
        p->page = page;
        p->px = x + kEdge;
        p->py = y + kEdge;
        x += cw;
        if (ch > shelf) shelf = ch;
    }
    pages = page + 1;
    return true;
}

// Copies the drawn part and repeats its edge pixels outwards.
void Blit(const Placed& p, std::vector<uint8_t>& page) {
    for (int y = -kEdge; y < p.h + kEdge; ++y)
        for (int x = -kEdge; x < p.w + kEdge; ++x) {
            const int sx = p.x0 + (x < 0 ? 0 : x >= p.w ? p.w - 1 : x);
            const int sy = p.y0 + (y < 0 ? 0 : y >= p.h ? p.h - 1 : y);
            const uint8_t* from = &p.picture.pixels[(static_cast<size_t>(sy) * p.picture.width + sx) * 4];
            uint8_t* to = &page[(static_cast<size_t>(p.py + y) * kPage + p.px + x) * 4];
            for (int i = 0; i < 4; ++i) to[i] = from[i];
        }
}

BundleSpriteEntry Entry(const Placed& p) {
    BundleSpriteEntry e;
    e.page = p.page;
    e.rect =
        KespRect(static_cast<float>(p.px), static_cast<float>(p.py), static_cast<float>(p.w), static_cast<float>(p.h));
    e.width = p.picture.width;
    e.height = p.picture.height;
    e.drawWidth = static_cast<float>(p.w);
    e.drawHeight = static_cast<float>(p.h);
    e.offsetX = static_cast<float>((2 * p.x0 + p.w - p.picture.width) / 2);
    e.offsetY = static_cast<float>((2 * p.y0 + p.h - p.picture.height) / 2);
    return e;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WritePng(const std::string& path, std::vector<uint8_t>& pixels) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kPage, kPage, 32, kPage * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return false;
    const std::string temporary = path + ".tmp";
    const int saved = IMG_SavePNG(surface, temporary.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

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
                member.parts.push_back({SpritePicture(sprites++)});
            } else {
                for (int code = 33; code <= 126; ++code) {
                    Picture glyph = GlyphPicture(code);
                    if (glyph.width == 0) continue;
                    member.parts.push_back({glyph});
                    member.codes.push_back(code);
                }
            }
            sheet.push_back(std::move(member));
        }
    }
    std::vector<Placed*> all;
    for (Member& m : sheet)
        for (Placed& p : m.parts) {
            Trim(p);
            all.push_back(&p);
        }
    int pages = 0;
    if (!Pack(all, pages)) {
        std::fprintf(stderr, "make_sheet: a picture is larger than a page\n");
        return 1;
    }

    for (int page = 0; page < pages; ++page) {
        std::vector<uint8_t> pixels(static_cast<size_t>(kPage) * kPage * 4, 0);
        for (const Placed* p : all)
            if (p->page == page) Blit(*p, pixels);
        const std::string path =
            folder + "/" + name + (page == 0 ? std::string() : "-" + std::to_string(page)) + ".png";
        if (!WritePng(path, pixels)) {
            std::fprintf(stderr, "make_sheet: cannot write %s: %s\n", path.c_str(), IMG_GetError());
            return 1;
        }
    }

    BundleWriter writer;
    for (const Member& m : sheet) {
        if (!m.font) {
            writer.WriteSprite(Entry(m.parts[0]));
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
            glyph.sprite = Entry(m.parts[i]);
            font.glyphs.push_back(glyph);
        }
        writer.WriteFont(font);
    }
    const std::string bundle = folder + "/" + name + ".bundle";
    if (!WriteBytes(bundle, writer.Bytes())) {
        std::fprintf(stderr, "make_sheet: cannot write %s\n", bundle.c_str());
        return 1;
    }
    return 0;
}
