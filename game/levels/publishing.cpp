#include "game/levels/publishing.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"

namespace {

// The first bytes of a file, where a recording's header lies (empty when it
// can't be read).
std::string ReadHead(const String& path) {
    std::string head;
    const std::string real = Host().FixPath(path.c());
    if (real.empty()) return head;
    std::ifstream in(real, std::ios::binary);
    head.resize(65536);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// The value up to its first zero byte, without line breaks.
std::string TextValue(const std::string& value) { return value.substr(0, value.find('\0')); }

std::string LineValue(const std::string& value) {
    std::string out;
    for (char c : TextValue(value)) {
        if (c == '\n')
            out.push_back(' ');
        else if (c != '\r')
            out.push_back(c);
    }
    return out;
}

template <class T>
T ReadNumber(const std::string& value, T low, T high) {
    const char* p = value.c_str();
    const char* end = p + value.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    unsigned long long magnitude = 0;
    const auto done = std::from_chars(p, end, magnitude, 10);
    if (done.ptr == p) return 0;
    const bool overflow = done.ec == std::errc::result_out_of_range;
    if (negative) {
        const unsigned long long limit = static_cast<unsigned long long>(-(low + 1)) + 1ull;
        if (overflow || magnitude >= limit) return low;
        return static_cast<T>(-static_cast<long long>(magnitude));
    }
    if (overflow || magnitude > static_cast<unsigned long long>(high)) return high;
    return static_cast<T>(magnitude);
}

bool PublishingReadBool(const std::string& value) { return String(TextValue(value).c_str()).ToBool(); }

void PublishingRemoveIfThere(const String& path) {
    if (DoesFileExist(path)) RemoveFile(path);
}

// Saves the record; one that could not be saved is told to the player.
void SaveRecordTold(LevelPublishing& record) {
    const bool saved = record.Save();
    const int error = saved ? 0 : (LastWriteError() != 0 ? LastWriteError() : EIO);
    AppLink::NotSaved("The publishing record of " + std::string(record.name.c()), PublishingRecordFile(record.name),
                      error);
}

// A companion path of the new name: its own letters when it differs from
// the old name only in case, so that the file takes the new letters.
String CompanionFor(const String& oldName, const String& newName, const char* ext) {
    const std::string file = std::string(newName.c()) + ext;
    if (Utils::EqualsIgnoringCase(oldName.c(), newName.c()))
        return String((std::string(kPublishingFolder) + file).c_str());
    return FileInFolderI(kPublishingFolder, file);
}

}  // namespace

int RecordInt(const std::string& value) { return ReadNumber<int>(value, INT_MIN, INT_MAX); }

long long RecordInt64(const std::string& value) { return ReadNumber<long long>(value, LLONG_MIN, LLONG_MAX); }

LevelPublishing::LevelPublishing(const String& levelName) : name(levelName) {
    if (!LevelNameIsSafe(name)) return;
    Read(ReadWholeFile(PublishingRecordFile(name)));
}

void LevelPublishing::Read(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (line.empty() || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "live")
            liveID = RecordInt(value);
        else if (key == "livestatus")
            liveStatus = TextValue(value);
        else if (key == "liveworld")
            liveWorld = RecordInt(value);
        else if (key == "livename")
            liveName = TextValue(value);
        else if (key == "livetags")
            liveTags = RecordInt64(value);
        else if (key == "upload")
            uploadID = RecordInt(value);
        else if (key == "uploadstatus")
            uploadStatus = TextValue(value);
        else if (key == "uploadworld")
            uploadWorld = RecordInt(value);
        else if (key == "uploadname")
            uploadName = TextValue(value);
        else if (key == "uploadtags")
            uploadTags = RecordInt64(value);
        else if (key == "reason")
            reason = TextValue(value);
        else if (key == "reasonshown")
            reasonShown = PublishingReadBool(value);
        else if (key == "testedworld")
            testedWorld = RecordInt(value);
        else if (key == "testedwin")
            testedWin = RecordInt(value);
        else if (key == "testeddied")
            testedDied = PublishingReadBool(value);
    }
}

std::string LevelPublishing::Text() const {
    std::string out;
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += LineValue(value);
        out += '\n';
    };
    auto number = [](long long value) { return std::to_string(value); };
    if (liveID >= 0) {
        line("live", number(liveID));
        line("livestatus", liveStatus);
        line("liveworld", number(liveWorld));
        line("livename", liveName);
        line("livetags", number(liveTags));
    }
    if (uploadID >= 0) {
        line("upload", number(uploadID));
        line("uploadstatus", uploadStatus);
        line("uploadworld", number(uploadWorld));
        line("uploadname", uploadName);
        line("uploadtags", number(uploadTags));
        line("reason", reason);
        line("reasonshown", reasonShown ? "1" : "0");
    }
    if (testedWorld != 0) {
        line("testedworld", number(testedWorld));
        line("testedwin", number(testedWin));
        line("testeddied", testedDied ? "1" : "0");
    }
    return out;
}

bool LevelPublishing::Save() {
    if (!LevelNameIsSafe(name)) return true;
    const String path = PublishingRecordFile(name);
    if (liveID < 0 && uploadID < 0 && testedWorld == 0) {
        PublishingRemoveIfThere(path);
        return !DoesFileExist(path);
    }
    MakeDirectory(String(kPublishingFolder));
    return CommitBytes(path, Text());
}

int LevelPublishing::PublishedID() const { return Utils::EqualsIgnoringCase(liveStatus, "live") ? liveID : -1; }

bool LevelPublishing::Tested(const LevelFingerprint& f) const {
    if (f.contentHash == 0 || f.contentHash != testedWorld) return false;
    // The validation recording is a play of this very content.
    uint32_t played = 0;
    return Services().RecordingLevel(ReadHead(ValidationRecordingFile(name)), &played) &&
           played == static_cast<uint32_t>(f.contentHash);
}

int LevelPublishing::State(const LevelFingerprint& f) const {
    const std::string fname = f.name.c();
    if (uploadID >= 0 && Utils::EqualsIgnoringCase(uploadStatus, "pending") && f.contentHash == uploadWorld &&
        Utils::EqualsIgnoringCase(fname, uploadName) && f.tags == uploadTags)
        return 2;
    if (Utils::EqualsIgnoringCase(liveStatus, "live") && liveID >= 0 && f.contentHash == liveWorld &&
        Utils::EqualsIgnoringCase(fname, liveName) && f.tags == liveTags)
        return 3;
    if (Tested(f)) return 1;
    if (liveID >= 0 && !Utils::EqualsIgnoringCase(liveStatus, "replaced") && f.contentHash != 0 &&
        f.contentHash == liveWorld)
        return 1;
    return 0;
}

int LevelPublishing::State() const { return State(MyLevelFingerprint(name)); }

bool LevelPublishing::Heard(const String& text) {
    String markup(text);
    const int id = RecordInt(markup.GetKespML(String("ID")).c());
    const std::string status = markup.GetKespML(String("STATUS")).c();
    if (id <= 0 || status.empty()) return false;
    if (id == uploadID) {
        if (Utils::EqualsIgnoringCase(status, "live")) {
            liveID = uploadID;
            liveStatus = "live";
            liveWorld = uploadWorld;
            liveName = uploadName;
            liveTags = uploadTags;
            uploadID = -1;
            uploadStatus.clear();
            reason.clear();
            return true;
        }
        if (Utils::EqualsIgnoringCase(status, "rejected") && !Utils::EqualsIgnoringCase(uploadStatus, "rejected")) {
            uploadStatus = "rejected";
            reason = markup.GetKespML(String("STATUSREASON")).c();
            reasonShown = false;
            return true;
        }
        if (Utils::EqualsIgnoringCase(status, "withdrawn") || Utils::EqualsIgnoringCase(status, "replaced")) {
            uploadID = -1;
            uploadStatus.clear();
            return true;
        }
        return false;
    }
    if (id == liveID) {
        if (Utils::EqualsIgnoringCase(status, liveStatus)) return false;
        if (Utils::EqualsIgnoringCase(status, "live") || Utils::EqualsIgnoringCase(status, "withdrawn") ||
            Utils::EqualsIgnoringCase(status, "replaced")) {
            liveStatus = status;
            return true;
        }
        return false;
    }
    return false;
}

namespace {

// Why the last harvested test win was not kept; empty when it was.
std::string gTestWinFailure;
// The check of the pending test recording, once it has been started.
std::unique_ptr<RunCheck> gTestWinCheck;

}  // namespace

void PublishingTestWon(int winUpdate, bool died) {
    if (!gPlazaro || gPlazaro->mTestLevel.c()[0] == 0 || Rec3Folder().empty()) return;
    gPlazaro->mPendingTestRecording = String(Rec3OpenName().c_str());
    gPlazaro->mTestWonLevel = gPlazaro->mTestLevel;
    gPlazaro->mTestWinUpdate = winUpdate;
    gPlazaro->mTestDied = died;
    // A later win is judged afresh.
    gTestWinCheck.reset();
}

void HarvestTestWin() {
    if (!gPlazaro || gPlazaro->mPendingTestRecording.c()[0] == 0) return;
    const std::string pending = gPlazaro->mPendingTestRecording.c();
    // Nothing is stored as tested but what the check verified whole, from
    // the level's start, up to its win, on the level's content as it is now.
    const auto refuse = [](const std::string& why) {
        gTestWinFailure = why;
        gPlazaro->mPendingTestRecording = String("");
        gTestWinCheck.reset();
    };
    // Still being written: its win is not in its file yet.
    if (Services().RecordingBeingWritten(pending)) return;
    const std::string failure = Services().RecordingWriteFailure(pending);
    if (!failure.empty()) return refuse("its recording couldn't be written (" + failure + ")");
    const std::string recording = Rec3Folder() + "/" + pending;
    const String level = gPlazaro->mTestWonLevel;
    if (!LevelNameIsSafe(level)) return refuse("the level's name can't be a file's");
    if (!gTestWinCheck) {
        std::string bytes = ReadWholeFile(String(recording.c_str()));
        if (bytes.empty()) return refuse("its recording isn't there");
        uint32_t played = 0;
        if (!Services().RecordingLevel(bytes, &played)) return refuse("its recording can't be read");
        // Tested is the content the play was made on, while the level holds it.
        if (static_cast<uint32_t>(MyLevelFingerprint(level).contentHash) != played)
            return refuse("the level changed since that play");
        // Checked as read now: what is kept is what was checked.
        gTestWinCheck = Services().StartRunCheck(std::move(bytes), pending, MyLevelFile(level).c());
        if (!gTestWinCheck) return refuse("the game couldn't check it");
    }
    RunVerdict verdict;
    if (!gTestWinCheck->Poll(&verdict)) return;
    const std::string bytes = gTestWinCheck->Bytes();
    gTestWinCheck.reset();
    if (!verdict.passed || !verdict.won) return refuse(verdict.why);
    // Only what the check read is kept, and only of a recording that names
    // its level by SHA-256.
    if (!VerdictOfBytes(verdict, bytes)) return refuse("the game couldn't check it");
    if (!verdict.levelNamedBySha256) return refuse("its recording names its level only as an older game's did");
    // The level's content now: one changed meanwhile is not the one tested.
    uint32_t played = 0;
    if (!Services().RecordingLevel(bytes, &played) ||
        static_cast<uint32_t>(MyLevelFingerprint(level).contentHash) != played)
        return refuse("the level changed since that play");
    MakeDirectory(String(kPublishingFolder));
    if (!CommitBytes(ValidationRecordingFile(level), bytes))
        return refuse("its recording couldn't be kept (" + WriteFailureText(LastWriteError()) + ")");
    LevelPublishing record(level);
    record.testedWorld = static_cast<int>(played);
    // The check's figures, not the live play's.
    record.testedWin = verdict.winUpdate;
    record.testedDied = verdict.deaths > 0;
    if (!record.Save())
        return refuse("the level's publishing record couldn't be saved (" + WriteFailureText(LastWriteError()) + ")");
    gTestWinFailure.clear();
    gPlazaro->mPendingTestRecording = String("");
}

std::string TakeTestWinFailure() {
    std::string failure;
    failure.swap(gTestWinFailure);
    return failure;
}

bool CopyPublishingFile(const String& from, const String& to) {
    const std::string bytes = ReadWholeFile(from);
    if (bytes.empty()) return true;
    return CommitBytes(to, bytes);
}

void PublishingRenamed(const String& oldName, const String& newName) {
    if (!LevelNameIsSafe(oldName) || !LevelNameIsSafe(newName)) return;
    for (const char* ext : {".txt", ".qvxrec", ".undo"}) {
        const String from = FileInFolderI(kPublishingFolder, std::string(oldName.c()) + ext);
        if (!DoesFileExist(from)) continue;
        const String to = CompanionFor(oldName, newName, ext);
        if (std::strcmp(from.c(), to.c()) == 0) continue;
        // The old file goes only once its bytes are safe under the new name;
        // one that could not be copied stays under the old name, and is told.
        if (CopyPublishingFile(from, to))
            RemoveFile(from);
        else
            AppLink::NotSaved("The publishing record of " + std::string(newName.c()), to,
                              LastWriteError() != 0 ? LastWriteError() : EIO);
    }
    LevelPublishing record(newName);
    record.name = newName;
    SaveRecordTold(record);
    PublishingRemoveIfThere(TestSaveFile(oldName));
}

void PublishingTrashed(const String& name) {
    if (!LevelNameIsSafe(name)) return;
    PublishingRemoveIfThere(PublishingRecordFile(name));
    PublishingRemoveIfThere(ValidationRecordingFile(name));
    PublishingRemoveIfThere(UndoHistoryFile(name));
    PublishingRemoveIfThere(TestSaveFile(name));
}

void PublishingCopiedToEdit(const String& name, int id) {
    PublishingTrashed(name);
    if (id <= 0) return;
    LevelPublishing record(name);
    record.liveID = id;
    const String status = BackendPlazaroListing(id, "STATUS");
    record.liveStatus = status.c()[0] ? status.c() : "live";
    const LevelFingerprint f = MyLevelFingerprint(name);
    record.liveWorld = f.contentHash;
    record.liveName = f.name.c();
    record.liveTags = f.tags;
    SaveRecordTold(record);
}

bool PublishingImport(const String& name, const std::string& bytes, int id, bool reset) {
    if (!LevelNameIsSafe(name)) return false;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        if (!ReadLevelFile(bytes, parts)) return false;
        parts.name = name.c();
        parts.hasSession = false;
        parts.session.clear();
        parts.hasExtra = true;
        parts.extra.clear();
        MakeDirectory(String(kMyLevelsFolder));
        if (!WriteMyQuorlet(name, parts)) return false;
        PublishingRemoveIfThere(MyNubboFile(name));
    } else {
        // Bytes that are no old level leave everything as it was.
        LevelMetadata meta;
        if (ParseLevel(bytes, meta) != 0) return false;
        const String scratch("sandbox://editcopy.nubbo");
        if (!CommitBytes(scratch, bytes)) return false;
        MakeDirectory(String(kMyLevelsFolder));
        bool written = false;
        RewriteNubbo(scratch, MyNubboFile(name), name, -1, &written);
        RemoveFile(scratch);
        if (!written) return false;
        PublishingRemoveIfThere(MyQuorletFile(name));
    }
    if (reset) {
        LevelPublishing record(name);
        const LevelFingerprint f = MyLevelFingerprint(name);
        record.liveWorld = f.contentHash;
        record.liveName = f.name.c();
        record.liveTags = f.tags;
        PublishingRemoveIfThere(ValidationRecordingFile(name));
        PublishingRemoveIfThere(TestSaveFile(name));
        record.testedWorld = 0;
        record.uploadID = -1;
        record.uploadStatus.clear();
        SaveRecordTold(record);
    } else {
        PublishingCopiedToEdit(name, id);
    }
    return true;
}
