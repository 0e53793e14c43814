#include "game/webmenu/webmenu_mine.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/text_match.h"
#include "engine/webmenu/webmenu.h"
#include "engine/webmenu/webmenu_files.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_import.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/json.h"
#include "game/online/level_order.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"

namespace {

const char kNoSuchLevel[] = "no such level";
const char kLevelGone[] = "its file is gone (removed or renamed outside the game)";
// Answers of writes that failed, with the reason; the files stay as they
// were. A level's file and its history answer the reason alone (the editor
// says what was not saved).
const char kNotMade[] = "the new level couldn't be made";
const char kNotRenamed[] = "the level couldn't be renamed";
const char kNotImported[] = "the level couldn't be imported";
const char kRecordNotSaved[] = "the level's publishing record couldn't be saved";

// Runs a write, its failure's reason not one of an earlier write.
template <typename Write>
bool Written(Write write) {
    SetLastWriteError(0);
    return write();
}
// Why the write that just failed failed, in words.
std::string WriteFailure() { return WriteFailureText(LastWriteError()); }

// Why a level could not be added, in words: a folder that can't be
// written is said so.
std::string FolderFailure() {
    const int error = LastWriteError();
    if (error == EACCES || error == EPERM || error == EROFS) return "its folder can't be written";
    return WriteFailureText(error);
}

String S(const std::string& text) { return String(text.c_str()); }

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 32) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(start, end - start);
}

// A page's name that may reach a path; refusals are logged.
bool NameOk(const std::string& name) { return LevelNameIsSafe(S(name)) && WebMenuLevelNameOk(name); }

bool LevelExists(const std::string& name) { return NameOk(name) && DoesFileExist(MyLevelFile(S(name))); }

// How a level's file reads, by LevelFingerprint::State.
const char* const kFileStates[] = {"whole", "gone", "large", "damaged"};

// The file name of a level of the other format under the same name, kept
// beside the level's file ("" when none): a second level, not this one.
std::string OtherFormatFile(const String& level) {
    const std::string path = MyLevelFile(level).c();
    if (!Utils::EndsWithIgnoringCase(path, ".quorlet")) return "";
    const std::string nubbo = MyNubboFile(level).c();
    if (!LevelFileThere(String(nubbo.c_str()))) return "";
    return nubbo.substr(std::strlen(kMyLevelsFolder));
}

std::string ReadIfOk(const std::string& name, String (*path)(const String&)) {
    return NameOk(name) ? ReadWholeFile(path(S(name))) : std::string();
}

const char kNoOtherLevel[] = "no other level stands beside this one";
const char kNotSeparated[] = "the other level couldn't be kept apart";
// mine.read's refusals, as MyLevelRefusal words them.
const char kTooLarge[] = "the level's file is larger than a level can be (16 MiB)";
const char kUnreadable[] = "the level's file can't be read whole";

std::string OpenedText(const OpenedLevelFile& opened) {
    return "{file:" + JsonQuote(opened.file) + ",size:" + std::to_string(opened.size) +
           ",sha256:" + JsonQuote(opened.sha256) + "}";
}

// "mine.write" with the file the editor opened: saved ({saved:true, name,
// opened}), or a question ({ask: "changed", "vanished" or "renamed", name:
// the level's name, for a renamed one its new name}).
void EditorSave(const std::string& name, const std::string& bytes, const Json& opened, const std::string& choiceText,
                std::string& result, std::string& error) {
    OpenedLevelFile file;
    file.file = opened["file"].text;
    file.sha256 = opened["sha256"].text;
    long long size = -1;
    const std::string& sizeText = opened["size"].text;
    std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    file.size = size;
    const EditorSaveChoice choice = choiceText == "replace" ? EditorSaveChoice::kReplace
                                    : choiceText == "keep"  ? EditorSaveChoice::kKeepBoth
                                                            : EditorSaveChoice::kAsk;
    SetLastWriteError(0);
    const EditorLevelSave save = SaveEditedLevel(S(name), bytes, file, choice);
    static const char* const kAsked[] = {"", "changed", "vanished", "renamed"};
    switch (save.finding) {
        case EditorLevelSave::kSaved:
            if (gPlazaro && save.name != name) gPlazaro->SetMostRecentLevel(S(save.name));
            if (save.name != name) WebMenuMyLevelsChanged();
            result = "{saved:true,name:" + JsonQuote(save.name) + ",opened:" + OpenedText(save.now) + "}";
            break;
        case EditorLevelSave::kChanged:
        case EditorLevelSave::kVanished:
        case EditorLevelSave::kRenamed:
            result = "{ask:" + JsonQuote(kAsked[save.finding]) + ",name:" + JsonQuote(save.name) + "}";
            break;
        case EditorLevelSave::kNotWritten:
            error = WriteFailure();
            break;
        case EditorLevelSave::kNoName:
            error = "no name is free for a new level";
            break;
    }
}

// A row of My levels' list: what the row shows of the level, its files
// found in the listing. Its file is read only when its record's state or its
// test rests on the file's content; a record or a test recording the folder
// doesn't hold is not looked for.
std::string ListRow(const std::string& name) {
    const String level = S(name);
    const ListedLevelFiles files = ListedLevel(name);
    const bool safe = LevelNameIsSafe(level);
    const LevelPublishing record(safe && files.record ? level : String(""));
    // Tested is what the game's check says of the test recording on the
    // level's file now (checked in the background when not known yet).
    const TestCheck test = safe && files.recording ? LevelTestCheck(level) : TestCheck();
    const bool tested = test.kind == TestCheck::kPassed;
    const bool content = record.uploadID >= 0 || record.liveID >= 0;
    std::string sha;
    const LevelFingerprint f = content ? LevelFileFingerprint(safe ? files.file : String(""), &sha)
                                       : LevelFileFingerprint(safe ? files.file : String(""), false);
    const int state = record.State(f, sha, tested);
    const std::string path = files.file.c();
    // What most rows are (a whole current-format level, nothing recorded,
    // no test, no other level beside it) goes unsaid: a list of thousands
    // of levels reaches the page sooner.
    std::string row = "{\"name\":" + JsonQuote(name);
    if (state != 0) row += ",\"state\":" + std::to_string(state);
    if (tested) row += ",\"tested\":true";
    if (test.kind == TestCheck::kChecking) row += ",\"testChecking\":true";
    if (!Utils::EndsWithIgnoringCase(path, ".quorlet")) row += ",\"physics\":1";
    if (f.state != LevelFingerprint::kWhole)
        row += ",\"fileState\":" + JsonQuote(kFileStates[f.state]) + ",\"size\":" + std::to_string(f.size);
    if (!files.other.empty()) row += ",\"other\":" + JsonQuote(files.other);
    return row + "}";
}

// The list's rows, in the order of MyLevels, as JSON text: every row, or
// (first >= 0) every level's name and the rows of the first levels alone.
std::string ListRows(long long first) {
    const MyLevelsListing listing;
    Array<String> levels;
    MyLevelFilesInOrder(levels);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(levels.mSize));
    for (int i = 0; i < levels.mSize; ++i) {
        std::string name = levels[i].c();
        const int cut = levels[i].FindI(".nubbo");
        if (cut >= 0) name = name.substr(0, static_cast<size_t>(cut));
        if (!name.empty()) names.push_back(std::move(name));
    }
    const size_t rows = first < 0 ? names.size() : std::min(names.size(), static_cast<size_t>(first));
    std::string out = "[";
    for (size_t i = 0; i < rows; ++i) {
        if (i > 0) out += ",";
        out += ListRow(names[i]);
    }
    out += "]";
    if (first < 0) return out;
    std::string all = "[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) all += ",";
        all += JsonQuote(names[i]);
    }
    return "{\"names\":" + all + "],\"rows\":" + out + "}";
}

// The rows of the levels named, in the order named, as JSON text: the page
// asks for the rows it has not yet, those in its view first, a few at a
// time, so that a row scrolled to comes at once however many levels there
// are. A name that is no level's has the row of a level that is gone.
bool NamedRows(const Json& names, std::string& out) {
    if (names.type != JsonArray) return false;
    for (const Json& name : names.items)
        if (name.type != JsonString) return false;
    const MyLevelsListing listing;
    out = "[";
    for (size_t i = 0; i < names.items.size(); ++i) {
        if (i > 0) out += ",";
        out += ListRow(names.items[i].text);
    }
    out += "]";
    return true;
}

}  // namespace

std::string WebMenuBridge::MineInfo(const std::string& name, bool peek) {
    const String level = S(name);
    const LevelPublishing record(level);
    const LevelFingerprint f = MyLevelFingerprint(level);
    const bool ok = LevelNameIsSafe(level);
    const std::string path = ok ? MyLevelFile(level).c() : "";
    const bool quorlet = Utils::EndsWithIgnoringCase(path, ".quorlet");
    const bool testSaved =
        ok && (peek ? DoesFileExist(TestSaveFile(level)) : Game::ResumeSaveExists(TestSaveFile(level)));
    // Tested is what the game's check says of the test recording on the
    // level's file now (checked in the background when not known yet).
    const TestCheck test = ok ? LevelTestCheck(level, !peek) : TestCheck();
    const bool tested = test.kind == TestCheck::kPassed;
    // The content's SHA-256 is needed only where the record names content.
    const bool recorded = record.liveID >= 0 || record.uploadID >= 0;
    const std::string sha = ok && recorded ? KnownLevelFileSha256(MyLevelFile(level)) : std::string();
    return "{name:" + JsonQuote(name) + ",state:" + std::to_string(record.State(f, sha, tested)) +
           ",id:" + std::to_string(record.PublishedID()) + ",liveID:" + std::to_string(record.liveID) +
           ",liveStatus:" + JsonQuote(record.liveStatus) + ",uploadID:" + std::to_string(record.uploadID) +
           ",uploadStatus:" + JsonQuote(record.uploadStatus) + ",reason:" + JsonQuote(record.reason) +
           ",tested:" + JsonBoolText(tested) + ",testChecking:" + JsonBoolText(test.kind == TestCheck::kChecking) +
           ",testWhy:" + JsonQuote(test.kind == TestCheck::kFailed ? test.why : std::string()) +
           ",winUpdate:" + std::to_string(tested ? test.winUpdate : 0) + ",died:" + JsonBoolText(tested && test.died) +
           ",minWin:50,tags:" + JsonQuote(BackendTagNames(static_cast<unsigned long long>(f.tags))) +
           ",testSaved:" + JsonBoolText(testSaved) + ",physics:" + (quorlet ? "2" : "1") +
           ",fileState:" + JsonQuote(kFileStates[f.state]) + ",size:" + std::to_string(f.size) +
           ",other:" + JsonQuote(ok ? OtherFormatFile(level) : "") + "}";
}

std::string WebMenuBridge::MyLevels(bool peek) {
    const MyLevelsListing listing;
    Array<String> names;
    MyLevelFilesInOrder(names);
    std::string out = "[";
    bool first = true;
    for (int i = 0; i < names.mSize; ++i) {
        std::string name = names[i].c();
        if (name.empty()) continue;
        const int cut = names[i].FindI(".nubbo");
        if (cut >= 0) name = name.substr(0, static_cast<size_t>(cut));
        if (!first) out += ",";
        first = false;
        out += MineInfo(name, peek);
    }
    return out + "]";
}

void WebMenuBridge::TestFromEditor(const std::string& name) {
    WebMenuAppServices* s = WebMenu_AppServices();
    if (s) {
        s->SetCommunityLevel(-1);
        s->SetTestLevel(name);
    }
    gWebMenuBuiltin = -1;
    const String level = S(name);
    const String save = TestSaveFile(level);
    if (const std::string told = Game::ClearSaveForNewStart(save); !told.empty()) TellFileNote(told);
    Start(MyLevelFile(level).c(), "MLTEST-" + name + ".sav");
    if (WebMenuHost* host = WebMenuBridge_Host())
        host->Call("qvxEvent", "{ev:'editorTest',name:" + JsonQuote(name) + "}", false);
}

bool WebMenuLevelCommand(WebMenuBridge& bridge, const std::string& cmd, const Json& args, std::string& result,
                         std::string& error) {
    const std::string& name = args["name"].text;
    if (cmd == "mine.list") {
        // rows: only what the list's rows show, for the page's list, as
        // JSON text in a string (the page's JSON reader takes thousands of
        // rows far sooner than its script compiler); with first, every
        // level's name and the first rows alone, for the list to show at
        // once; with names, the rows of those levels alone.
        long long first = -1;
        if (const Json& count = args["first"]; count.type == JsonNumber) {
            first = 0;
            std::from_chars(count.text.data(), count.text.data() + count.text.size(), first);
        }
        std::string rows;
        if (args["rows"].text != "true")
            result = bridge.MyLevels(args["peek"].text == "true");
        else if (args["names"].type == JsonNull)
            result = JsonQuote(ListRows(std::max(first, -1ll)));
        else if (NamedRows(args["names"], rows))
            result = JsonQuote(rows);
        else
            error = "the rows asked for are named by a list of level names";
    } else if (cmd == "mine.info") {
        result = bridge.MineInfo(name);
    } else if (cmd == "mine.exists") {
        result = JsonBoolText(LevelExists(name));
    } else if (cmd == "mine.create") {
        const std::string level = Trimmed(name);
        const String message = CheckNewLevelName(S(level), String(""));
        if (message.c()[0]) {
            error = message.c();
        } else if (!NameOk(level)) {
            error = kNoSuchLevel;
        } else if (!Written([&] { return CreateMyLevel(S(level)); })) {
            error = std::string(kNotMade) + ": " + FolderFailure();
        } else {
            if (gPlazaro) gPlazaro->SetMostRecentLevel(S(level));
            result = bridge.MineInfo(level);
        }
    } else if (cmd == "mine.checkName") {
        // What "mine.create" (no name) or "mine.rename" would say of the new
        // name now: its refusal, or "" when it may be used.
        result = JsonQuote(CheckNewLevelName(S(Trimmed(args["newName"].text)), S(name)).c());
    } else if (cmd == "editor.open") {
        gEditorLevel = name;
        NudgeOpened();
    } else if (cmd == "opened.next") {
        if (gOpenedLevels.empty() || !OpenedCanBeAsked()) {
            result = "null";
        } else {
            OpenedLevel& opened = gOpenedLevels.front();
            const int check =
                opened.missing ? kLevelImportMissing : LevelImportCheck(opened.bytes, opened.name.c_str());
            // The import replaces the level this question names, as it is
            // now, and nothing else.
            opened.asked = LevelImportAsk(opened.name.c_str());
            opened.askedYet = true;
            const std::string existing =
                opened.missing || opened.asked.file.empty() ? "" : MyLevelName(S(opened.asked.file)).c();
            // A name refused says why, for the player to rename the file.
            const std::string why = check == kLevelImportBadName ? LevelNameRefusal(S(opened.name)) : std::string();
            result = "{file:" + JsonQuote(opened.fileName) + ",name:" + JsonQuote(opened.name) +
                     ",existing:" + JsonQuote(existing) + ",check:" + std::to_string(check) + ",why:" + JsonQuote(why) +
                     "}";
        }
    } else if (cmd == "opened.take") {
        if (gOpenedLevels.empty()) {
            result = "0";
        } else {
            const OpenedLevel opened = gOpenedLevels.front();
            gOpenedLevels.pop_front();
            int code = 0;
            if (args["add"].text == "true") {
                LevelImportAsked none;
                code = opened.missing
                           ? kLevelImportMissing
                           : LevelImport(opened.bytes, opened.name.c_str(), opened.askedYet ? &opened.asked : &none);
            }
            // A level that changed since the question is asked about again.
            if (code == kLevelImportChanged) {
                gOpenedLevels.push_front(opened);
                gOpenedLevels.front().askedYet = false;
            }
            result = std::to_string(code);
        }
    } else if (cmd == "mine.export") {
        error = "only in the iOS app";
    } else if (cmd == "editor.test") {
        if (!NameOk(name))
            error = kNoSuchLevel;
        else if (const std::string refusal = MyLevelRefusal(S(name)); !refusal.empty())
            error = refusal;
        else
            bridge.TestFromEditor(name);
    } else if (cmd == "mine.separate") {
        // The other format's level beside this one's file becomes a level of
        // its own; its information, or an error.
        std::string why;
        const std::string fresh = NameOk(name) ? KeepOtherFormatAsLevel(S(name), &why) : std::string();
        if (fresh.empty()) {
            error = NameOk(name) && OtherFormatFile(S(name)).empty()
                        ? kNoOtherLevel
                        : std::string(kNotSeparated) + ": " + (why.empty() ? WriteFailure() : why);
        } else {
            WebMenuMyLevelsChanged();
            result = bridge.MineInfo(fresh);
        }
    } else if (cmd == "mine.read") {
        // The level's file only when it reads whole; the file it was read
        // from, its size and digest, for the editor's save.
        std::string bytes;
        const String path = NameOk(name) ? MyLevelFile(S(name)) : String("");
        const LevelRead read = NameOk(name) ? ReadLevelBytes(path, &bytes) : LevelRead::kMissing;
        if (read == LevelRead::kTooLarge)
            error = kTooLarge;
        else if (read == LevelRead::kUnreadable ||
                 (read == LevelRead::kWhole && LevelBytesFingerprint(bytes).state != LevelFingerprint::kWhole))
            error = kUnreadable;
        else
            result = "{file:" + JsonQuote(WebMenu_Base64Encode(bytes)) +
                     ",recording:" + JsonQuote(WebMenu_Base64Encode(ReadIfOk(name, ValidationRecordingFile))) +
                     ",opened:" + (read == LevelRead::kWhole ? OpenedText(OpenedLevelOf(path, bytes)) : "null") + "}";
    } else if (cmd == "mine.write") {
        const std::string bytes = WebMenu_Base64Decode(args["file"].text);
        const Json& opened = args["opened"];
        if (opened.type == JsonObject) {
            // The editor's save: over the file it opened, else as the
            // player chooses.
            if (!NameOk(name))
                error = kNoSuchLevel;
            else if (bytes.size() <= 4)
                error = "no level file";
            else
                EditorSave(name, bytes, opened, args["choice"].text, result, error);
        } else if (!LevelExists(name)) {
            error = kNoSuchLevel;
        } else if (bytes.size() <= 4) {
            error = "no level file";
        } else if (!Written([&] { return WriteMyLevelFile(S(name), bytes); })) {
            error = WriteFailure();
        }
    } else if (cmd == "mine.upgrade") {
        const String message = NameOk(name) ? UpgradeMyLevel(S(name)) : String("NO SUCH LEVEL.");
        if (message.c()[0])
            error = message.c();
        else
            result = bridge.MineInfo(name);
    } else if (cmd == "mine.history") {
        result = JsonQuote(WebMenu_Base64Encode(ReadIfOk(name, UndoHistoryFile)));
    } else if (cmd == "mine.keepHistory") {
        if (NameOk(name) && !LevelExists(name) && WebMenuEditingLevel(name)) {
            // The level went behind the editor's back: its old history goes
            // with it (the editor keeps the steps, and keeps them again once
            // its save puts the level back).
            DropUndoOfGoneLevel(S(name));
            error = kLevelGone;
        } else if (!LevelExists(name)) {
            error = kNoSuchLevel;
        } else if (!Written([&] { return KeepUndoHistory(S(name), WebMenu_Base64Decode(args["file"].text)); })) {
            error = WriteFailure();
        }
    } else if (cmd == "mine.rename") {
        const std::string newName = Trimmed(args["newName"].text);
        const String message = CheckNewLevelName(S(newName), S(name));
        if (message.c()[0]) {
            error = message.c();
        } else if (!NameOk(name) || !NameOk(newName)) {
            error = kNoSuchLevel;
        } else if (S(newName) != S(name) && !Written([&] { return RenameMyLevelFile(S(name), S(newName)); })) {
            error = std::string(kNotRenamed) + ": " + WriteFailure();
        } else {
            if (WebMenuEditingLevel(name)) gEditorLevel = newName;
            result = bridge.MineInfo(newName);
        }
    } else if (cmd == "mine.trash") {
        if (!NameOk(name)) {
            error = kNoSuchLevel;
        } else {
            // The companions first, while a level whose name differs only
            // in case still tells them apart.
            const String file = MyLevelFile(S(name));
            PublishingTrashed(S(name));
            RemoveGameFile(file.c());
            if (gPlazaro) gPlazaro->RemoveFromRecentLevels(S(name));
        }
    } else if (cmd == "mine.import") {
        int32_t id = 0;
        if (!NameOk(name)) {
            error = kNoSuchLevel;
        } else if (!WebMenuLevelId(args["id"], &id)) {
            error = WebMenuLevelIdRefusal(args["id"]);
        } else {
            // A level of the player's is never replaced by a copy: only by
            // its own published version, when the page asks for that. A copy
            // takes the first free name.
            const LevelPublishing own(S(name));
            const bool replace = args["replace"].text == "true" && id > 0 && (id == own.liveID || id == own.uploadID);
            const std::string bytes = WebMenu_Base64Decode(args["file"].text);
            const std::string target = replace ? name : FreeLevelName(S(name)).c();
            const String file = MyLevelFile(S(name));
            // Edits saved since the level was published: the page asks first,
            // and "edits": "keep" keeps them as a copy.
            const bool edited = replace && DoesFileExist(file) && !HoldsPublishedContent(own, id);
            const std::string& edits = args["edits"].text;
            std::string copy;
            if (target.empty()) {
                error = kNotImported;
            } else if (replace && !IsPublishedContent(own, id, bytes)) {
                error = "the service sent a file that isn't your published version: nothing was changed";
            } else if (edited && edits != "keep") {
                result = "{unpublished:true}";
            } else if (edited && edits == "keep" &&
                       ((copy = FreeLevelName(S(name), " (edits)").c()).empty() ||
                        !Written([&] { return KeepLevelAsCopy(S(name), S(copy)); }))) {
                error = std::string(kNotImported) + ": its edits couldn't be kept as a copy (" + WriteFailure() + ")";
            } else if (!PublishingImport(S(target), bytes, id, args["reset"].text == "true")) {
                error = kNotImported;
            } else {
                result = bridge.MineInfo(target);
                if (!copy.empty()) {
                    if (gPlazaro) gPlazaro->SetMostRecentLevel(S(copy));
                    result.insert(result.size() - 1, ",copy:" + JsonQuote(copy));
                }
            }
        }
    } else if (cmd == "mine.publish") {
        // Asked until it answers: the check of the level's test on its bytes
        // now, then those bytes and the upload's key.
        PublishFiles files;
        std::string why;
        const PublishAnswer answer = NameOk(name) ? PublishingPrepare(S(name), &files, &why) : PublishAnswer::kRefused;
        if (answer == PublishAnswer::kChecking)
            result = "{checking:true}";
        else if (answer == PublishAnswer::kReady)
            result = "{file:" + JsonQuote(WebMenu_Base64Encode(files.level)) +
                     ",recording:" + JsonQuote(WebMenu_Base64Encode(files.recording)) + ",key:" + JsonQuote(files.key) +
                     "}";
        else
            error = why.empty() ? kNoSuchLevel : why;
    } else if (cmd == "mine.sent" || cmd == "mine.withdrawn" || cmd == "mine.heard") {
        int32_t id = 0;
        if (!NameOk(name)) {
            error = kNoSuchLevel;
            return true;
        }
        if (!WebMenuLevelId(args["id"], &id)) {
            error = WebMenuLevelIdRefusal(args["id"]);
            return true;
        }
        if (cmd == "mine.sent") {
            // Only the publish the game handed out, by its key: the record
            // names what the service took.
            std::string why;
            if (!PublishingSent(S(name), id, args["key"].text, &why))
                error = why;
            else
                result = bridge.MineInfo(name);
            return true;
        }
        LevelPublishing record(S(name));
        if (cmd == "mine.withdrawn") {
            if (id == record.uploadID) {
                record.uploadID = -1;
                record.uploadStatus.clear();
            }
            if (id == record.liveID) record.liveStatus = "withdrawn";
        } else {
            const std::string text = "[ID]" + std::to_string(id) + "[/ID][STATUS]" + args["status"].text +
                                     "[/STATUS][STATUSREASON]" + args["reason"].text + "[/STATUSREASON]";
            if (!record.Heard(S(text))) {
                result = bridge.MineInfo(name);
                return true;
            }
        }
        // What the record could not keep is an error; the level's page keeps
        // showing the record as it is on disk.
        if (!record.Save()) {
            error = std::string(kRecordNotSaved) + ": " + WriteFailure();
            return true;
        }
        result = bridge.MineInfo(name);
    } else {
        return false;
    }
    return true;
}
