#pragma once
// Packing pictures into texture pages for the sheet tools: trimming to the
// drawn pixels, shelf packing with extruded edges, page and record writing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"

namespace sheetpack {

// One picture on its way to a page: RGBA, top row first.
struct Placed {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    // The drawn part of the picture.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    // Where the drawn part lies on its page.
    int page = 0, px = 0, py = 0;
};

// Trims to the drawn pixels (the whole picture when none is drawn), kept an
// even number of pixels smaller than the whole so offsets stay whole pixels.
void Trim(Placed& p);

// Shelves in the given order, `edge` pixels of extrusion around each; a new
// page when a shelf no longer fits, at most `maxPages` pages. Returns the
// page count, or -1 with *failed set to the index of the picture that did
// not fit.
int PackShelves(const std::vector<Placed*>& order, int pageW, int pageH, int edge, int maxPages, int* failed);

// Copies the drawn part onto an RGBA page `pageW` wide and repeats its edge
// pixels `edge` pixels outwards.
void Blit(const Placed& p, std::vector<uint8_t>& page, int pageW, int edge);

// The sheet record of a placed picture.
BundleSpriteEntry Entry(const Placed& p);

// Through a temporary file and a rename; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// An RGBA PNG through SDL2_image; false with the reason in *error.
bool WritePng(const std::string& path, std::vector<uint8_t>& pixels, int w, int h, std::string* error);

}  // namespace sheetpack
