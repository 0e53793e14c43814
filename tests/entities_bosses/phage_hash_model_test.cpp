#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "game/entities/phage.h"

namespace {

// Runs the Python model with arguments; its output.
std::string RunModel(const std::string& args) {
    std::string command =
        std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR + "/tools/position_hash_model_bosses.py " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

TEST(PhageHash, MatchesThePythonModel) {
    const float values[] = {
        0.0f,          1.0f,
        -1.0f,         20000.0f,
        40000.0f,      100000.0f,
        -5.0f,         123456.789f,
        2147483520.0f, -2147483648.0f,
        2147483648.0f, 1e10f,
        -1e10f,        std::numeric_limits<float>::quiet_NaN(),
        0.5f,          -0.75f,
        3.0e6f,        -7.25e5f,
    };
    std::string args = "phage";
    for (float v : values) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
        args += buf;
    }
    std::string out = RunModel(args);
    size_t at = 0;
    for (float v : values) {
        size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        uint32_t expected = static_cast<uint32_t>(std::stoul(out.substr(at, end - at), nullptr, 16));
        at = end + 1;
        float h = Phage::Hash(v);
        uint32_t bits = 0;
        std::memcpy(&bits, &h, sizeof bits);
        EXPECT_EQ(bits, expected) << v;
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 1.0f);
    }
}

}  // namespace
