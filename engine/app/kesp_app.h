#pragma once
// App: the application object. The root of the CPU tree, the owner of the
// application's settings and of the update list, the home of the fixed-step
// frame loop and of the dispatch of platform messages to the CPU tree.
//
// Exactly one exists: the program derives its own class from App, constructs
// it before main runs and calls Go(true) on it, which starts every engine
// service, runs the frame loop until a quit is requested and shuts down.
//
// The frame loop reads time, sleeps, pumps events and asks about shutdown
// through an AppPlatform; the default one is OS_Core, tests install their
// own (a fake clock) with SetAppPlatform.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/app/kesp_cpu.h"
#include "engine/app/kesp_settings.h"
#include "engine/audio/kesp_audio.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/ui/kesp_input.h"

class AssetLoader;

// The platform services the frame loop and the quit test use.
class AppPlatform {
public:
    virtual ~AppPlatform() = default;
    // Milliseconds, wrapping modulo 2^32.
    virtual uint32_t Tick();
    virtual void Sleep(int ms);
    // Turns pending window events into platform messages.
    virtual void Pump();
    virtual bool WantShutdown();
    virtual void RequestShutdown();
};

// The platform in force (never null); null restores OS_Core.
AppPlatform& GetAppPlatform();
void SetAppPlatform(AppPlatform* platform);

// One binding of a touch id to the CPU that took the touch.
struct TouchIDFocus {
    CPU* mCPU = nullptr;
    int32_t mTouchID = 0;
};

class App : public CPU {
public:
    App();
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- CPU slots ----
    void Initialize() override {}
    void Update() override {}
    void Draw() override {}
    void DrawOverlay() override {}

    // ---- the application's own slots ----
    virtual void Shutdown() {}
    virtual void ResetGlobals() {}
    virtual void SaveEverything() {}
    virtual void Load() {}
    virtual void LoadBackground() {}
    virtual void LoadComplete() {}
    virtual void LoadBackgroundComplete() {}
    virtual void Rehup(String what) {}
    virtual bool DrawWorking() { return false; }
    virtual float GetLoadComplete();
    // "Done!" once loaded, else empty.
    String GetLoadStatus();
    // Starts the services, then with run set drives the frame loop until a
    // quit and stops.
    virtual void Go(bool run = true);
    // The saving of a quit, as soon as it is seen: the CPU tree's own saving
    // on its way out (the running play and its recording), everything staged,
    // then the settings; once. The frame loop's last passes and Stop come
    // after it, so nothing they wait on (the menus' engine) comes before it.
    void SaveOnQuit();
    virtual void Stop();
    // One pass of the frame loop (the CPU's modal throttle stays reachable).
    using CPU::Throttle;
    virtual void Throttle();
    virtual void FrameController();
    virtual void FrameControllerTimeSlice() {}
    virtual void ThrottleUpdate();
    virtual void ThrottleDraw();
    virtual void PreRender();
    virtual void Render();
    virtual void PostRender();
    // Draws the kAboveOverlay children over the finished frame (after the
    // graphics overlay), in child order.
    void DrawAboveOverlay();
    virtual void Quit();
    virtual bool IsQuit();
    virtual void ThrottleShutdown();
    virtual void Reboot();
    virtual void DroppedFile(String file) {}
    virtual void System_Process();
    virtual void System_Clear();
    virtual void System_ProcessMessage(int type, int id, int x, int y, int z, void* data);
    virtual void System_PostMessage(int type, int id, int x, int y, int z, void* data);
    virtual void System_TouchMove(int x, int y);
    virtual void System_TouchStart(int x, int y);
    virtual void System_TouchEnd(int x, int y);
    virtual void System_Spin(int delta);
    virtual void System_KeyDown(int key);
    virtual void System_KeyUp(int key);
    virtual void System_Char(int c);
    virtual void System_Back();
    virtual void System_Accelerometer(int x, int y, int z);
    virtual void System_PostTouch(int x, int y);
    virtual Object* Factory(int kind) { return nullptr; }
    virtual void TouchedCPU(CPU* cpu) {}
    // Maps a path of the application's own before it is used.
    virtual String GetStorageLocation(String path) { return path; }
    virtual void DrawLoadingScreen(int stage) {}
    virtual void CustomLoad(String name) {}
    // ---- calendar seeds (kesp_calendar.cpp) ----
    // The date n days from now as YYYYMMDD.
    virtual int DailySeed(int days = 0);
    // YYYYMM of the date n days from now.
    virtual int MonthlySeed(int days = 0);
    // The daily seed of the first day with that weekday (0 Sunday), from
    // today or from tomorrow, through 13 days ahead; 0 when none.
    virtual int NextWeekdaySeed(int weekday, bool includeToday);
    // The year of the seed's first four digits, the month of the next two,
    // the day of the two after (0 for a missing piece).
    virtual void DailySeedToMDY(int seed, int& month, int& day, int& year);
    // The day number (DateToInt) of the seed's date.
    virtual int DailySeedToInt(int seed);

    // ---- start-up, settings, identity ----
    uint32_t Tick();
    // Timing reset; answers the new base tick.
    uint32_t RecoverTime();
    // Whole seconds of the tick times the update rate, truncated.
    int TickUpdates();
    void LoadSettings();
    // False only when the settings file was to be written and could not be
    // (told through gSettingsWritten); true when it was written, held those
    // bytes already, or is not written at all (writes held, a file left as
    // it is).
    bool SaveSettings();
    void SetUserName(String text);
    void SetUserPassword(String text);
    void SetSessionToken(String text);
    void SetComputerName(String text);
    void SetIPAddress(String text);
    void SetCrashInfo(String text);
    void CatchCrashes(String text) {}
    String GetOSName() { return String("linux"); }
    String GetOSVersion();
    String GetAppID();
    bool IsTouchDevice();
    bool IsRetinaDevice() { return false; }
    bool IsSmallScreen() { return mGraphics.IsSmallScreen(); }
    void Minimize();
    void SetCursorPos(int x, int y) {}
    void SetFPSCursor(CPU* cpu);
    void OverrideBackButton(bool on);
    String GetLoadFilename(String title, String filter);
    String GetSaveFilename(String title, String filter);
    bool HasCloud();
    bool DoesCloudDataExist();

    // ---- the local time n days from now (kesp_calendar.cpp) ----
    int GetNowWeekday(int days = 0);
    int GetNowMonth(int days = 0);
    int GetNowDay(int days = 0);
    int GetNowYear(int days = 0);
    int GetNowHour(int days = 0);
    int GetNowMinute(int days = 0);
    void SetPortableApp(bool on);

    // ---- frame loop ----
    void ToolTip(CPU* cpu);
    void TranslateForVisibility();
    void UnTranslateForVisibility();
    void CustomDraw(bool begin, bool render);
    // The page size and the letterbox margins (total, in page units).
    void PageAndLetterbox(int& width, int& height, float& marginX, float& marginY);

    // ---- dispatch and focus ----
    void RefreshTouches();
    CPU* GetCPUAtPos(int x, int y);
    // The topmost drawn child of the kAboveOverlay kind that a touch at the
    // page point would hit; null when none. The pointer over one belongs to
    // the application, also over the platform's overlay.
    CPU* OverlayAt(int x, int y);
    void SetHoverCPU(CPU* cpu);
    void RefreshCursor();
    CPU* GetFocusTouches(int id);
    void FocusTouchesByID(int id, CPU* cpu);
    void UnfocusTouchesByID(int id);
    void UniquifyTouchID(CPU* cpu);
    void UnfocusTouchesByCPU(CPU* cpu);
    bool IsCPUTouchFocused(CPU* cpu);
    void IsolateCPU(CPU* cpu, bool keepOthers = false);
    void UnIsolateCPU(CPU* cpu);
    void FocusKeyboard(CPU* cpu);
    void RehupVisibilityScroll();
    void ForceTouchStart(KespPoint at = KespPoint(kNoPoint, kNoPoint));
    void ForceTouchEnd(bool ignoreNextEnd = false, KespPoint at = KespPoint(kNoPoint, kNoPoint));

    // The marker for "no point" of ForceTouchStart and ForceTouchEnd.
    static constexpr float kNoPoint = 3.4028235e38f;
    // A free slot of gCurrentTouchIDs.
    static constexpr int kFreeTouchSlot = -99999;

    // ---- fields ----
    bool mLoaded = false;
    String mAppName;
    String mAppVersion;
    String mPublisher;
    String mUserName;
    String mUserPassword;
    String mSessionToken;
    String mComputerName;
    String mIPAddress;
    int32_t mToolVersion = 0;
    CPU* mFPSCursor = nullptr;
    String mCrashInfo;
    int32_t mAppLock = -1;
    ObjectManager mUpdateList;
    CPU* mToolTipCPU = nullptr;
    KespRect mToolTipClip;
    KespPoint mToolTipTranslate;
    CPUManager mTimeSliceList;
    int32_t mLastTimeSliceTick = -1;
    Graphics mGraphics;
    // Sprites, sheets and fonts draw through this while the graphics run.
    GraphicsSprites mSpriteGraphics{mGraphics};
    Audio mAudio;
    Input mInput;
    String mCommandLine;
    float mUpdateRate = 100.0f;
    int32_t mSleepMS = 1;
    bool mUpdateOnly = false;
    bool (*mBusyCallback)() = nullptr;
    uint32_t mBaseTick = 0;
    int32_t mUpdatesDone = 0;
    bool mTimingReset = true;
    float mUpdatesDue = 0.0f;
    int32_t mFPS = 60;
    int32_t mDrawCount = 0;
    int32_t mDrawSkip = 0;
    bool mStopped = false;
    // SaveOnQuit has run.
    bool mQuitSaved = false;
    bool mPortable = false;
    bool mPauseInBackground = true;
    bool mInBackground = false;
    bool mDrawPending = false;
    int32_t mTouchID = 0;
    IPoint mTouchPos{400, 300};
    IPoint mPrevTouchPos{400, 300};
    IPoint mTouchStartPos{400, 300};
    int32_t mTouchButton = -1;
    int32_t mTouchesDown = 0;
    int32_t mTouchStartUpdate = -1;
    int32_t mPrevTouchStartUpdate = -9999;
    int32_t mTouchStarts = 0;
    bool mNoTouchInDrain = false;
    uint16_t mMouseButtons = 0;
    CPU* mKeyboardFocus = nullptr;
    CPU* mTouchFocus = nullptr;
    Stack<CPU*> mSpinFocus;
    CPU* mAccelerometerFocus = nullptr;
    PointerList<CPU*> mBackButtonCPUs;
    PointerList<TouchIDFocus*> mTouchIDFocus;
    CPU* mHoverCPU = nullptr;
    Settings mSettings;
    CPUManager* mIsolated = nullptr;
    bool mIsolateKeepOthers = false;
    float mVisibilityScroll = 0.0f;
    float mKeyboardFieldBottom = 0.0f;
    float mKeyboardGap = 10.0f;
    float mKeyboardHeight = 0.0f;
    bool mKeyboardChanged = false;
    bool mAutoCloud = false;
    bool mAskedAutoCloud = false;
    int32_t mPlayCount = 0;
    int32_t mStartups = 0;
    std::atomic<bool> mBackgroundLoaded{false};
    int32_t mUpdatesPerStep = 1;
    AssetLoader* mAssetLoader = nullptr;
    // What the player is to be told of the settings file found at start (set
    // aside, or left as it is because it can't be read); empty when it
    // loaded, was missing, or settings writes are held.
    std::string mSettingsNote;
    // The real path of the settings file set aside at start ("" when none).
    std::string mSettingsAside;
    // The settings file found at start was a placeholder (0 bytes) that a
    // sync client may still be filling: the game runs on its defaults.
    bool mSettingsArriving = false;

private:
    // Timing reset without the answer.
    void ResetTiming();
    // One update of the loop: count, update, keyboard change cleared.
    void LoopUpdate();
    // Pump, then the drain of the platform messages.
    void LoopPump();
    // The target of a touch at (x, y) and the hover update.
    CPU* TouchTarget(int x, int y);
    void HoverOver(CPU* target);
    // The drawing of one frame: PreRender, Render, PostRender.
    void DrawFrame();
    // The tool tip of the CPU in the clip and translation it asked in.
    void DrawToolTipOf(CPU* cpu);
    // Message 14: the window between fullscreen and windowed.
    void ToggleFullscreen();
    // Empties and deletes the isolated list without destroying its CPUs.
    void DropIsolated();
    // Page height in page units.
    float PageHeight();

    HostServices* mPreviousHost = nullptr;
    // A pointer position of messages 1 to 3 in page units.
    void AdjustPointer(int& x, int& y);
};

// The one application; set by the constructor, cleared by the destructor.
extern App* gAppPtr;
// Thread lock of the frame loop: 0 until the first pass creates it.
extern int32_t gThrottleThreadlock;
// Ids of the touches that are down; a free slot holds App::kFreeTouchSlot.
extern CleanArray<int32_t> gCurrentTouchIDs;
extern bool gIgnoreNextTouchEnd;

// An Object that calls a function at its first update, then goes away.
class CallSoonObject : public Object {
public:
    CallSoonObject(void (*callback)(void*), void* argument) : mCallback(callback), mArgument(argument) {}
    void Update() override;

    void (*mCallback)(void*);
    void* mArgument;
};

// ---- thin wrappers over the platform ----
void Thread(void (*function)(void*), void* argument);
void SetThreadPriority(float value);
int CreateThreadLock();
void KillThreadLock(int handle);
void DeleteThreadLock(int handle);
void ThreadLock(int handle);
void ThreadUnlock(int handle);
// Creates the frame loop's lock on first use.
void MakeThrottleLock();
// Waits until the frame loop is between two passes, and holds it there.
void ThrottleLock();
void ThrottleUnlock();
void Sleep(int ms);
void CopyToClipboard(String text);
String PasteFromClipboard();
intptr_t OSCore_Query(String text);
int GraphicsCore_Query(String text);
// "[cl]", "[Cl]", "[CL]" become "touch"/"click" in the same case.
String ClickOrTouch(String text, bool touch = false);
// The same with "tap".
String ClickOrTap(String text, bool touch = false);
// Body of the background-load thread.
void LoadingBackgroundThread(void* unused);
// A full drain of the platform messages with console lines around it.
void App_Finishup();

// ---- staged saving and paths ----
// Points sandbox:// and cloud:// at scratch folders, saves everything, then
// copies the scratch folders over the real ones.
void gApp_SaveEverything();
void gApp_PreClean();
String ResolvePath(String path);
String PeekPath(String path);
String RestoreLegacyFiles(bool unused);
// Appends the formatted line to "sandbox://securelog.txt".
void SecureLogLine(const String& line);
template <class... Args>
void SecureLog(const char* format, const Args&... args) {
    SecureLogLine(Sprintf(format, args...));
}

namespace Common {
// The application's GetStorageLocation answer for path, copied into output
// (2048 bytes); output untouched without an application.
void GetCustomPath(const char* path, char* output);
}  // namespace Common
