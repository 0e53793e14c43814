#pragma once
// The headless replay check's driver: on the application's update list, it
// ends the start-up's level, starts the recorded one, redoes the recorded
// saves and restores, and fails a replay that stops making progress.

#include <memory>
#include <string>

#include "engine/app/kesp_cpu.h"
#include "game/replay/check_home.h"
#include "game/replay/replay_session.h"

// Where the driver puts the level copy the World loads and the check's
// Game plays and saves from: "sandbox://replay_level_<tag>.nubbo", a working
// file of this process.
std::string ReplayLevelCopyFile();

class Replay;

class ReplayDriver : public CPU {
public:
    ReplayDriver() = default;
    ~ReplayDriver() override;
    ReplayDriver(const ReplayDriver&) = delete;
    ReplayDriver& operator=(const ReplayDriver&) = delete;
    void Update() override;
    // Runs the check of replay: the driver holds it and binds it to the
    // recorder's table while it runs.
    void Run(std::unique_ptr<Replay> replay);
    void StartLevel();
    // Resumes the recorded level from the check's save of that number;
    // false (the check ended) when the save or its level can't be loaded.
    bool Restore(int number);
    // Starts the play of a recording that carries its save from that save;
    // false (the check ended) when it can't.
    bool StartFromCarriedSave();

    // Application updates since loading completed.
    int mFrame = 0;
    // -1: no restore under way; 29 down to 1: updates before the save loads.
    int mRestoreCountdown = -1;
    // From now on the check's level copy and saves are kept in memory, for
    // as long as the driver runs.
    void KeepFilesInMemory() { mFiles = std::make_unique<CheckFilesInMemory>(); }
    std::unique_ptr<CheckFilesInMemory> mFiles;
    // The replay the driver runs.
    std::unique_ptr<Replay> mReplay;
};

// A recording to check is named ("ZTP_REPLAY" not empty).
bool ReplayCheckRequested();

// A check's start, before anything names a per-user folder: its own folder
// instead of the player's, and no secrets. A check that can't have them ends
// at once, failed for a reason of its own.
void PrepareCheckStart();

// The unpaced headless check ("ZTP_REPLAY" and "ZTP_FAST", no preview)
// draws no frame: the game then starts without OpenGL.
bool ReplayCheckDrawsNothing();
