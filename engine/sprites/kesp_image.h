#pragma once
// Image (RGBA8 pictures in memory, loaded from and saved to image files, and
// their pixel operations), the existence test for image files and the
// ".miximage" pack reader.
//
// Image files under a base name NAME, in the order they are looked for:
// NAME.cached, NAME.png, NAME.thumb, NAME.gif, NAME.jpg, NAME.raw,
// NAME.miximage (".cached" and ".raw" only count as present; Image::Load
// reads the rest), and the alpha companion NAME_alpha.png / .jpg / .gif,
// whose blue channel becomes the picture's alpha.

#include "engine/foundation/image_seam.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_rect.h"

// Whether an image exists under the base name: one of its files, or (for a
// name without "_alpha") an alpha companion alone.
bool DoesImageExist(String name);
// The same for names carrying a further suffix: NAME.cached.SUFFIX,
// NAME.png.SUFFIX, NAME.thumb.SUFFIX, NAME.gif.SUFFIX, NAME.jpg.SUFFIX,
// NAME.miximage.SUFFIX, else NAME_alpha with the same suffix.
bool DoesImageExist(String name, String suffix);

// The contents of a ".miximage" pack: an alpha companion file and a colour
// file, each with the extension it is written under.
struct MixImagePack {
    String mAlphaExtension;
    IOBuffer mAlphaFile;
    String mColourExtension;
    IOBuffer mColourFile;
};

// True for the extensions a pack may name: "png", "jpg" and "gif", in any case.
bool IsMixImageExtension(const String& extension);
// Reads the four fields of a pack from the cursor. A file cut short reads as
// empty. True when both extensions are ones a pack may name.
bool ReadMixImage(IOBuffer& source, MixImagePack& pack);
// Unpacks name + ".miximage" into name + "_alpha.EXT" and name + ".EXT"
// (extensions in lower case) and removes the pack once both are written.
// False, with nothing written and the pack kept, when it names another
// extension; false, with the pack kept, when a write fails.
bool UnpackMixImage(const String& name);
