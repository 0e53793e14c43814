#include "game/online/level_order.h"

#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_utils.h"
#include "game/levels/my_levels.h"

namespace {

const char kLevelOrder[] = "LEVELORDER";

bool SameI(const String& a, const String& b) {
    return a.CompareI(b.c()) == 0 && std::string(a.c()).size() == std::string(b.c()).size();
}

String Entry(const String& name) {
    String entry(name.c());
    if (entry.FindI(".nubbo") < 0) entry = entry + ".nubbo";
    return entry;
}

// Reads the setting, lets change edit the list, stores and saves it.
template <class Change>
void EditOrder(Change change) {
    if (!gAppPtr) return;
    PointerList<SmartPointer<String> > list;
    Utils::CSVToSmartList(gAppPtr->mSettings.GetString(String(kLevelOrder), String("")), list, ',');
    change(list);
    gAppPtr->mSettings.SetString(String(kLevelOrder), Utils::SmartListToCSV(list, ','));
    gAppPtr->SaveSettings();
}

int FindEntry(PointerList<SmartPointer<String> >& list, const String& entry) {
    for (int i = 0; i < list.mCount; ++i)
        if (!list[i].IsNull() && SameI(*list[i], entry)) return i;
    return -1;
}

bool Listed(Array<String>& names, const String& name) {
    for (int i = 0; i < names.mSize; ++i)
        if (SameI(names[i], name)) return true;
    return false;
}

}  // namespace

void LevelOrderSetMostRecent(const String& name) {
    const String entry = Entry(name);
    EditOrder([&entry](PointerList<SmartPointer<String> >& list) {
        const int at = FindEntry(list, entry);
        if (at >= 0) {
            SmartPointer<String> moved = list[at];
            list.Remove(at);
            list.Insert(moved, 0);
        } else {
            list.Insert(SmartPointer<String>(new String(entry.c())), 0);
        }
    });
}

void LevelOrderRemove(const String& name) {
    const String entry = Entry(name);
    EditOrder([&entry](PointerList<SmartPointer<String> >& list) {
        const int at = FindEntry(list, entry);
        if (at >= 0) list.Remove(at);
    });
}

void LevelOrderMyLevelFiles(Array<String>& out) {
    Array<String> order;
    if (gAppPtr) Utils::CSVToArray(gAppPtr->mSettings.GetString(String(kLevelOrder), String("")), order, ',');
    Array<String> files;
    EnumDirectoryFiles(String(kMyLevelsFolder), files);
    Array<String> levels;
    for (int i = 0; i < files.mSize; ++i) {
        const String level = MyLevelName(files[i]);
        if (level.c()[0]) levels.Add(level);
    }
    for (int i = 0; i < order.mSize; ++i) {
        const String level = MyLevelName(order[i]);
        if (level.c()[0] && Listed(levels, level) && !Listed(out, level)) out.Add(level);
    }
    for (int i = 0; i < levels.mSize; ++i)
        if (!Listed(out, levels[i])) out.Add(levels[i]);
}

std::string BackendTagNames(unsigned long long mask) {
    static const std::vector<std::string> names = TagListNames();
    std::string out;
    for (size_t i = 0; i < 14 && i < names.size(); ++i) {
        if (!(mask & (1ull << i))) continue;
        if (!out.empty()) out += ",";
        out += names[i];
    }
    return out;
}
