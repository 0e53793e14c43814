#pragma once
// The replay viewer: downloads a shared run, plays it in the real game with
// the verifier driving the robot, and shows a play bar (time, seek track,
// -10 and +10 seconds, play and pause, four speeds). With "QVX_VIEWER_CHECK"
// set it is a scripted self-test on a local recording.

#include <atomic>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/string_utf8.h"
#include "game/online/backend.h"

class Game;
class Replay;
class MsgBox;

// What the download hands to the viewer; the callback may run on the
// download's worker after the viewer is gone, and sets done last.
struct RunDownload {
    std::atomic<int> done{0};
    // The step and bytes of the download while it runs.
    std::shared_ptr<BackendRunProgress> progress = std::make_shared<BackendRunProgress>();
    std::string error;
    std::string player;
    std::string recording;
    std::string level;
    long long levelId = 0;
};

inline constexpr float kViewerSpeeds[4] = {0.5f, 1.0f, 2.0f, 4.0f};
// The level the viewer plays: "sandbox://replayview_<tag>.nubbo", a working
// file of this process.
std::string ViewerLevelFile();
inline constexpr const char* kViewerStoppedText = "THE REPLAY WENT OUT OF STEP WITH ITS RECORDING, SO IT STOPS HERE.";
inline constexpr const char* kViewerRefusedText = "THIS REPLAY CAN'T BE PLAYED IN THIS VERSION OF THE GAME.";
inline constexpr const char* kViewerNoLevelText = "THIS REPLAY'S LEVEL CAN'T BE FOUND.";
inline constexpr const char* kViewerGaveUpText = "YOU STOPPED WAITING FOR THE LEVEL-SHARING SERVICE.";
// What the watcher is told while the download waits (see ViewerWaitText).
inline constexpr const char* kViewerWaitEnd = " PRESS OK TO STOP WAITING.";
// The notice while a download waits: the service hasn't answered yet, or
// its answer comes slowly (step 1 the run, 2 its recording, 3 its level;
// received and expected bytes, expected -1 when unknown).
std::string ViewerWaitText(int step, long long received, long long expected);
// While a viewer downloads its run: the loading screen's share of it done
// (the run, its recording and its level a third each, each by its bytes)
// and the line under the bar, from the first byte ("THE REPLAY'S LEVEL: 5 KB
// OF 6 KB"); false when no download runs.
bool ViewerDownloadShown(float* progress, std::string* caption);
inline constexpr const char* kViewerNoNoteText =
    "THIS REPLAY CAN'T BE WATCHED: THE GAME'S FOLDER CAN'T KEEP ITS FILES.";
// That text with why its files can't be kept, when a write said why ("the
// disk is full"): "... KEEP ITS FILES (THE DISK IS FULL)."
std::string ViewerNoFilesText(const std::string& why);

class ReplayViewer : public CPU {
public:
    explicit ReplayViewer(const std::string& id);
    ~ReplayViewer() override;
    ReplayViewer(const ReplayViewer&) = delete;
    ReplayViewer& operator=(const ReplayViewer&) = delete;

    void Update() override;
    void Leave() override;
    void Leaving();
    void Begin();
    void Restart();
    void StartLevel(Game* game);
    void Restore();
    void JumpTo(int position);
    void EndJump();
    void TogglePlay();
    void SeekCheck();
    void BarUpdate();
    float BarAlpha();
    // The win banner: the run was won, played to its end, and no seek runs.
    bool BannerShown();
    void BarDraw();
    // A touch at the application's touch position; true when the bar takes it.
    using CPU::TouchEnd;
    using CPU::TouchMove;
    using CPU::TouchStart;
    bool TouchStart();
    bool TouchMove();
    bool TouchEnd();
    int PositionAt(float x);
    void Tell(String text);
    // While the download runs: the notice that it waits, once the service
    // has kept the watcher waiting for its patience; the watcher's answer to
    // it stops the waiting.
    void WaitNotice();
    void CloseNotice();
    void StopWaiting();
    // The bar's rectangle on the page.
    KespRect BarRect();
    // The update rate of the speed index, with the timing reset.
    void ApplySpeed();

    std::string mRunId;
    std::shared_ptr<RunDownload> mDownload;
    // The run's replay, the viewer's own, bound to the recorder's table
    // while it is watched.
    std::unique_ptr<Replay> mReplay;
    bool mStarted = false;
    bool mStopShown = false;
    int mLeaving = 0;
    std::set<std::string> mSavesNamed;
    int mHighestTick = -1;
    bool mRestarted = false;
    int mSpeedIndex = 1;
    bool mPaused = false;
    int mSeekTarget = -1;
    bool mMutedByViewer = false;
    bool mScrubbing = false;
    int mScrubPosition = 0;
    bool mBarTouch = false;
    uint32_t mBarShownUntil = 0;
    int mLastPointerX = 0;
    int mLastPointerY = 0;
    int mLastTouchCount = 0;
    int mCheckStage = 0;
    int mJumpTarget = 0;
    int mJumpLanding = -1;
    // When the download began (App::Tick), the notice shown while it waits
    // (null: none) and its text.
    uint32_t mWaitStart = 0;
    MsgBox* mNotice = nullptr;
    std::string mNoticeText;

private:
    // The time text drawn, kept while what it shows stays the same.
    int mTimeShown = -1;
    int mTimeLength = -1;
    bool mTimeSeeking = false;
    // kViewerTimeTextBytes bytes of its own, never shared while written.
    StringUTF8 mTimeText;
    // The position the bar shows: scrubbed, sought or played.
    int ShownPosition();
    // The base of a skip: the scrub position, the seek target or the position.
    int SkipBase();
    bool BarUnavailable();
    void SeekEnds();
    void Jump(const char* word, int position, int target, int length);
};

// The one viewer, or null.
extern ReplayViewer* gViewerDriver;

// The viewer's burst hook for the frame controller: true while it seeks.
bool ViewerBursting();
// Self-test end: "VIEWER PASSED|FAILED text", exit code 0 or 1.
void ViewerCheckEnd(bool passed, const char* text);
// A viewer for id unless one exists.
void WatchRun(const std::string& id);
bool ReplayViewerBusy();
// The World must not tick now (the services table answers ReplayViewerHeld).
bool ViewerHeld();
void ReplayBarDraw();
bool ReplayBarTouchStart();
bool ReplayBarTouchMove();
bool ReplayBarTouchEnd();

// The run id of the start-up: "QVX_RUN" when set (also empty), replaced by
// the text after the first "run=" of the command line (any case) up to the
// next blank.
std::string ViewerRunId(const char* commandLine, const char* env);
// Where on a track from barX + 14 to barX + width - 14 the point x lies, as
// a position of length.
int ViewerPositionAt(float x, float barX, float barWidth, int length);
// "elapsed / -remaining" at 50 ticks a second, "  ..." while seeking.
std::string ViewerTimeText(int position, int length, bool seeking);
// The same into out (size bytes, the text cut to fit); the longest text fits
// in kViewerTimeTextBytes.
inline constexpr size_t kViewerTimeTextBytes = 64;
void ViewerTimeText(int position, int length, bool seeking, char* out, size_t size);
// The bar's fade: 1 until shownUntil, then linearly to 0 over 300 ms.
float ViewerFade(uint32_t now, uint32_t shownUntil);
// The play triangle's width of row i (0 to 14).
float ViewerTriangleRow(int i);
