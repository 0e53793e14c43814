// The Graphics in force for the drawing layer's own users.

#include "engine/graphics/current_graphics.h"

namespace {

Graphics* gCurrentGraphics = nullptr;

}  // namespace

Graphics* GetCurrentGraphics() { return gCurrentGraphics; }

void SetCurrentGraphics(Graphics* graphics) { gCurrentGraphics = graphics; }

ScopedCurrentGraphics::ScopedCurrentGraphics(Graphics* graphics) : mPrevious(gCurrentGraphics) {
    gCurrentGraphics = graphics;
}

ScopedCurrentGraphics::~ScopedCurrentGraphics() { gCurrentGraphics = mPrevious; }
