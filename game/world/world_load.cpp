// Level loading: the level loader, the old chunked layout of the World in
// both directions and the one-cell level that shows why a level was refused.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "engine/app/kesp_console.h"
#include "game/entities/acid.h"
#include "game/entities/drip.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/robot.h"
#include "game/levels/level_file.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

int32_t gRedChildren = 0;

namespace {

// Grids beyond this many cells are refused as damage.
constexpr int64_t kWorldLoadMaxCells = 0x4000000;

const char kDamaged[] = "the file is damaged";

// Longest opening message a level file can ask for: 1000 ticks.
constexpr float kMaxOpeningTime = 250.0f;

// Bytes of the current chunk's values not yet read.
int64_t BytesLeft(SaveGame& save) {
    SaveGame::Chunk* chunk = save.mCurrent;
    if (!chunk) return 0;
    int64_t left = static_cast<int64_t>(chunk->mData.mSize) - chunk->mData.mCursor;
    return left < 0 ? 0 : left;
}

// The table id of an object's class (a phage of physics 1 carries the
// radio's kind in its kind field).
int KindIdOf(Player* object) {
    if (dynamic_cast<Phage*>(object)) return kKindPhage;
    return object->kind;
}

void StartOpeningZoom(World& world) {
    world.zoomPlaying = true;
    world.zoom = 1.0f;
    world.zoomStep = 0.005f;
    world.flash = 0.0f;
    world.shake = 0.0f;
    // A refused level keeps the message that says why.
    if (!world.levelRefused) world.messageTime = 0.0f;
}

}  // namespace

void World::LoadRefusalLevel(const String& reason) {
    gConsole.Out("Level refused: %s", reason.c());
    // Whatever a damaged read left goes first.
    objects.Free();
    for (int i = 0; i < parked.mCount; ++i) delete parked[i];
    parked.Clear();
    robot = nullptr;
    nubbo = nullptr;
    radioTexts.Clear();
    bossDeaths.Reset();
    computerDoors.Reset();
    virusDoors.Reset();
    for (int i = 0; i < exploders.mCount; ++i) delete exploders[i];
    exploders.Clear();
    for (int i = 0; i < cracks.mCount; ++i) delete cracks[i];
    cracks.Clear();
    for (int i = 0; i < bossBlocks.mCount; ++i) delete bossBlocks[i];
    bossBlocks.Clear();
    for (int i = 0; i < coinBlocks.mCount; ++i) delete coinBlocks[i];
    coinBlocks.Clear();
    delete[] tubeMarks;
    tubeMarks = nullptr;
    InitializeGrid(1, 1);
    robot = new Robot();
    nubbo = new Nubbo();
    nubbo->position = KespPoint(-9999.0f, -9999.0f);
    nubbo->gone = true;
    objects.Add(robot);
    objects.Add(nubbo);
    robot->position = GridToWorld(0, 0);
    respawnPoint = robot->position;
    camera = robot->position;
    nubboLost = true;
    levelRefused = true;
    refusalReason = reason;
    AddMessage(reason, String("THIS LEVEL CAN'T BE PLAYED"), 3.0f);
}

void World::LoadLevel(String path, bool versionOne) {
    ResetHitDirection();
    if (LoadQuorletLevel(path)) {
        if (robot) robot->FixPosition(true);
        StartOpeningZoom(*this);
        if (song >= 4) song = 0;
        StartMusic();
        RecorderLevelStarted(this, path, versionOne);
        return;
    }

    SaveGame save;
    save.mVersion = versionOne ? 1 : 16;
    // A level loads as it ever did: bytes after a whole level are passed
    // over, and of one cut short (or with a count past its end) what could be
    // read loads; recordings of such levels play on them as they were.
    const bool opened = save.Loading(path) || save.ReadInPart();
    levelHash = HashLevelContent(path);
    gPhysicsRand.Seed(levelHash);
    for (int player = 0; player < 3; ++player) UnloadLevelSong(player);

    if (!opened) {
        LoadRefusalLevel(String("the file can't be read"));
    } else {
        // The header (name and tags) is not the World's.
        save.StartChunk();
        save.EndChunk();
        syncFault = String("");
        try {
            Sync(save);
        } catch (const std::bad_alloc&) {
            syncFault = String(kLevelTooBig);
        } catch (const std::length_error&) {
            syncFault = String(kLevelTooBig);
        }
        if (syncFault.c()[0] != '\0') {
            LoadRefusalLevel(syncFault);
        } else {
            PositionPlayers(true);
            if (robot) respawnPoint = robot->position;
            respawnSong = song;
        }
    }

    // The file's message time shows the level's own message as it opens
    // (at most 20 s: the time comes from the file).
    const float opening = levelRefused ? 0.0f : std::min(messageTime, kMaxOpeningTime);
    StartOpeningZoom(*this);
    if (opening > 0.0f && !conversionOnly) ShowOpeningMessage(opening);
    if (!conversionOnly && robot) robot->FixPosition(true);
    if (song >= 4) song = 0;
    if (!conversionOnly) {
        StartMusic();
        RecorderLevelStarted(this, path, versionOne);
    }
}

void World::Sync(SaveGame& save) {
    const bool loading = !save.mSaving;
    if (loading) {
        syncFault = String("");
        ResetHitDirection();
    }

    // Marks a read that stops on damage; each stop closes its open chunks.
    auto fault = [this]() { syncFault = String(kDamaged); };
    // A stored count: false (damage) when its entries cannot fit in the
    // bytes left of the chunk. A negative count means no entries.
    auto countFits = [&save, loading](int& count, int64_t entryBytes) {
        if (count < 0) count = 0;
        if (!loading) return true;
        return static_cast<int64_t>(count) * entryBytes <= BytesLeft(save);
    };

    // 0. A World without a goal object gets an inactive one to write.
    if (!loading && !nubbo) {
        nubbo = new Nubbo();
        nubbo->position = KespPoint(-9999.0f, -9999.0f);
        nubbo->gone = true;
    }

    // 1. The grid and its radio texts.
    save.StartChunk();
    {
        int width = save.Sync(gridWidth);
        int height = save.Sync(gridHeight);
        if (loading) {
            int64_t count = static_cast<int64_t>(width) * height;
            if (width <= 0 || height <= 0 || count > kWorldLoadMaxCells || count * 4 > BytesLeft(save)) {
                fault();
                save.EndChunk();
                return;
            }
            InitializeGrid(width, height);
        }
        int64_t count = static_cast<int64_t>(gridWidth) * gridHeight;
        if (count > 0 && count <= kWorldLoadMaxCells && cells && mapMemory) {
            // Cell words are stored little-endian, as this machine holds them.
            save.Sync(cells, static_cast<int>(count * 4));
            save.Sync(mapMemory, static_cast<int>(count));
        }

        save.StartChunk();
        int texts = save.Sync(radioTexts.mCount);
        if (!countFits(texts, 12)) {
            fault();
            save.EndChunk();
            save.EndChunk();
            return;
        }
        if (loading)
            while (radioTexts.mCount < texts) radioTexts.Add(SmartPointer<RadioText>(new RadioText()));
        for (int i = 0; i < texts; ++i) {
            RadioText* text = radioTexts[i].Get();
            save.Sync(&text->cell);
            save.Sync(&text->text);
        }
        save.EndChunk();
    }
    save.EndChunk();

    // 2. The robot's position.
    save.StartChunk();
    {
        if (loading) {
            robot = new Robot();
            objects.Add(robot);
        }
        KespPoint at = robot ? robot->position : KespPoint();
        save.Sync(&at);
        if (robot) robot->position = at;
        if (loading) camera = at;
    }
    save.EndChunk();

    // 3. The goal's position.
    save.StartChunk();
    {
        if (loading) {
            nubbo = new Nubbo();
            objects.Add(nubbo);
        }
        save.Sync(&nubbo->position);
    }
    save.EndChunk();

    // 4. The settings.
    save.StartChunk();
    save.Sync(&messageText);
    save.Sync(&messageTitle);
    save.Sync(&messageTime);
    save.Sync(&respawnPoint);
    save.Sync(&flash);
    save.Sync(&shake);
    save.Sync(&zoom);
    save.Sync(&cameraShift);
    save.Sync(&respawnSong);
    save.Sync(&robotDied);
    save.Sync(&coins);
    save.Sync(&coinsTotal);
    save.Sync(&coinBlockDelay);
    save.Sync(&nubboLost);
    save.Sync(&beltSpeed);
    save.Sync(&beltTarget);
    if (beltSpeed == 0.0f) beltSpeed = 0.5f;
    if (beltTarget == 0.0f) beltTarget = beltSpeed;
    beltTarget = std::clamp(beltTarget, -1.1f, 1.1f);
    save.Sync(&songTexts[0]);
    save.Sync(&songTexts[1]);
    save.Sync(&songTexts[2]);
    save.EndChunk();

    // 5. The continuation flag, among the enclosing chunk's own values.
    if (!save.Sync(true) && loading) return;

    // 6. The state.
    std::vector<KespRect> computerRects;
    std::vector<KespRect> virusRects;
    save.StartChunk();
    {
        save.Sync(&musicOn);
        save.Sync(&respawnPoint);
        save.Sync(&respawnSong);
        save.Sync(&song);
        save.Sync(&songChangePending);
        save.Sync(&nextSong);
        save.Sync(&songChangeDelay);
        IPoint placeholder(0, 0);
        save.Sync(&placeholder);
        save.Sync(&bossBlockDelay);
        save.Sync(&fade);
        save.Sync(&fadeStep);
        save.Sync(&shownTime);
        save.Sync(&ticksPlayed);
        save.Sync(&deathTicks);
        save.Sync(&bonusTicks);
        save.Sync(&won);
        save.Sync(&timerCatchUp);
        save.Sync(&coinBlockDelay);

        int deaths = save.Sync(bossDeaths.mSize);
        if (!countFits(deaths, 8)) {
            fault();
            save.EndChunk();
            return;
        }
        if (loading || physics < 2) {
            // Only a physics-2 writer keeps the cells; everyone else has
            // cells (0, 0).
            bossDeaths.Reset();
            for (int i = 0; i < deaths; ++i) bossDeaths.Add(IPoint(0, 0));
        }
        for (int i = 0; i < deaths; ++i) save.Sync(&bossDeaths[i]);

        for (RectComplex* area : {&computerDoors, &virusDoors}) {
            int rects = save.Sync(area->GetCount());
            if (!countFits(rects, 16)) {
                fault();
                save.EndChunk();
                return;
            }
            if (loading)
                while (area->GetCount() < rects) area->AppendRect(0.0f, 0.0f, 0.0f, 0.0f);
            for (int i = 0; i < rects && i < area->GetCount(); ++i) save.Sync(area->mRects[i]);
        }
    }
    save.EndChunk();

    // 7. The robot.
    save.StartChunk();
    if (loading) {
        if (robot) {
            objects.Remove(robot);
            delete robot;
        }
        robot = new Robot();
        objects.Add(robot);
    }
    if (robot) robot->Sync(save);
    save.EndChunk();

    // 8. The goal object.
    save.StartChunk();
    if (loading) {
        if (nubbo) {
            objects.Remove(nubbo);
            delete nubbo;
        }
        nubbo = new Nubbo();
        objects.Add(nubbo);
    }
    nubbo->Sync(save);
    save.EndChunk();

    // 9. The objects, from both lists.
    std::vector<Player*> saved;
    save.StartChunk();
    {
        if (!loading) {
            auto gather = [&](Player* object) {
                if (!object || object->IsKilled() || object == robot || object == nubbo || object->kind == kKindPlayer)
                    return;
                saved.push_back(object);
            };
            for (int i = 0; i < objects.mCount; ++i) gather(dynamic_cast<Player*>(objects[i]));
            for (int i = 0; i < parked.mCount; ++i) gather(parked[i]);
        }
        int count = save.Sync(static_cast<int>(saved.size()));
        if (!countFits(count, 4)) {
            fault();
            save.EndChunk();
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (loading) {
                int kind = save.Sync(0);
                Player* object = CreatePlayerByID(kind);
                // The chunks of the objects that follow cannot be found.
                if (!object) break;
                object->Sync(save);
                // The phage list follows the flag as read, so that the list
                // never keeps an object that forgets it is there.
                if (Phage* phage = dynamic_cast<Phage*>(object)) {
                    if (!phage->inPhageList)
                        gPhageList.Remove(phage);
                    else if (gPhageList.Find(phage) < 0)
                        gPhageList.Add(phage);
                }
                saved.push_back(object);
            } else {
                save.Sync(KindIdOf(saved[i]));
                saved[i]->Sync(save);
            }
        }
        if (loading)
            for (Player* object : saved) objects.Add(object);
    }
    save.EndChunk();

    // 10. The exploders.
    save.StartChunk();
    {
        int count = save.Sync(exploders.mCount);
        if (!countFits(count, 12)) {
            fault();
            save.EndChunk();
            return;
        }
        if (loading)
            for (int i = 0; i < count; ++i) exploders.Add(new Exploder());
        int first = loading ? exploders.mCount - count : 0;
        for (int i = 0; i < count; ++i) {
            Exploder* exploder = exploders[first + i];
            save.Sync(&exploder->cell);
            save.Sync(&exploder->ticksLeft);
        }
    }
    save.EndChunk();

    // 11. The tube marks.
    uint8_t* readTubes = nullptr;
    bool tubesRead = false;
    save.StartChunk();
    {
        int64_t count = static_cast<int64_t>(gridWidth) * gridHeight;
        if (save.SyncNotNull(tubeMarks) && count > 0 && count <= kWorldLoadMaxCells) {
            if (loading) {
                readTubes = new uint8_t[static_cast<size_t>(count)]();
                save.Sync(readTubes, static_cast<int>(count));
                tubesRead = true;
            } else {
                save.Sync(tubeMarks, static_cast<int>(count));
            }
        }
    }
    save.EndChunk();

    // 12. The physics-2 state.
    std::vector<int> objectOrder;
    std::vector<int> parkedOrder;
    std::vector<int> phageOrder;
    std::vector<int> acidDrips;
    bool haveOrder = false;
    if (physics >= 2) {
        haveOrder = !loading || (save.mCurrent && save.mCurrent->mNextChild < save.mCurrent->mChildren.mCount);
        std::map<Player*, int> indexOf;
        for (size_t i = 0; i < saved.size(); ++i) indexOf[saved[i]] = static_cast<int>(i);
        auto indexFor = [&](Object* o) -> int {
            if (o == robot) return -1;
            if (o == nubbo) return -2;
            auto it = indexOf.find(dynamic_cast<Player*>(o));
            return it == indexOf.end() ? -3 : it->second;
        };

        save.StartChunk();
        bool ok = true;
        save.Sync(&camera);
        save.Sync(&cameraFollow);
        save.Sync(&cameraClose);
        save.Sync(&parkCheckCountdown);
        save.Sync(&activeView);
        save.Sync(&ambientView);
        save.Sync(&wakeView);
        save.Sync(&beltPhase);
        save.Sync(&ticksRun);
        save.Sync(&redBossSerial);
        save.Sync(&gRedChildren);
        int crackCount = save.Sync(cracks.mCount);
        if (!countFits(crackCount, 12)) {
            ok = false;
        } else {
            if (loading)
                for (int i = 0; i < crackCount; ++i) cracks.Add(new CrackRecord());
            int first = loading ? cracks.mCount - crackCount : 0;
            for (int i = 0; i < crackCount; ++i) {
                CrackRecord* crack = cracks[first + i];
                save.Sync(&crack->cell);
                save.Sync(&crack->hits);
            }
        }

        // An index list: written from the given entries, read into out.
        auto syncList = [&](std::vector<int> entries, std::vector<int>& out) {
            int n = save.Sync(static_cast<int>(entries.size()));
            if (!countFits(n, 4)) return false;
            if (loading) entries.assign(static_cast<size_t>(n), 0);
            for (int i = 0; i < n; ++i) save.Sync(&entries[static_cast<size_t>(i)]);
            out = std::move(entries);
            return true;
        };
        std::vector<int> written;
        if (ok && !loading)
            for (int i = 0; i < objects.mCount; ++i)
                if (int index = indexFor(objects[i]); index != -3) written.push_back(index);
        ok = ok && syncList(written, objectOrder);
        written.clear();
        if (ok && !loading)
            for (int i = 0; i < parked.mCount; ++i)
                if (int index = indexFor(parked[i]); index != -3) written.push_back(index);
        ok = ok && syncList(written, parkedOrder);
        written.clear();
        if (ok && !loading) {
            for (int i = 0; i < gPhageList.mCount; ++i) {
                auto it = indexOf.find(gPhageList[i]);
                if (it != indexOf.end()) written.push_back(it->second);
            }
        }
        ok = ok && syncList(written, phageOrder);
        written.clear();
        if (ok && !loading) {
            for (Player* object : saved) {
                if (object->kind != kKindAcid) continue;
                Acid* acid = dynamic_cast<Acid*>(object);
                auto it = acid ? indexOf.find(acid->drip) : indexOf.end();
                written.push_back(it == indexOf.end() ? -1 : it->second);
            }
        }
        ok = ok && syncList(written, acidDrips);
        save.EndChunk();
        if (!ok) {
            delete[] readTubes;
            fault();
            return;
        }
    }

    if (loading) {
        // 1. The door rectangles as read.
        // Appended as they are: adding would merge and split them.
        RectComplex computerCopy;
        computerCopy.AppendAll(computerDoors);
        RectComplex virusCopy;
        virusCopy.AppendAll(virusDoors);
        // 2. Objects from the cells still in the grid.
        PositionPlayers(true);
        // 3. The tube marks as read.
        delete[] tubeMarks;
        tubeMarks = tubesRead ? readTubes : nullptr;
        if (!tubesRead) delete[] readTubes;
        // 4. A physics-2 World takes back its doors and its orders.
        if (physics >= 2) {
            computerDoors.Reset();
            computerDoors.AppendAll(computerCopy);
            virusDoors.Reset();
            virusDoors.AppendAll(virusCopy);
            if (haveOrder) {
                const int readCount = static_cast<int>(saved.size());
                auto named = [&](int index) -> Player* {
                    if (index == -1) return robot;
                    if (index == -2) return nubbo;
                    if (index >= 0 && index < readCount) return saved[static_cast<size_t>(index)];
                    return nullptr;
                };
                std::vector<Object*> before;
                for (int i = 0; i < objects.mCount; ++i) before.push_back(objects[i]);
                for (int i = 0; i < parked.mCount; ++i) before.push_back(parked[i]);
                while (objects.mCount > 0) objects.Remove(objects[0]);
                parked.Clear();
                // An object stands in one list only, once.
                auto placed = [&](Object* o) {
                    Player* p = dynamic_cast<Player*>(o);
                    return objects.Find(o) >= 0 || (p && parked.Find(p) >= 0);
                };
                for (int index : objectOrder)
                    if (Player* o = named(index); o && !placed(o)) objects.Add(o);
                for (int index : parkedOrder)
                    if (Player* o = named(index); o && !placed(o)) parked.Add(o);
                // Objects the orders leave out stay owned by the live list;
                // the robot and the goal object only where the file put them.
                for (Object* o : before)
                    if (o != robot && o != nubbo && !placed(o)) objects.Add(o);

                for (Player* object : saved) {
                    if (Phage* phage = dynamic_cast<Phage*>(object)) {
                        gPhageList.Remove(phage);
                        phage->inPhageList = false;
                    }
                }
                for (int index : phageOrder) {
                    Phage* phage = dynamic_cast<Phage*>(named(index));
                    if (!phage || index < 0 || gPhageList.Find(phage) >= 0) continue;
                    gPhageList.Add(phage);
                    phage->inPhageList = true;
                }
                size_t next = 0;
                for (Player* object : saved) {
                    if (object->kind != kKindAcid) continue;
                    if (next >= acidDrips.size()) break;
                    int index = acidDrips[next++];
                    Acid* acid = dynamic_cast<Acid*>(object);
                    if (!acid) continue;
                    acid->drip = index >= 0 && index < readCount
                                     ? dynamic_cast<Drip*>(saved[static_cast<size_t>(index)])
                                     : nullptr;
                }
            }
        }
    } else {
        delete[] readTubes;
    }

    if (!left) musicOn = true;
}
