/*
 * Small helpers for sprite sheets: they store extra points, register the fill sprite and report
 * incomplete data on the console.
 */
#include "game/bundles/sheet_support.h"

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/sprites/kesp_sprite.h"

void SetPresetPoint(Sprite& sprite, int index, float x, float y) {
    if (index < 0) return;
    // The maximum keeps a longer list from being asked to shrink: index 1 in a list of 4 asks for
    // 4, index 6 asks for 7.
    sprite.mPoints.GuaranteeSize(std::max(sprite.mPoints.mSize, index + 1), false);
    sprite.mPoints[index] = KespPoint(x, y);
}

void RegisterSheetFill(Sprite* sprite) {
    if (gAppPtr) gAppPtr->mGraphics.RegisterFillrect(sprite);
}

void ReportShortRecords(const String& name, IOBuffer& data) {
    if (data.mError) ConsoleOut("Sprite sheet %s: images://%s.bundle ended before its last record", name.c(), name.c());
}

void ReportMissingPages(const SpriteBundle& sheet, const String& name) {
    // Testing for the first load keeps later loads from repeating the message.
    if (sheet.mLoadCount == 1 && sheet.mPages.mSize == 0)
        ConsoleOut("Sprite sheet %s: no page images://%s found; its pictures stay empty", name.c(), name.c());
}
