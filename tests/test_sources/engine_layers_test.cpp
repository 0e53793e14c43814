// The engine stands below the game and the programs built on it: none of its
// sources includes a file of the game, the tools, the tests, the benchmarks
// or the fuzz targets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(EngineSources, IncludeNothingFromTheFoldersAboveThem) {
    const std::filesystem::path root(ZTP_SOURCE_DIR);
    const char* const above[] = {"game/", "tools/", "tests/", "bench/", "fuzz/"};
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "engine")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            const size_t hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) continue;
            const size_t include = line.find("include", hash);
            const size_t quote = line.find('"', hash);
            if (include == std::string::npos || quote == std::string::npos || quote < include) continue;
            for (const char* folder : above)
                if (line.compare(quote + 1, std::char_traits<char>::length(folder), folder) == 0)
                    found.push_back(entry.path().lexically_relative(root).generic_string() + ": " + line);
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
