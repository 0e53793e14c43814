#include "game/levels/game.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/savegame.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

Game* gGame = nullptr;

namespace {

const char kNotALevelOfTheGame[] = "the save's level isn't a level file of the game";
// The entry of an old-layout save that names its level's content by SHA-256
// (older games pass over it).
const char kLevelContentEntry[] = "LevelContent";

String SandboxPath(const String& name) { return String((std::string("sandbox://") + name.c()).c_str()); }

// The SaveGame version of an old-format level file (its first int32), 0
// for a current-format file or one too short.
int OldFormatVersion(const String& path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    const int size = buffer.mData ? buffer.mSize : 0;
    if (size < 4 || IsLevelFile(buffer.mData, size)) return 0;
    int32_t version = 0;
    std::memcpy(&version, buffer.mData, sizeof version);
    return version;
}

void SyncRandom(SaveGame& save, KespRandom& random) {
    save.Sync(&random.mSeed);
    save.Sync(&random.mJ);
    save.Sync(&random.mK);
    for (int32_t& word : random.mTable) save.Sync(&word);
}

}  // namespace

Game::Game() {
    Size();
    gGame = this;
}

Game::~Game() {
    // Only its own World: once the next level started, gWorld is that one's.
    if (gWorld && gWorld->mParent == this) gWorld->Kill();
    if (gGame == this) gGame = nullptr;
}

void Game::Kill() {
    CPU::Kill();
    if (gWorld) SaveAndEnd();
}

void Game::StartLevel(String path) {
    int count = 0;
    if (gAppPtr) {
        count = ++gAppPtr->mPlayCount;
        gConsole.Out("Play Count: %d", count);
        // Kept for the next save of the settings (leaving the level, the
        // game's end): no write stalls the level's start.
        gAppPtr->mSettings.StoreWithoutSaving(&gAppPtr->mPlayCount);
    }
    mLevelPath = path;
    World* world = new World();
    AddCPU(world);
    gConsole.Out("Load Level: [%s]", path.c());
    world->LoadLevel(path, LoadsAsVersionOne(path));
}

bool Game::LoadsAsVersionOne(const String& path) {
    // An old-format file says which layout it uses, wherever it lies (a
    // community level served in the older format too); the sharing client
    // decides only for other files.
    const int version = OldFormatVersion(path);
    if (version == 1 || version == 16) return version == 1;
    if (WebMenuOn()) return path.StartsWith("data://");
    return gPlazaro == nullptr;
}

void Game::RestartLevel() {
    if (gWorld) gWorld->Kill();
    StartLevel(mLevelPath);
}

void Game::Update() {
    World* world = gWorld;
    // Only while the level plays: a paused one waits under a menu.
    if (!world || world->mParent != this || world->paused || !RecorderRecordingFull(world)) return;
    if (!ResumeHere()) RecorderRecordingEnds(world);
}

bool Game::ResumeHere() {
    World* world = gWorld;
    // Saved as at the end of a play: its recording ends with the save.
    if (mSaveName.c()[0] == '\0' || !WriteSave(true)) return false;
    const String previous = gTempSaveName;
    gTempSaveName = mSaveName;
    const bool resumed = Load();
    gTempSaveName = previous;
    if (!resumed) {
        gWorld = world;
        return false;
    }
    // The World the save was made of ends unsaved.
    world->musicOn = false;
    world->Kill();
    return true;
}

void Game::Save() { WriteSave(false); }

void Game::SaveAndEnd() { WriteSave(true); }

namespace {

// The latest resume save this process could not write, said in words.
std::string gSaveFailure;

}  // namespace

std::string WriteFailureText(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EISDIR:
            return "a folder stands in its place";
        case EROFS:
            return "its folder is read-only";
        case ENOENT:
        case ENOTDIR:
            return "its folder is missing";
        case EACCES:
        case EPERM:
            return "writing it is not allowed";
        case 0:
            return "the write failed";
        default: {
            std::string text = std::strerror(error);
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
            return text;
        }
    }
}

std::string TakeSaveFailure() {
    std::string failure;
    failure.swap(gSaveFailure);
    return failure;
}

std::string Game::SaveBytes(World* world, const String& recording, int saveNumber) {
    // A replay's save records the level as the player's did.
    String levelPath = mLevelPath;
    int levelHash = 0;
    if (!RecorderSaveLevel(&levelPath, &levelHash)) levelHash = HashLevelContent(mLevelPath);
    const std::string levelSha256 = LevelFileSha256(mLevelPath);
    if (world->physics >= 2) {
        LevelFileParts parts;
        parts.world = world->WriteWorld(static_cast<uint32_t>(world->levelHash), nullptr);
        parts.session = world->WriteSession(AppLink::CurrentLevel(), levelPath, static_cast<uint32_t>(levelHash),
                                            recording, saveNumber);
        AddSessionContentSha256(parts.session, levelSha256);
        parts.hasSession = true;
        return WriteLevelFile(parts);
    }
    SaveGame save;
    save.mVersion = 5;
    save.Saving(SandboxPath(mSaveName));
    mSavingRecording = recording;
    mSavingNumber = saveNumber;
    mSavingLevelPath = levelPath;
    mSavingLevelHash = levelHash;
    Sync(save);
    SaveGame* content = save.GetNestedSaveGame(String(kLevelContentEntry));
    content->StartChunk();
    String sha(levelSha256.c_str());
    content->Sync(&sha);
    content->EndChunk();
    mSavingRecording = String("");
    mSavingNumber = 0;
    mSavingLevelPath = String("");
    mSavingLevelHash = 0;
    IOBuffer buffer;
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    return std::string(buffer.mData ? buffer.mData : "", buffer.mData && buffer.mSize > 0 ? buffer.mSize : 0);
}

bool Game::WriteSave(bool endPlay) {
    if (mSaveName.c()[0] == '\0') return false;
    // Without a World there is nothing to save; an empty save would be
    // taken for a resumable one.
    World* world = gWorld;
    if (!world) return false;
    // A level that did not start has no progress: its save, if it had one,
    // stays as it was.
    if (world->levelRefused) return false;
    const String file = SandboxPath(mSaveName);
    if (world->won) {
        RemoveFile(file);
        return false;
    }
    // The save is recorded and, at the end of the play, the recording
    // written before the save itself: a game ended between the two leaves a
    // recording holding a save never written, which nothing restores, rather
    // than a save that names a recording lacking it.
    const auto recorded = [&](const std::string& bytes) {
        RecorderSaved(file, bytes);
        if (endPlay) RecorderFinishPlay(world);
    };
    if (!RecorderWritesSave(file)) {
        // A replay's save that nothing loads again: numbered and told, not
        // made.
        int saveNumber = 0;
        RecorderSaveIdentity(&saveNumber);
        recorded(std::string());
        return false;
    }
    int saveNumber = 0;
    const String recording = RecorderSaveIdentity(&saveNumber);
    const std::string bytes = SaveBytes(world, recording, saveNumber);
    recorded(bytes);
    if (RecorderWritesWorkingSave(file, bytes.data(), static_cast<int>(bytes.size()))) return true;
    IOBuffer buffer;
    buffer.WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
    // Only a save that is on disk is called saved.
    if (buffer.CommitFile(file.c())) {
        RecorderSaveWritten(file, nullptr);
        return true;
    }
    gSaveFailure = WriteFailureText(LastWriteError());
    RecorderSaveWritten(file, gSaveFailure.c_str());
    return false;
}

bool Game::Load() {
    if (gTempSaveName.c()[0] == '\0') return false;
    const String file = SandboxPath(gTempSaveName);
    LevelFileParts parts;
    if (LoadLevelFile(file, parts)) {
        World* world = new World();
        AddCPU(world);
        ResetPhysicsRandom();
        LevelSession session;
        std::string reason;
        bool ok = world->ReadWorld(parts.world, &reason) &&
                  world->ReadSession(parts.hasSession ? parts.session : std::string(), session, &reason);
        if (ok) session.levelPath = RecorderRestoredLevel(session.levelPath);
        if (ok && !IsResumableLevelPath(session.levelPath)) {
            reason = kNotALevelOfTheGame;
            ok = false;
        }
        if (!ok) {
            gConsole.Out("Save refused: %s", reason.c_str());
            world->Kill();
            return false;
        }
        if (session.levelNumber >= 0) AppLink::SetCurrentLevel(session.levelNumber);
        mLevelPath = session.levelPath;
        RecorderLoadedIdentity(session.recordingName, session.saveNumber);
        if (!world->left) world->musicOn = true;
        world->PositionButtons();
        RecorderLevelResumed(world);
        return true;
    }
    SaveGame save;
    save.mVersion = 5;
    save.Loading(file);
    World* world = new World();
    AddCPU(world);
    ResetPhysicsRandom();
    Sync(save);
    mLevelPath = RecorderRestoredLevel(mLevelPath);
    if (!IsResumableLevelPath(mLevelPath)) {
        gConsole.Out("Save refused: %s", kNotALevelOfTheGame);
        world->Kill();
        return false;
    }
    world->PositionButtons();
    RecorderLevelResumed(world);
    return true;
}

void Game::Sync(SaveGame& save) {
    World* world = gWorld;
    save.StartChunk();
    int level = AppLink::CurrentLevel();
    save.Sync(&level);
    if (!save.mSaving) AppLink::SetCurrentLevel(level);
    if (save.mSaving) {
        String levelPath = mSavingLevelPath;
        save.Sync(&levelPath);
    } else {
        save.Sync(&mLevelPath);
    }
    int hash = save.mSaving ? mSavingLevelHash : 0;
    save.Sync(&hash);
    if (world && (save.mSaving ? world->physics >= 2 : true)) {
        int physics = save.mSaving ? world->physics : 0;
        save.Sync(&physics);
        if (!save.mSaving && physics != 0) world->physics = physics;
    }
    save.EndChunk();

    save.StartChunk();
    if (world) world->Sync(*save.GetNestedSaveGame(String("World")));
    save.EndChunk();

    save.StartChunk();
    SyncRandom(save, gPhysicsRand);
    if (world) {
        save.Sync(&world->tick);
        if (!save.mSaving) world->objectsTick = world->tick;
        if (world->physics >= 2) SyncRandom(save, gRand);
    }
    int saveNumber = mSavingNumber;
    String recording = mSavingRecording;
    save.Sync(&recording);
    save.Sync(&saveNumber);
    if (!save.mSaving) RecorderLoadedIdentity(recording, saveNumber);
    save.EndChunk();
}

bool Game::IsResumableLevelPath(const String& path) {
    std::string text = path.c();
    size_t schemeLength = 0;
    for (const char* scheme : {"data://", "sandbox://"}) {
        const size_t n = std::strlen(scheme);
        if (text.size() <= n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same) schemeLength = n;
    }
    if (schemeLength == 0) return false;
    // Either slash separates parts; no part may climb out of the folder.
    std::string rest = text.substr(schemeLength);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (rest[0] == '/') return false;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (rest.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    const std::string real = Host().FixPath(text.c_str());
    struct stat info {};
    if (!real.empty() && stat(real.c_str(), &info) == 0) return S_ISREG(info.st_mode);
    // A file the host keeps with no real path (a check's, in its memory).
    return real.empty() && Host().DoesFileExist(text.c_str());
}

bool Game::SavedLevel(const String& path, String* levelPath, int* contentHash, std::string* sha256) {
    LevelFileParts parts;
    if (LoadLevelFile(path, parts) && parts.hasSession) {
        LevelSession session;
        if (!ReadSessionIdentity(parts.session, session)) return false;
        *levelPath = session.levelPath;
        *contentHash = static_cast<int>(session.contentHash & 0x3FFFFFFFu);
        if (sha256) *sha256 = session.contentSha256;
        return true;
    }
    SaveGame save;
    save.mVersion = 5;
    if (!save.Loading(path)) return false;
    save.StartChunk();
    int level = 0, hash = 0;
    String saved;
    save.Sync(&level);
    save.Sync(&saved);
    save.Sync(&hash);
    save.EndChunk();
    *levelPath = saved;
    *contentHash = hash;
    if (sha256) {
        SaveGame* content = save.GetNestedSaveGame(String(kLevelContentEntry));
        content->StartChunk();
        String sha;
        content->Sync(&sha);
        content->EndChunk();
        *sha256 = IsSha256Text(sha.c()) ? sha.c() : "";
    }
    return true;
}

bool Game::ResumeSaveExists(const String& path) {
    if (!DoesFileExist(path)) return false;
    // The level the save names when it is there but no longer the one saved.
    String changed;
    String levelPath;
    int hash = 0;
    std::string sha;
    if (SavedLevel(path, &levelPath, &hash, &sha) &&
        IsResumableLevelPath(levelPath = RecorderRestoredLevel(levelPath))) {
        // The content by its SHA-256; a save of an older game names it by
        // its 30-bit hash only.
        if (sha.empty() ? hash == HashLevelContent(levelPath) : sha == LevelFileSha256(levelPath)) return true;
        changed = levelPath;
    }
    if (changed.c()[0] != '\0') gConsole.Out("Resume save %s dropped: its level %s changed", path.c(), changed.c());
    RemoveFile(path);
    return false;
}
