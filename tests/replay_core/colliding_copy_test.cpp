// A level copy that collides with another level's 30-bit hash: four bytes
// appended to NOVICELEVEL's file, found here by a meet-in-the-middle search,
// give it ELECTRICMAYHEM's hash. A play of that copy (NOVICELEVEL's stored
// input, recorded by the real recorder) with its header made to say
// ELECTRICMAYHEM: as an older game's recording, named by the hash alone, it
// still checks, but is never called ELECTRICMAYHEM and is told as named by
// the hash only, so the game keeps and sends nothing of it; named by the
// SHA-256 of ELECTRICMAYHEM's file it fails.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/replay/recording.h"
#include "game/replay/recording_check.h"
#include "game/replay/replay_verdict.h"
#include "tests/support/recording_sha.h"
#include "tests/support/temp_files.h"

#if defined(ZTP_GAME) && defined(ZTP_LEVEL_RUN)

namespace {

const std::string kCollideFixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";

std::string CollideRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CollideWrite(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

constexpr uint32_t kFnvPrime = 16777619u;

// The FNV-1a state after an old-format level's hashed bytes: all after its
// version, root values and header chunk.
uint32_t HashedState(const std::string& level) {
    IOBuffer buffer;
    buffer.SetMemoryPointerSource(const_cast<char*>(level.data()), static_cast<int>(level.size()), false);
    buffer.ReadInt();
    const int length = buffer.ReadInt();
    buffer.mCursor += length;
    if (buffer.ReadInt() > 0) SkipSaveGameChunk(buffer);
    const size_t from = static_cast<size_t>(buffer.mCursor);
    return LevelContentHash(level.data() + from, level.size() - from);
}

// Four bytes that, appended, give the level the 30-bit hash target: the
// states two bytes on from the level's, met by those two bytes back from
// each full hash that masks to target.
std::string FourBytesFor(const std::string& level, uint32_t target) {
    uint32_t inverse = kFnvPrime;  // Newton: p * inverse = 1 mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - kFnvPrime * inverse;
    const uint32_t state = HashedState(level);
    std::vector<std::pair<uint32_t, uint16_t>> forward;
    for (uint32_t b = 0; b < 65536; ++b)
        forward.emplace_back(((((state ^ (b >> 8)) * kFnvPrime) ^ (b & 0xFF)) * kFnvPrime), static_cast<uint16_t>(b));
    std::sort(forward.begin(), forward.end());
    for (uint32_t top = 0; top < 4; ++top) {
        const uint32_t full = target | (top << 30);
        for (uint32_t b = 0; b < 65536; ++b) {
            const uint32_t third = (full * inverse) ^ (b & 0xFF);
            const uint32_t second = (third * inverse) ^ (b >> 8);
            const auto at = std::lower_bound(forward.begin(), forward.end(), std::make_pair(second, uint16_t{0}));
            if (at == forward.end() || at->first != second) continue;
            return std::string{static_cast<char>(at->second >> 8), static_cast<char>(at->second & 0xFF),
                               static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)};
        }
    }
    return std::string();
}

struct CheckRun {
    int code = -1;
    std::string report;
    Verdict verdict;
};

// The game's headless check of recording, its verdict read from the
// descriptor it hands it on.
CheckRun RunCheck(const std::string& folder, const std::string& recording) {
    const std::string out = folder + "/out", answer = folder + "/verdict";
    const std::string command = "env HOME='" + folder + "/home' XDG_DATA_HOME='" + folder + "/home/data' TMPDIR='" +
                                folder + "' ZTP_HIDDEN=1 ZTP_NOAUDIO=1 ZTP_FAST=1 ZTP_REPLAY='" + recording +
                                "' ZTP_REPLAY_VERDICT=3 '" ZTP_GAME "' >'" + out + "' 2>/dev/null 3>'" + answer + "'";
    CheckRun run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.report = CollideRead(out);
    std::string why;
    EXPECT_TRUE(ReadFramedVerdict(CollideRead(answer), run.verdict, &why)) << why << run.report;
    return run;
}

TEST(CollidingCopy, AFourByteCollisionNamesNoLevelItIsNot) {
    const std::string novice = CollideRead(kCollideFixtures + "levels/2c164df2.nubbo");
    Recording electric;
    std::string refusal;
    ASSERT_TRUE(ReadRecordingFile(kCollideFixtures + "ELECTRICMAYHEM.qvxrec", electric, &refusal)) << refusal;
    const std::string hash = electric.Header("level_hash");
    const uint32_t target = static_cast<uint32_t>(std::stoul(hash, nullptr, 16));
    const std::string four = FourBytesFor(novice, target);
    ASSERT_EQ(four.size(), 4u);
    const std::string colliding = novice + four;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(HashLevelBytes(colliding.data(), colliding.size())));
    ASSERT_EQ(hex, hash);

    const std::string folder = MakeTempFolder("ztp-collide-");
    // A play of that copy, recorded by the real recorder (NOVICELEVEL's
    // stored input, ELECTRICMAYHEM's level number): its copy goes beside it
    // as levels/<ELECTRICMAYHEM's hash>.nubbo.
    std::filesystem::create_directories(folder + "/play");
    CollideWrite(folder + "/play/COLLIDE.nubbo", colliding);
    const std::string recorded = folder + "/recorded";
    const std::string run =
        "'" ZTP_LEVEL_RUN "' '" + folder +
        "/play/COLLIDE.nubbo' --masks '" ZTP_SOURCE_DIR "/data/levels/NOVICELEVEL.moves' --record '" + folder +
        "/recs' --bundle '" ZTP_BUILTIN_DATA "/..' --game-type 5 >'" + recorded + "' 2>/dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0) << run << "\n" << CollideRead(recorded);
    std::string name = CollideRead(recorded);
    name = name.substr(name.rfind("recorded ") + 9);
    name.erase(name.find_last_not_of("\n") + 1);
    ASSERT_TRUE(std::filesystem::exists(folder + "/recs/levels/" + hash + ".nubbo")) << name;
    // Its header made to say ELECTRICMAYHEM, the built-in level: without
    // the SHA-256, as an older game wrote it, and with the SHA-256 of
    // ELECTRICMAYHEM's file, as this game would.
    const std::string forge = "python3 '" + std::string(ZTP_SOURCE_DIR) + "/tests/replay_core/forge_recording.py' ";
    const std::string older = folder + "/recs/older.qvxrec";
    const std::string claims = " 4=1 '7=t:ELECTRICMAYHEM' '9=t:data://ELECTRICMAYHEM.nubbo'";
    ASSERT_EQ(
        std::system((forge + "header '" + folder + "/recs/" + name + "' '" + older + "'" + claims + " 20=-").c_str()),
        0);
    const CheckRun old = RunCheck(folder, older);
    EXPECT_EQ(old.code, 0) << old.report;
    EXPECT_EQ(old.report.find("level: ELECTRICMAYHEM"), std::string::npos) << old.report;
    EXPECT_NE(old.report.find("REPLAY   level: a copy that isn't built-in level ELECTRICMAYHEM by"), std::string::npos)
        << old.report;
    EXPECT_NE(old.report.find("REPLAY   the level isn't built-in level ELECTRICMAYHEM, which the recording names"),
              std::string::npos)
        << old.report;
    EXPECT_NE(old.report.find("only by its 30-bit content hash"), std::string::npos) << old.report;
    EXPECT_FALSE(old.verdict.levelNamedBySha256);
    EXPECT_FALSE(old.verdict.isBuiltin);
    EXPECT_EQ(old.verdict.levelSha256, Utils::HexOf(Utils::Sha256Bytes(colliding)));
    // The game sends and keeps nothing of it.
    const RunVerdict kept = RunVerdictOf(old.verdict, old.code);
    EXPECT_FALSE(kept.levelNamedBySha256);
    EXPECT_TRUE(VerdictOfBytes(kept, CollideRead(older)));

    const std::string named = folder + "/recs/named.qvxrec";
    CollideWrite(named, WithLevelSha256(CollideRead(older), CollideRead(ZTP_BUILTIN_DATA "/ELECTRICMAYHEM.nubbo")));
    const CheckRun now = RunCheck(folder, named);
    EXPECT_EQ(now.code, 1) << now.report;
    EXPECT_NE(now.report.find("REPLAY FAILED named.qvxrec\n"), std::string::npos) << now.report;
    EXPECT_NE(now.report.find("REPLAY   the level copy " + folder + "/recs/levels/" + hash + ".nubbo has SHA-256 " +
                              Utils::HexOf(Utils::Sha256Bytes(colliding)) + ", the recording's level has "),
              std::string::npos)
        << now.report;
    EXPECT_TRUE(now.verdict.levelNamedBySha256);
    EXPECT_EQ(now.verdict.kind, Verdict::kFailed);

    // The genuine play named by its level's SHA-256, on the genuine copy.
    std::filesystem::create_directories(folder + "/genuine/levels");
    CollideWrite(folder + "/genuine/levels/2c164df2.nubbo", novice);
    const std::string genuine = folder + "/genuine/run.qvxrec";
    CollideWrite(genuine, WithLevelSha256(CollideRead(kCollideFixtures + "NOVICELEVEL.qvxrec"), novice));
    const CheckRun passed = RunCheck(folder, genuine);
    EXPECT_EQ(passed.code, 0) << passed.report;
    EXPECT_NE(passed.report.find("REPLAY   the level is built-in level NOVICELEVEL byte for byte\n"), std::string::npos)
        << passed.report;
    EXPECT_EQ(passed.report.find("30-bit"), std::string::npos) << passed.report;
    EXPECT_TRUE(passed.verdict.levelNamedBySha256);
    EXPECT_TRUE(passed.verdict.isBuiltin);
    EXPECT_EQ(passed.verdict.recordingSha256, Utils::HexOf(Utils::Sha256Bytes(CollideRead(genuine))));
    EXPECT_TRUE(RunVerdictOf(passed.verdict, passed.code).passed);
}

}  // namespace

#endif
