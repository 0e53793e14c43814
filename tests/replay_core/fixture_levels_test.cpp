// The stored recordings replay the built-in levels as the build makes them:
// each recording's level copy must be the build's level file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_files.h"

namespace {

// Loads stored .qvxrec recordings and checks them in three ways: their level copy against the
// built level, their parsed header and records against a Python model, and the length of their
// plays and the controls used. Each test holds a ReplayTable while it works, resets before every
// load and reads the outcome through ReplayNow(), state that Describe shares, so a recording must
// be finished with before the next one is loaded.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordingFixtureLevels, EachLevelCopyIsTheBuiltLevel) {
    ReplayTable replayTable;
    const std::filesystem::path fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        // The folder holds more than recordings, such as the sources folder used below.
        if (entry.path().extension() != ".qvxrec") continue;
        const std::string name = entry.path().stem().string();
        const std::string bytes = ReadAll(entry.path().string());
        ReplayReset();
        ::testing::internal::CaptureStdout();
        const bool ok = ReplayFromBytes(bytes, entry.path().string());
        // The capture ends before the assertion, which returns on failure and would otherwise
        // leave stdout captured; the text then serves as the failure message.
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << out;
        // The built level the recording played: "data://NAME.nubbo", or a
        // test level NAME.nubbo made from sources/NAME.txt.
        const std::string levelFile = ReplayNow()->chain.play.header["level_file"];
        std::string built;
        if (levelFile.rfind("data://", 0) == 0) {
            built = ReadAll(std::string(ZTP_BUILTIN_DATA) + "/" + levelFile.substr(7));
        } else {
            // The source text is found by the recording's own name, so a recording of a test level
            // must share its name with the level.
            ASSERT_EQ(levelFile, name + ".nubbo");
            const std::string made = MakeTempFolder("fixture_level_") + "/" + levelFile;
            ASSERT_EQ(std::system((std::string(ZTP_MAKE_LEVEL) + " '" +
                                   (fixtures / "sources" / (name + ".txt")).string() + "' '" + made + "'")
                                      .c_str()),
                      0)
                << name;
            built = ReadAll(made);
        }
        const std::string copy = ReadAll((fixtures / ReplayNow()->chain.play.header["level_copy"]).string());
        // ReadAll gives an empty string for a file it can't open, so two missing files would
        // otherwise compare as equal.
        ASSERT_FALSE(built.empty()) << name;
        // Compared as a bool so that a mismatch doesn't print the levels' binary bytes.
        EXPECT_TRUE(copy == built) << name << ": the stored level copy " << ReplayNow()->chain.play.header["level_copy"]
                                   << " is not the built level; rerun tests/fixtures/recordings/make_fixtures.sh";
        ++checked;
    }
    ReplayReset();
    // A lower bound, so recordings can be added freely, while a folder that lost some can't pass
    // by checking too little.
    EXPECT_GE(checked, 11);
}

}  // namespace

namespace {

// The records as tools/recording_model.py prints them.
std::string Describe() {
    std::string out;
    for (const auto& [key, value] : ReplayNow()->chain.play.header) out += "H " + key + " " + value + "\n";
    for (const ReplayRecord& r : ReplayNow()->Records()) {
        // Two dashes, because a keyframe fills two fields: timer 60 with hash 0xab prints as "60
        // 000000ab".
        char key[32] = "- -";
        if (r.hasKeyframe) std::snprintf(key, sizeof key, "%d %08x", r.keyTimer, r.keyHash);
        char zoom[16] = "-";
        if (r.hasZoom) std::snprintf(zoom, sizeof zoom, "%08x", r.zoomBits);
        char line[512];
        // Empty names and places print as "-" to keep their field; inputs and pressed are unpadded
        // hex, so 0x11 prints as 11.
        std::snprintf(line, sizeof line, "%c %u %u %x %x %d %s %s %s %s\n", r.kind, r.tick, r.frame, r.inputs,
                      r.pressed, r.number, r.name.empty() ? "-" : r.name.c_str(),
                      r.place.empty() ? "-" : r.place.c_str(), key, zoom);
        out += line;
    }
    return out;
}

TEST(RecordingModelCrossCheck, TheReaderAgreesWithThePythonModel) {
    ReplayTable replayTable;
    const std::filesystem::path fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings";
    int checked = 0;
    // One won play, one of two segments, a long one, one of format 3, one
    // that carries the save it begins from, one with a save made before a
    // segment's first update.
    for (const char* name : {"NOVICELEVEL", "NOVICELEVEL_RESUMED", "DISARMED", "NOVICELEVEL_KEYS",
                             "NOVICELEVEL_CARRIED", "NOVICELEVEL_RESUMED_AGAIN"}) {
        const std::filesystem::directory_entry entry(fixtures / (std::string(name) + ".qvxrec"));
        const std::string bytes = ReadAll(entry.path().string());
        ReplayReset();
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(ReplayFromBytes(bytes, "run.qvxrec"));
        ::testing::internal::GetCapturedStdout();
        const std::string model = CommandOutput(std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR +
                                                "/tools/recording_model.py records '" + entry.path().string() + "'");
        // Tells a model script that printed nothing apart from a real disagreement.
        ASSERT_FALSE(model.empty()) << entry.path();
        // The texts must match exactly, order and number formats included, so a change to
        // Describe's output needs the same change in the model script.
        EXPECT_EQ(Describe(), model) << entry.path();
        ++checked;
    }
    ReplayReset();
    // Equals the number of names in the list above; change both together.
    EXPECT_EQ(checked, 6);
}

// Every built-in level's stored play runs 3,000 updates or to a win, walking
// both ways, jumping, shooting and firing rockets.
TEST(RecordingFixtureLevels, EachPlayIsLongAndUsesEveryControl) {
    ReplayTable replayTable;
    const std::filesystem::path fixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings";
    const char* const levels[] = {"FLASHLEVEL", "EXPERTLEVEL", "MASTERLEVEL",  "SHORTBOSSY", "ELECTRICMAYHEM",
                                  "DISARMED",   "GIRDERLAND",  "LOVENROCKETS", "TELEFORT",   "SOCLOSE"};
    for (const char* name : levels) {
        const std::string bytes = ReadAll((fixtures / (std::string(name) + ".qvxrec")).string());
        ReplayReset();
        ::testing::internal::CaptureStdout();
        const bool loaded = ReplayFromBytes(bytes, "run.qvxrec");
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << name;
        int updates = 0;
        uint32_t used = 0;
        for (const ReplayRecord& r : ReplayNow()->Records()) {
            if (r.kind != 'T') continue;
            ++updates;
            // Gathers the input bits of the whole play: 0x1 in one update and 0x10 in another give
            // 0x11, so a single update is enough to count a control as used.
            used |= r.inputs;
        }
        const bool won = ReplayNow()->Records().back().name == "won";
        // A play of 1,200 updates passes only if its last record is named "won"; one of 3,000
        // passes however it ends.
        EXPECT_TRUE(won || updates >= 3000) << name << ": " << updates << " updates";
        // Each bit is tested alone, so every missing control is reported: a play that gathered
        // 0x17 fails for control 8 only.
        for (uint32_t control : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u})
            EXPECT_NE(used & control, 0u) << name << " never uses control " << control;
    }
    ReplayReset();
}

}  // namespace
