// make_dyna OUT.dyna PICTURE...
// Packs the pictures (PNG, JPEG or GIF) onto one page, written as OUT.png
// (OUT without ".dyna"), and writes OUT.dyna with one member per picture:
// its file name without folder and extension, then its sprite record on
// page 0 (the sheet record without the page byte). Exit 0, or 1 with one
// line on standard error.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"
#include "tools/sheet_pack/sheet_pack.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_dyna: %s\n", message.c_str());
    return 1;
}

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

std::string MemberName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct Picture {
    std::string name;
    std::vector<uint8_t> pixels;
    sheetpack::Placed placed;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: make_dyna OUT.dyna PICTURE...");
    const std::string out = argv[1];
    if (out.size() < 6 || out.compare(out.size() - 5, 5, ".dyna") != 0)
        return Fail("the archive name must end in .dyna");
    const std::string page = out.substr(0, out.size() - 5) + ".png";

    std::vector<Picture> pictures(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        Picture& p = pictures[static_cast<size_t>(i - 2)];
        SDL_Surface* loaded = IMG_Load(argv[i]);
        if (!loaded) return Fail(std::string("cannot read ") + argv[i] + ": " + IMG_GetError());
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) return Fail(std::string("cannot convert ") + argv[i]);
        p.name = MemberName(argv[i]);
        p.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(p.pixels.data() + static_cast<size_t>(y) * rgba->w * 4,
                        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                        static_cast<size_t>(rgba->w) * 4);
        p.placed.width = rgba->w;
        p.placed.height = rgba->h;
        SDL_FreeSurface(rgba);
        p.placed.pixels = p.pixels.data();
        p.placed.x0 = 0;
        p.placed.y0 = 0;
        p.placed.w = p.placed.width;
        p.placed.h = p.placed.height;
    }

    // One page: the smallest power-of-two square (up to 4096) that holds all.
    std::vector<sheetpack::Placed*> order;
    for (Picture& p : pictures) order.push_back(&p.placed);
    int side = 16;
    int failed = -1;
    while (!order.empty() && sheetpack::PackShelves(order, side, side, 1, 1, &failed) != 1) {
        if (side >= 4096) return Fail("the pictures do not fit on one 4096 x 4096 page");
        side *= 2;
    }
    std::vector<uint8_t> pagePixels(static_cast<size_t>(side) * side * 4, 0);
    for (const Picture& p : pictures) sheetpack::Blit(p.placed, pagePixels, side, 1);
    std::string error;
    if (!sheetpack::WritePng(page, pagePixels, side, side, &error)) return Fail(error);

    std::vector<uint8_t> archive;
    for (const Picture& p : pictures) {
        BundleWriter record;
        record.WriteSprite(sheetpack::Entry(p.placed));
        // The archive has one page: the record without its page byte.
        const std::vector<uint8_t>& bytes = record.Bytes();
        PutInt(archive, static_cast<int32_t>(p.name.size() + 1));
        archive.insert(archive.end(), p.name.begin(), p.name.end());
        archive.push_back(0);
        const size_t next = archive.size() + 4 + bytes.size() - 1;
        PutInt(archive, static_cast<int32_t>(next));
        archive.insert(archive.end(), bytes.begin() + 1, bytes.end());
    }
    if (!sheetpack::WriteBytes(out, archive)) return Fail("cannot write " + out);
    return 0;
}
