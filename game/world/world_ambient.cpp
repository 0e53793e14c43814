// The World's background processes, once per tick: the processors near the
// camera, song changes, boss-block removal and the coin-block check.
#include <cstdint>

#include "game/world/processor.h"
#include "game/world/world.h"

namespace {

// The camera's super cell first, then its neighbours, upper row first.
constexpr IPoint kBucketOrder[9] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

}  // namespace

void World::UpdateAmbient() {
    // 1. Processors of the nine buckets around the camera.
    IPoint c = WorldToGrid(camera.x + cameraShift.x, camera.y + cameraShift.y);
    int sx = c.x / 30;
    int sy = c.y / 25;
    PointerList<Processor*>* buckets[9];
    int bucketCount = 0;
    for (const IPoint& d : kBucketOrder) {
        // Far-off cameras (int range edges) have no neighbours to add.
        int64_t bx = static_cast<int64_t>(sx) + d.x;
        int64_t by = static_cast<int64_t>(sy) + d.y;
        if (bx < 0 || by < 0 || bx >= superGridWidth || by >= superGridHeight) continue;
        PointerList<Processor*>* bucket = GetSuperGrid(static_cast<int>(bx), static_cast<int>(by));
        if (bucket && bucket->mCount > 0) buckets[bucketCount++] = bucket;
    }
    for (int b = 0; b < bucketCount; ++b) {
        PointerList<Processor*>& bucket = *buckets[b];
        for (int i = 0; i < bucket.mCount; ++i)
            if (bucket[i]) bucket[i]->Update();
    }

    // 2. Song change, at most one per 250 ticks.
    int32_t delayBefore = songChangeDelay;
    if (songChangeDelay > 0) songChangeDelay -= 1;
    if (songChangePending && delayBefore < 2) {
        songChangePending = false;
        if (nextSong != song) {
            song = nextSong;
            songChangeDelay = 250;
            if (musicOn) {
                // Four songs: 0 to 3.
                int slot = song < 0 ? 0 : (song > 3 ? 3 : song);
                AppLink::FadeInMusic(AppLink::SongSlot(slot), 0.1f);
            } else {
                AppLink::FadeAllMusicExcept(-1, 1.0f);
            }
        }
    }

    // 3. Boss blocks: one queued boss position per tick once the delay ran out.
    if (bossDeaths.mSize > 0) {
        bossBlockDelay -= 1;
        if (bossBlockDelay <= 0) {
            IPoint q = bossDeaths[0];
            bossDeaths.DeleteElement(0);
            const IPoint* nearest = nullptr;
            int64_t best = 0;
            for (int i = 0; i < bossBlocks.mCount; ++i) {
                IPoint* cell = bossBlocks[i];
                if (!cell) continue;
                int64_t dx = static_cast<int64_t>(cell->x) - q.x;
                int64_t dy = static_cast<int64_t>(cell->y) - q.y;
                int64_t d = dx * dx + dy * dy;
                if (!nearest || d < best) {
                    nearest = cell;
                    best = d;
                }
            }
            if (nearest) {
                // The entry may go with the block: pass a copy.
                IPoint target = *nearest;
                if (RemoveBossBlock(target)) PlaySound("sounds://evaporate", 1.0f, 1.0f);
            }
        }
    }

    // 4. Coins: 50 ticks after the last coin, the coin blocks go.
    if (coinBlockDelay > 0) {
        coinBlockDelay -= 1;
        if (coinBlockDelay == 0 && AllBitcoins()) PlaySound("sounds://evaporate", 1.5f, 1.0f);
    }
}
