/*
 * Answers three sprite lookups by forwarding the arguments unchanged to PlainSprite and
 * PlainFrame.
 */
#include "tools/assetgen/play_art_draw.h"
namespace art::play {
SpriteArt ThingSprite(int n) { return PlainSprite(n); }
SpriteArt ThingFrame(int a, int f) { return PlainFrame(a, f); }
SpriteArt MenuSprite(int n) { return PlainSprite(n); }
}
