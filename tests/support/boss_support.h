#pragma once
// Shared by the boss tests: services that record achievements, the floor
// grid, a generator comparison and the runner of the Python position model
// (the test target defines ZTP_PYTHON and ZTP_SOURCE_DIR).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/kesp_random.h"
#include "tests/support/steered_world.h"

namespace boss_support {

// Records achievements beside everything the World asks.
class Services : public test_world::RecordingServices {
public:
    void GetAchievement(const String& id) override { log.push_back(std::string("achievement ") + id.c()); }
    // Log entries starting with prefix.
    int CountPrefix(const std::string& prefix) const {
        int n = 0;
        for (const std::string& entry : log) n += entry.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The index of the first entry starting with prefix, or -1.
    int IndexOf(const std::string& prefix) const {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
        return -1;
    }
};

// Rows of width w: the robot at column 1 of row 2, a floor on row 3 and
// empty rows around.
inline std::vector<std::string> Floor(int w) {
    std::string empty(static_cast<size_t>(w), '.');
    std::string robotRow = empty;
    robotRow[1] = 'R';
    return {empty, empty, robotRow, std::string(static_cast<size_t>(w), '#'), empty};
}

// Same words: the same point of the same sequence.
inline bool SameWords(const KespRandom& a, const KespRandom& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A monster energy at (dx, dy) from a walking boss's cell, the boss's energy
// level, and whether the boss eats it: beside and above only, and none at
// level 3.
struct EnergyCase {
    int dx, dy;
    int level;
    bool eaten;
};
constexpr EnergyCase kWalkerEnergyCases[] = {
    {-1, 0, 0, true}, {1, 0, 0, true},  {-1, -1, 0, true}, {0, -1, 0, true},  {1, -1, 0, true},
    {0, 0, 0, false}, {0, 1, 0, false}, {-1, 1, 0, false}, {-1, 0, 3, false}, {0, -1, 2, true},
};

// Appends each value to args as " %.9g".
template <class Values>
void AppendFloats(std::string& args, const Values& values) {
    for (float v : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
        args += buf;
    }
}

// The model's arguments for a boss kind over (x, y) positions.
template <size_t N>
std::string PositionArgs(const char* boss, const float (&positions)[N][2]) {
    std::string args = boss;
    for (const auto& p : positions) AppendFloats(args, p);
    return args;
}

// Runs tools/position_hash_model_bosses.py with args; fails unless it ran
// and exited with 0.
inline ::testing::AssertionResult RunHashModel(const std::string& args, std::string* out) {
    std::string command =
        std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR + "/tools/position_hash_model_bosses.py " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "cannot run " << command;
    out->clear();
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out->append(chunk, n);
    int status = pclose(pipe);
    if (status != 0) return ::testing::AssertionFailure() << command << " exited with " << status;
    return ::testing::AssertionSuccess();
}

}  // namespace boss_support
