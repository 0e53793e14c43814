#pragma once
// The files of the player's that a failing level-sharing service must never
// touch: levels, publishing records, saves, recordings, score lists and the
// waiting uploads, by their path in the sandbox, with their bytes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

inline std::map<std::string, std::string> PlayersFiles(const std::string& sandbox) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(sandbox, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        const std::string path = std::filesystem::relative(it->path(), sandbox).string();
        const std::string ext = it->path().extension().string();
        if (path.rfind("EXTRALEVELS64/", 0) == 0 || path.rfind("PUBLISHING64/", 0) == 0 ||
            path.rfind("recordings/", 0) == 0 || ext == ".sav" || ext == ".HS" || path == "highscores.pending") {
            std::ifstream in(it->path(), std::ios::binary);
            files[path] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}
