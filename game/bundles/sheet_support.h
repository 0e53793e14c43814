#pragma once
// Steps the generated sheet classes share.

#include "engine/foundation/kesp_string.h"

class IOBuffer;
class Sprite;
class SpriteBundle;

// Point `index` of the sprite's extra points, growing the list to hold it.
void SetPresetPoint(Sprite& sprite, int index, float x, float y);
// Registers the sheet's fill-rect sprite with the application's graphics.
void RegisterSheetFill(Sprite* sprite);
// One console line when the record file ended before every member was read.
void ReportShortRecords(const String& name, IOBuffer& data);
// One console line when the sheet's first load found no page.
void ReportMissingPages(const SpriteBundle& sheet, const String& name);
