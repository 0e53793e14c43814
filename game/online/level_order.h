#pragma once
// The order the player's levels are listed in: the setting "LEVELORDER"
// (comma-separated names with ".nubbo", most recent first) of the running
// application's settings; and the tag names of a tag mask.

#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

// Moves the level to the front of "LEVELORDER" (adding it when missing) and
// saves the settings. Nothing without an application.
void LevelOrderSetMostRecent(const String& name);
// Removes the level's first entry from "LEVELORDER" and saves the settings.
void LevelOrderRemove(const String& name);
// Appends the player's level names, each name of a level file once (names
// that differ only in case are two levels): those of "LEVELORDER" with a
// file first, the folder's others after as a player reads them
// (SortAsRead); names already in out stay and are not added again.
void LevelOrderMyLevelFiles(Array<String>& out);
// Sorts names as players read them: ICU's root collation, runs of digits as
// the numbers they write ("Level 2" before "Level 10"); names that collate
// alike in byte order. Without ICU, by LevelNameReadsBefore.
void SortAsRead(std::vector<std::string>& names);
// Whether name a comes before b by bytes: runs of digits compared as the
// numbers they write, other characters ignoring ASCII case; names that read
// alike in byte order.
bool LevelNameReadsBefore(const std::string& a, const std::string& b);
// The lower-case names of the tag bits set in mask, comma-joined.
std::string BackendTagNames(unsigned long long mask);
