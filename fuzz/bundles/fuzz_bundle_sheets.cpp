// Each generated sheet's reader over hostile record bytes. Byte 0 picks the
// sheet (Play, Tiles, Loader, Controls, FunDialog); the rest is its record
// file. Checked: the counts the readers promise whatever the bytes (animation
// sizes, the tile index), no read past the stream, and the dialog fonts'
// adjustments on whatever glyphs came in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/host.h"
#include "game/bundles/bundle_sheets.h"
#include "sheet_host.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kSheets[5] = {"Play", "Tiles", "Loader", "Controls", "FunDialog"};
    MemorySheetHost host;
    host.mSheet = kSheets[data[0] % 5];
    host.mRecords.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    ScopedHost hostScope(&host);
    MemoryPages pages;
    ScopedSpriteGraphics pagesScope(&pages);
    switch (data[0] % 5) {
        case 0: {
            Bundle_Play play;
            play.Load();
            Check(play.mAnim30.mSize == 248 && play.mAnim48.mSize == 15);
            Check(play.mSprite9.mPoints.mSize >= 11 && play.mAnim28[6].mPoints.mSize >= 1);
            Check(play.mData == nullptr);
            break;
        }
        case 1: {
            Bundle_Tiles tiles;
            tiles.Load();
            Check(tiles.mDisplayTiles.mSize == 470 && tiles.mTileSets.mSize == 10);
            Check(tiles.mDisplayTiles[469] == &tiles.mTileSets[9][46]);
            break;
        }
        case 2: {
            Bundle_Loader loader;
            loader.Load();
            break;
        }
        case 3: {
            Bundle_Controls controls;
            controls.Load();
            break;
        }
        default: {
            Bundle_FunDialog dialog;
            dialog.Load();
            Check(dialog.mCheckboxSprites.mSize == 2 && dialog.mSliderKnobSprites.mSize == 2);
            Check(dialog.mWidgetFont.mExtraSpacing == -3.0f);
            Check(dialog.mWidgetFont.IsChar(32));
            break;
        }
    }
    return 0;
}
