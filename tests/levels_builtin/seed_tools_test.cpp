// The fuzz seed makers exit 1 with one line when a seed cannot be written.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/levels_builtin/builtin_support.h"
#include "tests/support/temp_files.h"

#if defined(ZTP_MAKE_LEVEL_SEEDS) && defined(ZTP_MAKE_SONG_SEEDS)

namespace {

// A folder standing where a seed file goes makes opening that file for writing fail whatever the
// user's rights, and /proc takes no new folders, so both kinds of failure show even when the tests
// run as root.
TEST(SeedTools, SeedsThatCannotBeWrittenFail) {
    const std::string root = MakeTempFolder("seed_tools");
    ASSERT_FALSE(root.empty());
    struct Case {
        const char* tool;
        std::string folder;
        std::string blocked;  // a folder made where a seed file goes; "" for none
        std::string line;
    };
    const Case cases[] = {
        {ZTP_MAKE_LEVEL_SEEDS, root + "/a", "fuzz_level_file/default",
         "make_level_seeds: cannot write " + root + "/a/fuzz_level_file/default\n"},
        {ZTP_MAKE_LEVEL_SEEDS, root + "/b", "fuzz_savegame/old_level_v16",
         "make_level_seeds: cannot write " + root + "/b/fuzz_savegame/old_level_v16\n"},
        {ZTP_MAKE_LEVEL_SEEDS, "/proc/nope", "", "make_level_seeds: cannot make /proc/nope/fuzz_savegame\n"},
        {ZTP_MAKE_SONG_SEEDS, root + "/c", "fuzz_song_text/edge_0.txt",
         "make_song_seeds: cannot write " + root + "/c/fuzz_song_text/edge_0.txt\n"},
        {ZTP_MAKE_SONG_SEEDS, "/proc/nope", "", "make_song_seeds: cannot make /proc/nope/fuzz_song_text\n"},
    };
    for (const Case& c : cases) {
        if (!c.blocked.empty()) std::filesystem::create_directories(c.folder + "/" + c.blocked);
        const std::string log = root + "/errors.txt";
        // Standard output is dropped and the error line goes to the log. The redirection empties
        // the log on each round, so one file serves the whole table, and the single quotes keep a
        // path with spaces one word.
        const std::string command = std::string("'") + c.tool + "' '" + c.folder + "' >/dev/null 2>'" + log + "'";
        const int status = std::system(command.c_str());
        // A tool ended by a signal gives -1 here or a shell status above 128, and neither passes
        // for 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << command;
        EXPECT_EQ(levels_test::ReadBytes(log), c.line) << command;
    }
}

}  // namespace

#endif
