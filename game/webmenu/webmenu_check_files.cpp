#include "game/webmenu/webmenu_check_files.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "game/levels/my_levels.h"
#include "game/online/json.h"

namespace {

namespace fs = std::filesystem;

// Paths below the sandbox folder, a folder's with a trailing '/'.
using CheckEntries = std::set<std::string>;

bool SelfTestRuns() { return std::getenv("QVX_WEBMENU_CHECK") || std::getenv("QVX_WEBMENU_TOUR"); }

std::string CheckRelative(const std::string& real, const std::string& root) {
    return fs::path(real).lexically_relative(root).generic_string();
}

// Every entry below root (a link as itself, never followed); none when root
// is no folder (nothing can be written there). False when any could not be
// read: a stock that missed a file would let the tidy remove it.
bool CheckListing(const std::string& root, CheckEntries& out) {
    if (root.empty()) return false;
    std::error_code error;
    const fs::file_status rootStatus = fs::status(root, error);
    if (rootStatus.type() == fs::file_type::not_found) return true;
    if (error) return false;
    if (!fs::is_directory(rootStatus)) return true;
    fs::recursive_directory_iterator it(root, error);
    if (error) return false;
    const fs::recursive_directory_iterator end;
    while (it != end) {
        const fs::file_status status = it->symlink_status(error);
        if (error) return false;
        const std::string below = CheckRelative(it->path().string(), root);
        out.insert(fs::is_directory(status) ? below + "/" : below);
        it.increment(error);
        if (error) return false;
    }
    return true;
}

// The files of the levels named in keep, as entries below root.
CheckEntries KeptLevelFiles(const Json& keep, const std::string& root) {
    CheckEntries kept;
    for (const Json& item : keep.items) {
        const String name(item.text.c_str());
        if (item.type != JsonString || !LevelNameIsSafe(name)) continue;
        for (String (*file)(const String&) :
             {MyQuorletFile, MyNubboFile, UndoHistoryFile, PublishingRecordFile, ValidationRecordingFile, TestSaveFile})
            kept.insert(CheckRelative(Host().FixPath(file(name).c()), root));
    }
    return kept;
}

}  // namespace

bool WebMenuCheckFilesCommand(const std::string& cmd, const Json& args, std::optional<CheckEntries>& stock,
                              std::string& result, std::string& error) {
    if (cmd != "check.stock" && cmd != "check.tidy") return false;
    if (!SelfTestRuns()) {
        error = "only while a self-test runs";
        return true;
    }
    const std::string root = Host().FixPath("sandbox://");
    if (cmd == "check.stock") {
        CheckEntries entries;
        stock.reset();
        if (!CheckListing(root, entries)) {
            error = "the self-tests' folder can't be read whole";
            return true;
        }
        result = std::to_string(entries.size());
        stock = std::move(entries);
        return true;
    }
    if (!stock) {
        error = "no stock was taken";
        return true;
    }
    CheckEntries now;
    const bool whole = CheckListing(root, now);
    const CheckEntries kept = KeptLevelFiles(args["keep"], root);
    int removed = 0;
    std::vector<std::string> folders;
    for (const std::string& entry : now) {
        if (stock->count(entry) || kept.count(entry)) continue;
        if (entry.back() == '/')
            folders.push_back(entry);
        else if (RemoveGameFile((fs::path(root) / entry).string().c_str()))
            ++removed;
    }
    // Deepest first; a folder that still holds something stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (RemoveEmptyPlayersFolder((fs::path(root) / it->substr(0, it->size() - 1)).string().c_str())) ++removed;
    if (!whole)
        error = "the self-tests' folder can't be read whole";
    else
        result = std::to_string(removed);
    return true;
}
