// Tests that install no drawing layer of their own see pages of the pixel
// font's size, so sprites built from records get texture coordinates.

#include "text_doubles.h"

namespace {

PagedGraphics gPages;
const bool gPagesInstalled = (SetSpriteGraphics(&gPages), true);

}  // namespace
