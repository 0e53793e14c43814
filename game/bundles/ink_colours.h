#pragma once
// The inks of the game's one palette as drawing colours: the native screens
// draw in the colours the menu pages' palette is written from.

#include "engine/graphics/kesp_graphics.h"
#include "tools/assetgen/art_kit.h"

inline Color InkColour(art::Ink ink, float alpha = 1.0f) {
    const art::Rgb& c = art::kPalette[ink];
    return Color(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
                 alpha);
}
