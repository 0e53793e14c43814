#pragma once
// Worlds for tests: a World built from a text grid (one character per cell)
// and a GameServices table that records what the World asks of the rest of
// the game and answers from fields the test sets.
//
// Grid characters:
//   '.' empty            '#' solid block (code 1)   '~' goo (code 2)
//   '>' belt right (59)  '<' belt left (60)         '-' ledge (64)
//   'R' the robot        'N' the goal (Nubbo)       'C' a crate
//   'G' a green guy      'P' a pickup (type 0)
// The robot's tiles and objects:
//   's' slowing liquid (63)   'v' velcro wall (66)      'b' bouncer (61; the
//   '^' spikes (68)           'h' helmet spikes (69)        top cell marked)
//   'x' breakable block (3)   '{' one-way wall (54)     '}' one-way wall (55)
//   'K' a Computron           'T' a gun target          'B' a crate button
// Objects stand at the centre of their cell on an empty cell, in reading
// order (row by row, left to right).

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/greenguy.h"
#include "game/entities/gun_target.h"
#include "game/entities/nubbo.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace test_world {

// Fills an existing World from rows of equal length.
inline void FillFromText(World& world, const std::vector<std::string>& rows) {
    int height = static_cast<int>(rows.size());
    int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    world.InitializeGrid(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && x < static_cast<int>(rows[y].size()); ++x) {
            char ch = rows[y][x];
            uint32_t code = 0;
            Player* object = nullptr;
            switch (ch) {
                case '#':
                    code = 1;
                    break;
                case '~':
                    code = 2;
                    break;
                case '>':
                    code = 59 | kCellActive;
                    break;
                case '<':
                    code = 60 | kCellActive;
                    break;
                case '-':
                    code = 64;
                    break;
                case 'R': {
                    Robot* robot = new Robot();
                    world.robot = robot;
                    object = robot;
                    break;
                }
                case 'N': {
                    Nubbo* nubbo = new Nubbo();
                    world.nubbo = nubbo;
                    object = nubbo;
                    break;
                }
                case 'C':
                    object = new Crate();
                    break;
                case 'G':
                    object = new Greenguy();
                    break;
                case 'P':
                    object = new Pickup();
                    break;
                case 's':
                    code = 63;
                    break;
                case 'v':
                    code = 66;
                    break;
                case 'b':
                    code = 61;
                    if (y == 0 || rows[y - 1][x] != 'b') code |= 0x20000u;
                    break;
                case '^':
                    code = 68;
                    break;
                case 'h':
                    code = 69;
                    break;
                case 'x':
                    code = 3;
                    break;
                case '{':
                    code = 54;
                    break;
                case '}':
                    code = 55;
                    break;
                case 'K':
                    object = new Computron();
                    break;
                case 'T':
                    object = new GunTarget();
                    break;
                case 'B':
                    object = new CrateButton();
                    break;
                default:
                    break;
            }
            *world.GetGridPtr(x, y) = code;
            if (object) {
                object->position = world.GridToWorld(x, y);
                object->cell = IPoint(x, y);
                object->live = true;
                world.objects.Add(object);
            }
        }
    }
    if (world.robot) world.camera = world.robot->position;
}

// A new World of the given physics version filled from the rows.
inline std::unique_ptr<World> MakeWorld(const std::vector<std::string>& rows, int physics = 2) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    FillFromText(*world, rows);
    return world;
}

// Records the World's calls ("start", "begin", "actions 5", "end", ...) and
// answers from its fields.
class RecordingServices : public GameServices {
public:
    ~RecordingServices() override {
        for (CPU* cpu : app) delete cpu;
    }

    std::vector<std::string> log;
    // Masks a replay supplies, one per tick, while not empty.
    std::deque<uint32_t> replayMasks;
    bool replayActive = false;
    bool replayViewing = false;
    bool viewerHeld = false;
    bool touchControls = false;
    bool webMenuPlaying = false;
    KespRect safeArea{0.0f, 0.0f, 569.0f, 320.0f};
    KespPoint buttonPositions[5] = {
        {2.0f, 252.0f}, {412.0f, 253.0f}, {342.0f, 253.0f}, {272.0f, 253.0f}, {412.0f, 183.0f}};
    std::set<int> held;
    std::set<int> pressed;
    std::vector<CPU*> app;  // what was handed to the application

    void RecorderWorldUpdateStart(World*) override { log.push_back("start"); }
    void RecorderBeginTick(World*) override { log.push_back("begin"); }
    bool RecorderReplayActions(World*, uint32_t* mask) override {
        if (replayMasks.empty()) return false;
        *mask = replayMasks.front();
        replayMasks.pop_front();
        return true;
    }
    void RecorderActions(World*, uint32_t mask) override { log.push_back("actions " + std::to_string(mask)); }
    void RecorderEndTick(World*) override { log.push_back("end"); }
    void RecorderLevelEnded(World*) override { log.push_back("ended"); }
    bool ReplayActive() override { return replayActive; }
    bool ReplayViewing() override { return replayViewing; }
    bool ReplayViewerHeld() override { return viewerHeld; }
    int KeyBinding(int action) override { return 100 + action; }
    bool KeyState(int key) override { return held.count(key) != 0; }
    bool KeyPressed(int key) override { return pressed.count(key) != 0; }
    bool TouchControls() override { return touchControls; }
    KespRect SafeArea() override { return safeArea; }
    KespPoint ButtonPosition(int id) override { return id >= 0 && id < 5 ? buttonPositions[id] : KespPoint(); }
    void SetButtonsLaidOut(bool on) override { log.push_back(on ? "laid out" : "not laid out"); }
    void SetSongSlotStream(int slot, const char* stream) override {
        log.push_back("slot " + std::to_string(slot) + " " + stream);
    }
    void SetSongSlotPlayer(int slot, int player) override {
        log.push_back("slot " + std::to_string(slot) + " player " + std::to_string(player));
    }
    void LoadSong(int player, const String& text) override {
        log.push_back("load " + std::to_string(player) + " " + text.c());
    }
    void FadeInMusic(int slot, float seconds) override {
        log.push_back("fade in " + std::to_string(slot) + " " + std::to_string(seconds));
    }
    void FadeAllMusicExcept(int slot, float seconds) override {
        log.push_back("fade all except " + std::to_string(slot) + " " + std::to_string(seconds));
    }
    void PlaySound(const char* name, float pitch, float volume) override {
        log.push_back(std::string("sound ") + name + " " + std::to_string(pitch) + " " + std::to_string(volume));
    }
    bool AddToApplication(CPU* cpu) override {
        app.push_back(cpu);
        return true;
    }
    bool WebMenuPlaying() override { return webMenuPlaying; }
    void WebMenuPause() override { log.push_back("web pause"); }

    // Key codes of the bindings the fake hands out.
    static int Key(int action) { return 100 + action; }
    // The log entries equal to text.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& entry : log) n += entry == text;
        return n;
    }
};

}  // namespace test_world
