#pragma once
// Shared by the key and door tests: recording services whose sounds can
// trigger a callback, a Tiles sheet with empty pictures so that pieces can
// be told apart by their sprite, the key layer from text, and the effects a
// call added.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "tests/support/world_text.h"

namespace keys_test {

class SoundServices : public test_world::RecordingServices {
public:
    std::vector<std::string> sounds;
    std::function<void(const std::string&)> onSound;

    void PlaySound(const char* name, float pitch, float volume) override {
        RecordingServices::PlaySound(name, pitch, volume);
        EXPECT_EQ(pitch, 1.0f) << name;
        EXPECT_EQ(volume, 1.0f) << name;
        sounds.push_back(name);
        if (onSound) onSound(name);
    }
};

// Key layer rows over the grid: '0'-'9' and 'a'-'z' are keys 0-35, anything
// else 0.
inline void SetKeys(World& world, const std::vector<std::string>& rows) {
    world.keyLayer.assign(static_cast<size_t>(world.gridWidth) * static_cast<size_t>(world.gridHeight), 0);
    for (int y = 0; y < world.gridHeight && y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < world.gridWidth && x < static_cast<int>(rows[y].size()); ++x) {
            char ch = rows[y][x];
            int key = ch >= '0' && ch <= '9' ? ch - '0' : (ch >= 'a' && ch <= 'z' ? ch - 'a' + 10 : 0);
            world.keyLayer[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(world.gridWidth)] =
                static_cast<uint8_t>(key);
        }
    }
}

// Paints a cell with paint index paint (and the painted bit).
inline void Paint(World& world, int x, int y, uint32_t paint) { *world.GetGridPtr(x, y) |= (paint << 7) | 0x800000u; }

// The sliding pieces in a manager, in order.
inline std::vector<Anim_Sprite*> Pieces(ObjectManager& manager) {
    std::vector<Anim_Sprite*> out;
    for (int i = 0; i < manager.mCount; ++i) out.push_back(dynamic_cast<Anim_Sprite*>(manager[i]));
    return out;
}

// Every cell's tile code in index order.
inline std::vector<int> Codes(World& world) {
    std::vector<int> out;
    for (int y = 0; y < world.gridHeight; ++y)
        for (int x = 0; x < world.gridWidth; ++x) out.push_back(world.GetGrid(x, y));
    return out;
}

class KeysTest : public ::testing::Test {
protected:
    KeysTest() {
        tiles.mTileSprites.GuaranteeSize(74, false);
        tiles.mDisplayTiles.GuaranteeSize(470, false);
        for (int i = 0; i < 470; ++i) tiles.mDisplayTiles[i] = nullptr;
        tiles.mDisplayTiles[5] = &paintSprite;
    }
    ~KeysTest() override { gBundle_Tiles = nullptr; }

    Sprite* Tile(int code) { return &tiles.mTileSprites[code]; }

    SoundServices fake;
    ScopedGameServices scoped{&fake};
    Bundle_Tiles tiles;
    Sprite paintSprite;
};

}  // namespace keys_test
