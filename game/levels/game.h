#pragma once
// Game: the CPU that runs one level. It makes the World as its child,
// remembers which level file it plays and the name of its resume save,
// writes that save when the run is interrupted and resumes from it.
// Current-format saves are level files holding the World message and the
// run-state message; physics-1 runs keep the old chunked layout.

#include <string>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_string.h"

class SaveGame;
class World;

class Game : public CPUPlus {
public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Initialize() override {}
    // Between two updates of its World: a play whose recording could take
    // no more is saved and resumed from that save (ResumeHere).
    void Update() override;
    // Ends the run: CPU::Kill, then the resume save when a World exists.
    void Kill() override;

    // Starts the level at path fresh.
    void StartLevel(String path);
    // The old-version flag a fresh start loads the level at path with.
    static bool LoadsAsVersionOne(const String& path);
    // Drops the running World unsaved and starts the same level again.
    void RestartLevel();
    // Writes the resume save, or deletes it for a won level; nothing without
    // a save name or a World.
    virtual void Save();
    // The same at the end of the play: the play's recording is finished and
    // written before the save that names it.
    void SaveAndEnd();
    // Resumes from the save named by gTempSaveName; whether a World now runs.
    bool Load();
    // The old resume-save layout (version 5), both directions.
    using CPU::Sync;
    void Sync(SaveGame& save);
    // What stands at a resume save's name and what the game did with it.
    struct ResumeLook {
        enum class Kind {
            kNone,         // no save
            kResumable,    // a whole save of its level as it is
            kPlaceholder,  // 0 bytes: it may still be arriving; left as it is
            kSetAside,     // not a whole save of the game (cut, damaged, of
                           // another version, its level missing): renamed
                           // aside whole as NAME.unreadable
            kLeft,         // such a file, or no file, that can't be moved: it
                           // stays, and no save of the level is written over it
            kDropped,      // a whole save of an earlier content of its level:
                           // removed (a changed level starts anew)
        };
        Kind kind = Kind::kNone;
        // What the player is told (once a run for a placeholder).
        std::string told;
    };
    // Reads the save at path ("sandbox://" and its name) whole and says
    // whether it can be resumed; sets aside, or drops, one that can't, and
    // tells the player (TellFileNote).
    static ResumeLook LookAtResumeSave(const String& path);
    // LookAtResumeSave's kind is kResumable.
    static bool ResumeSaveExists(const String& path);
    // Starting a level anew: the save at path goes only when it is a whole
    // save of the game, and only as it was read. A placeholder, or a file
    // that can't be opened or read, stays where it is and is not written
    // over (the new play's save is kept beside it); bytes read whole that
    // are no save are set aside. Answers what the player is told ("" when
    // the save went, or there was none).
    static std::string ClearSaveForNewStart(const String& path);
    // The name of the first copy kept beside the save at path (this
    // computer's play, kept when the save changed under it) that can be
    // resumed, for the level to offer ("" none).
    static std::string KeptResumeSave(const String& path);
    // The level a resume save at path names, the content hash it holds of it
    // (30 bits) and, when given, the SHA-256 of its content ("" in the save
    // of an older game); false for a file that is no whole save.
    static bool SavedLevel(const String& path, String* levelPath, int* contentHash, std::string* sha256 = nullptr);
    // A resume save beyond this is no save of the game (a level is at most
    // 16 MiB).
    static constexpr size_t kResumeSaveLimit = size_t{64} << 20;
    // The same for a save's bytes; why says what they lack.
    static bool SavedLevel(const std::string& bytes, String* levelPath, int* contentHash, std::string* why,
                           std::string* sha256 = nullptr);
    // How the player knows the level of a save: "Novice Level" for
    // RESUME_NOVICELEVEL.sav (the built-in level's own name), the player's
    // level's name for MLTEST-NAME.sav, the file's name otherwise.
    static std::string SaveTitle(const String& saveName);
    // Removes the resume save for a won level, only while it is what this run
    // read or wrote (another computer's newer save stays, and is told).
    void DropSave();
    // Whether a resume save's level path may be opened: a "data://" or
    // "sandbox://" path without a ".." part that names a regular file. Any
    // other path (absolute, climbing out, a folder, a pipe) means no resume.
    static bool IsResumableLevelPath(const String& path);

    // The level file the run plays.
    String mLevelPath;
    // The resume save's name under "sandbox://"; empty: no resume save.
    String mSaveName;

private:
    // Saves the play and resumes it from that save, as leaving the level and
    // coming back does; false (the World as it was) when the save can't be
    // written or loaded.
    bool ResumeHere();
    // Whether the resume save is on disk after it.
    bool WriteSave(bool endPlay);
    // The bytes of a resume save of world as it is now, naming recording and
    // its save number (the recorder's identity of the save).
    std::string SaveBytes(World* world, const String& recording, int saveNumber);
    // The identity the old save layout stores while SaveBytes makes one.
    String mSavingRecording;
    int mSavingNumber = 0;
    // The level path and content hash the save being written records.
    String mSavingLevelPath;
    int mSavingLevelHash = 0;
    // The resume save as this run read or wrote it: a save is written under
    // the rule of the player's files (never over a file that changed, nor a
    // placeholder; kept beside it instead).
    PlayersFile mSave;
    // Notes what stands at the save's name when the run starts with it
    // (a name first met at a write is noted then).
    void NoteSave(const String& file);
    // A save that could not be resumed: set aside whole, told.
    void RefuseSave(const String& file, const std::string& reason);
};

// The running Game; null while none runs.
extern Game* gGame;
// Why the latest resume save could not be written ("the disk is full"), or
// empty when it was; taking it empties it.
std::string TakeSaveFailure();
// A failed file write's errno value (LastWriteError) in words.
std::string WriteFailureText(int error);
// gTempSaveName (game_services.h) is the resume-save name the next Game takes.
