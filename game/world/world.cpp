/*
 * Builds and tears down the World and gives bounds-checked access to its cells, map bytes and
 * processor buckets. InitializeGrid allocates these layers together and ReleaseGrid frees them,
 * also when an allocation fails halfway. The constructor publishes the object through gWorld, and
 * the destructor withdraws it before freeing what the World owns. The remaining methods convert
 * between world units and cells, fade sounds by distance and decide what is worth drawing.
 */
#include "game/world/world.h"

#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_math.h"
#include "game/entities/nubbo.h"
#include "game/entities/player.h"
#include "game/entities/player_deps.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/world/processor.h"

World* gWorld = nullptr;
int32_t gPhysicsVersionOverride = 0;
KespRandom gPhysicsRand;
bool gDrawEverything = false;
bool gDrawCheck = false;

void ResetPhysicsRandom() {
    gPhysicsRand.mSeed = 0;
    gPhysicsRand.mJ = 0;
    gPhysicsRand.mK = 0;
    for (int32_t& word : gPhysicsRand.mTable) word = 0;
}

World::World() {
    ResetHitDirection();
    parked.mUnique = true;
    // An override of 0 leaves the version the member's initialiser gave, 1.
    if (gPhysicsVersionOverride != 0) physics = gPhysicsVersionOverride;
    mID = kGroupID;
    Size();
    gWorld = this;
    if (ReplayViewing()) FocusSpins(true);
}

World::~World() {
    RecorderLevelEnded(this);
    // Another World may have taken gWorld over since, so it is cleared only while it still points
    // here.
    if (gWorld == this) gWorld = nullptr;
    // The robot and the goal belong to the World even when no list holds
    // them (a goal made only to be written, a file that lists neither).
    auto listed = [this](Player* p) {
        // The search compares addresses, so the pointer is converted to its Object base first. An
        // object in a kill list counts as held too, and the destructor then doesn't delete it as a
        // stray.
        void* item = static_cast<Object*>(p);
        return objects.FindPtr(item) >= 0 || parked.FindPtr(item) >= 0 || objects.mKillList[0].FindPtr(item) >= 0 ||
               objects.mKillList[1].FindPtr(item) >= 0;
    };
    // Both strays are picked while the lists are still filled; after objects.Free() and the parked
    // loop these pointers could name deleted objects.
    Player* strayRobot = robot && !listed(robot) ? robot : nullptr;
    Player* strayGoal = nubbo && !listed(nubbo) ? nubbo : nullptr;
    objects.Free();
    effectsFront.Free();
    effectsBehindObjects.Free();
    effectsBehindTiles.Free();
    if (musicOn) AppLink::FadeAllMusicExcept(-1, 1.0f);
    // The map button is a member, not the child list's to destroy; an open
    // menu must not clear a hook inside a World that is gone.
    RemoveCPU(&mapButton);
    if (inGameMenu) inGameMenu->mHook = nullptr;
    ReleaseGrid();
    delete[] tubeMarks;
    tubeMarks = nullptr;
    for (int i = 0; i < parked.mCount; ++i) delete parked[i];
    parked.Clear();
    delete strayRobot;
    // Guards against a double delete should both pointers name one object.
    if (strayGoal != strayRobot) delete strayGoal;
    robot = nullptr;
    nubbo = nullptr;
    for (int i = 0; i < exploders.mCount; ++i) delete exploders[i];
    exploders.Clear();
    for (int i = 0; i < bossBlocks.mCount; ++i) delete bossBlocks[i];
    bossBlocks.Clear();
    for (int i = 0; i < coinBlocks.mCount; ++i) delete coinBlocks[i];
    coinBlocks.Clear();
    for (int i = 0; i < cracks.mCount; ++i) delete cracks[i];
    cracks.Clear();
}

// May run repeatedly or on a half-built grid, since each pointer is nulled after its delete. It
// leaves gridWidth and gridHeight alone, so InGrid can still hold afterwards; the accessors
// therefore test the layer pointer as well.
void World::ReleaseGrid() {
    delete[] cells;
    cells = nullptr;
    delete[] mapMemory;
    mapMemory = nullptr;
    if (superGrid) {
        // The count needs the stored dimensions, so they are zeroed only after this loop.
        int64_t buckets = static_cast<int64_t>(superGridWidth) * superGridHeight;
        for (int64_t b = 0; b < buckets; ++b) {
            PointerList<Processor*>& bucket = superGrid[b];
            for (int i = 0; i < bucket.mCount; ++i) delete bucket[i];
            bucket.Clear();
        }
        delete[] superGrid;
        superGrid = nullptr;
    }
    superGridWidth = 0;
    superGridHeight = 0;
}

IPoint World::WorldToGrid(float x, float y) {
    float vx = x >= 0.0f ? x / kCellSize : (x - kCellSize) / kCellSize;
    float vy = y >= 0.0f ? y / kCellSize : (y - kCellSize) / kCellSize;
    return IPoint(FloatToInt(vx), FloatToInt(vy));
}

// With the default origin of 20 this is the cell's centre: column 3 gives 120 + 20 = 140.
KespPoint World::GridToWorld(int x, int y) const {
    // The products wrap as int32 would.
    int32_t px = static_cast<int32_t>(static_cast<uint32_t>(x) * 40u);
    int32_t py = static_cast<int32_t>(static_cast<uint32_t>(y) * 40u);
    return KespPoint(static_cast<float>(px) + gridOrigin.x, static_cast<float>(py) + gridOrigin.y);
}

// Leaves gridOrigin out, so the rectangle starts at the cell's upper-left corner: column 3 starts
// at 120.
KespRect World::GridToWorldRect(int x, int y) {
    int32_t px = static_cast<int32_t>(static_cast<uint32_t>(x) * 40u);
    int32_t py = static_cast<int32_t>(static_cast<uint32_t>(y) * 40u);
    return KespRect(static_cast<float>(px), static_cast<float>(py), kCellSize, kCellSize);
}

void World::InitializeGrid(int width, int height) {
    ReleaseGrid();
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    gridWidth = width;
    gridHeight = height;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Nothing queued or keyed for the previous grid may carry over to the new cells.
    keyLayer.clear();
    scriptsDue.clear();
    keysThisTick.clear();
    // One bucket per 30 columns and 25 rows; the + 1 makes up for the dropped remainder. A width
    // of 65 gives 2 + 1 = 3, and an empty grid still gets one bucket.
    superGridWidth = width / 30 + 1;
    superGridHeight = height / 25 + 1;
    try {
        cells = new uint32_t[count]();
        mapMemory = new uint8_t[count]();
        objectMarks.assign(count, 0);
        superGrid =
            new PointerList<Processor*>[static_cast<size_t>(superGridWidth) * static_cast<size_t>(superGridHeight)];
    } catch (...) {
        // A grid too big for the memory left: no grid, and the caller
        // refuses the level.
        ReleaseGrid();
        // clear() alone keeps the capacity; shrink_to_fit asks for the memory back.
        objectMarks.clear();
        objectMarks.shrink_to_fit();
        // With both sizes 0, InGrid refuses every cell while the exception travels on.
        gridWidth = 0;
        gridHeight = 0;
        superGridWidth = 0;
        superGridHeight = 0;
        throw;
    }
}

// The pointer is valid only until the grid is next released or rebuilt.
uint32_t* World::GetGridPtr(int x, int y) {
    if (!InGrid(x, y) || !cells) return nullptr;
    return &cells[CellIndex(x, y)];
}

int World::GetGrid(int x, int y) const {
    if (!InGrid(x, y) || !cells) return 0;
    return CodeAt(x, y);
}

uint8_t* World::GetMapPtr(int x, int y) {
    if (!InGrid(x, y) || !mapMemory) return nullptr;
    return &mapMemory[CellIndex(x, y)];
}

// Takes bucket coordinates, not cell coordinates.
PointerList<Processor*>* World::GetSuperGrid(int bx, int by) {
    if (!superGrid || bx < 0 || by < 0 || bx >= superGridWidth || by >= superGridHeight) return nullptr;
    return &superGrid[static_cast<size_t>(bx) + static_cast<size_t>(by) * static_cast<size_t>(superGridWidth)];
}

// Full volume up to 240 units from the camera, silence beyond 540, linear between: at 390 it is 1
// - 150 / 300 = 0.5.
float World::GetVolume(KespPoint p) const {
    float d = Math::Distance(p.x, p.y, camera.x, camera.y);
    if (d < 240.0f) return 1.0f;
    if (d > 540.0f) return 0.0f;
    return 1.0f - (d - 240.0f) / 300.0f;
}

// With gDrawCheck set, the call reseeds gRand and resets the drawing state before it answers, even
// when gDrawEverything makes the answer true.
bool World::InDrawView(KespPoint p, float margin) {
    if (gDrawCheck) {
        // Culled and unculled drawings of one frame must start alike.
        gRand.Seed(1);
        if (Graphics* g = G()) {
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
            g->RenderWhite(false);
            g->RenderNormal();
        }
    }
    if (gDrawEverything) return true;
    // The margin widens the view on all four sides and the borders count as inside: with
    // drawView.x at 100 and a margin of 40, a point at x = 60 still passes the left test.
    float left = drawView.x - margin;
    float top = drawView.y - margin;
    float right = drawView.x + drawView.w + margin;
    float bottom = drawView.y + drawView.h + margin;
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool World::RobotHasHelmet() const { return player_deps::RobotHasHelmetApp(robot); }
