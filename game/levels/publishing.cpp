#include "game/levels/publishing.h"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/sha256.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/level_sha256.h"

namespace {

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

// A SHA-256 as 64 lower-case hexadecimal digits; anything else is none.
std::string ShaValue(const std::string& value) {
    const std::string text = TextValue(value);
    return IsSha256Text(text) ? text : std::string();
}

// An upload's key: 32 lower-case hexadecimal digits; anything else is none.
std::string KeyValue(const std::string& value) {
    const std::string text = TextValue(value);
    if (text.size() != 32) return std::string();
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::string();
    return text;
}

// Removes the companion file as it stands now (the door checks it as it goes).
void PublishingRemoveIfThere(const String& path) { RemoveGameFile(path.c()); }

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

namespace {

// No record is that long.
constexpr size_t kRecordCap = 1u << 20;

// A record text's lines by key (the last of a key wins).
std::map<std::string, std::string> RecordLines(const std::string& text) {
    std::map<std::string, std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0) lines[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return lines;
}

// The record of theirs (the file as it is now) with the changes from base
// (what was read) to mine on top, in the writer's form.
std::string MergedRecord(const std::string& base, const std::string& mine, const std::string& theirs) {
    const std::map<std::string, std::string> was = RecordLines(base), now = RecordLines(mine);
    std::map<std::string, std::string> merged = RecordLines(theirs);
    std::set<std::string> keys;
    for (const auto& entry : was) keys.insert(entry.first);
    for (const auto& entry : now) keys.insert(entry.first);
    for (const std::string& key : keys) {
        const auto before = was.find(key), after = now.find(key);
        const bool changed =
            (before == was.end()) != (after == now.end()) || (before != was.end() && before->second != after->second);
        if (!changed) continue;
        if (after == now.end())
            merged.erase(key);
        else
            merged[key] = after->second;
    }
    std::string text;
    for (const auto& [key, value] : merged) text += key + "=" + value + "\n";
    LevelPublishing record{String("")};
    record.Read(text);
    return record.Text();
}

}  // namespace

LevelPublishing::LevelPublishing(const String& levelName) : name(levelName) {
    if (!LevelNameIsSafe(name)) return;
    mReadPath = PublishingRecordFile(name).c();
    std::string bytes, why;
    switch (ReadFileWhole(mReadPath.c_str(), bytes, mStamp, &why, kRecordCap)) {
        case WholeRead::kRead:
        case WholeRead::kMissing:
            // A placeholder (0 bytes, a sync client's) is not there yet.
            if (mStamp.IsPlaceholder()) mUnreadable = "it is empty: it may still be arriving";
            Read(bytes);
            break;
        case WholeRead::kTooLarge: {
            // No record is that long: set aside whole, and a new one begins.
            const std::string aside = SetAsideUnreadable(mReadPath.c_str(), mStamp);
            if (aside.empty()) {
                mUnreadable = "it is larger than a publishing record can be";
            } else {
                gConsole.Out("The publishing record of %s can't be read: kept as %s", name.c(), aside.c_str());
                mStamp = StampFile(mReadPath.c_str());
            }
            break;
        }
        case WholeRead::kNotAFile:
        case WholeRead::kFailed:
            mUnreadable = why.empty() ? "it can't be read" : why;
            break;
    }
    mReadText = Text();
}

void LevelPublishing::Read(const std::string& text) {
    for (const auto& [key, value] : RecordLines(text)) {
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
        else if (key == "livesha256")
            liveSha256 = ShaValue(value);
        else if (key == "livecopysha256")
            liveCopySha256 = ShaValue(value);
        else if (key == "uploadsha256")
            uploadSha256 = ShaValue(value);
        else if (key == "sendkey")
            sendKey = KeyValue(value);
        else if (key == "sendsha256")
            sendSha256 = ShaValue(value);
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
        if (!liveSha256.empty()) line("livesha256", liveSha256);
        if (!liveCopySha256.empty()) line("livecopysha256", liveCopySha256);
    }
    if (uploadID >= 0) {
        line("upload", number(uploadID));
        line("uploadstatus", uploadStatus);
        line("uploadworld", number(uploadWorld));
        line("uploadname", uploadName);
        line("uploadtags", number(uploadTags));
        if (!uploadSha256.empty()) line("uploadsha256", uploadSha256);
        line("reason", reason);
        line("reasonshown", reasonShown ? "1" : "0");
    }
    if (!sendKey.empty()) {
        line("sendkey", sendKey);
        if (!sendSha256.empty()) line("sendsha256", sendSha256);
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
    const std::string path = PublishingRecordFile(name).c();
    if (!mUnreadable.empty()) {
        // What stands there is the player's and wasn't read: never written over.
        SetLastWriteError(EIO);
        gConsole.Out("The publishing record of %s is not saved: its file can't be read (%s)", name.c(),
                     mUnreadable.c_str());
        return false;
    }
    // A record read under another name (a rename) is written as new there.
    if (path != mReadPath) {
        mReadPath = path;
        mStamp = StampFile(path.c_str());
        mReadText.clear();
    }
    std::string text = Text();
    std::string why;
    // It changed since it was read: this record's changes on top of it.
    if (!StillAsStamped(path.c_str(), mStamp)) {
        std::string theirs;
        FileStamp now;
        const WholeRead read = ReadFileWhole(path.c_str(), theirs, now, &why, kRecordCap);
        if (read != WholeRead::kRead && read != WholeRead::kMissing) {
            SetLastWriteError(read == WholeRead::kNotAFile ? EISDIR : EIO);
            return false;
        }
        if (read == WholeRead::kRead) text = MergedRecord(mReadText, text, theirs);
        mStamp = now;
        gConsole.Out("The publishing record of %s changed meanwhile: its changes are kept with the game's", name.c());
    }
    if (text.empty()) {
        if (mStamp.IsMissing()) return true;
        if (!RemoveIfUnchanged(path.c_str(), mStamp, &why)) return false;
        mStamp = FileStamp();
        mReadText.clear();
        return true;
    }
    MakePlayersFolders(kPublishingFolder);
    FileStamp written;
    SetLastWriteError(0);
    const GuardedWrite done = ReplaceFile(path.c_str(), text.data(), text.size(), mStamp, &written, &why);
    if (done != GuardedWrite::kWritten) {
        if (done == GuardedWrite::kNotAFile) SetLastWriteError(EISDIR);
        if (done == GuardedWrite::kChanged) SetLastWriteError(EAGAIN);
        gConsole.Out("Couldn't write %s (%s)", path.c_str(), why.c_str());
        return false;
    }
    mStamp = written;
    mReadText = text;
    return true;
}

int LevelPublishing::PublishedID() const { return Utils::EqualsIgnoringCase(liveStatus, "live") ? liveID : -1; }

namespace {

// Whether an entry names the content of the level's file: by its SHA-256,
// or, in an older game's record, by the 30-bit hash with the name and tags.
bool EntryNames(const std::string& entrySha, int entryWorld, const std::string& entryName, long long entryTags,
                const LevelFingerprint& f, const std::string& sha) {
    if (!entrySha.empty()) return entrySha == sha;
    return f.contentHash == entryWorld && Utils::EqualsIgnoringCase(f.name.c(), entryName) && f.tags == entryTags;
}

}  // namespace

bool LevelPublishing::IsLiveContent(const std::string& sha, int contentHash) const {
    if (!liveCopySha256.empty() && liveCopySha256 == sha) return true;
    if (!liveSha256.empty()) return !sha.empty() && liveSha256 == sha;
    return contentHash != 0 && contentHash == liveWorld;
}

int LevelPublishing::State(const LevelFingerprint& f, const std::string& sha, bool tested) const {
    if (uploadID >= 0 && Utils::EqualsIgnoringCase(uploadStatus, "pending") &&
        EntryNames(uploadSha256, uploadWorld, uploadName, uploadTags, f, sha))
        return 2;
    if (Utils::EqualsIgnoringCase(liveStatus, "live") && liveID >= 0 &&
        (EntryNames(liveSha256, liveWorld, liveName, liveTags, f, sha) ||
         (!liveCopySha256.empty() && liveCopySha256 == sha)))
        return 3;
    if (tested) return 1;
    if (liveID >= 0 && !Utils::EqualsIgnoringCase(liveStatus, "replaced") && IsLiveContent(sha, f.contentHash))
        return 1;
    return 0;
}

int LevelPublishing::State() const {
    if (!LevelNameIsSafe(name)) return 0;
    return State(MyLevelFingerprint(name), LevelFileSha256(MyLevelFile(name)),
                 LevelTestCheck(name, false).kind == TestCheck::kPassed);
}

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
            liveSha256 = uploadSha256;
            liveCopySha256.clear();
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
// The check of the pending test recording, once it has been started, with
// the SHA-256 of the level's file it is meant for.
std::unique_ptr<RunCheck> gTestWinCheck;
std::string gTestWinLevelSha;

// What the check said of a test recording (first) on a level's file
// (second), by their SHA-256s.
std::map<std::pair<std::string, std::string>, TestCheck> gTestVerdicts;
// A check of a level's test recording the pages asked for: the level, the
// SHA-256s of the bytes handed to it, and the check once it runs.
struct AskedCheck {
    String level;
    std::string recordingSha, levelSha;
    std::unique_ptr<RunCheck> check;
};
std::deque<AskedCheck> gAskedChecks;
bool gChecksDecided = false;
// A publish being prepared, by level name (lower case): the check of the
// bytes it will hand out, and what it decided once it did.
struct PreparedPublish {
    std::string levelBytes, levelSha, recordingSha;
    std::unique_ptr<RunCheck> check;
    bool decided = false;
    bool passed = false;
    std::string why;
};
std::map<std::string, PreparedPublish> gPublishes;

std::string LowerName(const String& name) {
    std::string out = name.c();
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// What a verdict says of the test recording (recording SHA-256) on the level
// file (level SHA-256) the game handed the check; a verdict about other
// bytes is undecided.
TestCheck TestCheckOf(const RunVerdict& verdict, const std::string& recordingSha, const std::string& levelSha) {
    TestCheck out;
    out.kind = TestCheck::kFailed;
    if (verdict.undecided) {
        out.why = "the game couldn't check it";
        return out;
    }
    if (!verdict.passed || !verdict.won) {
        out.why = verdict.why.empty() ? "it didn't check" : verdict.why;
        return out;
    }
    out.winUpdate = verdict.winUpdate;
    out.died = verdict.deaths > 0;
    if (verdict.recordingSha256 != recordingSha) {
        out.why = "the game couldn't check it";
    } else if (!verdict.levelNamedBySha256) {
        out.kind = TestCheck::kFailed;
        out.why = "its recording names its level only by the older 32-bit hash";
    } else if (verdict.levelSha256 != levelSha) {
        out.kind = TestCheck::kFailed;
        out.why = "the level changed since that play";
    } else {
        out.kind = TestCheck::kPassed;
    }
    return out;
}

// A test recording played on another content of the level than its file's
// now (the level edited since its test) can't count for that reason, whatever
// the check's replay saw; levelHash: the content hash of the level's file.
void TellChangedLevel(TestCheck& test, const std::string& recording, int levelHash) {
    if (test.kind != TestCheck::kFailed) return;
    uint32_t recorded = 0;
    if (Services().RecordingLevel(recording, &recorded) && static_cast<int>(recorded) != levelHash)
        test.why = "the level changed since its test";
}

// A key of 32 hexadecimal digits from the system's random source.
std::string NewUploadKey() {
    unsigned char random[16] = {0};
    size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string();
        got += static_cast<size_t>(n);
    }
    return Utils::HexOf(std::string(reinterpret_cast<const char*>(random), sizeof random));
}

}  // namespace

TestCheck LevelTestCheck(const String& name, bool start) {
    TestCheck out;
    if (!LevelNameIsSafe(name)) return out;
    const String recording = ValidationRecordingFile(name);
    if (!DoesFileExist(recording)) return out;
    // Known by the bytes as they are now: a rewrite that keeps the file's
    // size and time is other bytes all the same.
    const std::string recordingSha = LevelFileSha256(recording);
    const std::string levelSha = LevelFileSha256(MyLevelFile(name));
    if (recordingSha.empty() || levelSha.empty()) {
        out.kind = TestCheck::kFailed;
        out.why = recordingSha.empty() ? "its recording can't be read" : "the level can't be read";
        return out;
    }
    const auto known = gTestVerdicts.find({recordingSha, levelSha});
    if (known != gTestVerdicts.end()) return known->second;
    out.kind = TestCheck::kChecking;
    if (!start) return out;
    for (const AskedCheck& asked : gAskedChecks)
        if (asked.recordingSha == recordingSha && asked.levelSha == levelSha) return out;
    AskedCheck asked;
    asked.level = name;
    asked.recordingSha = recordingSha;
    asked.levelSha = levelSha;
    gAskedChecks.push_back(std::move(asked));
    return out;
}

bool PublishingChecksUpdate() {
    // A publish's check runs beside the asked ones: the player waits for it.
    for (auto& [key, publish] : gPublishes) {
        RunVerdict verdict;
        if (publish.decided || !publish.check || !publish.check->Poll(&verdict)) continue;
        TestCheck test = TestCheckOf(verdict, publish.recordingSha, publish.levelSha);
        TellChangedLevel(test, publish.check->Bytes(),
                         HashLevelBytes(publish.levelBytes.data(), publish.levelBytes.size()));
        publish.decided = true;
        publish.passed = test.kind == TestCheck::kPassed && test.winUpdate >= 50;
        publish.why = test.kind == TestCheck::kPassed ? "the level's test is won too soon to count" : test.why;
        if (!verdict.undecided && verdict.recordingSha256 == publish.recordingSha)
            gTestVerdicts[{publish.recordingSha, publish.levelSha}] = test;
        // The bytes handed out are those the check passed.
        if (!publish.passed) publish.levelBytes.clear();
    }
    while (!gAskedChecks.empty()) {
        AskedCheck& asked = gAskedChecks.front();
        if (!asked.check) {
            // The bytes read now; the verdict counts only for these.
            std::string bytes = ReadWholeFile(ValidationRecordingFile(asked.level));
            const String levelFile = MyLevelFile(asked.level);
            if (LevelSha256(bytes) != asked.recordingSha || LevelFileSha256(levelFile) != asked.levelSha) {
                // Changed since it was asked: the pages ask again for what
                // stands there now.
                gAskedChecks.pop_front();
                gChecksDecided = true;
                continue;
            }
            asked.check =
                Services().StartRunCheck(std::move(bytes), std::string(asked.level.c()) + ".qvxrec", levelFile.c());
            if (!asked.check) {
                TestCheck failed;
                failed.kind = TestCheck::kFailed;
                failed.why = "the game couldn't check it";
                gTestVerdicts[{asked.recordingSha, asked.levelSha}] = failed;
                gAskedChecks.pop_front();
                gChecksDecided = true;
                continue;
            }
        }
        RunVerdict verdict;
        if (!asked.check->Poll(&verdict)) break;
        TestCheck test = TestCheckOf(verdict, asked.recordingSha, asked.levelSha);
        TellChangedLevel(test, asked.check->Bytes(), HashLevelContent(MyLevelFile(asked.level)));
        gTestVerdicts[{asked.recordingSha, asked.levelSha}] = test;
        gAskedChecks.pop_front();
        gChecksDecided = true;
    }
    const bool decided = gChecksDecided;
    gChecksDecided = false;
    return decided;
}

PublishAnswer PublishingPrepare(const String& name, PublishFiles* files, std::string* why) {
    const auto refuse = [why](const std::string& text) {
        if (why) *why = text;
        return PublishAnswer::kRefused;
    };
    if (!LevelNameIsSafe(name)) return refuse("no such level");
    const std::string key = LowerName(name);
    auto found = gPublishes.find(key);
    if (found != gPublishes.end()) {
        // Asked again while its check runs: the same publish, not another.
        PublishingChecksUpdate();
        PreparedPublish& publish = found->second;
        if (!publish.decided) return PublishAnswer::kChecking;
        const PreparedPublish done = std::move(publish);
        gPublishes.erase(found);
        if (!done.passed) return refuse("its test doesn't count now: " + done.why);
        LevelPublishing record(name);
        // One key for the level until the service's answer is heard: a try
        // again after a lost answer is the same upload to the service.
        if (record.sendKey.empty()) record.sendKey = NewUploadKey();
        if (record.sendKey.empty()) return refuse("the game couldn't make the upload's key");
        record.sendSha256 = done.levelSha;
        SetLastWriteError(0);
        if (!record.Save())
            return refuse("the level's publishing record couldn't be saved (" + WriteFailureText(LastWriteError()) +
                          ")");
        if (files) {
            files->level = done.levelBytes;
            files->recording = ReadWholeFile(ValidationRecordingFile(name));
            files->key = record.sendKey;
            // The recording checked is the one handed out.
            if (LevelSha256(files->recording) != done.recordingSha)
                return refuse("its test recording changed while it was checked");
        }
        return PublishAnswer::kReady;
    }
    const String levelFile = MyLevelFile(name);
    const std::string levelBytes = ReadWholeFile(levelFile);
    if (levelBytes.empty()) return refuse("no such level");
    if (!IsLevelFile(levelBytes.data(), static_cast<int>(levelBytes.size())))
        return refuse("upgrade it to the current physics first");
    const std::string levelSha = LevelSha256(levelBytes);
    const LevelPublishing record(name);
    const LevelFingerprint f = MyLevelFingerprint(name);
    const int state = record.State(f, levelSha, false);
    if (state == 2) return refuse("this version of the level has been sent for publishing already");
    if (state == 3) return refuse("this version of the level is published already");
    // The record keeps one upload: an older one waiting goes first.
    if (record.uploadID > 0 && Utils::EqualsIgnoringCase(record.uploadStatus, "pending"))
        return refuse("an older version of the level waits to be published: withdraw it first");
    std::string recording = ReadWholeFile(ValidationRecordingFile(name));
    if (recording.empty()) return refuse("test the level to the goal first");
    PreparedPublish publish;
    publish.levelBytes = levelBytes;
    publish.levelSha = levelSha;
    publish.recordingSha = LevelSha256(recording);
    publish.check = Services().StartRunCheck(std::move(recording), std::string(name.c()) + ".qvxrec", levelFile.c());
    if (!publish.check) return refuse("the game couldn't check its test");
    gPublishes[key] = std::move(publish);
    return PublishAnswer::kChecking;
}

bool PublishingSent(const String& name, int id, const std::string& key, std::string* why) {
    LevelPublishing record(name);
    if (key.empty() || key != record.sendKey) {
        if (why) *why = "no publish of this level waits for its answer";
        return false;
    }
    record.uploadID = id;
    record.uploadStatus = "pending";
    record.uploadSha256 = record.sendSha256;
    // The older fields, for older games, when the file still is what was sent.
    const LevelFingerprint f = MyLevelFingerprint(name);
    const bool same = LevelFileSha256(MyLevelFile(name)) == record.sendSha256;
    record.uploadWorld = same ? f.contentHash : 0;
    record.uploadName = same ? f.name.c() : "";
    record.uploadTags = same ? f.tags : 0;
    record.reason.clear();
    record.sendKey.clear();
    record.sendSha256.clear();
    SetLastWriteError(0);
    if (!record.Save()) {
        if (why) *why = "the level's publishing record couldn't be saved: " + WriteFailureText(LastWriteError());
        return false;
    }
    return true;
}

bool IsPublishedContent(const LevelPublishing& record, int id, const std::string& bytes) {
    if (id <= 0 || bytes.empty()) return false;
    const bool live = id == record.liveID;
    if (!live && id != record.uploadID) return false;
    const std::string& sha = live ? record.liveSha256 : record.uploadSha256;
    if (!sha.empty()) return LevelSha256(bytes) == sha;
    const int world = live ? record.liveWorld : record.uploadWorld;
    return world != 0 && HashLevelBytes(bytes.data(), bytes.size()) == world;
}

bool HoldsPublishedContent(const LevelPublishing& record, int id) {
    if (id <= 0 || (id != record.liveID && id != record.uploadID) || !LevelNameIsSafe(record.name)) return false;
    const bool live = id == record.liveID;
    const std::string sha = LevelFileSha256(MyLevelFile(record.name));
    if (live && !record.liveCopySha256.empty() && record.liveCopySha256 == sha) return true;
    return EntryNames(live ? record.liveSha256 : record.uploadSha256, live ? record.liveWorld : record.uploadWorld,
                      live ? record.liveName : record.uploadName, live ? record.liveTags : record.uploadTags,
                      MyLevelFingerprint(record.name), sha);
}

void ResetPublishingChecksForTests() {
    gTestVerdicts.clear();
    gAskedChecks.clear();
    gPublishes.clear();
    gChecksDecided = false;
    gTestWinCheck.reset();
    gTestWinLevelSha.clear();
    gTestWinFailure.clear();
}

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
        // Checked as read now: what is kept is what was checked.
        gTestWinLevelSha = LevelFileSha256(MyLevelFile(level));
        gTestWinCheck = Services().StartRunCheck(std::move(bytes), pending, MyLevelFile(level).c());
        if (!gTestWinCheck) return refuse("the game couldn't check it");
    }
    RunVerdict verdict;
    if (!gTestWinCheck->Poll(&verdict)) return;
    const std::string bytes = gTestWinCheck->Bytes();
    gTestWinCheck.reset();
    const std::string recordingSha = LevelSha256(bytes);
    const TestCheck test = TestCheckOf(verdict, recordingSha, gTestWinLevelSha);
    if (test.kind != TestCheck::kPassed) return refuse(test.why);
    // The level's content now: one changed meanwhile is not the one tested.
    if (LevelFileSha256(MyLevelFile(level)) != gTestWinLevelSha) return refuse("the level changed since that play");
    MakePlayersFolders(kPublishingFolder);
    if (!CommitBytes(ValidationRecordingFile(level), bytes))
        return refuse("its recording couldn't be kept (" + WriteFailureText(LastWriteError()) + ")");
    // The page learns it from the check's verdict, kept by both SHA-256s.
    gTestVerdicts[{recordingSha, gTestWinLevelSha}] = test;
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
        // The old file goes only once its bytes are safe under the new name,
        // and only as it was read; one that could not be copied stays under
        // the old name, and is told.
        std::string bytes;
        FileStamp read;
        const WholeRead got = ReadFileWhole(from.c(), bytes, read);
        if (got == WholeRead::kRead && (bytes.empty() || CommitBytes(to, bytes)))
            RemoveIfUnchanged(from.c(), read);
        else
            AppLink::NotSaved("The publishing record of " + std::string(newName.c()), to,
                              LastWriteError() != 0 ? LastWriteError() : EIO);
    }
    LevelPublishing record(newName);
    record.name = newName;
    SaveRecordTold(record);
    PublishingRemoveIfThere(TestSaveFile(oldName));
}

bool KeepLevelAsCopy(const String& name, const String& copy) {
    if (!LevelNameIsSafe(name) || !LevelNameIsSafe(copy)) return false;
    const String from = MyLevelFile(name);
    MakePlayersFolders(kMyLevelsFolder);
    const std::string bytes = ReadWholeFile(from);
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        if (!ReadLevelFile(bytes, parts)) return false;
        parts.name = copy.c();
        if (!CommitBytes(MyQuorletFile(copy), WriteLevelFile(parts))) return false;
    } else {
        // The name written into its header; a file of a layout that has no
        // such header (a built-in level's) as it is.
        bool written = false;
        if (!RewriteNubbo(from, MyNubboFile(copy), copy, -2, &written) && !bytes.empty())
            written = CommitBytes(MyNubboFile(copy), bytes);
        if (!written) return false;
    }
    const String undo = UndoHistoryFile(name);
    if (DoesFileExist(undo)) {
        MakePlayersFolders(kPublishingFolder);
        CopyPublishingFile(undo, UndoHistoryFile(copy));
    }
    return true;
}

void PublishingTrashed(const String& name) {
    if (!LevelNameIsSafe(name)) return;
    PublishingRemoveIfThere(PublishingRecordFile(name));
    PublishingRemoveIfThere(ValidationRecordingFile(name));
    PublishingRemoveIfThere(UndoHistoryFile(name));
    PublishingRemoveIfThere(TestSaveFile(name));
}

void PublishingCopiedToEdit(const String& name, int id, const std::string& serviceSha256) {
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
    // The bytes the service holds name its version, whatever the game's own
    // copy of them is; that copy is named too where it differs.
    const std::string copy = LevelFileSha256(MyLevelFile(name));
    record.liveSha256 = serviceSha256.empty() ? copy : serviceSha256;
    record.liveCopySha256 = copy != record.liveSha256 ? copy : std::string();
    SaveRecordTold(record);
}

bool PublishingImport(const String& name, const std::string& bytes, int id, bool reset) {
    if (!LevelNameIsSafe(name)) return false;
    if (IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        if (!ReadLevelFile(bytes, parts)) return false;
        MakePlayersFolders(kMyLevelsFolder);
        if (!reset && parts.name == name.c() && !parts.hasSession) {
            // The level's own published version: its bytes as the service
            // holds them.
            if (!CommitBytes(MyQuorletFile(name), bytes)) return false;
        } else {
            parts.name = name.c();
            parts.hasSession = false;
            parts.session.clear();
            parts.hasExtra = true;
            parts.extra.clear();
            if (!WriteMyQuorlet(name, parts)) return false;
        }
        PublishingRemoveIfThere(MyNubboFile(name));
    } else {
        // Bytes that are no old level leave everything as it was.
        LevelMetadata meta;
        if (ParseLevel(bytes, meta) != 0) return false;
        // Rewritten through a copy outside the player's folder.
        MakeDirectory(String("temp://"));
        const String scratch("temp://editcopy.nubbo");
        if (!CommitBytes(scratch, bytes)) return false;
        MakePlayersFolders(kMyLevelsFolder);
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
        record.liveSha256 = LevelFileSha256(MyLevelFile(name));
        record.liveCopySha256.clear();
        PublishingRemoveIfThere(ValidationRecordingFile(name));
        PublishingRemoveIfThere(TestSaveFile(name));
        record.testedWorld = 0;
        record.uploadID = -1;
        record.uploadStatus.clear();
        SaveRecordTold(record);
    } else {
        PublishingCopiedToEdit(name, id, LevelSha256(bytes));
    }
    return true;
}
