// Cross-checks with protoc and the test-only schema world_message.proto:
// the writer's values decode under the schema, its top-level order is the
// format's, and a message encoded by protoc reads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/levels_format/format_test_support.h"
#include "tests/support/temp_files.h"

using namespace format_test;

namespace {

bool HaveProtoc() { return std::system("protoc --version > /dev/null 2>&1") == 0; }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs protoc with args on the input file; the output text, or "" on failure.
std::string Protoc(const std::string& args, const std::string& input) {
    const std::string stem = ProcessTempFolder() + "/protoc";
    const std::string in = stem + "_in.bin", out = stem + "_out.txt";
    RemoveAtExit(in);
    RemoveAtExit(out);
    Spit(in, input);
    std::string command = "protoc --proto_path='" ZTP_FORMAT_PROTO_DIR "' " + args + " < '" + in + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return "";
    return Slurp(out);
}

TEST_F(FormatTest, ProtocDecodesTheWritersOutput) {
    if (!HaveProtoc()) GTEST_SKIP() << "protoc is not installed";
    auto world = SmallWorld(2, 3, 2);
    world->robot->position = KespPoint(60.0f, 20.0f);
    world->robot->velcroSide = -1;
    world->keyLayer.assign(6, 0);
    world->keyLayer[4] = 200;
    World::KeyDue due;
    due.key = 7;
    due.ticksLeft = -3;
    world->keysDue.push_back(due);
    std::string bytes = world->WriteWorld(0x2345, nullptr);
    std::string text = Protoc("--decode=World world_message.proto", bytes);
    ASSERT_FALSE(text.empty());
    for (const char* expected : {"format: 1", "physics: 2", "level_hash: 9029", "width: 3", "key: 200",
                                 "velcro_side: -1", "x: 60", "current_song: 1", "speed: 0.5", "ticks: -3"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The top-level order of --decode_raw: lines without indentation.
    std::string raw = Protoc("--decode_raw", bytes);
    std::istringstream lines(raw);
    std::string line, order;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ' ' || line[0] == '}') continue;
        order += line.substr(0, line.find_first_of(":{ ")) + ",";
    }
    EXPECT_EQ(order, "1,2,3,6,7,13,14,18,31,32,");
}

TEST_F(FormatTest, ProtocEncodedLevelsRead) {
    if (!HaveProtoc()) GTEST_SKIP() << "protoc is not installed";
    std::string good = Protoc("--encode=World world_message.proto",
                              "format: 1 physics: 2 grid { width: 4 height: 2 } robot { health: 3 }"
                              " keyed_belt { key: 4 speed: -1.1 }");
    ASSERT_FALSE(good.empty());
    ReadResult r = Read(good);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.world->robot->health, 3);
    std::string fast = Protoc("--encode=World world_message.proto",
                              "format: 1 physics: 2 grid { width: 4 height: 2 } robot { }"
                              " keyed_belt { key: 4 speed: 1.2 }");
    EXPECT_EQ(Read(fast).reason, "belts faster than 1.1");
}

}  // namespace
