// assetgen --code DIR [--data DIR --contact DIR]: from the manifest, writes
// the generated sheet classes and sound table into DIR (--code), and with
// --data the sheets' pages and record files under DIR/images, the sounds
// under DIR/sounds, and a contact sheet per sheet into the --contact folder.
// With --seeds DIR (after --data) it also writes one fuzzing seed per sheet:
// the sheet's number (0 Play .. 4 FunDialog) and the start of its records.
// With --apps DIR it writes the menu pages' pictures of the held items, and
// with --editor DIR the level editor's atlas of tile, paint, pickup and
// object pictures with its index.
// Exit 0 when everything was written; 1 naming the sheet and member at fault.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"
#include "tools/assetgen/art_kit.h"
#include "tools/assetgen/codegen.h"
#include "tools/assetgen/manifest.h"
#include "tools/assetgen/sheet_art.h"
#include "tools/assetgen/sound_synth.h"
#include "tools/sheet_pack/sheet_pack.h"

namespace {

using manifest::Kind;
using manifest::Member;
using manifest::Sheet;

constexpr int kEdge = 2;
constexpr int kMaxPage = 2048;

struct Fail {
    std::string text;
};

// One picture of a sheet with where it came from.
struct Piece {
    art::SpriteArt art;
    sheetpack::Placed at;
    std::string label;  // "mAnim30 frame 4"
    const Member* member = nullptr;
};

struct FontPiece {
    art::FontArt font;
    std::vector<size_t> pieces;  // glyph pictures in the sheet's piece list
};

art::FontArt FontFor(const Sheet& s, const Member& m) {
    if (s.name == "Play") {
        // Scales of fonts 1..10; 7, 8 and 9 are the dilated partners of 3, 5
        // and 6; 10 is the developer console's small one.
        static const int kScale[10] = {4, 2, 2, 3, 2, 2, 2, 2, 2, 1};
        return art::MakeFont(kScale[m.number - 1], m.number >= 7 && m.number <= 9);
    }
    if (s.name == "FunDialog") {
        // The dialog look takes 5 off the space and 3 off every advance:
        // start every glyph 3 wider, so letters keep their one-column gap,
        // and the space 8 wider, so it stays as wide as a letter.
        art::FontArt font = art::MakeFont(m.name == "mTitleFont" ? 3 : 2, false);
        // It also raises the glyphs (the widget font 3, the title font 1, the
        // value font 2): start them that much lower, so they stay on their
        // baselines inside the rows and boxes.
        const float raised = m.name == "mWidgetFont" ? 3.0f : m.name == "mTitleFont" ? 1.0f : 2.0f;
        for (art::GlyphArt& glyph : font.glyphs) {
            glyph.advance += 3.0f;
            glyph.offsetY += raised;
        }
        font.spaceAdvance += 8.0f;
        // Row labels are one line: their height is the glyphs', without the
        // leading below, so the setup panel's rows fit its area unscrolled.
        if (m.name != "mTitleFont") font.lineHeight = 7.0f * 2.0f;
        return font;
    }
    return art::MakeFont(2, false);
}

art::SpriteArt ArtFor(const Sheet& s, size_t memberIndex, const Member& m, int element) {
    if (s.name == "Play")
        return m.kind == Kind::kSprite ? art::PlaySprite(m.number) : art::PlayFrame(m.number, element);
    if (s.name == "Tiles") return art::TilesArt(static_cast<int>(memberIndex), element);
    if (s.name == "Loader") return art::LoaderArt(m.number);
    if (s.name == "Controls") return art::ControlsArt(m.number);
    return art::FunDialogArt(m.name, element);
}

bool MakeFolder(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/') {
            const std::string part = path.substr(0, at);
            struct stat info;
            if (stat(part.c_str(), &info) != 0 && mkdir(part.c_str(), 0755) != 0) return false;
        }
    return true;
}

void CheckPicture(const Sheet& s, const std::string& label, const art::Picture& p) {
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxPage - 2 * kEdge || p.height > kMaxPage - 2 * kEdge ||
        p.pixels.size() != static_cast<size_t>(p.width) * p.height * 4)
        throw Fail{"sheet " + s.name + ", member " + label + ": picture of " + std::to_string(p.width) + " x " +
                   std::to_string(p.height) + " cannot be packed"};
}

// The contact sheet: every picture at 2x in a grid, labelled with its kind
// and number.
void WriteContact(const Sheet& s, const std::vector<Piece>& pieces, const std::string& folder) {
    constexpr int kCellW = 132, kLabel = 12, kScale = 2;
    int x = 0, y = 0, rowH = 0;
    const int width = 1600;
    struct Spot {
        int x, y;
    };
    std::vector<Spot> spots;
    for (const Piece& p : pieces) {
        const int w = std::max(kCellW, p.art.picture.width * kScale + 4);
        const int h = p.art.picture.height * kScale + kLabel + 6;
        if (x + w > width) {
            x = 0;
            y += rowH;
            rowH = 0;
        }
        spots.push_back({x, y});
        x += w;
        rowH = std::max(rowH, h);
    }
    const int height = y + rowH;
    art::Canvas labels(width, height);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 0x2a;
        rgba[i + 1] = 0x32;
        rgba[i + 2] = 0x4c;
        rgba[i + 3] = 255;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const art::Picture& pic = pieces[i].art.picture;
        std::string label = pieces[i].label;
        if (label.size() > 21) label = label.substr(0, 21);
        art::DrawText(labels, label, spots[i].x + 2, spots[i].y + 2, 1, art::kWhite);
        for (int py = 0; py < pic.height * kScale; ++py)
            for (int px = 0; px < pic.width * kScale; ++px) {
                const uint8_t* from = &pic.pixels[(static_cast<size_t>(py / kScale) * pic.width + px / kScale) * 4];
                const int tx = spots[i].x + 2 + px, ty = spots[i].y + kLabel + py;
                if (tx >= width || ty >= height || from[3] == 0) continue;
                uint8_t* to = &rgba[(static_cast<size_t>(ty) * width + tx) * 4];
                for (int k = 0; k < 4; ++k) to[k] = from[k];
            }
    }
    const art::Picture text = labels.ToPicture();
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (text.pixels[i + 3]) std::copy(&text.pixels[i], &text.pixels[i] + 4, &rgba[i]);
    std::string why;
    if (!sheetpack::WritePng(folder + "/" + s.name + ".png", rgba, width, height, &why))
        throw Fail{"contact sheet " + s.name + ": " + why};
}

// A small level drawn with the tile pictures, for review beside the contact
// sheets: painted regions of four materials, goo, doors, belts, spikes and
// marker cells on the backdrop.
void WriteLevelPreview(const std::string& folder) {
    static const char* const kRows[] = {
        "########################", "#......................#", "#..C.........o.....R...#", "#.....====......######.#",
        "#.....====.............#", "##.............B....>..#", "#...ssss....o.....######", "#...ssss..+..........[.#",
        "#gggg.....^^^.bbbb...].#", "########################",
    };
    const int rows = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    const int cols = static_cast<int>(std::string(kRows[0]).size());
    constexpr int kCell = 40;
    const int width = cols * kCell, height = rows * kCell;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    auto stamp = [&](const art::Picture& pic, int x0, int y0) {
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const uint8_t* from = &pic.pixels[(static_cast<size_t>(y) * pic.width + x) * 4];
                const int tx = x0 + x, ty = y0 + y;
                if (from[3] == 0 || tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                std::copy(from, from + 4, &rgba[(static_cast<size_t>(ty) * width + tx) * 4]);
            }
    };
    const art::Picture backdrop = art::TilesArt(9, 0).picture;
    for (int y = 0; y < height; y += backdrop.height)
        for (int x = 0; x < width; x += backdrop.width) stamp(backdrop, x, y);
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= cols || y >= rows ? '#' : kRows[y][x]; };
    // Painted characters and their tile set.
    auto setOf = [](char c) { return c == '#' ? 0 : c == '=' ? 3 : c == 's' ? 6 : c == 'g' ? 4 : -1; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const char c = kRows[y][x];
            const int set = setOf(c);
            if (set >= 0) {
                auto same = [&](int dx, int dy) { return at(x + dx, y + dy) == c; };
                const int shape = art::ShapeOfJoins(same(0, -1), same(1, 0), same(0, 1), same(-1, 0), same(1, -1),
                                                    same(1, 1), same(-1, 1), same(-1, -1));
                stamp(art::TilesArt(11, set * 47 + shape).picture, x * kCell, y * kCell);
                continue;
            }
            int code = 0;
            switch (c) {
                case 'C':
                    code = 31;
                    break;
                case 'o':
                    code = 57;
                    break;
                case 'R':
                    code = 21;
                    break;
                case 'B':
                    code = 22;
                    break;
                case '>':
                    code = 55;
                    break;
                case '+':
                    code = 4;
                    break;
                case '^':
                    code = 68;
                    break;
                case 'b':
                    code = 59;
                    break;
                case '[':
                    code = 14;
                    break;
                case ']':
                    code = 15;
                    break;
                default:
                    break;
            }
            if (code) stamp(art::TilesArt(10, code).picture, x * kCell, y * kCell);
        }
    std::string why;
    if (!sheetpack::WritePng(folder + "/Level.png", rgba, width, height, &why)) throw Fail{"level preview: " + why};
}

// Each of the ten paint sets over one blob with holes, notches, single
// cells and thin runs, so every join can be looked at: set s in the s-th
// panel, five to a row.
void WritePaintSets(const std::string& folder) {
    static const char* const kBlob[] = {
        "..........", ".#######..", ".##...###.", ".#..#..##.", ".##.####..",
        ".####..#..", "..#.###.#.", ".##.#.###.", ".########.", "..........",
    };
    constexpr int kRows = 10, kCols = 10, kCell = 40;
    const int width = 5 * kCols * kCell, height = 2 * kRows * kCell;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    const art::Picture backdrop = art::TilesArt(9, 0).picture;
    auto stamp = [&](const art::Picture& pic, int x0, int y0) {
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const uint8_t* from = &pic.pixels[(static_cast<size_t>(y) * pic.width + x) * 4];
                const int tx = x0 + x, ty = y0 + y;
                if (from[3] == 0 || tx >= width || ty >= height) continue;
                std::copy(from, from + 4, &rgba[(static_cast<size_t>(ty) * width + tx) * 4]);
            }
    };
    for (int y = 0; y < height; y += backdrop.height)
        for (int x = 0; x < width; x += backdrop.width) stamp(backdrop, x, y);
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < kCols && y < kRows && kBlob[y][x] == '#'; };
    for (int set = 0; set < 10; ++set)
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                if (!at(x, y)) continue;
                const int shape =
                    art::ShapeOfJoins(at(x, y - 1), at(x + 1, y), at(x, y + 1), at(x - 1, y), at(x + 1, y - 1),
                                      at(x + 1, y + 1), at(x - 1, y + 1), at(x - 1, y - 1));
                stamp(art::TilesArt(11, set * 47 + shape).picture, (set % 5 * kCols + x) * kCell,
                      (set / 5 * kRows + y) * kCell);
            }
    std::string why;
    if (!sheetpack::WritePng(folder + "/PaintSets.png", rgba, width, height, &why)) throw Fail{"paint sets: " + why};
}

void WriteSheet(const Sheet& s, const std::string& images, const std::string& contact) {
    std::vector<Piece> pieces;
    std::vector<FontPiece> fonts;
    // Record order: every member's pictures; a font's glyphs in code order.
    for (size_t i = 0; i < s.members.size(); ++i) {
        const Member& m = s.members[i];
        if (m.kind == Kind::kFont) {
            FontPiece f{FontFor(s, m), {}};
            for (const art::GlyphArt& g : f.font.glyphs) {
                f.pieces.push_back(pieces.size());
                pieces.push_back(
                    {{g.picture, 0.0f, 0.0f}, {}, m.name + " '" + std::string(1, static_cast<char>(g.code)) + "'", &m});
            }
            fonts.push_back(std::move(f));
            continue;
        }
        const int count = m.kind == Kind::kSprite ? 1 : m.kind == Kind::kAnimation ? m.count : m.count * m.setSize;
        for (int e = 0; e < count; ++e) {
            std::string label = m.name;
            if (m.kind == Kind::kAnimation) label += " " + std::to_string(e);
            if (m.kind == Kind::kTileSets)
                label += " " + std::to_string(e / m.setSize) + "/" + std::to_string(e % m.setSize);
            pieces.push_back({ArtFor(s, i, m, e), {}, label, &m});
        }
    }
    for (Piece& p : pieces) {
        CheckPicture(s, p.label, p.art.picture);
        p.at.width = p.art.picture.width;
        p.at.height = p.art.picture.height;
        p.at.pixels = p.art.picture.pixels.data();
        sheetpack::Trim(p.at);
    }
    // Tallest first (ties by record order) packs shelves tightly.
    std::vector<sheetpack::Placed*> order;
    for (Piece& p : pieces) order.push_back(&p.at);
    std::stable_sort(order.begin(), order.end(),
                     [](const sheetpack::Placed* a, const sheetpack::Placed* b) { return a->h > b->h; });
    static const int kSizes[][2] = {{256, 256},   {512, 256},   {512, 512},  {1024, 512},
                                    {1024, 1024}, {2048, 1024}, {2048, 2048}};
    int pageW = 0, pageH = 0, pages = -1, failed = 0;
    for (const auto& size : kSizes) {
        pages = sheetpack::PackShelves(order, size[0], size[1], kEdge, 1, &failed);
        pageW = size[0];
        pageH = size[1];
        if (pages > 0) break;
    }
    if (pages < 0) {
        if (s.onePage) {
            const sheetpack::Placed* at = order[static_cast<size_t>(failed)];
            std::string label;
            for (const Piece& p : pieces)
                if (&p.at == at) label = p.label;
            throw Fail{"sheet " + s.name + " does not fit on one 2048 x 2048 page; member " + label + " is left over"};
        }
        pageW = pageH = 1024;
        pages = sheetpack::PackShelves(order, pageW, pageH, kEdge, 128, &failed);
        if (pages < 0) throw Fail{"sheet " + s.name + ": member " + pieces[0].label + " cannot be packed"};
    }
    for (int page = 0; page < pages; ++page) {
        std::vector<uint8_t> pixels(static_cast<size_t>(pageW) * pageH * 4, 0);
        for (const Piece& p : pieces)
            if (p.at.page == page) sheetpack::Blit(p.at, pixels, pageW, kEdge);
        const std::string path =
            images + "/" + s.name + (page == 0 ? std::string() : "-" + std::to_string(page)) + ".png";
        std::string why;
        if (!sheetpack::WritePng(path, pixels, pageW, pageH, &why)) throw Fail{"cannot write " + path + ": " + why};
    }

    BundleWriter writer;
    size_t next = 0, font = 0;
    for (const Member& m : s.members) {
        if (m.kind != Kind::kFont) {
            const int count = m.kind == Kind::kSprite ? 1 : m.kind == Kind::kAnimation ? m.count : m.count * m.setSize;
            for (int e = 0; e < count; ++e, ++next) {
                BundleSpriteEntry entry = sheetpack::Entry(pieces[next].at);
                entry.offsetX += pieces[next].art.offsetX;
                entry.offsetY += pieces[next].art.offsetY;
                writer.WriteSprite(entry);
            }
            continue;
        }
        const FontPiece& f = fonts[font++];
        BundleFontEntry record;
        record.lineHeight = f.font.lineHeight;
        record.spaceAdvance = f.font.spaceAdvance;
        for (size_t g = 0; g < f.font.glyphs.size(); ++g, ++next) {
            BundleGlyphEntry glyph;
            glyph.code = f.font.glyphs[g].code;
            glyph.advance = f.font.glyphs[g].advance;
            glyph.offsetX = f.font.glyphs[g].offsetX;
            glyph.offsetY = f.font.glyphs[g].offsetY;
            glyph.sprite = sheetpack::Entry(pieces[f.pieces[g]].at);
            record.glyphs.push_back(glyph);
        }
        writer.WriteFont(record);
    }
    const std::string bundle = images + "/" + s.name + ".bundle";
    if (!sheetpack::WriteBytes(bundle, writer.Bytes())) throw Fail{"cannot write " + bundle};
    if (!contact.empty()) WriteContact(s, pieces, contact);
}

void WriteSounds(const std::string& folder) {
    for (const std::string& name : manifest::SoundNames()) {
        if (manifest::RenderedFromSong(name)) continue;
        const std::string file = manifest::SoundFileName(name);
        const std::string path = folder + "/" + file;
        const size_t slash = path.rfind('/');
        if (!MakeFolder(path.substr(0, slash))) throw Fail{"cannot make the folder of " + path};
        std::string why;
        if (!sfx::WriteSound(file, path, &why)) throw Fail{"sound " + file + ": " + why};
    }
}

void WriteSeeds(const std::string& images, const std::string& folder) {
    if (!MakeFolder(folder)) throw Fail{"cannot make " + folder};
    uint8_t number = 0;
    for (const Sheet& s : manifest::Sheets()) {
        FILE* in = std::fopen((images + "/" + s.name + ".bundle").c_str(), "rb");
        if (!in) throw Fail{"cannot read the records of " + s.name};
        std::vector<uint8_t> seed(1, number++);
        int c;
        while (seed.size() < 4096 && (c = std::fgetc(in)) != EOF) seed.push_back(static_cast<uint8_t>(c));
        std::fclose(in);
        if (!sheetpack::WriteBytes(folder + "/" + s.name, seed)) throw Fail{"cannot write the seed of " + s.name};
    }
}

}  // namespace

// The menu pages' pictures of what the robot holds, as the pause screen
// draws them: DIR/N.png for each held-item id the menus' events carry,
// "tracks.png" (the lazor pickup) and "gold.png" (the gold keycard).
void WriteApps(const std::string& folder) {
    if (!MakeFolder(folder)) throw Fail{"cannot make " + folder};
    const std::pair<std::string, art::SpriteArt> apps[] = {
        {"tracks", art::PickupArt(21)},
        {"gold", art::TilesArt(10, 50)},
    };
    auto write = [&folder](const std::string& name, const art::SpriteArt& a) {
        std::string why;
        std::vector<uint8_t> pixels = a.picture.pixels;
        if (!sheetpack::WritePng(folder + "/" + name + ".png", pixels, a.picture.width, a.picture.height, &why))
            throw Fail{"app picture " + name + ": " + why};
    };
    for (int id : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 26, 28, 42, 57, 65, 72})
        write(std::to_string(id), art::TilesArt(10, id));
    for (const auto& [name, a] : apps) write(name, a);
}

// Sprites drawn together as one picture, each at (dx, dy) from the drawing
// point, later ones over earlier ones; the offset keeps them in place.
struct Layer {
    art::SpriteArt art;
    float dx, dy;
};
static art::SpriteArt Compose(const std::vector<Layer>& layers) {
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
    auto corner = [](const Layer& l, int* x, int* y) {
        *x = static_cast<int>(std::lround(l.dx + l.art.offsetX - l.art.picture.width / 2.0f));
        *y = static_cast<int>(std::lround(l.dy + l.art.offsetY - l.art.picture.height / 2.0f));
    };
    for (const Layer& l : layers) {
        int x, y;
        corner(l, &x, &y);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + l.art.picture.width);
        bottom = std::max(bottom, y + l.art.picture.height);
    }
    art::SpriteArt out;
    out.picture.width = right - left;
    out.picture.height = bottom - top;
    out.picture.pixels.assign(static_cast<size_t>(out.picture.width) * out.picture.height * 4, 0);
    for (const Layer& l : layers) {
        int x0, y0;
        corner(l, &x0, &y0);
        const art::Picture& p = l.art.picture;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* from = &p.pixels[(static_cast<size_t>(y) * p.width + x) * 4];
                if (from[3] == 0) continue;
                std::copy(
                    from, from + 4,
                    &out.picture.pixels[(static_cast<size_t>(y0 - top + y) * out.picture.width + (x0 - left + x)) * 4]);
            }
    }
    out.offsetX = (left + right) / 2.0f;
    out.offsetY = (top + bottom) / 2.0f;
    return out;
}

// The level editor's pictures, as the game draws them, in one atlas:
// DIR/atlas.png and DIR/atlas.json. The index names each picture's place as
// [x, y, width, height, offsetX, offsetY] (the offsets from the drawing
// point to the picture's centre): "backdrop"; "tiles", one per tile code
// 0..73; "paint", one per paint index 0..469; "pickups", one per pickup type
// 0..35; "kinds", by kind-message field number, the picture of each object
// kind; "robot" and "goal".
static void WriteEditorAtlas(const std::string& folder) {
    if (!MakeFolder(folder)) throw Fail{"cannot make " + folder};
    struct Entry {
        std::string group;
        std::string key;
        art::SpriteArt art;
        int x = 0, y = 0;
    };
    std::vector<Entry> entries;
    entries.push_back({"backdrop", "", art::TilesArt(9, 0)});
    for (int code = 0; code < 74; ++code) entries.push_back({"tiles", "", art::TilesArt(10, code)});
    for (int paint = 0; paint < 470; ++paint) entries.push_back({"paint", "", art::TilesArt(11, paint)});
    for (int type = 0; type < 36; ++type) entries.push_back({"pickups", "", art::PickupArt(type)});
    // Kinds with a marker tile show the marker's picture; the others their
    // sprites in the play sheet, as the objects draw them.
    const art::SpriteArt burner = Compose({{art::PlaySprite(3), 0, 0}, {art::PlaySprite(5), 0, 0}});
    const std::pair<int, art::SpriteArt> kinds[] = {
        {20, art::PickupArt(0)},
        {21, art::TilesArt(10, 20)},
        {22, art::TilesArt(10, 21)},
        {23, art::TilesArt(10, 22)},
        {24, art::TilesArt(10, 23)},
        {25, art::PlaySprite(5)},
        {26, art::TilesArt(10, 24)},
        {27, art::TilesArt(10, 31)},
        {28, art::TilesArt(10, 36)},
        {29, art::PlayFrame(37, 7)},
        {30, art::TilesArt(10, 38)},
        {31, art::TilesArt(10, 39)},
        {32, art::TilesArt(10, 40)},
        {33, art::TilesArt(10, 41)},
        {34, burner},
        {35, art::TilesArt(10, 48)},
        {36, art::TilesArt(10, 53)},
        {37, art::TilesArt(10, 56)},
        {38, art::TilesArt(10, 57)},
        {39, art::TilesArt(10, 62)},
        {40, art::TilesArt(10, 70)},
        {41, art::TilesArt(10, 71)},
        {42, art::TilesArt(10, 73)},
        {43, art::PlaySprite(8)},
        {44, art::PlaySprite(64)},
        {45, burner},
        {46, art::PlaySprite(30)},
        {47, art::PlayFrame(19, 0)},
    };
    for (const auto& [field, a] : kinds) entries.push_back({"kinds", std::to_string(field), a});
    // The robot standing: tracks, body, head and arm; the goal's body and tail.
    entries.push_back({"robot", "",
                       Compose({{art::PlaySprite(121), 0, 12},
                                {art::PlaySprite(123), 0, -6},
                                {art::PlaySprite(124), 0, -18},
                                {art::PlaySprite(125), 0, -4}})});
    entries.push_back({"goal", "", Compose({{art::PlaySprite(60), 0, 0}, {art::PlayFrame(31, 0), 0, 0}})});
    // Shelves 1024 wide, a pixel apart.
    constexpr int kWidth = 1024;
    int x = 0, y = 0, shelf = 0;
    for (Entry& e : entries) {
        const art::Picture& p = e.art.picture;
        if (p.width > kWidth) throw Fail{"editor picture " + e.group + " is too wide"};
        if (x + p.width > kWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        e.x = x;
        e.y = y;
        x += p.width + 1;
        shelf = std::max(shelf, p.height);
    }
    const int height = y + shelf;
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * height * 4, 0);
    for (const Entry& e : entries) {
        const art::Picture& p = e.art.picture;
        for (int row = 0; row < p.height; ++row)
            std::copy(&p.pixels[static_cast<size_t>(row) * p.width * 4],
                      &p.pixels[static_cast<size_t>(row + 1) * p.width * 4],
                      &pixels[(static_cast<size_t>(e.y + row) * kWidth + e.x) * 4]);
    }
    std::string why;
    if (!sheetpack::WritePng(folder + "/atlas.png", pixels, kWidth, height, &why)) throw Fail{"editor atlas: " + why};
    auto place = [](const Entry& e) {
        char text[160];
        std::snprintf(text, sizeof text, "[%d,%d,%d,%d,%g,%g]", e.x, e.y, e.art.picture.width, e.art.picture.height,
                      static_cast<double>(e.art.offsetX), static_cast<double>(e.art.offsetY));
        return std::string(text);
    };
    std::string json = "{\"cell\":40,\"width\":" + std::to_string(kWidth) + ",\"height\":" + std::to_string(height);
    std::string group;
    for (const Entry& e : entries) {
        if (e.group != group) {
            if (group == "tiles" || group == "paint" || group == "pickups") json += "]";
            if (group == "kinds") json += "}";
            json += ",\n\"" + e.group + "\":";
            if (e.group == "tiles" || e.group == "paint" || e.group == "pickups") json += "[";
            if (e.group == "kinds") json += "{";
            group = e.group;
        } else {
            json += ",";
        }
        if (e.group == "kinds") json += "\"" + e.key + "\":";
        json += place(e);
    }
    json += "}\n";
    std::vector<uint8_t> bytes(json.begin(), json.end());
    if (!sheetpack::WriteBytes(folder + "/atlas.json", bytes)) throw Fail{"cannot write the editor atlas index"};
}

int main(int argc, char** argv) {
    std::string code, data, contact, seeds, apps, editor;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--code")
            code = argv[i + 1];
        else if (flag == "--data")
            data = argv[i + 1];
        else if (flag == "--contact")
            contact = argv[i + 1];
        else if (flag == "--seeds")
            seeds = argv[i + 1];
        else if (flag == "--apps")
            apps = argv[i + 1];
        else if (flag == "--editor")
            editor = argv[i + 1];
        else
            code.clear(), data.clear(), apps.clear(), editor.clear(), i = argc;
    }
    if (argc % 2 == 0 || (code.empty() && data.empty() && apps.empty() && editor.empty())) {
        std::fprintf(stderr, "usage: assetgen --code DIR [--data DIR] [--contact DIR] [--apps DIR] [--editor DIR]\n");
        return 2;
    }
    std::string error;
    if (!manifest::Validate(&error)) {
        std::fprintf(stderr, "assetgen: manifest: %s\n", error.c_str());
        return 1;
    }
    try {
        if (!code.empty()) {
            if (!MakeFolder(code)) throw Fail{"cannot make " + code};
            if (!codegen::WriteClasses(code, &error)) throw Fail{error};
        }
        if (!data.empty()) {
            const std::string images = data + "/images";
            if (!MakeFolder(images) || (!contact.empty() && !MakeFolder(contact)))
                throw Fail{"cannot make the output folders"};
            for (const Sheet& s : manifest::Sheets()) WriteSheet(s, images, contact);
            if (!contact.empty()) {
                WriteLevelPreview(contact);
                WritePaintSets(contact);
            }
            WriteSounds(data + "/sounds");
            if (!seeds.empty()) WriteSeeds(images, seeds);
        }
        if (!apps.empty()) WriteApps(apps);
        if (!editor.empty()) WriteEditorAtlas(editor);
    } catch (const Fail& fail) {
        std::fprintf(stderr, "assetgen: %s\n", fail.text.c_str());
        return 1;
    }
    return 0;
}
