// The replay viewer: a run downloaded (or, in the self-test and without a
// backend, read from a local file) and played with the play bar.

#include "game/app/replay_viewer.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/string_utf8.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/os_core.h"
#include "game/app/app_seams.h"
#include "game/app/app_services.h"
#include "game/app/game_log.h"
#include "game/app/in_game_menu.h"
#include "game/app/level_flow.h"
#include "game/app/msg_box.h"
#include "game/app/my_app.h"
#include "game/app/replay_driver.h"
#include "game/app/transition.h"
#include "game/bundles/ink_colours.h"
#include "game/levels/game.h"
#include "game/online/backend.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

// Plays a run from its recording, fetched from the backend or read from a local file, under a bar
// that pauses, skips, scrubs and changes speed. WatchRun puts one viewer on the application's
// update list, and its Update goes through three phases: waiting for the download, playing, and
// leaving. A jump goes forward by playing updates until its target, and back by restarting the
// level first. gViewerDriver is how the free functions, the message boxes and the touch handlers
// reach the viewer, so each checks it for null. An environment variable turns the same path into a
// self-test that ends the process with a result.
ReplayViewer* gViewerDriver = nullptr;

namespace {

// Bar height in page units; BarRect, the touch test and the drawing share it.
constexpr float kBarHeight = 44.0f;
// Ten seconds at the normal 50 updates a second, which is what the "-10" and "+10" labels promise.
constexpr int kSkip = 500;
// Key binding slots of MyApp::mKeyBindings.
constexpr int kLeftSlot = 2;
constexpr int kRightSlot = 3;
constexpr int kUpSlot = 4;
constexpr int kDownSlot = 5;
constexpr int kJumpSlot = 6;
constexpr int kSpaceScancode = 44;

// An unset variable and an empty one both give null, so callers can use the result as a yes or no.
// The value itself picks the scenario through SelfTestIs.
const char* SelfTest() {
    const char* v = std::getenv("QVX_VIEWER_CHECK");
    return v && *v ? v : nullptr;
}
bool SelfTestIs(const char* value) {
    const char* v = SelfTest();
    return v && std::strcmp(v, value) == 0;
}

// Working files of this process (see ReplayWorkingTag).
std::string SaveName(int n) { return "replayview_" + ReplayWorkingTag() + "_" + std::to_string(n) + ".sav"; }
// The same file as SaveName, with the scheme in front. The file functions take this form, while
// the game's mSaveName and gTempSaveName are given the bare name.
std::string SavePath(int n) { return "sandbox://" + SaveName(n); }

void SetMute(bool on) { gApp.mAudio.mMute = on; }

// The size test comes first because compare starts at size - 7, which would wrap round for a
// shorter id. Eight characters mean at least one before the seven-character suffix. The path must
// also name an existing regular file, so a folder with that ending is refused.
bool LocalRecordingPath(const std::string& id) {
    if (id.size() < 8 || id.compare(id.size() - 7, 7, ".qvxrec") != 0) return false;
    struct stat info;
    return stat(id.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The margins are taken off before halving, so a 1000-wide page with a marginX of 40 is centred at
// 480.
KespPoint PageCentre() {
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(width, height, marginX, marginY);
    return KespPoint((static_cast<float>(width) - marginX) / 2.0f, (static_cast<float>(height) - marginY) / 2.0f);
}

// The outline font in the outline ink, then the face font in the face's ink
// at the same point (the Play sheet's fonts: 8 and 5 for the bar, 9 and 6 for
// the banner), as the menu pages write their text.
void DrawTwice(Font& shadow, Font& face, const StringUTF8& text, float x, float y, int justify, bool setJustify,
               art::Ink ink = art::kWhite) {
    // Both fonts belong to the shared Play sheet, so their justification is saved here and put
    // back at the end; otherwise later text drawn with them would shift. With setJustify false the
    // fonts' present justification is used. The drawing colour is left white, not restored to what
    // it was.
    Graphics* g = CPU::G();
    const int32_t savedShadow = shadow.mJustify;
    const int32_t savedFace = face.mJustify;
    if (setJustify) {
        shadow.mJustify = justify;
        face.mJustify = justify;
    }
    if (g) g->SetColor(InkColour(art::kOutline));
    shadow.Draw(text, x, y);
    if (g) g->SetColor(InkColour(ink));
    face.Draw(text, x, y);
    if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    shadow.mJustify = savedShadow;
    face.mJustify = savedFace;
}

// Fifty ticks make a second, 3000 a minute and 180000 an hour; the hour field appears only from
// one hour up. 7625 ticks give "2:32": 7625 / 3000 is 2, and 7625 / 50 is 152, which leaves 32
// after the minutes. The text is written from the start of out.
void AppendClock(char* out, size_t size, int ticks) {
    if (ticks < 180000)
        std::snprintf(out, size, "%d:%.2d", ticks / 3000, ticks / 50 % 60);
    else
        std::snprintf(out, size, "%d:%.2d:%.2d", ticks / 180000, ticks / 3000 % 60, ticks / 50 % 60);
}

}  // namespace

std::string ViewerLevelFile() { return "sandbox://replayview_" + ReplayWorkingTag() + ".nubbo"; }

// The last character of the standard text is cut off and the reason is put in brackets before a
// new full stop. The reason is upper-cased to match the notices. With no reason the standard text
// is returned unchanged.
std::string ViewerNoFilesText(const std::string& why) {
    std::string text = kViewerNoNoteText;
    if (why.empty()) return text;
    String upper(why.c_str());
    upper.Uppercase();
    return text.substr(0, text.size() - 1) + " (" + upper.c() + ").";
}

// ---- pure helpers ----

std::string ViewerRunId(const char* commandLine, const char* env) {
    // The environment's id is the fallback: the first "run=" on the command line, in either case,
    // replaces it, and its value ends at the next space or at the line's end. "run=" with nothing
    // after it gives an empty id even when the environment names one. The loop's bound keeps
    // line[i + 3] inside the string.
    std::string id = env ? env : "";
    const std::string line = commandLine ? commandLine : "";
    for (size_t i = 0; i + 4 <= line.size(); ++i) {
        if ((line[i] == 'r' || line[i] == 'R') && (line[i + 1] == 'u' || line[i + 1] == 'U') &&
            (line[i + 2] == 'n' || line[i + 2] == 'N') && line[i + 3] == '=') {
            const size_t start = i + 4;
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            id = line.substr(start, end - start);
            break;
        }
    }
    return id;
}

// Maps a pointer to an update on the track, which starts and ends 14 units inside the bar, the
// same inset BarDraw uses, so the knob sits under the finger. On a bar at 0 of width 128 the span
// is 100, so x = 64 in a run of 1000 updates gives 500. Points beyond the ends clamp to 0 or
// length, and the minimum span of 1 avoids a division by zero on a very narrow bar.
int ViewerPositionAt(float x, float barX, float barWidth, int length) {
    const float start = barX + 14.0f;
    float span = (barX + barWidth - 14.0f) - start;
    if (span < 1.0f) span = 1.0f;
    float f = (x - start) / span;
    f = std::clamp(f, 0.0f, 1.0f);
    return static_cast<int>(static_cast<float>(length) * f + 0.5f);
}

// Elapsed time is rounded down and remaining time up, hence the 49 added: with one update left the
// remainder still reads 0:01, and it reads 0:00 only at the end. Position 100 of 151 gives "0:02 /
// -0:02", as 51 + 49 is 100 ticks. A negative position counts as 0, and a position past the end
// can't make the remainder negative.
void ViewerTimeText(int position, int length, bool seeking, char* out, size_t size) {
    if (size == 0) return;
    const int p = position < 0 ? 0 : position;
    const int rest = length - p;
    const int r = rest < -48 ? 0 : rest + 49;
    char elapsed[32];
    char remaining[32];
    AppendClock(elapsed, sizeof elapsed, p);
    AppendClock(remaining, sizeof remaining, r);
    std::snprintf(out, size, "%s / -%s%s", elapsed, remaining, seeking ? "  ..." : "");
}

std::string ViewerTimeText(int position, int length, bool seeking) {
    char text[kViewerTimeTextBytes];
    ViewerTimeText(position, length, seeking, text, sizeof text);
    return text;
}

// Full until shownUntil, then a linear fall to 0 over 300 ticks; 150 ticks after it the result is
// 0.5. The difference is compared as a signed number so that the test still holds when the 32-bit
// tick counter wraps between the two times.
float ViewerFade(uint32_t now, uint32_t shownUntil) {
    if (static_cast<int32_t>(now - shownUntil) < 0) return 1.0f;
    const float a = 1.0f - static_cast<float>(now - shownUntil) / 300.0f;
    return a < 0.0f ? 0.0f : a;
}

float ViewerTriangleRow(int i) { return 1.0f + 1.6f * static_cast<float>(std::min(i, 14 - i)); }

// ---- the viewer ----

ReplayViewer::ReplayViewer(const std::string& id) : mRunId(id), mDownload(std::make_shared<RunDownload>()) {
    // Set before anything else, so that WatchRun refuses a second viewer from here until the
    // destructor clears it.
    gViewerDriver = this;
    // A self-test reads its id as a file whatever the id looks like. Begin works out the same
    // condition again, and the two must agree.
    const bool local = SelfTest() || (!IsBackendPlazaro() && LocalRecordingPath(id));
    if (local) {
        ReadBoundedFile(id, &mDownload->recording);
        // A file that can't be read and an empty one end the same way: with no bytes there is
        // nothing to play.
        if (mDownload->recording.empty()) mDownload->error = "NO RECORDING";
        mDownload->player = SelfTest() ? "Tester" : "";
        mDownload->done.store(1);
        return;
    }
    // The callback holds its own reference to the download and none to the viewer. StopWaiting can
    // therefore drop the viewer's reference while the request is still running, and a late answer
    // is written into memory that is still owned.
    std::shared_ptr<RunDownload> download = mDownload;
    mWaitStart = gApp.Tick();
    BackendDownloadRun(
        id,
        [download](std::string error, std::string player, long long level, std::string recording,
                   std::string levelFile) {
            download->error = std::move(error);
            download->player = std::move(player);
            download->levelId = level;
            download->recording = std::move(recording);
            download->level = std::move(levelFile);
            // Set last: Update reads the other fields only after it has seen done at 1, and the
            // atomic store makes them visible to it if the callback runs on another thread.
            download->done.exchange(1);
        },
        mDownload->progress);
}

// Takes back what the viewer registered elsewhere, and only where it is still the one registered.
// The replay is unbound here because mReplay is destroyed right after this body, and the recorder
// would keep a dangling pointer.
ReplayViewer::~ReplayViewer() {
    CloseNotice();
    if (mReplay && ReplayNow() == mReplay.get()) BindReplay(nullptr);
    if (gViewerDriver == this) gViewerDriver = nullptr;
    if (gApp.mBusyCallback == ViewerBursting) gApp.mBusyCallback = nullptr;
}

// The strip lies at the bottom of the page, above the letterbox margin, and is as wide as the safe
// area. It is worked out anew on each call, so it follows a resized window.
KespRect ReplayViewer::BarRect() {
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(width, height, marginX, marginY);
    const KespRect safe = gAppServices.SafeArea();
    return KespRect(safe.x, static_cast<float>(height) - marginY - kBarHeight, safe.w, kBarHeight);
}

// Index 1 is the normal rate of 50 updates a second. RecoverTime follows a change of rate here and
// in Leave; keep the two together.
void ReplayViewer::ApplySpeed() {
    gApp.mUpdateRate = kViewerSpeeds[mSpeedIndex] * 50.0f;
    gApp.RecoverTime();
}

// What the bar shows, the finger first, then the target of a jump, then the real position. The
// knob thus stays at the target while the play catches up.
int ReplayViewer::ShownPosition() {
    if (mScrubbing) return mScrubPosition;
    if (mSeekTarget >= 0) return mSeekTarget;
    return ReplayViewerPosition();
}

// Skips count from the shown position, so they add up during a jump: two skips forward from update
// 1000 aim at 1500 and then at 2000, even if the play has only reached 1100.
int ReplayViewer::SkipBase() { return ShownPosition(); }

// The null test of gWorld must stay ahead of gWorld->paused: there is no World between a restart
// from a carried save and its restore.
bool ReplayViewer::BarUnavailable() {
    return !mStarted || mLeaving != 0 || !gWorld || gInGameMenu || gWorld->paused || !ReplayViewerStopped().empty();
}

// Ends a jump, reached or given up, and is harmless without one: the landing is recorded only when
// a target was set. Sound comes back only if the viewer itself turned it off, so a mute that was
// on before the jump stays.
void ReplayViewer::SeekEnds() {
    if (mSeekTarget >= 0) mJumpLanding = ReplayViewerPosition();
    mSeekTarget = -1;
    if (mMutedByViewer) SetMute(false);
    mMutedByViewer = false;
}

void ReplayViewer::Update() {
    if (mLeaving != 0) {
        Leaving();
        return;
    }
    if (!mStarted) {
        if (!mDownload) return;
        // Until done is 1 the strings of the download may still be being written, so nothing but
        // its progress is looked at.
        if (mDownload->done.load() == 1) {
            CloseNotice();
            Begin();
        } else {
            WaitNotice();
        }
        return;
    }
    if (!gGame) return;
    if (SelfTest()) {
        if (!ReplayViewerStopped().empty()) {
            ViewerCheckEnd(false, ReplayViewerStopped().c_str());
            return;
        }
        // Self-test: the path must run forward through its restores too, so the World's tick may
        // not drop. A restart and a jump back do lower it, which is why both set mHighestTick to
        // -1. While a restore is due the World is about to be replaced and isn't compared.
        if (gWorld && ReplayNow()->wantRestore == 0) {
            if (gWorld->tick < mHighestTick) {
                char text[128];
                std::snprintf(text, sizeof text, "the timeline went back from update %d to %d", mHighestTick,
                              gWorld->tick);
                ViewerCheckEnd(false, text);
                return;
            }
            mHighestTick = gWorld->tick;
        }
        // mRestarted makes this happen once; without it the second pass would restart again at its
        // own update 200.
        if (SelfTestIs("restart") && !mRestarted && ReplayNow()->updatesMatched >= 200) {
            mRestarted = true;
            mHighestTick = -1;
            std::printf("VIEWER restarts\n");
            std::fflush(stdout);
            Restart();
            return;
        }
        if (SelfTestIs("seek")) SeekCheck();
        if (ReplayViewerDone() && ReplayNow()->wantRestore == 0) {
            // A play that was left ends at its recording's end, not at a win.
            const char* end = ReplayViewerWon() ? "win" : "end";
            std::printf("VIEWER %s at update %d, %d updates on the way\n", ReplayViewerWon() ? "won" : "ended",
                        gWorld ? gWorld->tick : -1, ReplayViewerPosition());
            std::fflush(stdout);
            char text[160];
            // The bar's length is known before the play and the position is counted during it, so
            // a difference here means the bar would have shown wrong times.
            if (ReplayViewerPosition() != ReplayViewerLength()) {
                std::snprintf(text, sizeof text, "the play bar's length is %d updates, the %s came after %d",
                              ReplayViewerLength(), end, ReplayViewerPosition());
                ViewerCheckEnd(false, text);
                return;
            }
            if (SelfTestIs("seek") && mCheckStage < 4) {
                std::snprintf(text, sizeof text, "the %s came before the jumps were done (stage %d)", end, mCheckStage);
                ViewerCheckEnd(false, text);
                return;
            }
            Leave();
            return;
        }
    }
    if (!ReplayViewerStopped().empty()) {
        if (mStopShown) return;
        // Set before the box is made, so that later updates don't open another. The jump is ended
        // too, which brings the sound back and makes ViewerBursting false.
        mStopShown = true;
        SeekEnds();
        if (gWorld) gWorld->Pause(true);
        MsgBox* box = new MsgBox();
        box->GoX(String(kViewerStoppedText), PageCentre(), false, [](String) {
            // The box can outlast the viewer, so the callback goes through the global instead of
            // capturing this.
            if (gViewerDriver) gViewerDriver->Leave();
        });
        return;
    }
    // Gives the game the file name for the next save the recording expects, or an empty name when
    // none is due (number 0). It has to run again whenever a save or a restore moves the recording
    // on, or the next save would go under an old number. The paths are gathered so that the
    // self-test can check that none is left.
    auto nameSave = [this] {
        const int n = ReplayViewerNextSave();
        if (!gGame) return;
        gGame->mSaveName = String(n == 0 ? "" : SaveName(n).c_str());
        if (n != 0) mSavesNamed.insert(SavePath(n));
    };
    nameSave();
    // Before the game's next update: the saves made after the last one, a
    // restore, and what follows a restore before its segment's first update.
    for (;;) {
        // Saves come before the restore, since the restore may need the file just written. A
        // restore can in turn be followed by more saves, hence the outer loop; it ends when
        // neither is due or the replay has stopped.
        while (ReplayNow()->wantBetweenSave && gGame) {
            ReplayRedoBetweenSave();
            nameSave();
        }
        if (ReplayNow()->wantRestore == 0 || !ReplayViewerStopped().empty()) break;
        Restore();
        nameSave();
    }
    // Checked after the loop, so a jump can't end on a World that is about to be replaced.
    // Reaching the end of the recording also ends it.
    if (mSeekTarget >= 0 && ReplayNow()->wantRestore == 0 && !ReplayNow()->wantBetweenSave) {
        if (ReplayViewerPosition() >= mSeekTarget || ReplayViewerDone()) EndJump();
    }
    BarUpdate();
}

void ReplayViewer::Begin() {
    if (!mDownload->error.empty()) {
        if (SelfTest()) {
            ViewerCheckEnd(false, mDownload->error.c_str());
            return;
        }
        Tell(String(mDownload->error.c_str()));
        Kill();
        return;
    }
    // A local recording is watched with the recordings before it, when they
    // are beside it; a downloaded run is one file.
    const bool local = SelfTest() || (!IsBackendPlazaro() && LocalRecordingPath(mRunId));
    mReplay = ReplayOpenViewer(mRunId, mDownload->player, mDownload->recording, mDownload->level, local);
    // Bound before the null check, so a refused recording leaves the recorder with no replay
    // instead of an earlier one.
    BindReplay(mReplay.get());
    if (!mReplay) {
        if (SelfTest()) {
            ViewerCheckEnd(false, "can't be watched");
            return;
        }
        Tell(String(ReplayViewerRefusal() == kViewerNoLevel || ReplayViewerRefusal() == kViewerOtherLevel
                        ? kViewerNoLevelText
                        : kViewerRefusedText));
        Kill();
        return;
    }
    // The download isn't needed once the replay is open. From here on mDownload is null, which
    // StopWaiting and ViewerDownloadShown test for.
    mDownload.reset();
    if (!gPlazaro) new Plazaro();
    int width = 0;
    int height = 0;
    // The view takes the recording's width, so that the watcher sees what the player saw; Leave
    // sets it back to 0. A header that doesn't parse changes nothing.
    if (ParseReplayResolution(ReplayHeader("resolution", ""), &width, &height))
        gReplayCameraWidth = static_cast<float>(width);
    ResetReplayView();
    const std::string gameType = ReplayHeader("game_type", "-1");
    char* end = nullptr;
    const long type = std::strtol(gameType.c_str(), &end, 10);
    // The whole header must be a number from 0 to 0x7FFFFFFF. "12x" fails on the character left
    // over, and the default "-1" on the range; both leave mCurrentLevel as it was.
    if (end && *end == '\0' && type >= 0 && type <= 0x7FFFFFFF) gApp.mCurrentLevel = static_cast<int32_t>(type);
    const std::string_view level = ReplayLevelCopy();
    const std::string levelFile = ViewerLevelFile();
    // The level plays from a working copy, noted before it is written.
    std::string why, writeWhy;
    // Two reasons are kept: why is the full one for the log and the self-test, and writeWhy the
    // short one that the watcher reads. writeWhy can stay empty, and then the notice gives no
    // reason.
    if (!ReplayNoteWorkingFile(levelFile, level)) {
        why = "its working files can't be noted: " + ReplayWorkingNoteError();
        if (ReplayWorkingNoteWriteError() != 0) writeWhy = WriteFailureText(ReplayWorkingNoteWriteError());
    } else if (!ReplayWriteWorkingFile(levelFile, level.data(), level.size(), &writeWhy)) {
        why = "its level's copy can't be written: " + writeWhy;
    }
    if (!why.empty()) {
        if (SelfTest()) {
            ViewerCheckEnd(false, why.c_str());
            return;
        }
        // Also where a folder that can't be written keeps no log.
        std::fprintf(stderr, "The run %s can't be watched: %s\n", mRunId.c_str(), why.c_str());
        GameLog("Viewer: %s", why.c_str());
        Tell(String(ViewerNoFilesText(writeWhy).c_str()));
        Kill();
        return;
    }
    ReplayNow()->levelFile = levelFile;
    Game* game = new Game();
    game->mLevelPath = String(levelFile.c_str());
    game->mSaveName = String("");
    // StartLevel reads the game's mLevelPath and the bound replay, so both are set before it.
    StartLevel(game);
    // From here Update plays instead of waiting, and Leave and Restart, which do nothing before
    // this, take effect.
    mStarted = true;
    gApp.mBusyCallback = ViewerBursting;
    mBarShownUntil = gApp.Tick() + 3000;
    new Transition(nullptr, game);
}

void ReplayViewer::StartLevel(Game* game) {
    if (!game) return;
    // A run that begins from the save its recording carries starts there:
    // the save is restored on the level file, as every restore.
    Replay& r = *ReplayNow();
    // Either writes the carried save to a working file and asks for its restore, or loads the
    // level from its start. In the first case no World is made here: Update's loop sees
    // wantRestore and Restore loads the save. The first record must be the 'R' whose number names
    // the file. Begin and Restart both come through here, and a restart has to write the file
    // again because Restore deletes it.
    if (r.chain.FromSave() && r.next < r.Records().size() && r.Records()[static_cast<size_t>(r.next)].kind == 'R') {
        const std::string& carried = r.chain.play.carriedSave;
        const int n = r.Records()[static_cast<size_t>(r.next)].number;
        // Noted before it is written, like the level's copy, so that there is no time when the
        // file exists without a note.
        if (!ReplayNoteWorkingSave(SavePath(n))) {
            ReplayFinish(false, "the replay's working files can't be noted: %s", ReplayWorkingNoteError().c_str());
            return;
        }
        mSavesNamed.insert(SavePath(n));
        if (!ReplayWriteWorkingFile(SavePath(n), carried.data(), carried.size())) {
            ReplayFinish(false, "the save the recording carries couldn't be written");
            return;
        }
        if (!ReplayCarriedSaveOfTheLevel(SavePath(n))) return;
        r.wantRestore = n;
        return;
    }
    World* world = new World();
    // The World is added to the game before it loads the level.
    game->AddCPU(world);
    world->LoadLevel(game->mLevelPath, ReplayHeader("level_version", "") == "old");
}

void ReplayViewer::Restart() {
    // Also stops a restart from the menu or a key once Leave has begun.
    if (!mStarted || mLeaving != 0 || !gGame) return;
    // Ends a running jump first, with its mute; JumpTo sets its new target only after this
    // returns.
    SeekEnds();
    if (gInGameMenu) gInGameMenu->Unhook();
    if (gWorld) {
        gWorld->musicOn = false;
        gWorld->Kill();
    }
    // The rewind must come before StartLevel, which looks at the next record to decide how the run
    // begins. The Game object is kept; only its World is replaced.
    ReplayViewerRewind();
    mStopShown = false;
    StartLevel(gGame);
}

void ReplayViewer::Restore() {
    const int n = ReplayNow()->wantRestore;
    // Cleared first: Update's loop repeats while a restore is wanted, and a restore that left it
    // set would be done over and over.
    ReplayNow()->wantRestore = 0;
    // No save is due while the World is being exchanged; Update names the next one right after
    // this returns.
    if (gGame) gGame->mSaveName = String("");
    if (DoesFileExist(String(SavePath(n).c_str()))) {
        if (gInGameMenu) gInGameMenu->Unhook();
        const auto dropWorld = [] {
            if (gWorld) {
                gWorld->musicOn = false;
                gWorld->Kill();
            }
        };
        dropWorld();
        // A later file of a play in several: the save it carries is
        // restored first, apart, and must restore what the viewer's own does.
        const std::string probe = "replayview_" + ReplayWorkingTag() + "_" + std::to_string(n) + "_carried.sav";
        if (ReplayStartCarriedProbe("sandbox://" + probe)) {
            // gTempSaveName tells Load which file to read. It is set just for the call and emptied
            // again, so that a later Load doesn't pick up this file.
            gTempSaveName = String(probe.c_str());
            if (gGame) gGame->Load();
            gTempSaveName = String("");
            // The probe's World is compared here, while it is still the current one. If it doesn't
            // match, the viewer's own save isn't loaded.
            if (!ReplayEndCarriedProbe("sandbox://" + probe)) return;
            // The probe's World has served its purpose; without this it would remain beside the
            // one loaded next.
            dropWorld();
        }
        gTempSaveName = String(SaveName(n).c_str());
        if (gGame) gGame->Load();
        gTempSaveName = String("");
        // Made again when the path is played again.
        ReplayDropWorkingFile(SavePath(n));
        return;
    }
    ReplayFinish(false, "save %d, which the recording restores, wasn't made", n);
}

// The play can't run backwards, so an earlier position means a restart and then a jump forward:
// from 1000 to 500 the level starts again at 0 with 500 as the target. A target of 0 needs only
// the restart. Positions outside the run are clamped to its ends.
void ReplayViewer::JumpTo(int position) {
    if (!mStarted || mLeaving != 0 || !gGame || !ReplayViewerStopped().empty()) return;
    position = std::clamp(position, 0, std::max(0, ReplayViewerLength()));
    int current = ReplayViewerPosition();
    if (position < current) {
        Restart();
        current = 0;
    }
    if (position > current) {
        // A jump that replaces a running one finds the sound already off and mustn't touch
        // mMutedByViewer, or SeekEnds would no longer know whose mute it is.
        if (mSeekTarget < 0 && !gApp.mAudio.mMute) {
            SetMute(true);
            mMutedByViewer = true;
        }
        mSeekTarget = position;
    }
}

void ReplayViewer::EndJump() { SeekEnds(); }

void ReplayViewer::TogglePlay() {
    // At the end there is nothing left to resume, so the button plays the run again from its
    // start.
    if (ReplayViewerDone()) {
        Restart();
        mPaused = false;
        return;
    }
    mPaused = !mPaused;
}

void ReplayViewer::Jump(const char* word, int position, int target, int length) {
    std::printf("VIEWER jumps %s, from %d to %d of %d\n", word, position, target, length);
    std::fflush(stdout);
    mJumpTarget = target;
    // Going back lowers the World's tick, so the forward-only check in Update starts afresh.
    if (target < position) mHighestTick = -1;
    // Set before JumpTo, for the check in SeekCheck. A jump back to 0 is a plain restart that sets
    // no target and so records no landing, and the 0 stands for it. A forward jump starts at -1,
    // so that one that never lands is noticed.
    mJumpLanding = std::strcmp(word, "forward") == 0 ? -1 : 0;
    JumpTo(target);
    ++mCheckStage;
}

void ReplayViewer::SeekCheck() {
    // Each step waits until the last jump has landed and the saves and restores around it are
    // done.
    if (mSeekTarget >= 0 || ReplayNow()->wantRestore != 0 || ReplayNow()->wantBetweenSave) return;
    const int length = ReplayViewerLength();
    const int position = ReplayViewerPosition();
    // The jump made at the stage before must have landed exactly on its target before the next
    // begins.
    if (mCheckStage >= 1 && mCheckStage <= 3 && mJumpTarget != mJumpLanding) {
        char text[128];
        std::snprintf(text, sizeof text, "a jump to update %d of the path landed on %d", mJumpTarget, mJumpLanding);
        ViewerCheckEnd(false, text);
        return;
    }
    switch (mCheckStage) {
        // In a run of 900 updates the first jump goes from 300 back to 100, the next forward to
        // 600, and the third 500 back from there. A run of up to 601 updates starts at its half,
        // so that short recordings get through the stages too.
        case 0:
            if (position >= (length <= 601 ? length / 2 : 300))
                Jump("back", position, std::max(0, std::min(length, position / 3)), length);
            break;
        case 1:
            Jump("forward", position, std::max(0, std::min(length, std::max(position + 1, 2 * length / 3))), length);
            break;
        case 2:
            Jump("back 10 seconds", position, std::max(0, std::min(length, position - kSkip)), length);
            break;
        case 3:
            // Stage 4 is what Update asks for at the end of the run; the rest is then played at
            // the highest speed.
            mCheckStage = 4;
            mSpeedIndex = 3;
            ApplySpeed();
            std::printf("VIEWER plays on at speed 4\n");
            std::fflush(stdout);
            break;
        default:
            break;
    }
}

void ReplayViewer::BarUpdate() {
    // A touch or scrub in progress is dropped, so a finger lifted after the menu has opened
    // doesn't cause a jump.
    if (BarUnavailable()) {
        mBarTouch = false;
        mScrubbing = false;
        return;
    }
    const uint32_t now = gApp.Tick();
    // The count of touches is compared as well as the position, as a second tap on the same spot
    // doesn't move the pointer.
    if (gApp.mTouchPos.x != mLastPointerX || gApp.mTouchPos.y != mLastPointerY ||
        gApp.mTouchStarts != mLastTouchCount) {
        mLastPointerX = gApp.mTouchPos.x;
        mLastPointerY = gApp.mTouchPos.y;
        mLastTouchCount = gApp.mTouchStarts;
        mBarShownUntil = now + 3000;
    }
    if (gWorld->mPauseCount != 0) return;
    Input& input = gApp.mInput;
    // One action an update, the first that matches. Keys the bar doesn't use go to the World, and
    // that branch returns early so that they don't bring the bar up.
    if (input.KeyPressed(gApp.mKeyBindings[kJumpSlot]) || input.KeyPressed(kSpaceScancode)) {
        TogglePlay();
    } else if (input.KeyPressed(gApp.mKeyBindings[kLeftSlot])) {
        JumpTo(SkipBase() - kSkip);
    } else if (input.KeyPressed(gApp.mKeyBindings[kRightSlot])) {
        JumpTo(SkipBase() + kSkip);
    } else if (input.KeyPressed(gApp.mKeyBindings[kUpSlot])) {
        mSpeedIndex = std::min(3, mSpeedIndex + 1);
        ApplySpeed();
    } else if (input.KeyPressed(gApp.mKeyBindings[kDownSlot])) {
        mSpeedIndex = std::max(0, mSpeedIndex - 1);
        ApplySpeed();
    } else {
        gWorld->ViewerKeys();
        return;
    }
    mBarShownUntil = gApp.Tick() + 3000;
}

// Hidden during a jump, so that it doesn't flash up while the play is still being moved.
bool ReplayViewer::BannerShown() { return ReplayViewerDone() && ReplayViewerWon() && mSeekTarget < 0; }

// The bar stays fully visible while something is going on that the watcher has to see or finish;
// otherwise it fades with its timer.
float ReplayViewer::BarAlpha() {
    if (BarUnavailable()) return 0.0f;
    if (mPaused || mScrubbing || mSeekTarget >= 0 || ReplayViewerDone()) return 1.0f;
    return ViewerFade(gApp.Tick(), mBarShownUntil);
}

// True means the bar took the touch and the game shouldn't. That includes touches on empty parts
// of the bar, and those made while it is faded out.
bool ReplayViewer::TouchStart() {
    if (BarUnavailable()) return false;
    const float x = static_cast<float>(gApp.mTouchPos.x);
    const float y = static_cast<float>(gApp.mTouchPos.y);
    const KespRect bar = BarRect();
    if (x < bar.x || x >= bar.x + bar.w || y < bar.y || y >= bar.y + bar.h) return false;
    mBarTouch = true;
    // Read before the timer is renewed, since a renewed timer makes it 1. A touch on a bar less
    // than half visible only brings it back, so nobody presses a button they can't see.
    const float alpha = BarAlpha();
    mBarShownUntil = gApp.Tick() + 3000;
    if (alpha < 0.5f) return true;
    const float dy = y - bar.y;
    const float dx = x - bar.x;
    // The top 20 units are the track; below it the buttons lie side by side: back up to 50, play
    // up to 86, forward up to 132, and speed in the last 60. These limits go with the places where
    // BarDraw puts the labels.
    if (dy < 20.0f) {
        mScrubbing = true;
        mScrubPosition = PositionAt(x);
    } else if (dx < 50.0f) {
        JumpTo(SkipBase() - kSkip);
    } else if (dx < 86.0f) {
        TogglePlay();
    } else if (dx < 132.0f) {
        JumpTo(SkipBase() + kSkip);
    } else if (dx > bar.w - 60.0f) {
        // A tap steps through the four speeds and wraps from the last to the first, while the keys
        // stop at either end.
        mSpeedIndex = (mSpeedIndex + 1) % 4;
        ApplySpeed();
    }
    return true;
}

bool ReplayViewer::TouchMove() {
    if (!mBarTouch) return false;
    mBarShownUntil = gApp.Tick() + 3000;
    // Only the shown position follows the finger. The jump waits for TouchEnd, as each step back
    // would otherwise restart the level.
    if (mScrubbing) mScrubPosition = PositionAt(static_cast<float>(gApp.mTouchPos.x));
    return true;
}

bool ReplayViewer::TouchEnd() {
    if (!mBarTouch) return false;
    mBarTouch = false;
    mBarShownUntil = gApp.Tick() + 3000;
    if (mScrubbing) {
        // Cleared before JumpTo, so that ShownPosition goes over to the jump's target. Letting go
        // also resumes a paused play.
        mScrubbing = false;
        mPaused = false;
        JumpTo(mScrubPosition);
    }
    return true;
}

int ReplayViewer::PositionAt(float x) {
    const KespRect bar = BarRect();
    return ViewerPositionAt(x, bar.x, bar.w, ReplayViewerLength());
}

void ReplayViewer::BarDraw() {
    Graphics* g = G();
    if (!g) return;
    Bundle_Play& play = gApp.mPlaySheet;
    int width = 0;
    int height = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(width, height, marginX, marginY);
    // Drawn before the bar's transparency is looked at, so it doesn't depend on the bar.
    if (BannerShown()) {
        static const StringUTF8 banner("ROBOT GOT QUORLET!");
        DrawTwice(play.mFont9, play.mFont6, banner, (static_cast<float>(width) - marginX) / 2.0f,
                  (static_cast<float>(height) - marginY) / 2.0f - 40.0f, 0, true, art::kGoldLight);
    }
    const float alpha = BarAlpha();
    if (alpha <= 0.0f) return;
    const KespRect bar = BarRect();
    g->PushTranslate();
    g->Translate(bar.x, bar.y);
    g->SetClipColor(1.0f, 1.0f, 1.0f, alpha);
    // The pages' overlay: night, a little see-through, an outline on top.
    g->SetColor(InkColour(art::kNightDark, 0.82f));
    // The origin is now the bar's corner, so starting at -bar.x makes the background reach the
    // page's left edge; the added width carries it past the right one.
    g->FillRect(-bar.x, 0.0f, 2.0f * bar.x + static_cast<float>(width) - marginX, kBarHeight);
    g->SetColor(InkColour(art::kOutline));
    g->FillRect(-bar.x, 0.0f, 2.0f * bar.x + static_cast<float>(width) - marginX, 2.0f);
    const float w = bar.w - 28.0f;
    const int length = ReplayViewerLength();
    const int shown = ShownPosition();
    // The knob's centre: with a track of 200, update 250 of 1000 lies at 14 + 50 = 64. An empty
    // recording puts it at the start instead of dividing by zero.
    const float k = length < 1 ? 14.0f : 14.0f + w * (static_cast<float>(shown) / static_cast<float>(length));
    g->SetColor(InkColour(art::kNightLight));
    g->FillRect(14.0f, 9.0f, w, 4.0f);
    g->SetColor(InkColour(art::kGold));
    g->FillRect(14.0f, 9.0f, k - 14.0f, 4.0f);
    g->SetColor(InkColour(art::kOutline));
    g->FillRect(k - 4.0f, 3.0f, 8.0f, 16.0f);
    g->SetColor(InkColour(art::kGoldLight));
    g->FillRect(k - 3.0f, 4.0f, 6.0f, 14.0f);
    static const StringUTF8 back("-10");
    static const StringUTF8 forward("+10");
    static const StringUTF8 speeds[4] = {StringUTF8("0.5X"), StringUTF8("1X"), StringUTF8("2X"), StringUTF8("4X")};
    DrawTwice(play.mFont8, play.mFont5, back, 27.0f, 38.0f, 0, true);
    DrawTwice(play.mFont8, play.mFont5, forward, 109.0f, 38.0f, 0, true);
    // The time text is written into its own buffer, made once, only when
    // what it shows changes: no allocation while playing or seeking.
    const bool seeking = mSeekTarget >= 0;
    // The spaces give the string its full size, because ViewerTimeText writes straight into its
    // characters with the same limit.
    if (mTimeText.IsNull()) mTimeText = StringUTF8(std::string(kViewerTimeTextBytes - 1, ' ').c_str());
    if (shown != mTimeShown || length != mTimeLength || seeking != mTimeSeeking) {
        mTimeShown = shown;
        mTimeLength = length;
        mTimeSeeking = seeking;
        ViewerTimeText(shown, length, seeking, mTimeText.c(), kViewerTimeTextBytes);
    }
    DrawTwice(play.mFont8, play.mFont5, mTimeText, 146.0f, 38.0f, 0, false);
    DrawTwice(play.mFont8, play.mFont5, speeds[mSpeedIndex], bar.w - 14.0f, 38.0f, -1, true);
    g->SetColor(InkColour(art::kWhite));
    // The button shows what a press will do: a triangle when paused or at the end, two upright
    // bars while playing.
    if (mPaused || ReplayViewerDone()) {
        for (int i = 0; i < 15; ++i) g->FillRect(63.0f, 25.0f + static_cast<float>(i), ViewerTriangleRow(i), 1.0f);
    } else {
        g->FillRect(62.0f, 25.0f, 4.0f, 15.0f);
        g->FillRect(70.0f, 25.0f, 4.0f, 15.0f);
    }
    // Both colours and the translation are put back, or whatever is drawn next would be faded and
    // shifted.
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->PopTranslate();
}

namespace {

// A size as the notice gives it.
std::string ViewerBytes(long long n) {
    // Whole numbers throughout, rounded down: 1572864 bytes is 1 MB with 524288 over, and 524288 *
    // 10 / 1048576 gives the 5 of "1.5 MB".
    char text[32];
    if (n < 1024)
        std::snprintf(text, sizeof text, "%lld BYTES", n);
    else if (n < 1024 * 1024)
        std::snprintf(text, sizeof text, "%lld KB", n / 1024);
    else
        std::snprintf(text, sizeof text, "%lld.%lld MB", n / (1024 * 1024), n % (1024 * 1024) * 10 / (1024 * 1024));
    return text;
}

// Whether the box is still shown: listed, and not closed.
bool NoticeShown(MsgBox* box) {
    // The pointer is compared with the listed boxes before it is followed, so it may belong to a
    // box that has already been deleted.
    if (!box) return false;
    for (int i = 0; i < gMsgBoxList.mCount; ++i)
        if (gMsgBoxList.mItems[i] == box) return !box->IsKilled();
    return false;
}

}  // namespace

// Nothing received reads as no answer yet, and bytes received as a slow one. The total is named
// only when it is known, that is, above 0.
std::string ViewerWaitText(int step, long long received, long long expected) {
    const char* what = step == 2 ? "THE REPLAY'S RECORDING" : step == 3 ? "THE REPLAY'S LEVEL" : "THE REPLAY";
    std::string text;
    if (received <= 0) {
        text = std::string("THE LEVEL-SHARING SERVICE HASN'T ANSWERED YET. STILL WAITING FOR ") + what + ".";
    } else {
        text = std::string("THE LEVEL-SHARING SERVICE IS SLOW. ") + what + ": " + ViewerBytes(received);
        if (expected > 0) text += " OF " + ViewerBytes(expected);
        text += " SO FAR.";
    }
    return text + kViewerWaitEnd;
}

bool ViewerDownloadShown(float* progress, std::string* caption) {
    const ReplayViewer* viewer = gViewerDriver;
    // False once the viewer has started, has given up or has its answer, so the caller can stop
    // showing progress. Either pointer may be null.
    if (!viewer || viewer->mStarted || !viewer->mDownload || viewer->mDownload->done.load() != 0) return false;
    const BackendRunProgress& download = *viewer->mDownload->progress;
    const int step = std::clamp(download.step.load(), 0, 3);
    const long long received = download.bytes->received.load();
    const long long expected = download.bytes->expected.load();
    const float part =
        expected > 0 ? std::min(1.0f, static_cast<float>(received) / static_cast<float>(expected)) : 0.0f;
    // Each of the three steps is a third of the whole: step 2 with half its bytes gives (1 + 0.5)
    // / 3 = 0.5. With an unknown size a step stays at its beginning.
    if (progress) *progress = step == 0 ? 0.0f : (static_cast<float>(step - 1) + part) / 3.0f;
    if (caption) {
        const std::string what = step == 2 ? "THE REPLAY'S RECORDING" : step == 3 ? "THE REPLAY'S LEVEL" : "THE REPLAY";
        *caption = received <= 0 ? "ASKING THE LEVEL-SHARING SERVICE FOR " + what + "..."
                                 : what + ": " + ViewerBytes(received) +
                                       (expected > 0 ? " OF " + ViewerBytes(expected) : std::string());
    }
    return true;
}

void ReplayViewer::WaitNotice() {
    if (SelfTest()) return;
    // A notice that is gone without CloseNotice was closed by the watcher, and that counts as
    // giving up even if the box's callback didn't run.
    if (mNotice && !NoticeShown(mNotice)) {
        // The watcher closed it.
        mNotice = nullptr;
        StopWaiting();
        return;
    }
    // Unsigned subtraction, so the wait is still right when the tick counter wraps.
    const uint32_t waited = gApp.Tick() - mWaitStart;
    if (waited < static_cast<uint32_t>(BackendPatience()) * 1000u) return;
    const BackendRunProgress& progress = *mDownload->progress;
    const std::string text =
        ViewerWaitText(progress.step.load(), progress.bytes->received.load(), progress.bytes->expected.load());
    // The text changes only when the step or the amount does; an open box is then given the new
    // text instead of being replaced.
    if (text == mNoticeText && mNotice) return;
    mNoticeText = text;
    if (mNotice) {
        mNotice->Retext(String(text.c_str()));
        return;
    }
    GameLog("Viewer: the watcher is told: %s", text.c_str());
    mNotice = new MsgBox();
    mNotice->GoX(String(text.c_str()), PageCentre(), false, [](String) {
        if (gViewerDriver) gViewerDriver->StopWaiting();
    });
}

void ReplayViewer::CloseNotice() {
    if (NoticeShown(mNotice)) mNotice->Kill();
    mNotice = nullptr;
}

void ReplayViewer::StopWaiting() {
    // Both the box's callback and WaitNotice can come here; the second finds mDownload null and
    // does nothing. It also does nothing once the run has started.
    if (mStarted || !mDownload) return;
    mNotice = nullptr;
    mDownload.reset();
    GameLog("Viewer: the watcher stopped waiting for the level-sharing service");
    if (gAppServices.WebMenuOn()) WebMenuWatchFailed(String(kViewerGaveUpText));
    Kill();
}

// With the web menu on, the page shows the message and no box is made.
void ReplayViewer::Tell(String text) {
    GameLog("Viewer: the watcher is told: %s", text.c());
    if (gAppServices.WebMenuOn()) {
        WebMenuWatchFailed(text);
        return;
    }
    MsgBox* box = new MsgBox();
    box->GoNoThrottle(text, PageCentre(), false);
}

void ReplayViewer::Leave() {
    // The first call starts the leaving and later ones do nothing, so the menu, a box and the
    // self-test may all ask for it.
    if (!mStarted || mLeaving != 0) return;
    mLeaving = 1;
    SeekEnds();
    if (gApp.mBusyCallback == ViewerBursting) gApp.mBusyCallback = nullptr;
    if (mSpeedIndex != 1) {
        mSpeedIndex = 1;
        gApp.mUpdateRate = 50.0f;
        gApp.RecoverTime();
    }
    if (gGame) gGame->mSaveName = String("");
    if (gWorld) {
        gWorld->musicOn = false;
        gWorld->Pause(true);
    }
    gReplayCameraWidth = 0.0f;
    // The way back starts from the win screen if there is one, otherwise from the game.
    CPU* from = gWin ? gWin : static_cast<CPU*>(gGame);
    if (!ReturnToPlazaro(from)) {
        gApp.GoIdle();
        // Starting at 2 skips the first step of Leaving, the one that kills the game, the win
        // screen and the menu.
        mLeaving = 2;
    }
}

void ReplayViewer::Leaving() {
    // Done one update after Leave. The globals are cleared at once, so that nothing reaches the
    // killed objects through them.
    if (mLeaving == 1) {
        if (gGame) {
            gGame->mSaveName = String("");
            gGame->Kill();
            gGame = nullptr;
        }
        if (gWin) {
            gWin->Kill();
            gWin = nullptr;
        }
        if (gInGameMenu) {
            CPU* menu = gInGameMenu;
            menu->Unhook();
            menu->Kill();
            gInGameMenu = nullptr;
        }
    }
    // Counts the updates and goes on only from the fifth, and then only once the World is gone.
    // The replay has to stay open until then, as a World still alive may use it.
    const int before = mLeaving++;
    if (before < 5 || gWorld) return;
    if (ReplayViewerOpen()) {
        ReplayViewerClose();
        ReplayRemoveWorkingFiles();
    }
    mReplay.reset();
    if (!SelfTest()) {
        Kill();
        return;
    }
    // Self-test: each save named on the way must have been removed with the working files.
    for (const std::string& path : mSavesNamed) {
        if (DoesFileExist(String(path.c_str()))) {
            ViewerCheckEnd(false, "a save is left behind");
            return;
        }
    }
    if (gGame || gWorld || !gPlazaro) {
        ViewerCheckEnd(false, "the game didn't go back to the community levels");
        return;
    }
    char text[1024];
    std::snprintf(text, sizeof text, "%s, %d saves made on the way", mRunId.c_str(),
                  static_cast<int>(mSavesNamed.size()));
    ViewerCheckEnd(true, text);
}

// ---- the entry points ----

bool ViewerBursting() { return gViewerDriver && gViewerDriver->mSeekTarget >= 0 && gViewerDriver->mLeaving == 0; }

void ViewerCheckEnd(bool passed, const char* text) {
    // Flushed before the exit, so that the result line isn't lost. Callers return straight after
    // this.
    std::printf("VIEWER %s %s\n", passed ? "PASSED" : "FAILED", text ? text : "");
    std::fflush(stdout);
    gReplayExit(passed ? 0 : 1);
}

void WatchRun(const std::string& id) {
    // One viewer at a time: a request made while another is being watched is dropped.
    if (gViewerDriver) return;
    gApp.mUpdateList.Add(new ReplayViewer(id));
}

// True when a run was named and its viewer is on the list; the run itself may still be refused
// later, in Begin.
bool StartReplayViewer() {
    AppStep("StartReplayViewer");
    const std::string id = ViewerRunId(OS_Core::GetCommandLine(), std::getenv("QVX_RUN"));
    if (id.empty()) return false;
    WatchRun(id);
    return true;
}

bool ReplayViewerBusy() { return gViewerDriver != nullptr; }

bool ViewerHeld() {
    ReplayViewer* v = gViewerDriver;
    // True while the play must stand still. During a jump the pause is ignored, or a paused play
    // would never reach its target. At the target it holds until Update ends the jump, so a jump
    // to 500 doesn't run on to 501.
    if (!v || !v->mStarted || v->mLeaving != 0) return false;
    // A play that was left stops where its recording ends (a won World only
    // runs its closing zoom).
    if (ReplayViewerDone() && !ReplayViewerWon()) return true;
    if (v->mSeekTarget < 0) return v->mPaused || v->mScrubbing;
    return ReplayViewerPosition() >= v->mSeekTarget;
}

void ReplayBarDraw() {
    // Without a viewer the bar's functions do nothing, and the touch ones return false, so the
    // touch goes on to the game.
    if (gViewerDriver) gViewerDriver->BarDraw();
}
bool ReplayBarTouchStart() { return gViewerDriver && gViewerDriver->TouchStart(); }
bool ReplayBarTouchMove() { return gViewerDriver && gViewerDriver->TouchMove(); }
bool ReplayBarTouchEnd() { return gViewerDriver && gViewerDriver->TouchEnd(); }

void ReplayViewerRestart() {
    AppStep("ReplayViewerRestart");
    if (gViewerDriver) gViewerDriver->Restart();
}
void ReplayViewerLeave() {
    AppStep("ReplayViewerLeave");
    if (gViewerDriver) gViewerDriver->Leave();
}
