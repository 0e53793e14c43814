/*
 * Places pictures on shared texture pages and writes the results to disk. Trim finds a picture's
 * drawn rectangle, PackShelves gives it a page and a position, and Blit and Entry read those
 * stored fields to copy the pixels and to make the record. A Placed therefore has to pass through
 * Trim and PackShelves before either of the last two. The two writers stand apart: each fills a
 * temporary file beside the target and renames it.
 */
#include "tools/sheet_pack/sheet_pack.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

namespace sheetpack {

void Trim(Placed& p) {
    int x0 = p.width, y0 = p.height, x1 = 0, y1 = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.pixels[(static_cast<size_t>(y) * p.width + x) * 4 + 3] != 0) {
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x + 1 > x1) x1 = x + 1;
                if (y + 1 > y1) y1 = y + 1;
            }
    if (x1 <= x0 || y1 <= y0) {
        x0 = y0 = 0;
        x1 = p.width;
        y1 = p.height;
    }
    // Width 10 with columns 3 to 5 drawn gives x0 3 and x1 6; 10 - 3 is odd, so x1 grows to 7 and
    // w becomes 4. At the right border x0 moves instead, and it is above 0 there because the
    // difference is odd.
    if ((p.width - (x1 - x0)) % 2 != 0) {
        if (x1 < p.width)
            ++x1;
        else
            --x0;
    }
    if ((p.height - (y1 - y0)) % 2 != 0) {
        if (y1 < p.height)
            ++y1;
        else
            --y0;
    }
    p.x0 = x0;
    p.y0 = y0;
    p.w = x1 - x0;
    p.h = y1 - y0;
}

int PackShelves(const std::vector<Placed*>& order, int pageW, int pageH, int edge, int maxPages, int* failed) {
    int x = 0, y = 0, shelf = 0, page = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        Placed* p = order[i];
        const int cw = p->w + 2 * edge, ch = p->h + 2 * edge;
        if (cw > pageW || ch > pageH) {
            *failed = static_cast<int>(i);
            return -1;
        }
        if (x + cw > pageW) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + ch > pageH) {
            if (page + 1 >= maxPages) {
                *failed = static_cast<int>(i);
                return -1;
            }
            ++page;
            x = y = shelf = 0;
        }
        p->page = page;
        p->px = x + edge;
        p->py = y + edge;
        x += cw;
        if (ch > shelf) shelf = ch;
    }
    return page + 1;
}

void Blit(const Placed& p, std::vector<uint8_t>& page, int pageW, int edge) {
    for (int y = -edge; y < p.h + edge; ++y)
        for (int x = -edge; x < p.w + edge; ++x) {
            // Coordinates in the border clamp to the nearest drawn pixel, which makes the repeated
            // edge: x -1 reads column x0.
            const int sx = p.x0 + (x < 0 ? 0 : x >= p.w ? p.w - 1 : x);
            const int sy = p.y0 + (y < 0 ? 0 : y >= p.h ? p.h - 1 : y);
            const uint8_t* from = &p.pixels[(static_cast<size_t>(sy) * p.width + sx) * 4];
            uint8_t* to = &page[(static_cast<size_t>(p.py + y) * pageW + p.px + x) * 4];
            for (int i = 0; i < 4; ++i) to[i] = from[i];
        }
}

BundleSpriteEntry Entry(const Placed& p) {
    BundleSpriteEntry e;
    e.page = p.page;
    e.rect =
        KespRect(static_cast<float>(p.px), static_cast<float>(p.py), static_cast<float>(p.w), static_cast<float>(p.h));
    e.width = p.width;
    e.height = p.height;
    e.drawWidth = static_cast<float>(p.w);
    e.drawHeight = static_cast<float>(p.h);
    // The offset runs from the whole picture's centre to the drawn part's: x0 3, w 4 and width 10
    // give (6 + 4 - 10) / 2 = 0. Trim's even difference makes the halving exact.
    e.offsetX = static_cast<float>((2 * p.x0 + p.w - p.width) / 2);
    e.offsetY = static_cast<float>((2 * p.y0 + p.h - p.height) / 2);
    return e;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs first so that the file is closed even after a short write; its own result counts
    // because buffered bytes may fail only there.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WritePng(const std::string& path, std::vector<uint8_t>& pixels, int w, int h, std::string* error) {
    // The surface borrows the caller's pixels without copying, so they must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        *error = SDL_GetError();
        return false;
    }
    const std::string temporary = path + ".tmp";
    const int saved = IMG_SavePNG(surface, temporary.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        *error = IMG_GetError();
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temporary;
        return false;
    }
    return true;
}

}  // namespace sheetpack
