/*
 * Checks the pad log, which writes the robot's controls when they differ from the last line
 * written, and the pause state. One world is ticked with changing keys and the log file is then
 * read back.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/input_core.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

using test_world::RecordingServices;

namespace {

TEST(WorldPadLog, ControlLinesOnlyWhenTheyChange) {
    std::string path = ProcessTempFolder() + "/world_padlog.txt";
    // Set before the log is first asked about and before the world ticks. If logging is still off
    // the test stops, since there would be no lines to compare.
    setenv("ZTP_PADLOG", path.c_str(), 1);
    ASSERT_TRUE(PadLogEnabled());

    RecordingServices fake;
    ScopedGameServices scoped(&fake);
    auto world = test_world::MakeWorld({"R.."});
    // Jump is in both sets, which prints as pressed; once it is in held alone it prints as held.
    fake.held = {RecordingServices::Key(AppLink::kLeft), RecordingServices::Key(AppLink::kJump)};
    fake.pressed = {RecordingServices::Key(AppLink::kJump)};
    world->Update();
    world->Update();  // the same line: not written again
    fake.pressed.clear();
    world->Update();  // jump now held
    // The words come out in the log's own order, with RIGHT first although it is listed last here.
    fake.held = {RecordingServices::Key(AppLink::kShoot), RecordingServices::Key(AppLink::kRocket),
                 RecordingServices::Key(AppLink::kRocketUp), RecordingServices::Key(AppLink::kRight)};
    world->Update();
    world->Pause(true);

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Drops whatever stands before the tag, and skips lines with neither tag.
        size_t at = line.find("GAME ");
        if (at == std::string::npos) at = line.find("WORLD ");
        if (at != std::string::npos) lines.push_back(line.substr(at));
    }
    const std::vector<std::string> expected = {
        "GAME robot control sees: LEFT JUMP(pressed)",
        "GAME robot control sees: LEFT JUMP(held)",
        "GAME robot control sees: RIGHT SHOOT ROCKET ROCKETUP",
        "WORLD pause=1",
    };
    EXPECT_EQ(lines, expected);
    std::remove(path.c_str());
}

}  // namespace
