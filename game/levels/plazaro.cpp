// The level-sharing client state: the tag names and the order of the
// player's own levels in the setting "LEVELORDER".

#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_utils.h"
#include "game/levels/game_services.h"

const char kPlazaroTagList[] = "KIDS|EASY|HARD|INSANE|TRICKY|SILLY|ARCADE|PRANK|UNFAIR|EVIL|RPG|TINY|HUGE|GLITCHY";

namespace {

bool EndsWithI(const String& text, const char* tail) {
    const int n = text.TerminatedLength();
    const int t = static_cast<int>(std::strlen(tail));
    return n >= t && String(text.c() + n - t).CompareI(tail) == 0;
}

// A level file's level name: the name without ".nubbo" or ".quorlet";
// empty for any other file.
String LevelNameOf(const String& file) {
    for (const char* ext : {".nubbo", ".quorlet"})
        if (EndsWithI(file, ext))
            return String(file.c()).GetSegment(0, file.TerminatedLength() - static_cast<int>(std::strlen(ext)));
    return String("");
}

bool HoldsI(Array<String>& list, const String& name) {
    for (int i = 0; i < list.mSize; ++i)
        if (list[i].CompareI(name.c()) == 0) return true;
    return false;
}

String WithNubbo(String name) {
    if (name.FindI(".nubbo") < 0) name = name + ".nubbo";
    return name;
}

void StoreOrder(PointerList<SmartPointer<String>>& list) {
    if (!gAppPtr) return;
    gAppPtr->mSettings.SetString(String("LEVELORDER"), Utils::SmartListToCSV(list, ','));
    gAppPtr->SaveSettings();
}

void ReadOrder(PointerList<SmartPointer<String>>& list) {
    const String order = gAppPtr ? gAppPtr->mSettings.GetString(String("LEVELORDER"), String("")) : String("");
    Utils::CSVToSmartList(order, list, ',');
}

int FindI(PointerList<SmartPointer<String>>& list, const String& name) {
    for (int i = 0; i < list.mCount; ++i) {
        const SmartPointer<String>& entry = list[i];
        if (entry && entry->CompareI(name.c()) == 0) return i;
    }
    return -1;
}

}  // namespace

Plazaro::Plazaro() {
    gPlazaro = this;
    FillTags(String(kPlazaroTagList));
}

Plazaro::~Plazaro() {
    if (gPlazaro == this) gPlazaro = nullptr;
}

void Plazaro::FillTags(String list) {
    if (list.TerminatedLength() == 0) return;
    mTagNames.Reset();
    for (String token = list.GetToken('|'); token.TerminatedLength() > 0; token = list.GetNextToken('|'))
        mTagNames.Add(token);
    if (!gAppPtr) return;
    const String saved = gAppPtr->mSettings.GetString(String("TAGS"), String(""));
    if (!(saved == list)) {
        gAppPtr->mSettings.SetString(String("TAGS"), list);
        gAppPtr->SaveSettings();
    }
}

void PlazaroSetMostRecentLevel(const String& name) {
    const String entry = WithNubbo(name);
    PointerList<SmartPointer<String>> list;
    ReadOrder(list);
    const int found = FindI(list, entry);
    if (found >= 0) {
        SmartPointer<String> moved = list[found];
        list.Remove(found);
        list.Insert(moved, 0);
    } else {
        list.Insert(SmartPointer<String>(new String(entry)), 0);
    }
    StoreOrder(list);
}

void PlazaroRemoveFromRecentLevels(const String& name) {
    const String entry = WithNubbo(name);
    PointerList<SmartPointer<String>> list;
    ReadOrder(list);
    const int found = FindI(list, entry);
    if (found >= 0) list.Remove(found);
    StoreOrder(list);
}

void PlazaroMyLevelFilesInOrder(Array<String>& out) {
    Array<String> order;
    const String text = gAppPtr ? gAppPtr->mSettings.GetString(String("LEVELORDER"), String("")) : String("");
    Utils::CSVToArray(text, order, ',');
    Array<String> names;
    EnumDirectoryFiles(String("sandbox://EXTRALEVELS64\\"), names);
    Array<String> files;
    for (int i = 0; i < names.mSize; ++i) {
        const String level = LevelNameOf(names[i]);
        if (level.TerminatedLength() > 0) files.Add(level);
    }
    for (int i = 0; i < order.mSize; ++i) {
        const String level = LevelNameOf(order[i]);
        if (level.TerminatedLength() > 0 && HoldsI(files, level) && !HoldsI(out, level)) out.Add(level);
    }
    for (int i = 0; i < files.mSize; ++i)
        if (!HoldsI(out, files[i])) out.Add(files[i]);
}
