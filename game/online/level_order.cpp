#include "game/online/level_order.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_utils.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/collation.h"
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
    PointerList<SmartPointer<String>> list;
    Utils::CSVToSmartList(gAppPtr->mSettings.GetString(String(kLevelOrder), String("")), list, ',');
    change(list);
    gAppPtr->mSettings.SetString(String(kLevelOrder), Utils::SmartListToCSV(list, ','));
    gAppPtr->SaveSettings();
}

// The entry in the name's own letters, else the first equal ignoring case.
int FindEntry(PointerList<SmartPointer<String>>& list, const String& entry) {
    for (int i = 0; i < list.mCount; ++i)
        if (!list[i].IsNull() && std::strcmp(list[i]->c(), entry.c()) == 0) return i;
    for (int i = 0; i < list.mCount; ++i)
        if (!list[i].IsNull() && SameI(*list[i], entry)) return i;
    return -1;
}

std::string LowerText(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = Utils::LowerAscii(c);
    return lower;
}

}  // namespace

void LevelOrderSetMostRecent(const String& name) {
    const String entry = Entry(name);
    EditOrder([&entry](PointerList<SmartPointer<String>>& list) {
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
    EditOrder([&entry](PointerList<SmartPointer<String>>& list) {
        const int at = FindEntry(list, entry);
        if (at >= 0) list.Remove(at);
    });
}

bool LevelNameReadsBefore(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // A run of digits is its number: no leading zeros, then the
            // longer run is the larger number, else the first digit apart.
            size_t ai = i, bj = j;
            while (ai < a.size() && a[ai] == '0') ++ai;
            while (bj < b.size() && b[bj] == '0') ++bj;
            size_t ae = ai, be = bj;
            while (ae < a.size() && digit(a[ae])) ++ae;
            while (be < b.size() && digit(b[be])) ++be;
            if (ae - ai != be - bj) return ae - ai < be - bj;
            for (size_t k = 0; k < ae - ai; ++k)
                if (a[ai + k] != b[bj + k]) return a[ai + k] < b[bj + k];
            i = ae;
            j = be;
            continue;
        }
        const char ca = Utils::LowerAscii(a[i]), cb = Utils::LowerAscii(b[j]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    // Names that read alike ("Level 7", "level 07") in byte order.
    return a < b;
}

void SortAsRead(std::vector<std::string>& names) {
    std::vector<std::string> keys;
    if (!Collation::SortKeys(names, keys)) {
        std::sort(names.begin(), names.end(), LevelNameReadsBefore);
        return;
    }
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Names that collate alike (other forms of one text) in byte order.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : names[a] < names[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (size_t i : order) sorted.push_back(std::move(names[i]));
    names.swap(sorted);
}

void LevelOrderMyLevelFiles(Array<String>& out) {
    Array<String> order;
    if (gAppPtr) Utils::CSVToArray(gAppPtr->mSettings.GetString(String(kLevelOrder), String("")), order, ',');
    Array<String> files;
    EnumDirectoryFiles(String(kMyLevelsFolder), files);
    // The levels by their own names, and the names of each ignoring case:
    // names that differ only in case are levels of their own.
    std::set<std::string> levels;
    std::map<std::string, std::vector<std::string>> byLower;
    std::vector<std::string> inFolder;
    for (int i = 0; i < files.mSize; ++i) {
        const String level = MyLevelName(files[i]);
        if (level.c()[0] && levels.insert(level.c()).second) {
            inFolder.push_back(level.c());
            byLower[LowerText(level.c())].push_back(level.c());
        }
    }
    for (auto& group : byLower) std::sort(group.second.begin(), group.second.end());
    std::set<std::string> listed;
    // The level a name stands for: the one of its own letters, else the
    // first of those it names ignoring case not yet listed; "" for none.
    const auto levelOf = [&](const std::string& name) -> std::string {
        if (levels.count(name)) return name;
        const auto group = byLower.find(LowerText(name));
        if (group == byLower.end()) return "";
        for (const std::string& level : group->second)
            if (!listed.count(level)) return level;
        return "";
    };
    for (int i = 0; i < out.mSize; ++i) {
        const std::string level = levelOf(out[i].c());
        listed.insert(level.empty() ? std::string(out[i].c()) : level);
    }
    std::vector<std::string> added;
    const auto add = [&](const std::string& level) {
        if (!level.empty() && listed.insert(level).second) added.push_back(level);
    };
    // The recent levels first.
    for (int i = 0; i < order.mSize; ++i) {
        const std::string level = MyLevelName(order[i]).c();
        if (!level.empty()) add(levelOf(level));
    }
    // Then the others as a player reads them.
    SortAsRead(inFolder);
    for (const std::string& level : inFolder) add(level);
    AppendNames(out, added);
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
