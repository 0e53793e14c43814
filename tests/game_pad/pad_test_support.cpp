/*
 * Turns the gamepad log on for the whole test process and reads it back for the tests. The
 * environment is registered during static initialization, so the variable naming the log file is
 * set before the first test, and the file is removed after the last. Each read starts at the top
 * of the file, so a test interested in its own lines must note the count beforehand.
 */
#include "tests/game_pad/pad_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "engine/platform/input_core.h"
#include "tests/support/temp_files.h"

namespace {

// One log for the process; a case that reads it reads the lines since it began.
class PadLogEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("ZTP_PADLOG", PadLogPath().c_str(), 1);
        ASSERT_TRUE(PadLogEnabled());
    }
    void TearDown() override { std::remove(PadLogPath().c_str()); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PadLogEnvironment);

}  // namespace

std::string PadLogPath() { return ProcessTempFolder() + "/game_pad.log"; }

std::vector<std::string> PadLogMessages() {
    std::ifstream in(PadLogPath());
    std::vector<std::string> lines;
    // "%8u f%-6d ": 8 + 1 + 1 + 6 + 1 characters at least.
    for (std::string line; std::getline(in, line);) {
        const size_t f = line.find(" f");
        // Searching from f + 2 skips the marker, so the space found ends the number: "       5 f12
        // hit" is cut to "hit".
        const size_t at = f == std::string::npos ? std::string::npos : line.find(' ', f + 2);
        size_t start = at;
        while (start != std::string::npos && start < line.size() && line[start] == ' ') ++start;
        // A line without the marker is kept whole.
        lines.push_back(start == std::string::npos ? line : line.substr(start));
    }
    return lines;
}
