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
// Doors, boss blocks and plates:
//   'r' 's' red gate upper (14) / lower (15)     'g' 'h' green gate (16 / 17)
//   'b' 'c' blue gate upper (18) / lower (19)    'y' 'z' gold gate (51 / 52)
//   'D' computer door (0x20)  'V' virus door (0x31)  'X' boss block (0x25)
//   '1' '2' '3' touch plates of songs 1-3 (codes 33-35)
//   '%' brick (3)        '*' explosive (0x1D)       'x' explosive (0x1E)
//   'm' meltable (0x2F)  '$' coin block (0x3A)      'B' boss block (0x25)
//   'K' a Computron      'E' a red guy (an enemy)
// '$' and 'B' are also listed in coinBlocks and bossBlocks ('X' is not).
//   'H' a teleporter hub on its block (38)   'W' a hub taking its pads
//   clockwise, on its block (43)   'S' a crystal slot on its block (39)
//   'T' a telepad (cell left empty, as loading leaves it)
//   '(' one-way wall, passable leftwards, with its look (0x36, active)
//   ')' the same rightwards (0x37)  'J' spring top (0x3D, mark 1)
//   'j' spring below the top (mark 2)  'o' rising bubbles (0x3F)
//   'f' shimmering field (0x40)  'p' block painted with paint picture 1
// The robot's tiles and objects:
//   'l' slowing liquid (63)   'v' velcro wall (66)      'u' bouncer (61; the
//   '^' spikes (68)           'i' helmet spikes (69)        top cell marked)
//   '{' one-way wall (54)     '}' one-way wall (55)
//   'Y' a gun target          'O' a crate button
// Objects stand at the centre of their cell on an empty cell, in reading
// order (row by row, left to right).

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/kesp_sound.h"
#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/greenguy.h"
#include "game/entities/gun_target.h"
#include "game/entities/nubbo.h"
#include "game/entities/pickup.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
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
                case 'r':
                case 's':
                case 'g':
                case 'h':
                case 'b':
                case 'c':
                case 'y':
                case 'z': {
                    static const std::string kGates = "rsghbcyz";
                    static const uint32_t kGateCodes[] = {14, 15, 16, 17, 18, 19, 51, 52};
                    code = kGateCodes[kGates.find(ch)];
                    break;
                }
                case 'D':
                    code = 0x20;
                    break;
                case 'V':
                    code = 0x31;
                    break;
                case 'X':
                    code = 0x25;
                    break;
                case '1':
                case '2':
                case '3':
                    code = static_cast<uint32_t>(33 + (ch - '1'));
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
                case '%':
                    code = 3;
                    break;
                case '*':
                    code = 0x1D;
                    break;
                case 'x':
                    code = 0x1E;
                    break;
                case 'm':
                    code = 0x2F;
                    break;
                case '$':
                    code = 0x3A;
                    world.coinBlocks.Add(new IPoint(x, y));
                    break;
                case 'B':
                    code = 0x25;
                    world.bossBlocks.Add(new IPoint(x, y));
                    break;
                case 'l':
                    code = 63;
                    break;
                case 'v':
                    code = 66;
                    break;
                case 'u':
                    code = 61;
                    if (y == 0 || rows[y - 1][x] != 'u') code |= 0x20000u;
                    break;
                case '^':
                    code = 68;
                    break;
                case 'i':
                    code = 69;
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
                case 'E':
                    object = new RedGuy();
                    break;
                case 'H':
                case 'W': {
                    Telematic* hub = new Telematic();
                    hub->padOrder = ch == 'W' ? 1 : 0;
                    code = ch == 'W' ? 43 : 38;
                    object = hub;
                    break;
                }
                case 'S':
                    code = 39;
                    object = new Telematic_Slot();
                    break;
                case 'T':
                    object = new Telepad();
                    break;
                // Animated looks and paint (drawing tests).
                case '(':
                    code = 0x36 | kCellActive;
                    break;
                case ')':
                    code = 0x37 | kCellActive;
                    break;
                case 'J':
                    code = 0x3D | kCellActive | (1u << 17);
                    break;
                case 'j':
                    code = 0x3D | kCellActive | (2u << 17);
                    break;
                case 'o':
                    code = 0x3F | kCellActive;
                    break;
                case 'f':
                    code = 0x40 | kCellActive;
                    break;
                case 'p':
                    code = 1u | 0x800000u | (1u << 7);
                    break;
                case 'Y':
                    object = new GunTarget();
                    break;
                case 'O':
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
    // The sound bundle's click (never loaded, so it plays silently).
    Sound click;
    Sound* SoundNamed(const char* name) override { return std::string(name) == "sounds://click" ? &click : nullptr; }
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
    void WebMenuPauseFromMap() override { log.push_back("web pause from the map"); }

    // ---- winning a level ----
    bool gameRunning = false;
    String playerName{"ANNA"};
    int addScorePlace = 2;
    void RecorderEvent(World*, const char* name) override { log.push_back(std::string("event ") + name); }
    void PublishingTestWon(World*) override { log.push_back("publishing won"); }
    void HighscoreWon(World*) override { log.push_back("highscore won"); }
    bool GameRunning() override { return gameRunning; }
    void GameSave() override { log.push_back("game save"); }
    void WebMenuLevelWon(World*) override { log.push_back("web won"); }
    String PlayerName() override { return playerName; }
    int AddScore(int list, const String& name, int32_t score) override {
        log.push_back("add score " + std::to_string(list) + " " + name.c() + " " + std::to_string(score));
        return addScorePlace;
    }
    void SetLastHighScore(int index, int level) override {
        log.push_back("last highscore " + std::to_string(index) + " " + std::to_string(level));
    }
    void SubmitHighScore(const String& board, const String& name, int32_t score) override {
        log.push_back(std::string("submit ") + board.c() + " " + name.c() + " " + std::to_string(score));
    }
    void WinLevel(int level) override { log.push_back("win level " + std::to_string(level)); }
    void WinLevelNoDying(int level) override { log.push_back("win no dying " + std::to_string(level)); }
    void WinLevelGotEverything(int level) override { log.push_back("win got everything " + std::to_string(level)); }
    void WinLevelKillEverything(int level) override { log.push_back("win kill everything " + std::to_string(level)); }
    void SaveGameData() override { log.push_back("save game data"); }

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
