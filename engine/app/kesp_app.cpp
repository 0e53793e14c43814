/*
 * Carries the application from construction through its main loop to shutdown, and ties it to the
 * layers beneath. The constructor publishes the object in gAppPtr and installs the host, links and
 * hooks through which those layers reach it. Go starts the services, loads settings and content,
 * then repeats Throttle until quit is asked for and finishes in Stop. The destructor frees the
 * tree and withdraws the installed pointers that still lead to this object. The link methods test
 * gAppPtr at each call, so they can be called with no application. The free functions at the end
 * mostly pass calls on to OS_Core.
 */
#include "engine/app/kesp_app.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/app/app_file_kinds.h"
#include "engine/app/app_host.h"
#include "engine/app/kesp_assetloader.h"
#include "engine/app/kesp_console.h"
#include "engine/app/kesp_social.h"
#include "engine/app/settings_hold.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/network_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/os_core_threads.h"

// Set by the App constructor. The destructor clears it only while it still names the object being
// destroyed, so a newer application keeps its place.
App* gAppPtr = nullptr;
// Holds a real handle only once MakeThrottleLock has run; the 0 here can't be told from a valid
// handle 0.
int32_t gThrottleThreadlock = 0;
CleanArray<int32_t> gCurrentTouchIDs;
bool gIgnoreNextTouchEnd = false;

// ---------------------------------------------------------------------------
// The platform the loop runs on

uint32_t AppPlatform::Tick() { return OS_Core::Tick(); }
// The OS_Core:: prefix matters: a plain Sleep(ms) here would find this method again.
void AppPlatform::Sleep(int ms) { OS_Core::Sleep(ms); }
void AppPlatform::Pump() { OS_Core::Pump(); }
bool AppPlatform::WantShutdown() { return OS_Core::WantShutdown(); }
void AppPlatform::RequestShutdown() { OS_Core::RequestShutdown(); }

namespace {

// The thread that made the application: the main thread.
std::thread::id& AppThread() {
    // Returned by reference so that the constructor can assign it. Until then it is the default
    // id, which equals the id of no running thread.
    static std::thread::id id;
    return id;
}

AppPlatform& DefaultPlatform() {
    static AppPlatform platform;
    return platform;
}

AppPlatform* gPlatform = nullptr;

// The CPU tree's way to the application.
class AppLink : public CPUAppLink {
public:
    Graphics* GetGraphics() override { return gAppPtr ? &gAppPtr->mGraphics : nullptr; }
    void UnIsolateCPU(CPU* cpu) override {
        if (gAppPtr) gAppPtr->UnIsolateCPU(cpu);
    }
    CPUManager* TimeSliceList() override { return gAppPtr ? &gAppPtr->mTimeSliceList : nullptr; }
    void RefreshCursor() override {
        // A CPU built on a worker thread (a markup page's widgets) leaves
        // the platform cursor to the main thread.
        if (gAppPtr && std::this_thread::get_id() == AppThread()) gAppPtr->RefreshCursor();
    }
    void RefreshTouches() override {
        if (gAppPtr) gAppPtr->RefreshTouches();
    }
    void System_Clear() override {
        if (gAppPtr) gAppPtr->System_Clear();
    }
    bool Throttle() override {
        // False tells the caller that no pass was run.
        if (!gAppPtr) return false;
        gAppPtr->Throttle();
        return true;
    }
    int TouchID() override { return gAppPtr ? gAppPtr->mTouchID : 0; }
    int TouchesDown() override { return gAppPtr ? gAppPtr->mTouchesDown : 0; }
    IPoint TouchStartPos() override { return gAppPtr ? gAppPtr->mTouchStartPos : IPoint(); }
    IPoint TouchPos() override { return gAppPtr ? gAppPtr->mTouchPos : IPoint(); }
    CPU* GetFocusTouches(int id) override { return gAppPtr ? gAppPtr->GetFocusTouches(id) : nullptr; }
    void SetTouchFocus(CPU* cpu) override {
        if (gAppPtr) gAppPtr->mTouchFocus = cpu;
    }
    void FocusTouchesByID(int id, CPU* cpu) override {
        if (gAppPtr) gAppPtr->FocusTouchesByID(id, cpu);
    }
    void UnfocusTouchesByID(int id) override {
        if (gAppPtr) gAppPtr->UnfocusTouchesByID(id);
    }
    void UnfocusTouchesByCPU(CPU* cpu) override {
        if (gAppPtr) gAppPtr->UnfocusTouchesByCPU(cpu);
    }
    void UniquifyTouchID(CPU* cpu) override {
        if (gAppPtr) gAppPtr->UniquifyTouchID(cpu);
    }
    int CountTouchIDRecords() override { return gAppPtr ? gAppPtr->mTouchIDFocus.mCount : 0; }
    CPU* GetHoverCPU() override { return gAppPtr ? gAppPtr->mHoverCPU : nullptr; }
    void SetHoverCPU(CPU* cpu) override {
        if (gAppPtr) gAppPtr->SetHoverCPU(cpu);
    }
    CPU* GetKeyboardFocus() override { return gAppPtr ? gAppPtr->mKeyboardFocus : nullptr; }
    void FocusKeyboard(CPU* cpu) override {
        if (gAppPtr) gAppPtr->FocusKeyboard(cpu);
    }
    CPU* GetAccelerometerFocus() override { return gAppPtr ? gAppPtr->mAccelerometerFocus : nullptr; }
    void SetAccelerometerFocus(CPU* cpu) override {
        if (gAppPtr) gAppPtr->mAccelerometerFocus = cpu;
    }
    void BackButtonAdd(CPU* cpu) override {
        if (gAppPtr) gAppPtr->mBackButtonCPUs.Add(cpu);
    }
    void BackButtonRemove(CPU* cpu) override {
        if (gAppPtr) gAppPtr->mBackButtonCPUs.Remove(cpu);
    }
    bool SpinFocusContains(CPU* cpu) override {
        if (!gAppPtr) return false;
        const Stack<CPU*>& spins = gAppPtr->mSpinFocus;
        // The loop is bounded by both mTop and mSize, so it reads neither unused entries nor past
        // the array.
        for (int i = 0; i < spins.mTop && i < spins.mSize; ++i)
            if (spins.mData[i] == cpu) return true;
        return false;
    }
    void SpinFocusAppend(CPU* cpu) override {
        if (gAppPtr) gAppPtr->mSpinFocus.Push(cpu);
    }
    void SpinFocusRemove(CPU* cpu) override {
        if (!gAppPtr) return;
        Stack<CPU*>& spins = gAppPtr->mSpinFocus;
        int top = std::min(spins.mTop, spins.mSize);
        for (int i = 0; i < top; ++i) {
            if (spins.mData[i] != cpu) continue;
            // Closes the gap and keeps the order: removing b from [a, b, c] moves c to index 1 and
            // leaves mTop at 2. One call takes out the first match only, so a CPU pushed twice
            // needs two calls.
            for (int j = i; j + 1 < top; ++j) spins.mData[j] = spins.mData[j + 1];
            spins.mTop = top - 1;
            return;
        }
    }
    CPU* GetFPSCursor() override { return gAppPtr ? gAppPtr->mFPSCursor : nullptr; }
    void ForgetCPU(CPU* cpu) override {
        if (!gAppPtr) return;
        // These are plain pointers that don't keep the CPU alive, so each is cleared only if it
        // names this one.
        if (gAppPtr->mFPSCursor == cpu) gAppPtr->mFPSCursor = nullptr;
        if (gAppPtr->mToolTipCPU == cpu) gAppPtr->mToolTipCPU = nullptr;
        // A CPU may have registered for the back action more than once.
        while (gAppPtr->mBackButtonCPUs.Remove(cpu)) {
        }
    }
};

AppLink& TheAppLink() {
    static AppLink link;
    return link;
}

// The CPU tree's drawing state lives in the application's Graphics.
class AppDrawLink : public CPUDrawLink {
public:
    void PushClip() override {
        if (gAppPtr) gAppPtr->mGraphics.PushClip();
    }
    void Clip(float x, float y, float w, float h) override {
        if (gAppPtr) gAppPtr->mGraphics.Clip(x, y, w, h);
    }
    void PopClip() override {
        if (gAppPtr) gAppPtr->mGraphics.PopClip();
    }
    void PushTranslate() override {
        if (gAppPtr) gAppPtr->mGraphics.PushTranslate();
    }
    void Translate(float dx, float dy) override {
        if (gAppPtr) gAppPtr->mGraphics.Translate(dx, dy);
    }
    void PopTranslate() override {
        if (gAppPtr) gAppPtr->mGraphics.PopTranslate();
    }
    void PushColor() override {
        if (gAppPtr) gAppPtr->mGraphics.PushColor();
    }
    void PopColor() override {
        if (gAppPtr) gAppPtr->mGraphics.PopColor();
    }
};

AppDrawLink& TheDrawLink() {
    static AppDrawLink link;
    return link;
}

// Turns a null answer from the platform, such as no command line or no chosen file, into an empty
// string.
String TextOf(const char* text) { return String(text ? text : ""); }

// The application owning the graphics draws its top layer.
void DrawAppAboveOverlay(Graphics& graphics) {
    // The hook is one for all Graphics objects, so the address test keeps the top layer from being
    // drawn when another Graphics calls it.
    if (gAppPtr && &gAppPtr->mGraphics == &graphics) gAppPtr->DrawAboveOverlay();
}

// The pointer over a child drawn above the platform's overlay is the
// application's.
bool ClaimPointer(int x, int y) { return gAppPtr && gAppPtr->OverlayAt(x, y) != nullptr; }
}  // namespace

AppPlatform& GetAppPlatform() { return gPlatform ? *gPlatform : DefaultPlatform(); }

// Keeps the pointer without taking ownership: the platform must live as long as it is set. Passing
// null goes back to DefaultPlatform.
void SetAppPlatform(AppPlatform* platform) { gPlatform = platform; }

// ---------------------------------------------------------------------------
// Construction and destruction

App::App() {
    // Comes first so that the links and hooks installed below find an application as soon as they
    // are called.
    gAppPtr = this;
    DeclareAppFileKinds();
    // AppLink::RefreshCursor compares against this id, so the application has to be made on the
    // thread that is to own the cursor.
    AppThread() = std::this_thread::get_id();
    // Read before InstallAppHost replaces it, so the destructor can put the earlier host back.
    mPreviousHost = &Host();
    InstallAppHost();
    SetCPUAppLink(&TheAppLink());
    SetCPUDrawLink(&TheDrawLink());
    SetGraphicsSettings(&mSettings);
    Graphics::gAboveOverlay = DrawAppAboveOverlay;
    OS_Core::gPointerClaim = ClaimPointer;
    gObjectUID = static_cast<int>(Tick());
    mAppName = "Unnamed App";
    mPublisher = "";
    mAppVersion = "0.01a";
    mUpdateRate = 100.0f;
    ResetTiming();
    // The hover starts on the application itself, so there is a CPU under the pointer before the
    // first touch or move.
    mHoverCPU = this;
}

App::~App() {
    // The array holds pointers to records owned here, so each is deleted before the array is
    // cleared.
    for (int i = 0; i < mTouchIDFocus.mCount; ++i) delete mTouchIDFocus.mItems[i];
    mTouchIDFocus.Clear();
    // gAppPtr is normally still set here, so a child's destructor can reach the application
    // through TheAppLink to have itself forgotten.
    if (mChildren) mChildren->Free();
    DropIsolated();
    // After the children: a child's destructor may still put an object (the
    // settings, marked dirty) on the list, which must be empty before the
    // members it may hold are destroyed.
    mUpdateList.Free();
    // Withdrawn only if it is still this object's member, so a sprite Graphics set by someone else
    // stays in force.
    if (&GetSpriteGraphics() == &mSpriteGraphics) SetSpriteGraphics(nullptr);
    // When another App has been made since, the pointers below serve that one and are left alone.
    if (gAppPtr == this) {
        OS_Core::GuardPlayersFolders(false);
        if (OS_Core::gPointerClaim == ClaimPointer) OS_Core::gPointerClaim = nullptr;
        gAppPtr = nullptr;
        SetCPUAppLink(nullptr);
        SetCPUDrawLink(nullptr);
        // mSettings is a member about to be destroyed, so the graphics must not go on pointing at
        // it.
        if (GetGraphicsSettings() == &mSettings) SetGraphicsSettings(nullptr);
        // An App made while the AppHost was already in force recorded it as its own previous host.
        // Putting that back would keep the host of an application that is gone, so null is passed
        // instead.
        if (&Host() == &GetAppHost()) SetHost(mPreviousHost == &GetAppHost() ? nullptr : mPreviousHost);
    }
    Network_Core::Shutdown();
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void App::Go(bool run) {
    // Repeated from the constructor, since another host may have been set between construction and
    // Go.
    InstallAppHost();
    // From here every change in the player's folders goes through their door.
    OS_Core::GuardPlayersFolders(true);
    // SetCrashInfo takes this lock, so that method needs Go to have come this far.
    mAppLock = OS_Core::CreateThreadLock();
    Network_Core::Startup();
    // Takes the names as they stand now, so a derived class can set them after this constructor.
    // Go does not pass on later changes to these members.
    OS_Core::SetAppName(mAppName.c());
    OS_Core::SetPublisher(mPublisher.c());
    OS_Core::SetAppVersion(mAppVersion.c());
    SecurePrivateFolders();
    RemoveOrphanedWrites();
    gSocial.Go();
    // Runs before Initialize and Load, so both find the registered variables already filled from
    // the settings.
    LoadSettings();
    gRand.Seed(static_cast<int>(Tick()));
    gMath.Go();
    gMath3D.Go();
    gConsole.Go();
    mGraphics.Go();
    SetSpriteGraphics(&mSpriteGraphics);
    mInput.Go();
    mAudio.Go();
    mCommandLine = TextOf(OS_Core::GetCommandLine());
    (void)DoesFileExist(String("cache://nothing.here"));
    // The page is measured after this call, so a page size chosen in Initialize can count in the
    // first Resize.
    Initialize();
    int pageWidth = 0, pageHeight = 0;
    float marginX = 0.0f, marginY = 0.0f;
    PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    // The casts drop the fraction of each margin before it is subtracted: a page 1280 wide with a
    // margin of 10.7 gives 1270.
    Resize(0.0f, 0.0f, static_cast<float>(pageWidth - static_cast<int>(marginX)),
           static_cast<float>(pageHeight - static_cast<int>(marginY)));
    mGraphics.Threading();
    // Exists before Load so that Load can hand it work, but joins the tree only afterwards, with
    // timing reset in between so that the time spent in Load isn't made up for as missed updates.
    mAssetLoader = new AssetLoader;
    Load();
    ResetTiming();
    AddCPU(mAssetLoader);
    // With run false the application is left started: the caller makes the passes itself and has
    // to call Stop at the end.
    if (!run) return;
    // The passes still made once quit is asked for, so the tree can wind down. If quit comes
    // during a Throttle, that pass already takes the count from 10 to 9, and nine more follow
    // before the loop ends at 0.
    int countdown = 10;
    for (;;) {
        if (IsQuit() && countdown <= 0) break;
        Throttle();
        if (IsQuit()) {
            // Reached on each pass after quit; mQuitSaved makes the first one do the saving.
            SaveOnQuit();
            --countdown;
        }
    }
    Stop();
}

// The outcome of the load decides what is logged and told to the player. The variables are
// registered afterwards in the same way for each outcome, so the rest of the program need not know
// which one it was.
void App::LoadSettings() {
    // A file that is not settings text (random bytes, another program's
    // file) is set aside whole instead of being read as junk entries that
    // the next save would keep; one that can't be read is left as it is.
    // Either way the game goes on with its defaults, and the player is told.
    const char* const file = "sandbox://settings.txt";
    const std::string real = Host().FixPath(file);
    std::string aside, why;
    // Cleared first, so a second load doesn't show the note of an earlier one.
    mSettingsNote.clear();
    mSettingsAside.clear();
    mSettingsArriving = false;
    // Counts of this run add to the file's when it is merged.
    mSettings.CountsUp(String("Game.Startups"));
    mSettings.CountsUp(String("Game.PlayCount"));
    switch (mSettings.LoadOrSetAside(String(file), &aside, &why)) {
        case Settings::LoadResult::kLoaded:
            if (!mSettings.JoinedCopies().empty())
                gConsole.Out("!Settings: the copies kept beside %s join it: %s", file,
                             mSettings.JoinedCopies().c_str());
            break;
        case Settings::LoadResult::kPlaceholder: {
            // Not a first start: the player's settings are on their way.
            const std::string from = mSettings.WentOnFrom();
            // Only the file name of the copy is shown, not its whole path. An empty name means
            // that no copy was found and the defaults are in use.
            const std::string copy = from.empty() ? std::string() : GetFilenameFromPath(String(from.c_str())).c();
            gConsole.Out("!Settings: %s is empty: it may still be arriving; the game goes on with %s", file,
                         from.empty() ? "its defaults" : copy.c_str());
            mSettingsArriving = true;
            if (!SettingsWritesHeld())
                mSettingsNote = "Your settings file " + real +
                                " is empty: it may still be arriving. The game goes on " +
                                (from.empty() ? std::string("with its defaults")
                                              : "from this computer's settings kept as " + copy) +
                                ", and what you change is kept beside it until it is there, and then joins it.";
            break;
        }
        case Settings::LoadResult::kSetAside:
            gConsole.Out("!Settings: %s can't be read (%s): set aside as %s; the game goes on with its defaults", file,
                         why.c_str(), aside.c_str());
            // Set in this case alone, so a name in mSettingsAside means that an unreadable file
            // was kept under it.
            mSettingsAside = aside;
            mSettingsNote = "Your old settings couldn't be read (" + why + "): kept as " + aside + ".";
            break;
        case Settings::LoadResult::kLeftAlone:
            gConsole.Out(
                "!Settings: %s is not settings text and stays as it is (%s); the game goes on with its "
                "defaults and does not save its settings",
                file, why.c_str());
            if (!SettingsWritesHeld())
                mSettingsNote = "Your settings can't be read nor set aside (" + why + "): " + real +
                                " stays as it is, and is not written.";
            break;
        case Settings::LoadResult::kUnreadable:
            gConsole.Out(
                "!Settings: %s can't be read (%s) and stays as it is; the game goes on with its defaults and does "
                "not save its settings",
                file, why.c_str());
            if (!SettingsWritesHeld())
                mSettingsNote =
                    "Your settings can't be read (" + why + "): " + real + " stays as it is, and is not written.";
            break;
    }
    // Held until ThreadUnlock below, so another thread taking the same lock doesn't meet settings
    // that are half registered.
    mSettings.ThreadLock(false);
    mSettings.SetString(String("Game.OS"), String("linux"));
    mSettings.RegisterVariable(String("Game.Username"), mUserName, String());
    // The password is kept in memory only: a stored one is taken over once,
    // and the entry stays in the file with an empty value.
    String stored = mSettings.GetString(String("Game.Userpassword"), String());
    // An empty entry leaves a password that is already in memory as it is.
    if (stored.c()[0] != 0) mUserPassword = stored;
    mSettings.SetString(String("Game.Userpassword"), String());
    mSettings.RegisterVariable(String("Game.Startups"), mStartups, 0);
    // The session token never sits in the file either (see RegisterSecret).
    mSettings.RegisterSecret(String("Game.Token"), mSessionToken, String());
    mSettings.RegisterVariable(String("AutoCloud"), mAutoCloud, false);
    mSettings.RegisterVariable(String("AskedAutoCloud"), mAskedAutoCloud, false);
    mSettings.RegisterVariable(String("Game.PlayCount"), mPlayCount, 0);
    mSettings.RegisterVariable(String("Game.ToolVersion"), mToolVersion, 0);
    // Registering and filling in entries is not a change worth a save by itself, so the mark is
    // cleared. It has to come before Changed() below, or the request to rewrite a file holding a
    // password would be wiped out.
    mSettings.mChanged = false;
    // A password found in the file is removed from it at the next update.
    if (stored.c()[0] != 0) mSettings.Changed();
    mSettings.ThreadUnlock();
}

void App::SaveOnQuit() {
    // Go calls this on each pass after quit and Stop calls it once more; only the first call gets
    // past here.
    if (mQuitSaved) return;
    // Set before the work, so a call made from within Shutdown or the saving returns at once.
    mQuitSaved = true;
    // The tree's own saving on its way out (the game's play and its
    // recording) comes first, the settings after it.
    ThrottleShutdown();
    Core_Multitasking(false);
    gApp_SaveEverything();
    SaveSettings();
}

void App::Stop() {
    // Asked for here too when Stop is called directly, so that IsQuit is true for whatever runs
    // during the teardown.
    if (!IsQuit()) Quit();
    SaveOnQuit();
    // Freed while social services, sound, input and graphics are still up, since a child's
    // destructor may use them.
    if (mChildren) mChildren->Free();
    gSocial.Stop();
    mAudio.Stop();
    mInput.Stop();
    // Withdrawn before mGraphics stops, so sprite drawing no longer has this object's Graphics to
    // go to.
    SetSpriteGraphics(nullptr);
    mGraphics.Stop();
    // Gives waiting objects their last updates. One that never leaves the list would keep this
    // going for ever, so it ends after 99 rounds and Free takes what remains.
    for (int i = 0; i < 99 && mUpdateList.mCount > 0; ++i) mUpdateList.Update();
    mUpdateList.Free();
    mStopped = true;
    // Comes after the update list has run, so a setting changed during the teardown still gets its
    // chance to be saved.
    mSettings.Save(String());
}

void App::ThrottleShutdown() {
    DropIsolated();
    Shutdown();
}

// Does nothing once the list is gone, so Reboot, ThrottleShutdown and the destructor may each call
// it without knowing whether another did.
void App::DropIsolated() {
    if (!mIsolated) return;
    while (mIsolated->mCount > 0) mIsolated->Remove(mIsolated->mItems[0]);
    // Both kill lists are emptied before the delete, so the list's destructor finds nothing in
    // them to act on.
    mIsolated->mKillList[0].Clear();
    mIsolated->mKillList[1].Clear();
    delete mIsolated;
    mIsolated = nullptr;
}

// Starts the content over without restarting the process or its services. The settings are saved
// while the old tree is still whole. The old children are marked with Kill before Load runs, so
// what Load adds is not caught by that loop.
void App::Reboot() {
    SaveSettings();
    DropIsolated();
    if (mChildren)
        for (int i = 0; i < mChildren->mCount; ++i) mChildren->At(i)->Kill();
    // Makes GetLoadComplete report the new loader's progress instead of 1.
    mLoaded = false;
    mDrawCount = 0;
    mBackgroundLoaded = false;
    mAudio.StopAllSound();
    mAudio.StopAllMusic();
    // The pointer is simply replaced: a previous loader still in the tree was killed with the
    // other children above.
    mAssetLoader = new AssetLoader;
    // Set before Load and AddCPU, so the loader knows that this is a reload before it does any
    // work.
    mAssetLoader->mReload = true;
    Load();
    ResetTiming();
    AddCPU(mAssetLoader);
}

// Only asks: the loop in Go notices it through IsQuit, saves, and makes its remaining passes
// before it stops.
void App::Quit() { GetAppPlatform().RequestShutdown(); }

bool App::IsQuit() { return gAppPtr == nullptr || GetAppPlatform().WantShutdown(); }

// The pointer can outlast the loader it was set to, so it is followed only while gLoader names the
// same object. With no such loader the answer is 0 until mLoaded is set.
float App::GetLoadComplete() {
    if (mLoaded) return 1.0f;
    // The loader goes away by itself once everything is loaded.
    if (!mAssetLoader || gLoader != mAssetLoader) return 0.0f;
    return mAssetLoader->GetLoadComplete();
}

String App::GetLoadStatus() { return mLoaded ? String("Done!") : String(); }

// Thread body for the background load. Graphics is told about this thread before LoadBackground
// can use it, and the flag is set last, when all the loading has returned.
void LoadingBackgroundThread(void*) {
    if (!gAppPtr) return;
    gAppPtr->mGraphics.Threading();
    gAppPtr->LoadBackground();
    gAppPtr->mBackgroundLoaded = true;
}

// ---------------------------------------------------------------------------
// Identity and small services

uint32_t App::Tick() { return GetAppPlatform().Tick(); }

void App::SetUserName(String text) {
    // The member was registered by LoadSettings, so it is enough to assign it and mark the
    // settings changed.
    mUserName = text;
    mSettings.Changed();
}

void App::SetUserPassword(String text) {
    mUserPassword = text;
    mSettings.Changed();
}

void App::SetSessionToken(String text) {
    // Registered with RegisterSecret rather than RegisterVariable, so marking the settings changed
    // does not put the token in the file.
    mSessionToken = text;
    mSettings.Changed();
}

void App::SetComputerName(String text) {
    mComputerName = text;
    mSettings.Changed();
}

void App::SetIPAddress(String text) {
    mIPAddress = text;
    mSettings.Changed();
}

void App::SetCrashInfo(String text) {
    // Guards the string against a reader on another thread that takes the same lock.
    OS_Core::ThreadLock(mAppLock);
    mCrashInfo = text;
    OS_Core::ThreadUnlock(mAppLock);
}

String App::GetOSVersion() {
    // The larger of 256 and kTextSize, so the platform has the room it expects and index 255
    // exists whatever kTextSize is.
    char buffer[256 > OS_Core::kTextSize ? 256 : OS_Core::kTextSize] = {};
    OS_Core::GetOSVersion(buffer);
    // Ends the text after at most 255 characters, even when the buffer is longer.
    buffer[255] = 0;
    return String(buffer);
}

String App::GetAppID() {
    char buffer[2048] = {};
    OS_Core::GetAppID(buffer);
    buffer[2047] = 0;
    return String(buffer);
}

bool App::IsTouchDevice() { return OS_Core::IsTouchDevice(); }

void App::Minimize() { OS_Core::Minimize(); }

void App::SetFPSCursor(CPU* cpu) {
    mFPSCursor = cpu;
    OS_Core::Query(cpu ? "FPSMouse:on" : "FPSMouse:off");
}

void App::OverrideBackButton(bool on) { OS_Core::Query(on ? "backbutton_override" : "backbutton_normal"); }

String App::GetLoadFilename(String title, String filter) {
    // The last argument is what separates the two dialogs: true to open a file, false in
    // GetSaveFilename.
    return TextOf(OS_Core::GetFilename(title.c(), filter.c(), true));
}

String App::GetSaveFilename(String title, String filter) {
    return TextOf(OS_Core::GetFilename(title.c(), filter.c(), false));
}

void CallSoonObject::Update() {
    // Killed before the callback, so it is called at most once. This also happens when the
    // application is quitting and the callback is skipped, so the object doesn't linger on the
    // list.
    Kill();
    if (gAppPtr && !gAppPtr->IsQuit() && mCallback) mCallback(mArgument);
}

// ---------------------------------------------------------------------------
// Wrappers

void Thread(void (*function)(void*), void* argument) { OS_Core::Thread(function, argument); }
void SetThreadPriority(float value) { OS_Core::SetThreadPriority(value); }
int CreateThreadLock() { return OS_Core::CreateThreadLock(); }
void KillThreadLock(int handle) { OS_Core::ReleaseThreadLock(handle); }
// Does the same as KillThreadLock; a handle is to be released through one of them, not both.
void DeleteThreadLock(int handle) { OS_Core::ReleaseThreadLock(handle); }
void ThreadLock(int handle) { OS_Core::ThreadLock(handle); }
void ThreadUnlock(int handle) { OS_Core::ThreadUnlock(handle); }

namespace {

std::once_flag aThrottleLockMade;
std::atomic<bool> aThrottleLockExists{false};

}  // namespace

// 0 is a valid lock handle, so whether the lock exists is kept apart from
// its handle: a lock that got handle 0 is made once, not at every pass.
void MakeThrottleLock() {
    // Threads that arrive together wait here until the one making the lock is done, so they all go
    // on with the same handle.
    std::call_once(aThrottleLockMade, [] {
        gThrottleThreadlock = OS_Core::CreateThreadLock();
        // Set after the handle is stored, so whoever reads true finds the handle in place.
        aThrottleLockExists = true;
    });
}

void ThrottleLock() {
    MakeThrottleLock();
    OS_Core::ThreadLock(gThrottleThreadlock);
}

void ThrottleUnlock() {
    // An unlock that comes before any lock was made is ignored, since the 0 in the handle could
    // belong to another lock.
    if (aThrottleLockExists) OS_Core::ThreadUnlock(gThrottleThreadlock);
}

void Sleep(int ms) { OS_Core::Sleep(ms); }

void CopyToClipboard(String text) { OS_Core::CopyToClipboard(text.c()); }

String PasteFromClipboard() { return OS_Core::PasteFromClipboard(); }

intptr_t OSCore_Query(String text) { return OS_Core::Query(text.c(), nullptr); }

int GraphicsCore_Query(String text) { return Graphics_Core::Query(text.c()); }

namespace {

String ReplaceMarkers(String text, bool touch, const char* lower, const char* title, const char* upper) {
    // The touch argument can force the touch wording on a machine without a touch screen, but
    // passing false can't force the click wording on one that has it.
    bool useTouch = touch || OS_Core::IsTouchDevice();
    String out = text;
    // The case of the marker picks the case of the word: with touch wording from ClickOrTap, "[Cl]
    // here" becomes "Tap here", and otherwise "Click here".
    out.Replace("[cl]", useTouch ? lower : "click", 0);
    out.Replace("[Cl]", useTouch ? title : "Click", 0);
    out.Replace("[CL]", useTouch ? upper : "CLICK", 0);
    return out;
}

}  // namespace

String ClickOrTouch(String text, bool touch) { return ReplaceMarkers(text, touch, "touch", "Touch", "TOUCH"); }

String ClickOrTap(String text, bool touch) { return ReplaceMarkers(text, touch, "tap", "Tap", "TAP"); }
