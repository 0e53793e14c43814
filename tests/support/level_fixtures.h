#pragma once
// The old-format level fixtures (tests/fixtures/levels), made from code:
// tools/make_level_fixtures writes them, the tests compare the files with a
// fresh build of the same bytes and load them, the benchmark and the fuzz
// seeds use them too.
//
//   minimal_v1   version 1: header, grid with its radio texts, robot and goal
//                positions and settings, no continuation flag; every object
//                still stands in the grid as a cell code.
//   full_v16     version 16: a physics-1 World written by World::Sync
//                (chunks 1-11) whose grid still holds its object cells, with
//                a few objects, radio texts, boss deaths, exploders and tubes.
//   physics2_v16 version 16: a physics-2 World written by World::Sync, its
//                objects made by hand in a chosen order, one parked, a phage,
//                an acid drop and its drip, cracks (chunks 1-12).
//
// Cell characters of the pictures:
//   '#' 1 block   '~' 2 goo (paint 200)   '=' 2 goo (paint 240)
//   'p' 4 pickup  'c' 20 computron  'r' 21 red guy   'P' 25 pickup (type 10)
//   'D' 32 computer door  'B' 37 boss block  'H' 38 hub  'S' 39 crystal slot
//   'T' 40 telepad  'G' 48 gun target  'V' 49 virus door  'g' 53 greenguy
//   '$' 57 coin  'K' 58 coin block  '>' 59 belt  '6' 61  '_' 64 ledge
//   'W' 70 radio  'E' 73 monster energy

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/acid.h"
#include "game/entities/buzzoid.h"
#include "game/entities/drip.h"
#include "game/entities/greenguy.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace level_fixtures {

inline uint32_t CellOf(char ch) {
    switch (ch) {
        case '#':
            return 1;
        case '~':
            return 2u | (200u << 7) | 0x800000u;
        case '=':
            return 2u | (240u << 7) | 0x800000u;
        case 'p':
            return 4;
        case 'c':
            return 20;
        case 'r':
            return 21;
        case 'P':
            return 25;
        case 'D':
            return 32;
        case 'B':
            return 37;
        case 'H':
            return 38;
        case 'S':
            return 39;
        case 'T':
            return 40;
        case 'G':
            return 48;
        case 'V':
            return 49;
        case 'g':
            return 53;
        case '$':
            return 57;
        case 'K':
            return 58;
        case '>':
            return 59;
        case '6':
            return 61;
        case '_':
            return 64;
        case 'W':
            return 70;
        case 'E':
            return 73;
        default:
            return 0;
    }
}

// The cell words of a picture, row by row.
inline std::vector<uint32_t> CellsOf(const std::vector<std::string>& rows) {
    std::vector<uint32_t> words;
    for (const std::string& row : rows)
        for (char ch : row) words.push_back(CellOf(ch));
    return words;
}

// Lays a picture into a World's grid.
inline void FillGrid(World& world, const std::vector<std::string>& rows) {
    int height = static_cast<int>(rows.size());
    int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    world.InitializeGrid(width, height);
    std::vector<uint32_t> words = CellsOf(rows);
    for (size_t i = 0; i < words.size(); ++i) world.cells[i] = words[i];
}

// The level header every fixture carries: number, name, tag mask and the
// four further values.
inline void WriteHeader(SaveGame& save, const char* name, long long tags) {
    save.StartChunk();
    int number = -1;
    String text(name);
    int a = 0;
    bool b = false;
    bool c = false;
    int d = 0;
    save.Sync(&number);
    save.Sync(&text);
    save.Sync(&tags);
    save.Sync(&a);
    save.Sync(&b);
    save.Sync(&c);
    save.Sync(&d);
    save.EndChunk();
}

inline std::string Bytes(SaveGame& save) {
    IOBuffer buffer;
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    return std::string(buffer.mData ? buffer.mData : "", static_cast<size_t>(buffer.mSize));
}

inline const std::vector<std::string>& MinimalRows() {
    static const std::vector<std::string> rows = {
        "########",  //
        "#......#",  //
        "#....p.#",  //
        "#..$...#",  //
        "########",
    };
    return rows;
}

// A version-1 level laid out value by value, as the old editor wrote them.
inline std::string MinimalV1() {
    SaveGame save;
    save.mVersion = 1;
    save.Saving(String("minimal_v1.nubbo"));
    WriteHeader(save, "Minimal", 0);
    const std::vector<std::string>& rows = MinimalRows();
    int width = static_cast<int>(rows[0].size());
    int height = static_cast<int>(rows.size());
    std::vector<uint32_t> words = CellsOf(rows);
    std::vector<uint8_t> map(words.size(), 0);
    save.StartChunk();
    save.Sync(&width);
    save.Sync(&height);
    save.Sync(words.data(), static_cast<int>(words.size() * 4));
    save.Sync(map.data(), static_cast<int>(map.size()));
    save.StartChunk();
    int texts = 0;
    save.Sync(&texts);
    save.EndChunk();
    save.EndChunk();
    KespPoint robot(100.0f, 140.0f);
    KespPoint goal(260.0f, 140.0f);
    save.StartChunk();
    save.Sync(&robot);
    save.EndChunk();
    save.StartChunk();
    save.Sync(&goal);
    save.EndChunk();
    save.StartChunk();
    String body("Find the way out.");
    String title("MINIMAL");
    float messageTime = 2.0f;
    KespPoint respawn = robot;
    float zero = 0.0f;
    float zoom = 1.0f;
    KespPoint shift;
    int respawnSong = 2;
    bool died = false;
    int coins = 0;
    int coinsTotal = 0;
    int coinBlockDelay = 0;
    bool lost = false;
    float beltSpeed = 0.0f;   // read as 0.5
    float beltTarget = 3.0f;  // read as 1.1
    String song("");
    save.Sync(&body);
    save.Sync(&title);
    save.Sync(&messageTime);
    save.Sync(&respawn);
    save.Sync(&zero);
    save.Sync(&zero);
    save.Sync(&zoom);
    save.Sync(&shift);
    save.Sync(&respawnSong);
    save.Sync(&died);
    save.Sync(&coins);
    save.Sync(&coinsTotal);
    save.Sync(&coinBlockDelay);
    save.Sync(&lost);
    save.Sync(&beltSpeed);
    save.Sync(&beltTarget);
    save.Sync(&song);
    save.Sync(&song);
    save.Sync(&song);
    save.EndChunk();
    return Bytes(save);
}

inline const std::vector<std::string>& FullRows() {
    static const std::vector<std::string> rows = {
        "####################",  //
        "#..................#",  //
        "#.p...c...$..W.....#",  //
        "#.....#####..._____#",  //
        "#..H.S...T..B..D.V.#",  //
        "#.......g.......G..#",  //
        "#~=..r.........K...#",  //
        "#~=>>>>......P.....#",  //
        "#~=................#",  //
        "####################",
    };
    return rows;
}

// A World in the middle of a run, whatever its physics version: grid,
// robot, goal and the run state the layout stores.
inline void FillRunState(World& world) {
    world.messageText = String("Keep going.");
    world.messageTitle = String("HELLO");
    world.messageTime = 1.5f;
    world.flash = 0.25f;
    world.shake = 0.5f;
    world.zoom = 0.875f;
    world.cameraShift = KespPoint(3.0f, -4.0f);
    world.robotDied = true;
    world.coins = 2;
    world.coinsTotal = 5;
    world.coinBlockDelay = 7;
    world.nubboLost = false;
    world.beltSpeed = 0.75f;
    world.beltTarget = -0.5f;
    world.songTexts[1] = String("song two");
    world.song = 2;
    world.songChangePending = true;
    world.nextSong = 3;
    world.songChangeDelay = 40;
    world.bossBlockDelay = 3;
    world.fade = 0.5f;
    world.fadeStep = -0.05f;
    world.shownTime = 1234;
    world.ticksPlayed = 1200;
    world.deathTicks = 11;
    world.bonusTicks = 22;
    world.won = false;
    world.timerCatchUp = 4;
}

inline std::string FullV16() {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    FillGrid(*world, FullRows());
    world->mapMemory[21] = 3;
    world->mapMemory[42] = 5;
    world->robot = new Robot();
    world->robot->position = world->GridToWorld(4, 8);
    world->robot->maxHealth = 4;
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    world->nubbo->position = world->GridToWorld(17, 8);
    world->objects.Add(world->nubbo);
    Buzzoid* buzzoid = new Buzzoid();
    buzzoid->position = world->GridToWorld(10, 1);
    world->objects.Add(buzzoid);
    Lever* lever = new Lever();
    lever->position = world->GridToWorld(14, 8);
    world->objects.Add(lever);
    Greenguy* parkedGuy = new Greenguy();
    parkedGuy->position = world->GridToWorld(3, 1);
    world->parked.Add(parkedGuy);
    FillRunState(*world);
    world->musicOn = false;  // a World that was not left reads back with it on
    world->respawnPoint = world->robot->position;
    auto text = SmartPointer<World::RadioText>(new World::RadioText());
    text->cell = IPoint(13, 2);
    text->text = String("Hello from the radio.");
    world->radioTexts.Add(text);
    world->bossDeaths.Add(IPoint(12, 4));
    world->bossDeaths.Add(IPoint(5, 5));
    world->computerDoors.Add(15.0f, 4.0f, 1.0f, 1.0f);
    world->virusDoors.Add(17.0f, 4.0f, 1.0f, 1.0f);
    World::Exploder* exploder = new World::Exploder();
    exploder->cell = IPoint(8, 3);
    exploder->ticksLeft = 12;
    world->exploders.Add(exploder);
    size_t count = static_cast<size_t>(world->gridWidth) * static_cast<size_t>(world->gridHeight);
    world->tubeMarks = new uint8_t[count]();
    world->tubeMarks[4 * 20 + 4] = 1;

    SaveGame save;
    save.mVersion = 16;
    save.Saving(String("full_v16.nubbo"));
    WriteHeader(save, "Full", 5);
    world->Sync(save);
    return Bytes(save);
}

inline const std::vector<std::string>& Physics2Rows() {
    static const std::vector<std::string> rows = {
        "############",  //
        "#..........#",  //
        "#.......E..#",  //
        "#...####...#",  //
        "#..........#",  //
        "#..........#",  //
        "#~.....#...#",  //
        "############",
    };
    return rows;
}

// Writes the physics-2 World, in a state that reads back as it was (no cell
// that the pass marks or turns into an object); order receives the (kind, x, y) of objects
// then parked as written.
inline std::string Physics2V16(std::vector<std::string>* order = nullptr) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 2;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    FillGrid(*world, Physics2Rows());
    World& w = *world;
    auto place = [&w](Player* object, int x, int y) {
        object->position = w.GridToWorld(x, y);
        object->cell = IPoint(x, y);
        object->live = true;
        return object;
    };
    Pickup* pickup = new Pickup();
    pickup->type = 21;
    w.objects.Add(place(pickup, 2, 2));
    w.robot = new Robot();
    w.objects.Add(place(w.robot, 5, 6));
    Drip* drip = new Drip();
    w.objects.Add(place(drip, 9, 1));
    Acid* acid = new Acid();
    acid->drip = drip;
    w.objects.Add(place(acid, 9, 2));
    w.nubbo = new Nubbo();
    w.objects.Add(place(w.nubbo, 10, 6));
    Phage* phage = new Phage();
    w.objects.Add(place(phage, 4, 4));
    MonsterEnergy* energy = new MonsterEnergy();
    w.objects.Add(place(energy, 8, 2));
    Greenguy* guy = new Greenguy();
    w.parked.Add(place(guy, 3, 5));
    Buzzoid* buzzoid = new Buzzoid();
    w.parked.Add(place(buzzoid, 8, 4));
    FillRunState(w);
    w.respawnPoint = w.robot->position;
    w.camera = KespPoint(210.0f, 150.0f);
    w.cameraFollow = 0.5f;
    w.cameraClose = false;
    w.parkCheckCountdown = 9;
    w.activeView = KespRect(-100.0f, -80.0f, 700.0f, 500.0f);
    w.ambientView = KespRect(-50.0f, -40.0f, 600.0f, 400.0f);
    w.wakeView = KespRect(-200.0f, -160.0f, 900.0f, 700.0f);
    w.beltPhase = 0.125f;
    w.ticksRun = 4321;
    w.redBossSerial = 2;
    w.bossDeaths.Add(IPoint(6, 3));
    w.computerDoors.Add(1.0f, 1.0f, 2.0f, 1.0f);
    // Stored rectangles come back as they are, overlaps included.
    w.virusDoors.AppendRect(4.0f, 1.0f, 2.0f, 2.0f);
    w.virusDoors.AppendRect(5.0f, 1.0f, 2.0f, 2.0f);
    World::CrackRecord* crack = new World::CrackRecord();
    crack->cell = IPoint(5, 3);
    crack->hits = 2;
    w.cracks.Add(crack);

    if (order) {
        order->clear();
        for (int i = 0; i < w.objects.mCount; ++i) {
            Player* p = static_cast<Player*>(w.objects[i]);
            order->push_back("o " + std::to_string(p->kind) + " " + std::to_string(p->position.x) + " " +
                             std::to_string(p->position.y));
        }
        for (int i = 0; i < w.parked.mCount; ++i) {
            Player* p = w.parked[i];
            order->push_back("p " + std::to_string(p->kind) + " " + std::to_string(p->position.x) + " " +
                             std::to_string(p->position.y));
        }
    }

    SaveGame save;
    save.mVersion = 16;
    save.Saving(String("physics2_v16.nubbo"));
    WriteHeader(save, "Physics two", 0);
    w.Sync(save);
    return Bytes(save);
}

// The fixtures by file name.
struct Fixture {
    const char* name;
    std::string (*make)();
};
inline std::string Physics2Bytes() { return Physics2V16(nullptr); }
inline const std::vector<Fixture>& All() {
    static const std::vector<Fixture> all = {
        {"minimal_v1.nubbo", MinimalV1},
        {"full_v16.nubbo", FullV16},
        {"physics2_v16.nubbo", Physics2Bytes},
    };
    return all;
}

}  // namespace level_fixtures
