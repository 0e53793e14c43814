// The stored input that wins NOVICELEVEL: the level started as the game
// starts a built-in level, one mask a tick through the recorder's replay.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/levels/game.h"
#include "tests/levels_play/play_levels.h"
#include "tests/support/world_text.h"

namespace play {
namespace {

// Lines "count mask", as tools/level_run reads them.
std::vector<uint32_t> ReadMoves(const std::string& path) {
    std::vector<uint32_t> masks;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string countText;
        std::string maskText;
        std::string rest;
        words >> countText >> maskText >> rest;
        uint32_t count = 0;
        uint32_t mask = 0;
        bool ok = rest.empty() &&
                  std::from_chars(countText.data(), countText.data() + countText.size(), count).ec == std::errc() &&
                  std::from_chars(maskText.data(), maskText.data() + maskText.size(), mask).ec == std::errc();
        EXPECT_TRUE(ok) << path << ":" << number;
        masks.insert(masks.end(), count, mask);
    }
    return masks;
}

// Plays the stored input on the World and checks the single win at its end.
void PlayToTheWin(World* world, test_world::RecordingServices& fake, const std::vector<uint32_t>& masks) {
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->robot, nullptr);
    Robot* robot = world->robot;
    EXPECT_FALSE(robot->apps[kAppJump]);  // the jump app is found on the way
    size_t wonAt = 0;
    for (size_t t = 1; t <= masks.size(); ++t) {
        fake.replayMasks.push_back(masks[t - 1]);
        world->Update();
        ASSERT_TRUE(fake.replayMasks.empty()) << t;  // the tick took its mask
        ASSERT_EQ(robot->respawnTicks, 0) << "the robot died at tick " << t;
        if (world->won && wonAt == 0) wonAt = t;
    }
    EXPECT_TRUE(world->won);
    EXPECT_EQ(wonAt, masks.size());  // the input ends on the winning tick
    EXPECT_EQ(fake.Count("event win"), 1);
    EXPECT_TRUE(robot->apps[kAppJump]);
    // Ticks after the win call nothing more.
    for (int t = 0; t < 50; ++t) {
        fake.replayMasks.push_back(World::kActRight);
        world->Update();
    }
    EXPECT_EQ(fake.Count("event win"), 1);
}

std::vector<uint32_t> NoviceMoves() {
    return ReadMoves(std::string(ZTP_SOURCE_DIR) + "/data/levels/NOVICELEVEL.moves");
}

TEST(NoviceMoves, TheStoredInputWinsOnce) {
    std::vector<uint32_t> masks = NoviceMoves();
    ASSERT_FALSE(masks.empty());
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    std::unique_ptr<World> world = LoadShipped("NOVICELEVEL");
    PlayToTheWin(world.get(), fake, masks);
}

TEST(NoviceMoves, WinsWhenStartedAsTheGameStartsALevel) {
    std::vector<uint32_t> masks = NoviceMoves();
    ASSERT_FALSE(masks.empty());
    test_world::RecordingServices fake;
    ScopedGameServices scoped(&fake);
    Game* game = new Game();
    game->StartLevel(String(DataPath("NOVICELEVEL").c_str()));
    EXPECT_EQ(gWorld->physics, 1);  // an old-format file of version 1
    PlayToTheWin(gWorld, fake, masks);
    delete game;
}

}  // namespace
}  // namespace play
