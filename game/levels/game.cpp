#include "game/levels/game.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/savegame.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

Game* gGame = nullptr;

namespace {

const char kNotALevelOfTheGame[] = "the save's level isn't a level file of the game";
// The entry of an old-layout save that names its level's content by SHA-256
// (older games pass over it).
const char kLevelContentEntry[] = "LevelContent";

constexpr int kOldSaveVersion = 5;

String SandboxPath(const String& name) { return String((std::string("sandbox://") + name.c()).c_str()); }

// The file name of a path.
std::string NameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A reason that adds to "changed while you played", in brackets; "" for
// the change itself.
std::string Besides(const std::string& why) {
    return why.empty() || why.rfind("it changed", 0) == 0 ? std::string() : " (" + why + ")";
}

// Whether a loaded old-format save holds what a resume save is made of: its
// three chunks and the World.
const char* OldSaveLack(const SaveGame& save) {
    if (!save.mRoot || save.mRoot->mChildren.mCount < 3) return "it lacks parts of a save";
    for (int i = 0; i < save.mNested.mCount; ++i)
        if (save.mNested[i]->mName == "World") return nullptr;
    return "it holds no level";
}

// Why a file that is neither a current-format save nor an old one is none:
// another version's old save, or something else.
std::string NotASaveReason(const std::string& bytes, const std::string& damage) {
    if (bytes.size() >= 4 && !IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        int32_t version = 0;
        std::memcpy(&version, bytes.data(), sizeof version);
        if (version != kOldSaveVersion && version > 0 && version < 1000)
            return "it was written by another version of the game (save version " + std::to_string(version) + ")";
    }
    return damage.empty() ? "it is no save of the game" : damage;
}

// Saves told this run that stay where they are (placeholders, and files
// that can't be read or moved), by real path: told once.
std::vector<std::string>& ToldPlaceholders() {
    static std::vector<std::string> told;
    return told;
}

// Saves that can't be read nor moved, left where they are, as the game
// found them: no play is saved over them.
struct LeftSave {
    std::string real;
    FileStamp stamp;
};
std::vector<LeftSave>& LeftSaves() {
    static std::vector<LeftSave> left;
    return left;
}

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
    if (mSaveName.c()[0] != '\0') NoteSave(SandboxPath(mSaveName));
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
        case EINVAL:
            return "it is not a plain file";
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
        DropSave();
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
    NoteSave(file);
    // Only a save that is on disk is called saved; one that changed under
    // the play (another computer's, a placeholder) is never written over.
    const RuleOutcome outcome = mSave.Write(bytes);
    const std::string title = SaveTitle(mSaveName);
    switch (outcome.kind) {
        case RuleOutcome::Kind::kWritten:
        case RuleOutcome::Kind::kMerged:
            RecorderSaveWritten(file, nullptr);
            return true;
        case RuleOutcome::Kind::kRecreated:
            TellFileNote("Your save for " + title + " was removed while you played: your play is saved again.");
            RecorderSaveWritten(file, nullptr);
            return true;
        case RuleOutcome::Kind::kKeptBoth:
            TellFileNote("Your save for " + title + " changed while you played" + Besides(outcome.why) +
                         ": it stays as it is, and this play is kept as " + NameOfPath(outcome.keptAs) + ".");
            RecorderSaveWritten(file, nullptr);
            return true;
        case RuleOutcome::Kind::kFailed:
            break;
    }
    gSaveFailure = LastWriteError() != 0 ? WriteFailureText(LastWriteError()) : outcome.why;
    RecorderSaveWritten(file, gSaveFailure.c_str());
    return false;
}

void Game::NoteSave(const String& file) {
    if (mSave.Path() == file.c()) return;
    mSave.SetPath(file.c());
    mSave.Look();
    // A save left as it was found, still so: the play goes beside it.
    const std::string real = Host().FixPath(file.c());
    for (const LeftSave& left : LeftSaves()) {
        if (left.real != real || !StillAsStamped(file.c(), left.stamp)) continue;
        FileStamp kept = mSave.Noted();
        kept.kind = FileStamp::Kind::kOther;
        mSave.Note(kept);
    }
}

void Game::DropSave() {
    if (mSaveName.c()[0] == '\0') return;
    const String file = SandboxPath(mSaveName);
    NoteSave(file);
    std::string why;
    // This play's own copy, kept beside a save that changed, goes with it.
    if (!mSave.Kept().path.empty()) RemoveIfUnchanged(mSave.Kept().path.c_str(), mSave.Kept().stamp);
    if (!mSave.Remove(&why))
        TellFileNote("Your save for " + SaveTitle(mSaveName) + " changed while you played" + Besides(why) +
                     ": it stays as it is.");
}

void Game::RefuseSave(const String& file, const std::string& reason) {
    gConsole.Out("Save refused: %s", reason.c_str());
    std::string why;
    const std::string aside = SetAsideUnreadable(file.c(), mSave.Noted(), &why);
    const std::string title = SaveTitle(String(NameOfPath(file.c()).c_str()));
    if (!aside.empty()) {
        TellFileNote("Your save for " + title + " couldn't be resumed (" + reason + "): it is kept as " + aside +
                     ", and the level starts anew.");
        mSave.Look();
    } else {
        TellFileNote("Your save for " + title + " couldn't be resumed (" + reason + ") nor set aside (" + why +
                     "): it stays as it is, and the level starts anew beside it.");
        FileStamp kept = mSave.Noted();
        kept.kind = FileStamp::Kind::kOther;
        mSave.Note(kept);
    }
}

bool Game::Load() {
    if (gTempSaveName.c()[0] == '\0') return false;
    const String file = SandboxPath(gTempSaveName);
    // Read whole once; the bytes read are the ones resumed, and the file is
    // replaced later only while it is still what was read here.
    if (mSave.Path() != file.c()) mSave.SetPath(file.c());
    std::string bytes, why;
    const WholeRead read = mSave.Read(bytes, &why, kResumeSaveLimit);
    if (read != WholeRead::kRead || bytes.empty()) {
        if (read == WholeRead::kRead) why = "it is empty: it may still be arriving";
        gConsole.Out("Save refused: %s", read == WholeRead::kMissing ? "there is no save" : why.c_str());
        return false;
    }
    LevelFileParts parts;
    if (ReadLevelFile(bytes, parts)) {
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
            world->Kill();
            RefuseSave(file, reason);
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
    save.mVersion = kOldSaveVersion;
    // Only a save read whole, with every part a save holds, is resumed.
    const bool whole = save.LoadingBytes(file, bytes.data(), static_cast<int>(bytes.size()));
    const char* lack = whole ? OldSaveLack(save) : nullptr;
    if (!whole || lack) {
        RefuseSave(file, lack ? std::string(lack) : NotASaveReason(bytes, save.mDamage));
        return false;
    }
    World* world = new World();
    AddCPU(world);
    ResetPhysicsRandom();
    Sync(save);
    mLevelPath = RecorderRestoredLevel(mLevelPath);
    if (!IsResumableLevelPath(mLevelPath)) {
        world->Kill();
        RefuseSave(file, kNotALevelOfTheGame);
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
    std::string bytes, why;
    FileStamp stamp;
    if (ReadFileWhole(path.c(), bytes, stamp, &why, kResumeSaveLimit) != WholeRead::kRead) return false;
    return SavedLevel(bytes, levelPath, contentHash, &why, sha256);
}

bool Game::SavedLevel(const std::string& bytes, String* levelPath, int* contentHash, std::string* why,
                      std::string* sha256) {
    LevelFileParts parts;
    if (ReadLevelFile(bytes, parts) && parts.hasSession) {
        LevelSession session;
        if (!ReadSessionIdentity(parts.session, session)) {
            if (why) *why = "its run state is damaged";
            return false;
        }
        *levelPath = session.levelPath;
        *contentHash = static_cast<int>(session.contentHash & 0x3FFFFFFFu);
        if (sha256) *sha256 = session.contentSha256;
        return true;
    }
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        if (why) *why = parts.world.empty() ? "it is damaged" : "it is a level, not a save";
        return false;
    }
    SaveGame save;
    save.mVersion = kOldSaveVersion;
    const bool whole = save.LoadingBytes(String(""), bytes.data(), static_cast<int>(bytes.size()));
    const char* lack = whole ? OldSaveLack(save) : nullptr;
    if (!whole || lack) {
        if (why) *why = lack ? std::string(lack) : NotASaveReason(bytes, save.mDamage);
        return false;
    }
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

std::string Game::SaveTitle(const String& saveName) {
    const std::string name = NameOfPath(saveName.c());
    const auto between = [&name](const char* prefix, const char* suffix, std::string& inner) {
        const size_t p = std::strlen(prefix), q = std::strlen(suffix);
        if (name.size() <= p + q || name.compare(0, p, prefix) != 0 || name.compare(name.size() - q, q, suffix) != 0)
            return false;
        inner = name.substr(p, name.size() - p - q);
        return true;
    };
    std::string inner;
    if (between("RESUME_", ".sav", inner)) {
        // A built-in level's own name, from its header.
        SaveGame level;
        level.mVersion = 1;
        if (level.Loading(String(("data://" + inner + ".nubbo").c_str()))) {
            NubboHeader header;
            level.StartChunk();
            header.Sync(level);
            level.EndChunk();
            if (header.name.c()[0] != '\0') return header.name.c();
        }
        return inner;
    }
    if (between("MLTEST-", ".sav", inner)) return inner;
    // A community level by its name, as its page shows it.
    if (between("PZRESUME-", ".sav", inner)) {
        const int id = std::atoi(inner.c_str());
        const String listed = id > 0 ? BackendPlazaroListing(id, "NAME") : String("");
        if (listed.c()[0] != '\0') return listed.c();
        if (id > 0) return "community level " + std::to_string(id);
    }
    return name;
}

Game::ResumeLook Game::LookAtResumeSave(const String& path) {
    ResumeLook look;
    const std::string saveName = NameOfPath(path.c());
    const std::string title = SaveTitle(String(saveName.c_str()));
    std::string bytes, why;
    FileStamp stamp;
    const WholeRead read = ReadFileWhole(path.c(), bytes, stamp, &why, kResumeSaveLimit);
    if (read == WholeRead::kMissing) return look;
    const std::string real = Host().FixPath(path.c());
    if (read == WholeRead::kRead && stamp.IsPlaceholder()) {
        look.kind = ResumeLook::Kind::kPlaceholder;
        look.told = "Your save for " + title + " is empty: it may still be arriving.";
        std::vector<std::string>& told = ToldPlaceholders();
        if (std::find(told.begin(), told.end(), real) == told.end()) {
            told.push_back(real);
            gConsole.Out("Resume save %s is empty: left as it is", path.c());
            TellFileNote(look.told);
        }
        return look;
    }
    String levelPath;
    int hash = 0;
    std::string reason = why;
    std::string sha;
    if (read == WholeRead::kRead && SavedLevel(bytes, &levelPath, &hash, &reason, &sha)) {
        levelPath = RecorderRestoredLevel(levelPath);
        if (IsResumableLevelPath(levelPath)) {
            // The content by its SHA-256; a save of an older game names it by
            // its 30-bit hash only.
            if (sha.empty() ? hash == HashLevelContent(levelPath) : sha == LevelFileSha256(levelPath)) {
                look.kind = ResumeLook::Kind::kResumable;
                return look;
            }
            // An earlier content of its level: that play can't go on.
            gConsole.Out("Resume save %s dropped: its level %s changed", path.c(), levelPath.c());
            std::string removeWhy;
            if (RemoveIfUnchanged(path.c(), stamp, &removeWhy)) {
                look.kind = ResumeLook::Kind::kDropped;
                look.told = "Your save for " + title + " was dropped: its level changed since.";
                TellFileNote(look.told);
                return look;
            }
            reason = "its level changed since, and it can't be removed: " + removeWhy;
        } else {
            reason = "the level it names is not there";
        }
    }
    // Bytes read whole that are no whole save of the game: set aside whole,
    // never deleted. One that can't be opened or read stays where it is.
    std::string asideWhy;
    const std::string aside = read != WholeRead::kRead ? std::string() : SetAsideUnreadable(path.c(), stamp, &asideWhy);
    if (!aside.empty()) {
        look.kind = ResumeLook::Kind::kSetAside;
        look.told = "Your save for " + title + " couldn't be read (" + reason + "): it is kept as " + aside +
                    ", and the level starts anew.";
        gConsole.Out("Resume save %s set aside as %s: %s", path.c(), aside.c_str(), reason.c_str());
    } else {
        look.kind = ResumeLook::Kind::kLeft;
        look.told = "Your save for " + title + " can't be read (" + reason + "): " + real +
                    " stays as it is, and the level starts anew beside it.";
        std::vector<LeftSave>& left = LeftSaves();
        const auto same = [&real](const LeftSave& l) { return l.real == real; };
        left.erase(std::remove_if(left.begin(), left.end(), same), left.end());
        left.push_back(LeftSave{real, stamp});
        gConsole.Out("Resume save %s can't be read and stays: %s", path.c(), reason.c_str());
    }
    std::vector<std::string>& told = ToldPlaceholders();
    if (look.kind == ResumeLook::Kind::kSetAside || std::find(told.begin(), told.end(), real) == told.end()) {
        if (look.kind == ResumeLook::Kind::kLeft) told.push_back(real);
        TellFileNote(look.told);
    }
    return look;
}

bool Game::ResumeSaveExists(const String& path) { return LookAtResumeSave(path).kind == ResumeLook::Kind::kResumable; }

std::string Game::KeptResumeSave(const String& path) {
    for (const std::string& copy : KeptCopiesOf(path.c()))
        if (LookAtResumeSave(String(copy.c_str())).kind == ResumeLook::Kind::kResumable) return NameOfPath(copy);
    return std::string();
}

std::string Game::ClearSaveForNewStart(const String& path) {
    const std::string title = SaveTitle(String(NameOfPath(path.c()).c_str()));
    std::string bytes, why;
    FileStamp stamp;
    const WholeRead read = ReadFileWhole(path.c(), bytes, stamp, &why, kResumeSaveLimit);
    if (read == WholeRead::kMissing) return std::string();
    if (read == WholeRead::kRead && stamp.IsPlaceholder())
        return "Your save for " + title + " stays as it is (it is empty: it may still be arriving).";
    String levelPath;
    int hash = 0;
    if (read == WholeRead::kRead && SavedLevel(bytes, &levelPath, &hash, &why)) {
        std::string removeWhy;
        if (RemoveIfUnchanged(path.c(), stamp, &removeWhy)) return std::string();
        return "Your save for " + title + " stays as it is (" + removeWhy + ").";
    }
    if (read == WholeRead::kRead) {
        // Bytes that are no save: set aside whole, as the title does.
        return LookAtResumeSave(path).told;
    }
    // Not read: it stays, and no play is saved over it.
    const std::string real = Host().FixPath(path.c());
    std::vector<LeftSave>& left = LeftSaves();
    const auto same = [&real](const LeftSave& l) { return l.real == real; };
    left.erase(std::remove_if(left.begin(), left.end(), same), left.end());
    left.push_back(LeftSave{real, stamp});
    return "Your save for " + title + " can't be read (" + why + "): " + real +
           " stays as it is, and the level starts anew beside it.";
}
