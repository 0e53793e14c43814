#pragma once
// What a folder holds, to compare before and after a run: every file and
// folder under it, each file with its size and a hash of its bytes.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "tests/support/game_child.h"

namespace folder_contents {

inline std::map<std::string, std::string> Of(const std::string& root) {
    std::map<std::string, std::string> contents;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) {
            contents[it->path().string()] = "/";
            continue;
        }
        const std::string bytes = game_child::ReadFile(it->path().string());
        contents[it->path().string()] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return contents;
}

// Every file and folder under root by its path below it (a folder's ends in
// '/'), each file with its size and hash, but those named in unread by
// their name alone (a log that grows).
inline std::map<std::string, std::string> Listing(const std::string& root, const std::set<std::string>& unread = {}) {
    std::map<std::string, std::string> listing;
    for (const auto& [path, what] : Of(root)) {
        const std::string below = path.substr(root.size() + 1);
        if (what == "/")
            listing[below + "/"] = what;
        else
            listing[below] = unread.count(below) ? "there" : what;
    }
    return listing;
}

// The files alone (no folders) under root, by their paths below it, but
// those named in except.
inline std::map<std::string, std::string> Files(const std::string& root, const std::set<std::string>& except = {}) {
    std::map<std::string, std::string> files;
    for (const auto& [below, what] : Listing(root))
        if (what != "/" && !except.count(below)) files[below] = what;
    return files;
}

}  // namespace folder_contents
