// The tests' own sources: files a test names itself go in the process's
// private folder (tests/support/temp_files.h), never straight into the
// system temporary folder under a process id, where a case that fails or is
// killed leaves them and a later process of that id finds them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(TestSources, NoFileNamedByProcessInTheSystemTemporaryFolder) {
    const std::filesystem::path tests = std::filesystem::path(ZTP_SOURCE_DIR) / "tests";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tests)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        const std::string relative = entry.path().lexically_relative(tests).generic_string();
        if (relative == "support/temp_files.h" || relative == "test_sources/temp_names_test.cpp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool systemFolder =
            text.find("TempDir()") != std::string::npos || text.find("temp_directory_path()") != std::string::npos;
        if (systemFolder && text.find("getpid") != std::string::npos) found.push_back(relative);
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
