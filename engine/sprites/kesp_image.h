#pragma once
// Image (RGBA8 pictures in memory, loaded from and saved to image files) and
// the existence test for image files.

#include "engine/foundation/image_seam.h"
#include "engine/foundation/kesp_string.h"

// The extensions Image::Load tries, in order, for a name without one.
extern const char* const gImageExtensions[3];

// True when an image file of that name exists under any of the extensions
// that Image::Load tries (or under its own extension when it has one).
bool DoesImageExist(String name);
