// Level data as a level file or a save may hold it, drawn: cells (any code,
// paint index, flags and marks), tube values, keys, keyed belts, cracks,
// bounces, the camera, zoom, belt phase, shake and flash. Drawing must never
// crash, read outside the sheets or grow them.
//
// Input: width and height bytes (1..32 each), six float32 (camera x, y,
// zoom, belt phase, shake, flash), int32 update count, then width x height
// uint32 cells, as many tube bytes, as many key bytes, then 12-byte records
// (int32 x, int32 y, int32 count) taken in turn as cracks and bounces.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    template <class T>
    T Get() {
        T value{};
        if (mAt + sizeof(T) <= mSize) std::memcpy(&value, mData + mAt, sizeof(T));
        mAt += sizeof(T);
        return value;
    }
    bool More() const { return mAt < mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

void MakeSprite(Sprite& s, int texture) {
    s.mLoaded = true;
    s.mTexture = texture;
    s.mWidth = 40;
    s.mHeight = 40;
    s.mDrawQuad = QuadT<KespPoint>(KespPoint(-20, -20), KespPoint(20, -20), KespPoint(-20, 20), KespPoint(20, 20));
    s.mTextureQuad = QuadT<KespPoint>(KespPoint(0, 0), KespPoint(1, 0), KespPoint(0, 1), KespPoint(1, 1));
}

struct Link : CPUAppLink {
    Graphics* graphics = nullptr;
    Graphics* GetGraphics() override { return graphics; }
};

struct Clock : HostServices {
    int updates = 0;
    int AppUpdateCount() override { return updates; }
};

struct Fixture {
    GraphicsBackend quiet;
    Graphics g;
    Link link;
    GraphicsSprites sprites{g};
    Bundle_Tiles tiles;
    Bundle_Play play;
    std::vector<std::unique_ptr<Sprite>> paint;

    Fixture() {
        g.SetBackend(&quiet);
        g.mPageSize = Graphics::IntSize{480, 320};
        link.graphics = &g;
        SetCPUAppLink(&link);
        SetSpriteGraphics(&sprites);
        gMath.Go();
        int id = 1;
        for (int i = 0; i < 74; ++i) MakeSprite(tiles.mTileSprites[i], id++);
        for (int i = 0; i < 470; ++i) {
            paint.push_back(std::make_unique<Sprite>());
            MakeSprite(*paint.back(), id++);
            tiles.mDisplayTiles[i] = paint.back().get();
        }
        for (int i = 0; i < 11; ++i) MakeSprite(tiles.mTubePieces[i], id++);
        MakeSprite(tiles.mBackgroundTile[0], id++);
        Sprite* singles[] = {&tiles.mBeltBase,   &tiles.mBeltStripA, &tiles.mBeltStripB, &tiles.mChevron,
                             &tiles.mSpringBase, &tiles.mSpringTop,  &play.mBubble,      &play.mHeartEmpty,
                             &play.mHeartFull,   &play.mMapButton};
        for (Sprite* s : singles) MakeSprite(*s, id++);
        for (int i = 0; i < 2; ++i) MakeSprite(play.mCrack[i], id++);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    static Clock clock;
    ScopedHost hostScope(&clock);
    Reader in(data, size);
    const int width = 1 + in.Get<uint8_t>() % 32;
    const int height = 1 + in.Get<uint8_t>() % 32;
    World world;
    world.InitializeGrid(width, height);
    world.w = 480.0f;
    world.h = 320.0f;
    world.camera.x = in.Get<float>();
    world.camera.y = in.Get<float>();
    world.zoom = in.Get<float>();
    world.beltPhase = in.Get<float>();
    world.shake = in.Get<float>();
    world.flash = in.Get<float>();
    clock.updates = in.Get<int32_t>();
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < cells; ++i) world.cells[i] = in.Get<uint32_t>();
    world.tubeMarks = new uint8_t[cells];
    for (size_t i = 0; i < cells; ++i) world.tubeMarks[i] = in.Get<uint8_t>();
    world.keyLayer.resize(cells);
    for (size_t i = 0; i < cells; ++i) world.keyLayer[i] = in.Get<uint8_t>();
    world.keyedBelts.push_back(World::KeyedBelts{3, 0.5f, 0.5f, world.beltPhase * 3.0f});
    for (int n = 0; in.More() && n < 16; ++n) {
        const int32_t x = in.Get<int32_t>();
        const int32_t y = in.Get<int32_t>();
        const int32_t count = in.Get<int32_t>();
        if (n % 2 == 0)
            world.cracks.Add(new World::CrackRecord{IPoint(x, y), count});
        else
            world.zoings.Add(SmartPointer<World::ZoingTimer>(new World::ZoingTimer{IPoint(x, y), count}));
    }
    const float zoom = world.zoom;
    world.Draw();
    fixture.g.FlushDrawBuffer();
    // The frame leaves the zoom as it found it and the sheets as they were.
    if (!(world.zoom == zoom || (world.zoom != world.zoom && zoom != zoom))) __builtin_trap();
    if (fixture.tiles.mDisplayTiles.mSize != 470 || fixture.tiles.mTubePieces.mSize != 11 ||
        fixture.tiles.mTileSprites.mSize != 74 || fixture.play.mCrack.mSize != 2)
        __builtin_trap();
    return 0;
}
