#pragma once
// World: the running level. It holds the cell grid and its layers, every
// object of the level (four object managers and the parked list), the run
// state the level files store, the belts and the bookkeeping of keys and
// effects. Exactly one World is live at a time; gWorld points to it.
//
// The grid: gridWidth x gridHeight cells of 40 x 40 world units, row-major
// (cell (x, y) at index x + y * gridWidth). A cell word holds the tile code in
// bits 0-6, the paint index in bits 7-15, the active bit 16, the pad mark in
// bits 17-22 and the painted bit 23.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/math/rectcomplex.h"
#include "engine/ui/kesp_button.h"
#include "game/levels/game_services.h"

class Crate;
struct LevelSession;
class Nubbo;
class Player;
class Processor;
class Robot;
class SaveGame;
class Sprite;
class Telematic;
namespace Script {
class Program;
}

// Cell word bits.
constexpr uint32_t kCellCodeMask = 0x7Fu;
constexpr uint32_t kCellActive = 0x10000u;
constexpr uint32_t kCellPainted = 0x800000u;  // painted: the paint index in bits 7-15 holds

// Tile codes the simulation tests by name.
enum TileCode : int {
    kTileEmpty = 0,
    kTileGoo = 2,
    kTileComputerDoor = 32,
    kTileBossBlock = 37,
    kTileVirusDoor = 49,
    kTileOneWayLeft = 54,   // passable leftwards
    kTileOneWayRight = 55,  // passable rightwards
    kTileCoinBlock = 58,
    kTileBeltRight = 59,
    kTileBeltLeft = 60,
    kTileSlowLiquid = 63,
    kTileLedge = 64,
    kTileSpikes = 68,
    kTileHelmetSpikes = 69,
    kTileMonsterEnergy = 73,
};

class World : public CPUPlus {
public:
    static constexpr int kGroupID = 123456;
    static constexpr float kCellSize = 40.0f;
    // The baseline of the texts along the page's top: the timer and the
    // watched run's caption.
    static constexpr float kTopTextBaseline = 23.0f;

    struct KeyedBelts {
        uint8_t key = 0;
        float speed = 0.5f;
        float target = 0.5f;
        float phase = 0.0f;
    };
    struct KeyDue {
        uint8_t key = 0;
        int32_t ticksLeft = 0;
        IPoint cell;
    };
    struct Entity {
        uint8_t key = 0;
        int32_t song = 0;
        std::string stored;
        std::string source;
        std::shared_ptr<Script::Program> program;
    };
    struct RadioText {
        IPoint cell;
        String text;
    };
    struct CrackRecord {
        IPoint cell;
        int32_t hits = 0;
    };
    struct Exploder {
        IPoint cell;
        int32_t ticksLeft = 0;
    };
    struct ZoingTimer {
        IPoint cell;
        int32_t start = 0;
    };

    // The belt speeds under an object's feet: each cell is added with the
    // direction of its belt; Speed gives the carrying step.
    struct BeltFeel {
        float total = 0.0f;
        int32_t count = 0;
        bool keyed = false;

        // Adds dir x the cell's belt speed; answers whether the cell is keyed.
        bool Add(IPoint cell, int dir);
        // The World's belt speed x 5 when no keyed cell was added; else the
        // mean of the added values with the sign of dir.
        float Speed(float dir) const;
    };

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- grid ----
    // The cell that holds a world point; -2147483648 for a coordinate out of
    // the int range (and NaN).
    static IPoint WorldToGrid(float x, float y);
    static IPoint WorldToGrid(KespPoint p) { return WorldToGrid(p.x, p.y); }
    KespPoint GridToWorld(int x, int y) const;
    KespPoint GridToWorld(IPoint c) const { return GridToWorld(c.x, c.y); }
    static KespRect GridToWorldRect(int x, int y);
    // Makes a zeroed grid of width x height cells, releasing the previous one.
    void InitializeGrid(int width, int height);
    bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < gridWidth && y < gridHeight; }
    uint32_t* GetGridPtr(int x, int y);
    // The tile code; 0 outside the grid.
    int GetGrid(int x, int y) const;
    uint8_t* GetMapPtr(int x, int y);
    PointerList<Processor*>* GetSuperGrid(int bx, int by);

    // ---- solidity of one cell; false outside the grid ----
    bool IsBlocked(int x, int y, bool gooSolid) const;
    bool IsBlockedGround(int x, int y, bool gooSolid) const;
    bool IsBlockedDir(int x, int y, float dx, bool gooSolid) const;
    bool IsBlockedY(int x, int y, float dy, bool gooSolid) const;
    bool IsBlockedOneWayWall(int x, int y, float dx) const;

    // ---- collision of a rectangle with the nine cells around its centre
    // and the live crates ----
    bool Collide(const KespRect& r);
    bool CollideY(const KespRect& r, float sign, bool gooSolid);
    bool CollideDir(const KespRect& r, float dx);
    Crate* CrateIn(const KespRect& r, Crate* except);
    bool CrateAt(KespPoint p);
    bool CrateSolid(int x, int y, float dx) const;
    bool CrateCanEnter(int x, int y, float dx) const;

    // ---- belts ----
    // 5 x the belt speed felt at a cell; *keyed tells whether it carries a key.
    float BeltSpeedAt(int x, int y, bool* keyed) const;

    // ---- sound and view ----
    float GetVolume(KespPoint p) const;
    bool InDrawView(KespPoint p, float margin);

    // Whether the robot wears its helmet app (goo above does not touch it).
    bool RobotHasHelmet() const;

    // ---- members, in declaration order ----
    bool touchedGoo = false;
    KespPoint gridOrigin{20.0f, 20.0f};
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    uint32_t* cells = nullptr;
    uint8_t* mapMemory = nullptr;
    std::vector<uint8_t> objectMarks;
    uint8_t* tubeMarks = nullptr;
    bool nubboLost = false;
    float beltSpeed = 0.5f;
    float beltTarget = 0.5f;
    float beltPhase = 0.0f;
    std::vector<uint8_t> keyLayer;
    std::vector<KeyedBelts> keyedBelts;
    std::vector<Crate*> crates;
    std::vector<Entity> scripts;
    std::vector<KeyDue> keysDue;
    int32_t activateDepth = 0;
    std::set<int32_t> keysThisTick;
    std::vector<int32_t> scriptsDue;
    std::vector<int32_t> scriptBlocks;
    KespPoint lookOffset;
    PointerList<SmartPointer<ZoingTimer>> zoings;
    float zoom = 1.0f;
    float zoomStep = 0.005f;
    bool zoomPlaying = false;
    KespPoint camera;
    KespPoint cameraShift;
    float cameraFollow = 0.25f;
    bool cameraClose = true;
    int32_t ticksRun = 0;
    int32_t tick = 0;
    int32_t objectsTick = 0;
    int32_t physics = 1;
    int32_t redBossSerial = 0;
    ObjectManager objects;
    ObjectManager effectsFront;
    ObjectManager effectsBehindObjects;
    ObjectManager effectsBehindTiles;
    Robot* robot = nullptr;
    Nubbo* nubbo = nullptr;
    PointerList<Player*> parked;  // owning, unique
    PointerList<Player*> toPark;
    int32_t parkCheckCountdown = 0;
    bool robotDied = false;
    int32_t coins = 0;
    int32_t coinsTotal = 0;
    KespRect activeView;
    KespRect drawView;
    KespRect ambientView;
    KespRect wakeView;
    float flash = 0.0f;
    float shake = 0.0f;
    String messageText;
    String messageTitle;
    Sprite* messageIcon = nullptr;
    float messageIconX = 0.0f;
    float messageTime = 0.0f;
    bool musicOn = true;
    bool left = false;
    KespPoint respawnPoint;
    int32_t respawnSong = 1;
    PointerList<Exploder*> exploders;  // owning
    PointerList<Processor*>* superGrid = nullptr;
    int32_t superGridWidth = 0;
    int32_t superGridHeight = 0;
    IPoint lastTouchCell{-1, -1};
    int32_t song = 1;
    bool songChangePending = false;
    int32_t nextSong = 1;
    int32_t songChangeDelay = 0;
    PointerList<IPoint*> bossBlocks;  // owning
    Array<IPoint> bossDeaths;
    int32_t bossBlockDelay = 0;
    PointerList<IPoint*> coinBlocks;  // owning
    int32_t coinBlockDelay = 0;
    int32_t teleportersOff = 0;
    int32_t levelHash = 0;
    bool musicStateLoaded = false;
    bool conversionOnly = false;
    PointerList<CrackRecord*> cracks;  // owning
    float fade = 1.0f;
    float fadeStep = -0.1f;
    int32_t shownTime = 0;
    int32_t ticksPlayed = 0;
    int32_t deathTicks = 0;
    int32_t bonusTicks = 0;
    bool paused = false;
    bool won = false;
    int32_t timerCatchUp = 0;
    String songTexts[3];
    bool musicStarted = false;
    PointerList<SmartPointer<RadioText>> radioTexts;
    RectComplex computerDoors;
    RectComplex virusDoors;

    // ---- map memory ----
    // The robot entered a cell: its trail, then the 15 x 11 cells around it.
    void RevealMap(IPoint cell);
    // Physics 2, once a tick: the 35 x 21 window around the robot takes the
    // display codes, tube bits and object markers.
    void UpdateMapMemory();
    // Within 17 columns and 10 rows of the robot's cell.
    bool InMapWindow(int column, int row) const;
    // The map's icon for an object (0 for none).
    static uint8_t MapMarker(Player* object);
    // The display code of a cell; the code of an empty cell outside the grid.
    uint8_t IsMapMarkable(int column, int row) const;
    // The map picture of a cell: 98 or 2 for goo, else FixMe of its code.
    int MapDisplayCode(int column, int row) const;
    // The robot as the object it is.
    const Player* RobotPlayer() const;

    // ---- messages and timer ----
    // A message in the middle of the play area for extra + 27 quarter ticks.
    void AddMessage(String body, String title, float extra);
    // The level's own message, as loaded, shown for the given time: wrapped
    // and filtered as the level's other texts are.
    void ShowOpeningMessage(float time);
    // A prompt naming the touch button, pad button or key of an action.
    void AddActionMessage(String action, Sprite& icon, int key, int padButton, String text, String title);
    void DrawTimer();
    // The time the timer heads for: ticks played plus the death penalty less
    // the bonus. The counters may come from a file, so the sum wraps.
    int32_t TimerTarget() const;
    // One tick of the level timer: a tick more played, and the shown time
    // moved toward the target (at once, or eased while catching up).
    void TickTimer();
    // The text of the first radio text at the cell ("" for none).
    String GetRadioMessage(IPoint cell);
    // The timer's two texts for a shown time: "m:ss" or "h:mm:ss", and ":hh".
    static String TimerText(int32_t shown);
    static String TimerHundredths(int32_t shown);
    // The timer's texts as last drawn: formatted again only when the shown
    // time changes, so a frame allocates nothing for them.
    bool timerTextsMade = false;
    int32_t timerTextsFor = 0;
    String timerText;
    String timerHundredths;

    // ---- touch and pointer input ----
    void TouchStart(int x, int y) override;
    void TouchMove(int x, int y) override;
    void TouchEnd(int x, int y) override;
    void Spin(int delta) override;
    void MouseDoubleClick(int x, int y, int button);
    // The on-screen touch buttons.
    TouchButtons touchButtons;
    // ---- lifecycle ----
    void Initialize() override;
    void Notify(void* sender) override;
    void Back() override;
    // Loads the level's songs into the song players and fades the song in.
    void StartMusic();
    // Lays the five touch buttons out in the safe area.
    void PositionButtons();
    void Pause(bool pause);
    float CameraWidth() const;
    bool ActiveWindowTouches(KespRect r) const;
    // Advances tick and mixes it into gPhysicsRand.
    void MixPhysicsRandom();

    KespPoint buttonCorners[5];
    Button mapButton;
    CPU* inGameMenu = nullptr;  // the pause menu, hooked: cleared when it goes

    // ---- tick ----
    // Action mask bits.
    enum : uint32_t {
        kActLeft = 0x1,
        kActRight = 0x2,
        kActJump = 0x4,
        kActShoot = 0x8,
        kActRocket = 0x10,
        kActRocketUp = 0x20,
        kActZoomIn = 0x40,
        kActZoomOut = 0x80,
    };
    void Update() override;
    void UpdateKeys();
    void CheckPausedPlayers();
    void ZoomPlay(float d);
    void ChangeZoom(float d);
    void UpdatePadLook();
    void OpenMap();
    void ViewerKeys();
    // The simulated view for the current camera.
    KespRect SimulatedView() const;

    // ---- writing cells ----
    // Writes a tile code, keeping the cell's other bits; nothing outside
    // the grid.
    void SetGrid(int x, int y, char code);
    // SetGrid with the side effects of the code it replaces (coin and boss
    // block lists, gun targets over the cell).
    void SetGridEX(int x, int y, char code);
    // The picture a cell shows: its paint, else its tile; picture 0 outside
    // the grid.
    Sprite* GetDisplayTile(IPoint cell);

    // ---- crates ----
    Crate* AddCrate(KespPoint p);
    void BreakCrate(Crate* crate);
    void BreakCrateIn(const KespRect& r);

    // ---- keys, bosses and belts ----
    // Activates a key (1..255) coming from cell.
    void Activate(int key, IPoint cell);
    void KilledBoss(IPoint cell, int key);
    bool RemoveBossBlock(IPoint cell);
    // The robot is in cell.
    void Touch(IPoint cell);
    KeyedBelts* BeltsFor(int key, bool create);
    float BeltTickAt(int x, int y);

    // ---- doors ----
    bool PushWall(KespPoint p);
    void OpenComputerDoor(IPoint cell);
    void OpenVirusDoor(IPoint cell);
    void OpenKeyedDoor(std::vector<IPoint>& cells, int unused, IPoint cell);

    // ---- breaking blocks, explosions, ambient processes, winning ----
    void Explode(int column, int row, int fuse);
    void Melt(int column, int row);
    void Smash(KespPoint p);
    void Crack(KespPoint p);
    void UpdateExploders();
    void UpdateAmbient();
    virtual void Win();
    bool AllBitcoins();
    void TurnOffComputrons();

    // ---- teleporters ----
    void ConnectTeleporters();
    Telematic* GetTelematic(IPoint cell);
    // The router of physics 2: the tube networks of different hubs share no
    // cell, and the laid tubes decide which hub each slot and pad joins.
    void ConnectTeleporters2();
    // Physics 2: switches off every hub whose tubes disagree with the links
    // its slots and pads record; answers (and keeps in teleportersOff) how
    // many.
    int32_t SwitchOffBrokenTeleporters();
    // The cell bits and lists a loaded grid does not store: active bits,
    // bouncer tops, door regions (unless the file held them), boss-block and
    // coin-gate cells, keyed belts and goo bubblers.
    void SetUpLoadedGrid(bool areasPresent);

    // ---- scripts ----
    // Appends to scriptsDue every script entry of the key that has a program
    // (failed programs too; they are skipped when run).
    void ScriptsFor(int key);
    // Physics 2, once a tick after the objects: runs the queued scripts, then
    // turns the blocks they set into objects.
    void RunScriptsDue();
    // Executes the program's commands in order.
    void RunScript(const Script::Program& program);
    // The cells of scriptBlocks become the objects their current codes name.
    void PromoteScriptBlocks();
    // Sets a grid cell's code the way scripts do: coin and boss block lists,
    // door areas, the active bit, bounce-pad column tops and keyed belts.
    void ScriptSetLayout(int x, int y, int code);
    // Removes a live object the way scripts do (coin count, crates, the
    // robot's push) and kills it.
    void ScriptRemove(Player* object);
    // The live objects whose cell lies in x1..x2, y1..y2: objects, then parked,
    // each in list order; never the robot or the goal.
    std::vector<Player*> ScriptObjectsIn(int x1, int y1, int x2, int y2);
    // Re-joins the paint of the rectangle grown by one cell; changed holds the
    // cell indexes the command changed.
    void ScriptFixPaint(int x1, int y1, int x2, int y2, const std::set<int>& changed);

    // ---- level loading and objects from cells ----
    // Loads the level file at path into this fresh World: a current-format
    // file through LoadQuorletLevel, else the old chunked file (version 1
    // when versionOne, else 16).
    void LoadLevel(String path, bool versionOne);
    using CPUPlus::Sync;
    // Writes (saving) or reads (loading) the World in the old chunked layout,
    // starting at the save game's current chunk.
    void Sync(SaveGame& save);
    // The one-cell level that shows why a level can't be played.
    void LoadRefusalLevel(const String& reason);
    // A new object of kind id 0-29 (a RedBaby at (0, 0)); null otherwise.
    Player* CreatePlayerByID(int kind);
    // The new object a cell's tile code names, or null; sets the flags the
    // table gives.
    Player* ObjectOfBlock(int code, int x, int y, bool& keepCell, bool& frontGroup, bool& padGroup);
    // The pass over the grid: objects, door areas, bubblers, boss and coin
    // blocks, cell marks, the object order and the tube routing.
    void PositionPlayers(bool makeObjects);
    // An object of that kind in objects within 2 units of p.
    bool IsPlayerAlreadyHere(int kind, KespPoint p);
    // Set when a read stopped on damage ("the file is damaged"); empty
    // otherwise.
    String syncFault;
    // Set by LoadRefusalLevel: the loader keeps its message on screen.
    bool levelRefused = false;
    // Why the level was refused ("" while it was not).
    String refusalReason;

    // ---- the current level format ----
    // The World message of this World; the level hash is written when not 0,
    // and each object message is also appended to objectBytes when given.
    std::string WriteWorld(uint32_t levelHash, std::vector<std::string>* objectBytes);
    // Sets up this new World from a World message; false with a short reason
    // when the message is refused.
    bool ReadWorld(const std::string& bytes, std::string* reason);
    // The run-state message of a resume save: the run's identity, the clocks
    // and counters, gPhysicsRand, the camera and the view rectangles.
    std::string WriteSession(int32_t levelNumber, const String& levelPath, uint32_t contentHash,
                             const String& recordingName, int32_t saveNumber);
    // Puts a run-state message back into this World and gPhysicsRand; false
    // with "the save is damaged" or "the save's random numbers are damaged".
    bool ReadSession(const std::string& bytes, LevelSession& session, std::string* error);
    // Loads a current-format level file; false when the file is not one.
    bool LoadQuorletLevel(const String& path);

    // ---- drawing the level ----
    // One frame: background, the level, then the flash, message, touch
    // buttons, hearts, timer, map button, replay caption and fade.
    void Draw() override;
    // The parallax background and the violet tint; sets the translation the
    // rest of the frame starts from.
    virtual void DrawBackground();
    // The level proper: cells, tubes, cracks, objects and effects.
    void DrawWorld();
    // The cells' wave phases: t_k and the alpha sin(t_k^2 pi), k = 0..3.
    struct DrawPhases {
        float t[4];
        float a[4];
    };
    static DrawPhases WavePhases(int updateCount);
    // The picture and look of one cell centred on (x, y).
    void DrawCell(int column, int row, float x, float y, const DrawPhases& phases, int updateCount);

private:
    // DrawWorld's own generator, re-seeded before every use.
    KespRandom mDrawRand;

    size_t CellIndex(int x, int y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(gridWidth);
    }
    int CodeAt(int x, int y) const { return static_cast<int>(cells[CellIndex(x, y)] & kCellCodeMask); }
    void ReleaseGrid();
    // The shared walk of the three collision tests: rule answers whether a
    // cell (code, in the grid) stops the rectangle.
    template <class Rule>
    bool CollideWith(const KespRect& r, Rule rule);
};

// The live World; set by its constructor, cleared by its destructor.
// Why a level whose grid the memory left can't hold is refused.
inline constexpr char kLevelTooBig[] = "the level is too big for the memory left";

extern World* gWorld;
// When non-zero, the physics version of every new World.
extern int32_t gPhysicsVersionOverride;
// Every random choice of the simulation draws from it.
extern KespRandom gPhysicsRand;
// Culling switches of the preview tool: draw everything; make every culling
// test reset the drawing state.
extern bool gDrawEverything;
extern bool gDrawCheck;

// Zeroes gPhysicsRand's seed, j, k and table; the resolution stays.
void ResetPhysicsRandom();

// ---- map memory ----
// While set (a level is being laid out) map codes are stored as they are.
extern bool gNoFixing;
// The map code of a tile code: 0 and 33..35 as 99 (seen, nothing to draw),
// the upper door halves 15, 17, 19 as their lower halves; the code itself
// while gNoFixing is set.
int FixMe(int code);
// What the map markers read of pickups and telepads; the entity classes
// install the hook. Without it a pickup is of type 0 and not taken, and a
// telepad is in state 0.
struct MapMarkerFacts {
    int32_t pickupType = 0;
    bool pickupTaken = false;
    int32_t telepadState = 0;
};
extern void (*gMapMarkerFactsHook)(const Player* object, MapMarkerFacts& facts);

// ---- messages and timer ----
// Added to the message's height: -40 while the message has an empty body.
extern float gMessageYMod;
// The name of an SDL gamepad button (21, 22: the triggers).
String PadButtonName(int index);

// ---- touch and pointer input ----
extern bool gSwipeScroll;
extern int32_t gSwipeScrollHash;
extern bool gPinching;
extern int32_t gPinchyCount;
extern int32_t gPinchyHash[2];
extern KespPoint gPinchPos[2];
extern float gPinchyDistance;
// The replay viewer's zoom; 0 for none.
extern float gViewZoom;
// ---- lifecycle and tick globals ----
// The pad's look control is held.
extern bool gPadLooking;
extern KespPoint gPadLookDirection;
// Camera width forced by the replay tools (0 for none); zoom forced while a
// replay is viewed (0 for none).
extern float gReplayCameraWidth;
// Sets gViewZoom to 0.
void ResetReplayView();

// ---- level loading and objects from cells ----
// The red boss's count of living children (stored with a physics-2 World).
extern int32_t gRedChildren;
// Makes a goo bubbler (an ambient processor): position, countdown, direction
// (0 or 1, the bubbles' kind) and the area it serves; tests may replace it.
extern Processor* (*gNewBubbler)(KespPoint position, int countdown, int direction, const KespRect& area);

// ---- drawing the level ----
// Background picture n of the Tiles sheet by its upper-left corner; nothing
// for a picture the sheet lacks.
void DrawBKGTile(float x, float y, int n);
// The cells' integer hash: 32-bit wrapping, arithmetic shifts; the first
// step (v ^= v << 21) only when withFirstStep.
int32_t DrawHash(int32_t v, bool withFirstStep);
