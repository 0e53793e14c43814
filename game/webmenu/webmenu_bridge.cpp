/*
 * Passes commands from the web menu's page to the game, and answers and events back. Update takes
 * the queued messages and gives them to Handle, which parses each, lets Run carry it out and
 * replies under the message's id. gWebMenuState ties it together: many commands act only in
 * certain states, and Start, LeaveLevel, Run and Update move it on. The best times have a path of
 * their own, where PlayersWins reads and StoreWins writes through the shared winsFile, and
 * winsJoined lists the kept copies to remove once the file holds their times. Host and services
 * may both be null, so their users test them.
 */
#include "game/webmenu/webmenu_bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core_files.h"
#include "engine/webmenu/webmenu.h"
#include "engine/webmenu/webmenu_files.h"
#include "game/levels/community_levels.h"
#include "game/levels/game.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/online/highscores.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_check_files.h"
#include "game/webmenu/webmenu_services.h"

namespace {

const char* kSandbox = "sandbox://";

WebMenuAppServices* WebmenuBridgeServices() { return WebMenu_AppServices(); }

// Null until WebMenu_SetLevelCommands gives one. Run asks it last, for commands that nothing
// before it knew.
WebMenuCommandHandler gLevelCommands = nullptr;

void HostCall(const std::string& fn, const std::string& arg, bool show) {
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Call(fn, arg, show);
}

void HostShow(bool show) {
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Show(show);
}

// Without a host, done is called at once with no bytes. Callers have already promised a later
// reply, and this way the page still gets one.
void HostSnapshot(std::function<void(const std::string&)> done) {
    if (WebMenuHost* host = WebMenuBridge_Host())
        host->Snapshot(std::move(done));
    else
        done(std::string());
}

long long IdValue(const Json& id) { return std::strtoll(id.text.c_str(), nullptr, 10); }

// Text with no number at its start gives 0 and one out of range gives the nearest limit, so the
// callers check the bounds before they narrow the value to int.
long long IntArg(const Json& value) { return std::strtoll(value.text.c_str(), nullptr, 10); }

// to_chars pays no heed to the locale, so the point stays a point: 0.5 gives 0.500000. A decimal
// comma would split the value in the object literal that Settings builds. Should the conversion
// fail, the text is empty.
std::string FloatText(float value) {
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, done.ec == std::errc() ? done.ptr : buffer);
}

// A stored wins file beyond this size is no wins file: the page writes a
// few hundred bytes per level.
constexpr size_t kWinsFileCap = 1u << 20;

// A number token exactly as JSON writes one.
bool IsJsonNumber(const std::string& t) {
    // i walks over the sign, the whole part, the fraction and the exponent, and the token counts
    // only if that uses all of it. -0.5e+3 passes; +1, .5, 1. and 1e do not.
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    // A leading zero must stand alone: for 01 the walk stops after the 0, and the last test fails
    // on the 1 left over.
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// The parsed tree written again as strict JSON, every string quoted: the
// page receives data only. False when a bare token is no JSON literal.
bool WriteStrictJson(const Json& value, std::string& out) {
    // Works down the tree by calling itself. On false, out holds the part written so far, so
    // callers throw it away. Objects and arrays leave the switch through default and share the
    // loop below.
    switch (value.type) {
        case JsonNull:
            out += "null";
            return true;
        case JsonBool:
            out += value.text;
            return true;
        case JsonNumber:
            if (!IsJsonNumber(value.text)) return false;
            out += value.text;
            return true;
        case JsonString:
            out += JsonQuote(value.text);
            return true;
        default:
            break;
    }
    const bool object = value.type == JsonObject;
    out += object ? '{' : '[';
    for (size_t i = 0; i < value.items.size(); ++i) {
        if (i) out += ',';
        // keys and items run side by side: the name at i belongs to the item at i.
        if (object) out += JsonQuote(value.keys[i]) + ":";
        if (!WriteStrictJson(value.items[i], out)) return false;
    }
    out += object ? '}' : ']';
    return true;
}

// Wins as the page may take them: strict JSON or null.
std::string StoredWins(const std::string& text) {
    // The cap itself, 1048576 bytes, is still accepted. The text handed back is the tree written
    // anew, not the stored bytes, so loose syntax in the file never reaches the page.
    if (text.empty() || text.size() > kWinsFileCap) return "null";
    Json parsed;
    std::string out;
    if (!ParseJson(text, parsed) || !WriteStrictJson(parsed, out)) return "null";
    return out;
}

const char kWinsFile[] = "sandbox://wins.json";

// A level's entry of a best-times file: its best time in updates, 0 when it
// has none.
double BestOf(const Json& entry) {
    // Zero, a negative number and one too large for a double, such as 1e999, all count as no time.
    // The merge relies on this, since it reads 0 as none.
    const Json& best = entry["best"];
    if (best.type != JsonNumber) return 0.0;
    const double value = std::strtod(best.text.c_str(), nullptr);
    return value > 0.0 && std::isfinite(value) ? value : 0.0;
}

// Only the bare literal true counts; a quoted "true" or a 1 does not.
bool Won(const Json& entry) { return entry["won"].type == JsonBool && entry["won"].text == "true"; }

}  // namespace

// Merges theirs into ours level by level. False means that one of the texts is no object or can't
// be written as strict JSON, and ours is then unchanged. A level won on either side stays won,
// even if the better time comes from an entry that doesn't say so.
bool WebMenuMergeWins(const std::string& theirs, std::string& ours) {
    Json mine, other;
    if (!ParseJson(ours, mine) || mine.type != JsonObject || !ParseJson(theirs, other) || other.type != JsonObject)
        return false;
    for (size_t i = 0; i < other.keys.size(); ++i) {
        size_t at = 0;
        while (at < mine.keys.size() && mine.keys[at] != other.keys[i]) ++at;
        if (at == mine.keys.size()) {
            // A level that ours doesn't have is taken over whole.
            mine.keys.push_back(other.keys[i]);
            mine.items.push_back(std::move(other.items[i]));
            continue;
        }
        Json& kept = mine.items[at];
        Json& came = other.items[i];
        // Entries that aren't both objects can't be compared, so ours stays.
        if (kept.type != JsonObject || came.type != JsonObject) continue;
        // Times and wins are read from both entries before the move below empties one of them.
        const double a = BestOf(kept), b = BestOf(came);
        const bool won = Won(kept) || Won(came);
        // Theirs replaces ours only with a time that is truly lower, or where ours has none. Ours
        // 900 against theirs 850 takes theirs; 850 on both sides keeps ours.
        if (b > 0.0 && (a == 0.0 || b < a)) kept = std::move(came);
        if (!won) continue;
        size_t w = 0;
        while (w < kept.keys.size() && kept.keys[w] != "won") ++w;
        if (w == kept.keys.size()) {
            kept.keys.push_back("won");
            kept.items.emplace_back();
        }
        // Whatever stood under won is cleared first, so that nothing of a former value, such as
        // items of its own, stays in the literal.
        kept.items[w].Reset();
        kept.items[w].type = JsonBool;
        kept.items[w].text = "true";
    }
    std::string out;
    if (!WriteStrictJson(mine, out)) return false;
    ours = std::move(out);
    return true;
}

namespace {

// Play forms the same name for a builtin level, RESUME_ with the level's name and .sav. The two
// must agree, or the list would report on another save than the one played.
std::string ResumeSavePath(const std::string& name) { return std::string(kSandbox) + "RESUME_" + name + ".sav"; }

std::string KernelRelease() {
    struct utsname names;
    if (uname(&names) != 0) return std::string();
    return names.release;
}

bool TourNameOk(const std::string& name) {
    if (name.empty()) return false;
    // Slashes and dots are refused, so the name can't lead out of the pictures' directory. strchr
    // also finds the zero that ends its list, which is why a zero byte has a test of its own.
    for (char c : name)
        if (!std::strchr("abcdefghijklmnopqrstuvwxyz0123456789-", c) || c == '\0') return false;
    return true;
}

// The bytes as the file, through a temporary file renamed over it.
bool WriteShot(const std::string& path, const std::string& bytes) {
    // No bytes means that no snapshot was had; an older picture of that name is then left alone.
    if (bytes.empty() || !MayChange(path, "a tour picture's write")) return false;
    const std::string staged = path + ".tmp";
    FILE* file = std::fopen(staged.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as
    // fwrite's. The rename comes after both, and a reader finds either the old picture or the
    // whole new one.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(staged.c_str(), path.c_str()) != 0) {
        std::remove(staged.c_str());
        return false;
    }
    return true;
}

// What ends the run with a status. It may be a handler that returns, so the code after a call must
// cope with going on.
WebMenuEndHandler gEnd = WebMenu_EndProcess;

// The steady clock doesn't jump when the time of day is set, so such a change can't make a check
// run look silent.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Answers a command after Run has returned. It needs just the id, so a callback that fires late
// holds no pointer to the bridge. result goes in as it is and must already be quoted where it is a
// string.
void AsyncReply(int32_t id, const std::string& result) {
    HostCall("qvxReply", "{id:" + std::to_string(id) + ",result:" + result + "}", false);
}

}  // namespace

void WebMenu_SetLevelCommands(WebMenuCommandHandler handler) { gLevelCommands = handler; }

// Reads an id given as a number or as a string of digits. Empty text, null or an empty string,
// means no id and gives 0. On false, id is not written: 2147483647 passes, while 2147483648, -5
// and 1.5 are refused.
bool WebMenuLevelId(const Json& value, int32_t* id) {
    const std::string& text = value.text;
    if (text.empty() && (value.type == JsonNull || value.type == JsonString)) {
        *id = 0;
        return true;
    }
    // Ten digits are at most 9999999999, which fits long long, so the sum below can't overflow
    // before it is compared with INT32_MAX.
    if (text.empty() || text.size() > 10 || (value.type != JsonNumber && value.type != JsonString)) return false;
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > INT32_MAX) return false;
    *id = static_cast<int32_t>(number);
    return true;
}

// The id comes from the page and may be of any length or content, so 40 bytes of it are quoted,
// with control bytes escaped.
std::string WebMenuLevelIdRefusal(const Json& value) {
    return "This level's id (" + WebMenuLogText(value.text.substr(0, 40)) + ") is beyond what the game can keep.";
}

// The second test reads id only after the first has set it. A missing id, read as 0, is refused
// here, although WebMenuLevelId accepts it.
bool WebMenuCommunityId(const Json& value, int32_t* id) { return WebMenuLevelId(value, id) && *id > 0; }

// To be called only with a value that WebMenuCommunityId has refused. It then tells an unreadable
// id, a missing one and a 0 apart; a good id would get the text for 0.
std::string WebMenuCommunityIdRefusal(const Json& value) {
    int32_t id = 0;
    if (!WebMenuLevelId(value, &id)) return WebMenuLevelIdRefusal(value);
    return value.text.empty() ? "This level has no id." : "No community level has the id 0.";
}

void WebMenu_EndProcess(int status) {
    // _exit runs no destructors or exit handlers and flushes no streams, so the output still held
    // in buffers is written out first.
    std::fflush(nullptr);
    std::cerr.flush();
    _exit(status);
}

// Null brings back the default, so gEnd can be called without a test.
void WebMenu_SetEnd(WebMenuEndHandler handler) { gEnd = handler ? handler : WebMenu_EndProcess; }

// Gives the exit status that a log line decides, 0 or 1, or -1 for a line that decides nothing.
// check and tour are null when their run isn't on. A check's line may carry more text after its
// first words, while the tour's must match whole.
int WebMenuVerdict(const std::string& line, const char* check, const char* tour) {
    if (check) {
        if (line.rfind("CHECK PASSED", 0) == 0) return 0;
        if (line.rfind("CHECK FAILED", 0) == 0) return 1;
    }
    if (tour && line == "TOUR DONE") return 0;
    return -1;
}

// Makes page text fit for one line of a log: a line feed becomes \x0A. The limit of 4096 counts
// bytes before escaping, so the result can be up to four times as long. Bytes from 128 up pass
// unchanged, which keeps UTF-8 readable.
std::string WebMenuLogText(const std::string& text) {
    const size_t length = text.size() < 4096 ? text.size() : 4096;
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 32) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

// Turns updates, 50 a second, into a clock text and drops the fraction of a second. 4325 updates
// are 86 whole seconds and give 1:26. From 180000 on, one hour, the hours come first: 190000 gives
// 1:03:20.
std::string WebMenuTimeText(int32_t s) {
    char buffer[64];
    if (s >= 180000)
        std::snprintf(buffer, sizeof buffer, "%d:%.2d:%.2d", s / 50 / 3600, (s / 50 / 60) % 60, (s / 50) % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%d:%.2d", s / 3000, (s / 50) % 60);
    return buffer;
}

// from_chars knows no locale, but takes neither leading spaces nor a plus sign, so both are dealt
// with here. Text after the number is ignored: 0.5x gives 0.5, and text without a number gives 0.
float WebMenuReadFloat(const std::string& text) {
    const char* p = text.c_str();
    const char* end = p + std::strlen(p);
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    const auto done = std::from_chars(p, end, value, std::chars_format::general);
    // from_chars also reads the words inf and nan, so a successful read still has to be tested for
    // being finite.
    if (done.ec != std::errc() || !std::isfinite(value)) return 0.0f;
    const float f = static_cast<float>(negative ? -value : value);
    // 1e39 fits a double but not a float, and ends as 0 here.
    return std::isfinite(f) ? f : 0.0f;
}

// Reads the stored times for the page, as strict JSON or null. On the way it notes the file's
// stamp in winsFile for the next write, and lists in winsJoined the kept copies whose times went
// into kept. Each way out must leave winsJoined right, since RemoveJoinedWins deletes what it
// lists.
std::string WebMenuBridge::PlayersWins() {
    std::string text, why;
    FileStamp stamp;
    const WholeRead read = ReadFileWhole(kWinsFile, text, stamp, &why, kWinsFileCap);
    const std::string real = Host().FixPath(kWinsFile);
    if (winsFile.Path() != kWinsFile) winsFile.SetPath(kWinsFile);
    winsFile.Note(stamp);
    // The copies earlier runs kept beside it, read whole as lists of times.
    winsJoined.clear();
    std::string kept;
    for (const std::string& copy : KeptCopiesOf(kWinsFile)) {
        std::string bytes;
        FileStamp copyStamp;
        Json parsed;
        if (ReadFileWhole(copy.c_str(), bytes, copyStamp, nullptr, kWinsFileCap) != WholeRead::kRead ||
            !ParseJson(bytes, parsed) || parsed.type != JsonObject)
            continue;
        // The earlier copies' times are merged into this copy's text, which then becomes kept. If
        // the merge fails, kept stays as it was, and this copy isn't listed and so isn't removed.
        if (!kept.empty() && !WebMenuMergeWins(kept, bytes)) continue;
        kept = bytes;
        winsJoined.emplace_back(copy, copyStamp);
    }
    // Nothing, or something else than a file: a win says so when it comes;
    // the times kept beside it are the player's until it is there.
    if (read == WholeRead::kMissing || read == WholeRead::kNotAFile) {
        // With the file missing, the copies are all there is. The list stays filled here, so they
        // are removed once a win has been written as the new file.
        if (!kept.empty() && read == WholeRead::kMissing) return StoredWins(kept);
        winsJoined.clear();
        return "null";
    }
    if (read == WholeRead::kRead && text.empty()) {
        // winsToldFor remembers the path last spoken of, so the player hears of it once and not at
        // each read.
        if (real != winsToldFor) {
            winsToldFor = real;
            TellFileNote("Your best times (" + real +
                         ") are empty: they may still be arriving. A win is kept beside them until they are there.");
        }
        // Gone on from the copy kept beside the placeholder: wins go there.
        if (!winsJoined.empty()) winsFile.KeepIn(winsJoined.front().first, winsJoined.front().second);
        // The file doesn't hold the copies' times yet, so none of them may be removed by a later
        // write.
        winsJoined.clear();
        return kept.empty() ? "null" : StoredWins(kept);
    }
    if (read == WholeRead::kRead) {
        Json parsed;
        if (ParseJson(text, parsed) && parsed.type == JsonObject) {
            if (kept.empty()) return StoredWins(text);
            // The copies join the file: each level's better time.
            std::string joined = text;
            // The file's own text is the side merged into, so at equal times its entry stays. The
            // joined times are answered only if they were also stored.
            if (WebMenuMergeWins(kept, joined) && StoreWins(joined).empty()) return StoredWins(joined);
            // Not joined: the copies stay on disk for a later read, and the page gets the file's
            // times alone.
            winsJoined.clear();
            return StoredWins(text);
        }
        // Goes on to the handling below, shared with files that could not be read.
        why = "it is not a list of best times";
    }
    winsJoined.clear();
    if (read == WholeRead::kTooLarge) why = "it is larger than a best-times file can be";
    if (real == winsToldFor) return kept.empty() ? "null" : StoredWins(kept);
    // Told once for what stands at the name. Bytes read whole that are no
    // list are set aside whole, as the settings are, so that the next win
    // starts a new list beside it; one that can't be read (or moved) stays
    // where it is and is never written over.
    std::string aside;
    // A file read whole is moved under the stamp it was read with; one too large gets a fresh
    // stamp. For other failures aside stays empty, which below means that the file was left where
    // it is.
    if (read == WholeRead::kRead || read == WholeRead::kTooLarge)
        aside = SetAsideUnreadable(kWinsFile, read == WholeRead::kRead ? stamp : StampFile(kWinsFile));
    std::string told;
    if (!aside.empty()) {
        // The name is free again, so a bad file that turns up there later is told of anew, and
        // winsFile looks at what stands there now.
        winsToldFor.clear();
        winsFile.Look();
        told = "Your best times couldn't be read (" + why + "): kept as " + aside + ".";
    } else {
        winsToldFor = real;
        stamp.kind = FileStamp::Kind::kOther;
        winsFile.Note(stamp);
        told = "Your best times can't be read (" + why + "): " + real + " stays as it is, and is not written.";
    }
    if (gConsoleSink) gConsoleSink(("Best times: " + told).c_str());
    HostCall("qvxEvent", "{ev:'status',text:" + JsonQuote(told) + "}", false);
    // Set aside: the times kept beside it are the player's now.
    if (!aside.empty() && !kept.empty()) {
        // Re-read: the copies are what the next win joins.
        for (const std::string& copy : KeptCopiesOf(kWinsFile)) {
            std::string bytes;
            FileStamp copyStamp;
            if (ReadFileWhole(copy.c_str(), bytes, copyStamp, nullptr, kWinsFileCap) == WholeRead::kRead)
                winsJoined.emplace_back(copy, copyStamp);
        }
        return StoredWins(kept);
    }
    return "null";
}

// Deletes the kept copies whose times the file has taken in. Call it only after a write that
// succeeded, as the copies may be the last place where those times stand.
void WebMenuBridge::RemoveJoinedWins() {
    // This run's own copy too: the file holds it now.
    winsJoined.emplace_back(winsFile.Kept().path, winsFile.Kept().stamp);
    // The line above has already taken the path and stamp, so winsFile can let go of its copy now
    // and not before.
    winsFile.ForgetKept();
    const std::string gone = RemoveJoinedCopies(winsJoined);
    winsJoined.clear();
    if (!gone.empty()) TellFileNote("Your best times kept beside wins.json (" + gone + ") joined it again.");
}

// Writes a new list of times and returns an empty text, or the reason if nothing could be written.
// stored gets the times as written, which may differ from text when the file had changed and was
// merged.
std::string WebMenuBridge::StoreWins(const std::string& text, std::string* stored) {
    // A name never read here (no title yet): what stands there now.
    if (winsFile.Path() != kWinsFile) {
        winsFile.SetPath(kWinsFile);
        winsFile.Look();
    }
    RuleWrite rule;
    // Should the file have changed since it was last noted, both lists are joined by the rule that
    // PlayersWins uses for the copies.
    rule.merge = WebMenuMergeWins;
    const RuleOutcome outcome = winsFile.Write(text, rule);
    if (stored) *stored = StoredWins(outcome.written);
    switch (outcome.kind) {
        case RuleOutcome::Kind::kWritten:
            RemoveJoinedWins();
            return std::string();
        case RuleOutcome::Kind::kRecreated:
            TellFileNote("Your best times were removed while the game ran: they are written again with this win.");
            RemoveJoinedWins();
            return std::string();
        case RuleOutcome::Kind::kMerged:
            TellFileNote("Your best times changed while the game ran: each level keeps its better time of the two.");
            RemoveJoinedWins();
            return std::string();
        case RuleOutcome::Kind::kKeptBoth:
            // The win went into a copy and not into the file, so the joined copies stay: this is
            // the one successful outcome without RemoveJoinedWins.
            TellFileNote("Your best times can't be written over (" + outcome.why + "): this win is kept in " +
                         Host().FixPath(outcome.keptAs.c_str()) + ", and joins them once they can be.");
            return std::string();
        case RuleOutcome::Kind::kFailed:
            break;
    }
    // A system error of the last write is told in its own words; otherwise the outcome gives the
    // reason.
    return LastWriteError() != 0 ? WriteFailureText(LastWriteError()) : outcome.why;
}

WebMenuBridge::WebMenuBridge() {
    // The silence that a check run allows is counted from here until the first message.
    heardMs = NowMs();
    if (WebMenuHost* host = WebMenuBridge_Host()) host->Open();
    if (WebMenuAppServices* services = WebmenuBridgeServices())
        services->FadeInMusic("sounds://music_title__STREAM", 0.5f);
}

WebMenuBridge::~WebMenuBridge() = default;

// Messages come first, so a state changed by a command counts for the steps after it in the same
// update. The early returns in steps 3 and 4 leave out the rest while a level starts or a win
// waits.
void WebMenuBridge::Update() {
    WebMenuAppServices* services = WebmenuBridgeServices();
    // 1. Every queued message, oldest first.
    if (WebMenuHost* host = WebMenuBridge_Host()) {
        std::string message;
        while (host->Poll(&message)) Handle(message);
    }
    // A check run whose page has stopped fails; one that keeps going, on a
    // machine however busy, reaches its verdict.
    if (std::getenv("QVX_WEBMENU_CHECK") && NowMs() - heardMs > kWebMenuCheckSeconds * 1000LL) {
        std::cerr << "WEBMENU CHECK FAILED no verdict\n";
        gEnd(1);
        // Reached only with a handler that returns. Counting starts anew, so the end isn't called
        // again in the next update.
        heardMs = NowMs();
    }
    // 2. The editor's test win.
    if (services && services->TestWinPending()) {
        // The harvest may leave the win pending, so it is asked for again, and the page hears of
        // it only once it is dealt with.
        services->HarvestTestWin();
        if (!services->TestWinPending()) {
            // A win the level can't count as tested: the page says why.
            const std::string failure = services->TakeTestWinFailure();
            HostCall("qvxEvent", failure.empty() ? "{ev:'tested'}" : "{ev:'tested',failed:" + JsonQuote(failure) + "}",
                     false);
        }
    }
    // The checks of the levels' tests the pages asked for: what the pages
    // show of the levels follows their verdicts.
    if (services && services->PublishingChecksUpdate()) HostCall("qvxEvent", "{ev:'levels'}", false);
    // 3. A level starting: the view hides in the second update.
    if (gWebMenuState == kWebMenuStarting) {
        // Start sets the count to 0 while step 1 handles the play command, so this test already
        // runs in that same update. The counts 0 and 1 return, and at 2, in the second update
        // after it, the view hides.
        if (updateCount++ < 2) return;
        HostShow(false);
        gWebMenuState = kWebMenuPlaying;
        HostCall("qvxEvent", "{ev:'playing'}", false);
    }
    // 4. A win: the win screen in the twentieth update.
    if (gWebMenuState == kWebMenuWonPending) {
        // The counts 0 to 18 return; 19, on the twentieth pass, goes on.
        if (updateCount++ < 19) return;
        if (services) services->PauseWorld();
        gWebMenuState = kWebMenuOverWin;
        if (services) services->PlaySound("sounds://win", 1.0f, 1.0f);
        HostCall("qvxEvent", wonEvent, true);
        // Remembers how many frames the page had drawn when the win was sent; a higher count later
        // proves a frame drawn since. -1 means that none is awaited.
        winFramesAsked = services ? services->PageFrames() : -1;
    }
    // The win page's first frame over the game.
    if (winFramesAsked >= 0 && services && services->PageFrames() > winFramesAsked) {
        // Cleared before the call, so that one win is reported as shown once.
        winFramesAsked = -1;
        services->WinPageShown();
    }
    // 5. The menu has the focus: its page is shown in one of these states.
    // Hidden behind the settings dialog it opened, the pad and the pointer
    // are the dialog's.
    if ((gWebMenuState == kWebMenuShown || gWebMenuState == kWebMenuPaused || gWebMenuState == kWebMenuOverWin) &&
        (!services || services->PageShown())) {
        ForwardPad();
        // Touches still held belong to the page now, so they are ended and don't go on acting in
        // the game behind it.
        if (services && services->ActiveTouches() != 0) services->EndAllTouches();
    }
}

// The page's ready message comes before its picture. So this is true only once the page has drawn
// a frame after that message.
bool WebMenuBridge::ShowsReadyPage() const {
    WebMenuAppServices* services = WebmenuBridgeServices();
    return readyFrames >= 0 && services && services->PageFrames() > readyFrames;
}

// Sends at most one button in an update. Confirm goes before back, and both go before a direction
// held at the same time.
void WebMenuBridge::ForwardPad() {
    WebMenuAppServices* services = WebmenuBridgeServices();
    if (!services || !services->PadUIActive()) return;
    const int direction = services->PadUIDirectionRepeating();
    const char* name = nullptr;
    if (services->PadUIPressed(0))
        name = "confirm";
    else if (services->PadUIPressed(1))
        name = "back";
    else if (direction == 2)
        name = "right";
    else if (direction == 1)
        name = "left";
    else if (direction == 4)
        name = "down";
    else if (direction == 3)
        name = "up";
    if (!name) return;
    HostCall("qvxEvent", std::string("{ev:'pad',button:'") + name + "'}", false);
}

// result is put in as page source, so strings must come quoted already. An empty one becomes null,
// and error is quoted here.
void WebMenuBridge::Reply(const Json& id, const std::string& result, const std::string& error) {
    std::string text = "{id:" + std::to_string(IdValue(id)) + ",result:" + (result.empty() ? "null" : result);
    if (!error.empty()) text += ",error:" + JsonQuote(error);
    text += "}";
    HostCall("qvxReply", text, false);
}

void WebMenuBridge::Handle(const std::string& message) {
    // Any message shows that the page is alive, even one that can't be parsed.
    heardMs = NowMs();
    Json parsed;
    // Without a parsed id there is nothing to answer to.
    if (!ParseJson(message, parsed)) return;
    const Json& cmd = parsed["cmd"];
    const Json& args = parsed["args"];
    const Json& id = parsed["id"];
    // A command that sets neither result nor error is answered with true, also when it was ignored
    // because the state didn't fit.
    std::string result = "true";
    std::string error;
    bool later = false;
    // False from Run means an unknown command. The emptied result carries that to the last branch
    // below.
    if (!Run(cmd.text, args, id, result, error, &later)) result.clear();
    // The command keeps the id and answers by AsyncReply; a reply here would be a second one.
    if (later) return;
    if (id.type == JsonNull) return;
    if (!error.empty())
        Reply(id, "null", error);
    else if (!result.empty())
        Reply(id, result, std::string());
    else
        Reply(id, std::string(), "unknown command " + cmd.text);
}

// Works out the level file and the save file of one of three kinds of level, deals with the save
// and starts the game. The text returned is a refusal for the player; empty means that there is
// nothing to say.
std::string WebMenuBridge::Play(const Json& args) {
    WebMenuAppServices* s = WebmenuBridgeServices();
    if (!s) return std::string();
    const std::string& kind = args["kind"].text;
    // The previous level's marks go first, whatever starts.
    s->SetCommunityLevel(-1);
    s->SetTestLevel(std::string());
    gWebMenuBuiltin = -1;
    std::string levelFile, saveName;
    char name[96];
    if (kind == "builtin") {
        const long long index = IntArg(args["index"]);
        // Checked as long long, before the cast to int could turn a huge index into a valid row.
        if (index < 0 || index > 10 || index >= s->BuiltinLevelCount()) return std::string();
        const int row = static_cast<int>(index);
        gWebMenuBuiltin = row;
        s->SetCurrentBuiltin(s->BuiltinLevelNumber(row), row);
        levelFile = "data://" + s->BuiltinLevelName(row) + ".nubbo";
        saveName = "RESUME_" + s->BuiltinLevelName(row) + ".sav";
    } else if (kind == "community") {
        int32_t id = 0;
        if (!WebMenuCommunityId(args["id"], &id)) return WebMenuCommunityIdRefusal(args["id"]);
        const std::string bytes = WebMenu_Base64Decode(args["file"].text);
        if (bytes.size() > kWebMenuMaxLevelBytes) return std::string();
        // Its own file, by id and content: no other level's download takes
        // its place, nor its save's.
        std::string why;
        const String kept = KeepCommunityLevel(id, bytes, &why);
        if (kept.c()[0] == 0) return "The level couldn't be saved to play it: " + why + ".";
        levelFile = kept.c();
        // Taken from the same bytes as were kept, so the save is compared with exactly the content
        // about to be played.
        const std::string sha = LevelSha256(bytes);
        std::string told;
        // A start from the beginning skips this check, since its save is cleared further down
        // anyway.
        if (args["resume"].text != "false" &&
            CheckCommunitySave(id, sha, args["name"].text, &told) == CommunitySave::kDropped)
            HostCall("qvxEvent", "{ev:'tell',text:" + JsonQuote(told) + "}", false);
        // The level's earlier contents go, but what a waiting win was won on.
        std::vector<std::string> contents = HighscoreContentsWaiting(id);
        // The content about to start joins the list to keep; without it the next call would drop
        // the very file that was just stored.
        contents.push_back(sha);
        DropOtherCommunityContents(id, contents);
        s->SetCommunityLevel(id);
        s->SetCommunityContent(sha);
        s->RememberLevel(id, {{"NAME", args["name"].text},
                              {"AUTHOR", args["author"].text},
                              {"PLAZAROID", args["plazaroID"].text},
                              {"TAGS", args["oneUp"].text == "true" ? "9223372036854775808" : "0"}});
        std::snprintf(name, sizeof name, "PZRESUME-%d.sav", id);
        saveName = name;
    } else if (kind == "mine") {
        const std::string& level = args["name"].text;
        if (!WebMenuLevelNameOk(level)) return std::string();
        // A level whose file is gone, too large or not whole is not played.
        const std::string refusal = MyLevelRefusal(String(level.c_str()));
        if (!refusal.empty()) return "This level can't be played: " + refusal + ".";
        s->SetTestLevel(level);
        levelFile = s->MyLevelFile(level);
        saveName = "MLTEST-" + level + ".sav";
    } else {
        return std::string();
    }
    // Starting anew drops a whole save as it was read; a placeholder, or one
    // that can't be opened or read, stays (the play's save goes beside it).
    // Continuing a save that is still arriving waits for it. This
    // computer's play kept beside the save goes on in its own file.
    std::string savePath = std::string(kSandbox) + saveName;
    // The name found replaces the usual one, so the game goes on in that copy and the main save
    // isn't touched.
    if (args["resume"].text == "kept") {
        const std::string kept = s->KeptResumeSave(savePath);
        if (kept.empty()) return "This computer's play of the level is gone.";
        saveName = kept;
        savePath = std::string(kSandbox) + saveName;
    }
    // Only the text false starts anew. All other values, kept and a missing one among them, count
    // as continuing and may have to wait.
    if (args["resume"].text == "false") {
        const std::string told = s->ClearSaveForNewStart(savePath);
        if (!told.empty()) TellFileNote(told);
    } else {
        // The question's two ways with it, told where the player chose.
        const std::string waits = s->ResumeSaveWaits(savePath);
        if (!waits.empty())
            return waits +
                   " Continue it once it has come, or Start over, which leaves it as it is and keeps the new play "
                   "beside it.";
    }
    // Last on purpose: a refusal above returns while the state is still the menu's, so the player
    // can choose again.
    Start(levelFile, saveName);
    return std::string();
}

void WebMenuBridge::Start(const std::string& levelFile, const std::string& saveName) {
    if (WebMenuAppServices* s = WebmenuBridgeServices()) s->StartGame(levelFile, saveName);
    gWebMenuState = kWebMenuStarting;
    updateCount = 0;
}

// Ends the level and goes back to the menu. A failed save is asked for after LeaveGame, so that a
// failure while leaving is included, and is returned for the caller to tell.
std::string WebMenuBridge::LeaveLevel() {
    gWebMenuBuiltin = -1;
    std::string failure;
    if (WebMenuAppServices* s = WebmenuBridgeServices()) {
        s->LeaveGame();
        failure = s->TakeSaveFailure();
        s->FadeInMusic("sounds://music_title__STREAM", 1.0f);
    }
    gWebMenuState = kWebMenuShown;
    NudgeOpened();
    return failure;
}

// Builds an object literal with bare keys, as the replies are; without services it is null. The
// volumes go through FloatText to keep their decimal point.
std::string WebMenuBridge::Settings() {
    WebMenuAppServices* s = WebmenuBridgeServices();
    if (!s) return "null";
    return "{sound:" + FloatText(s->SoundVolume()) + ",music:" + FloatText(s->MusicVolume()) +
           ",tagFilter:" + JsonQuote(s->TagFilter()) + ",noFlashes:" + JsonBoolText(s->NoFlashes()) +
           ",restartConfirm:" + JsonBoolText(s->RestartConfirm()) + ",touch:" + JsonBoolText(s->TouchControls()) +
           ",fullscreen:" + JsonBoolText(s->Fullscreen()) + "}";
}

// A field that is missing or null leaves its setting alone, so the page may send just the one that
// changed. A volume that can't be read becomes 0.
void WebMenuBridge::SetSettings(const Json& args) {
    WebMenuAppServices* s = WebmenuBridgeServices();
    if (!s) return;
    const Json& sound = args["sound"];
    if (sound.type != JsonNull) s->SetSoundVolume(WebMenuReadFloat(sound.text));
    const Json& music = args["music"];
    if (music.type != JsonNull) s->SetMusicVolume(WebMenuReadFloat(music.text));
    const Json& tagFilter = args["tagFilter"];
    if (tagFilter.type != JsonNull) s->SetTagFilter(tagFilter.text);
    const Json& noFlashes = args["noFlashes"];
    if (noFlashes.type != JsonNull) s->SetNoFlashes(noFlashes.text == "true");
    const Json& restartConfirm = args["restartConfirm"];
    if (restartConfirm.type != JsonNull) s->SetRestartConfirm(restartConfirm.text == "true");
    const Json& fullscreen = args["fullscreen"];
    if (fullscreen.type != JsonNull) {
        // The other switches take anything but true as off. This one acts on true and false alone,
        // so an odd value doesn't change the window.
        if (fullscreen.text == "true")
            s->SetFullscreen(true);
        else if (fullscreen.text == "false")
            s->SetFullscreen(false);
    }
    s->SaveSettings();
}

// Carries out one command. False is returned only if nobody knows it; a known command that fails
// returns true with error set, and Handle then sends the error and not the result.
bool WebMenuBridge::Run(const std::string& cmd, const Json& args, const Json& id, std::string& result,
                        std::string& error, bool* later) {
    (void)error;
    WebMenuAppServices* s = WebmenuBridgeServices();
    if (cmd == "log") {
        const std::string line = WebMenuLogText(args["text"].text);
        // Only the first ready counts; ShowsReadyPage compares later frames with this number.
        if (line == "ready" && readyFrames < 0) readyFrames = s ? s->PageFrames() : 0;
        std::cerr << "WEBMENU " << line << "\n";
        if (gConsoleSink) gConsoleSink(("Web menus: " + line).c_str());
        // A run is on when its variable is set, whatever its value. A line that decides it ends
        // the program right here, after it has been logged.
        const int verdict = WebMenuVerdict(line, std::getenv("QVX_WEBMENU_CHECK"), std::getenv("QVX_WEBMENU_TOUR"));
        if (verdict >= 0) gEnd(verdict);
    } else if (cmd == "info") {
        result = "{platform:'linux',version:" + JsonQuote(KernelRelease()) +
                 ",release:" + JsonQuote(s ? s->Release() : std::string()) + "}";
    } else if (cmd == "sound") {
        if (s) {
            if (args["name"].text == "click")
                s->PlaySound("sounds://click", 1.0f, 1.0f);
            else
                s->PlaySound("sounds://select", 1.25f, 1.0f);
        }
    } else if (cmd == "music") {
        const std::string& name = args["name"].text;
        const char* stream = name == "title"   ? "sounds://music_title__STREAM"
                             : name == "erase" ? "sounds://music_eraser__STREAM"
                                               : nullptr;
        if (s) s->FadeInMusic(stream, 0.5f);
    } else if (cmd == "session.get") {
        result = "{token:" + JsonQuote(s ? s->SessionToken() : std::string()) +
                 ",name:" + JsonQuote(s ? s->UserName() : std::string()) + "}";
    } else if (cmd == "session.set") {
        if (s) {
            s->SetSession(args["token"].text, args["name"].text);
            s->SaveSettings();
        }
    } else if (cmd == "settings.get") {
        result = Settings();
    } else if (cmd == "settings.set") {
        SetSettings(args);
    } else if (cmd == "controls") {
        // The page gives way only if the controls did open; otherwise the player would be left
        // with neither.
        if (s && s->OpenControls()) HostShow(false);
    } else if (cmd == "builtin.list") {
        result = "[";
        const int rows = s ? s->BuiltinLevelCount() : 0;
        for (int row = 0; row < rows; ++row) {
            const int number = s->BuiltinLevelNumber(row);
            if (row) result += ",";
            result += std::string("{won:") + JsonBoolText(s->LevelWon(number)) +
                      ",resume:" + JsonBoolText(s->ResumeSaveExists(ResumeSavePath(s->BuiltinLevelName(row)))) +
                      (s->KeptResumeSave(ResumeSavePath(s->BuiltinLevelName(row))).empty() ? "" : ",kept:true") +
                      ",times:[";
            for (int place = 0; place < 3; ++place) {
                const int32_t score = s->BestScore(number, place);
                // A score under 50 updates, less than a second either way, ends the list, so a row
                // carries between none and three times.
                if (score >= -49 && score <= 49) break;
                if (place) result += ",";
                result += JsonQuote(WebMenuTimeText(score));
            }
            result += "]}";
        }
        result += "]";
    } else if (cmd == "builtin.reset") {
        const long long index = IntArg(args["index"]);
        if (s && index >= 0 && index < s->BuiltinLevelCount())
            if (const std::string told =
                    s->ClearSaveForNewStart(ResumeSavePath(s->BuiltinLevelName(static_cast<int>(index))));
                !told.empty())
                TellFileNote(told);
    } else if (cmd == "resume.exists" || cmd == "resume.kept") {
        int32_t level = 0;
        if (!WebMenuCommunityId(args["id"], &level)) {
            error = WebMenuCommunityIdRefusal(args["id"]);
            // True although it failed, as the command itself is known and its error is to be sent.
            return true;
        }
        const String saveFile = CommunityResumeSave(level);
        const char* path = saveFile.c();
        // This computer's play of the community level kept beside its save.
        if (cmd == "resume.kept") {
            result = JsonBoolText(s && !s->KeptResumeSave(path).empty());
            return true;
        }
        if (args["file"].type == JsonNull) {
            result = JsonBoolText(s && s->ResumeSaveExists(path));
            return true;
        }
        // With the content downloaded: the save resumes only that content,
        // kept in the level's own file; a save of other content goes, told.
        const std::string bytes = WebMenu_Base64Decode(args["file"].text);
        std::string why, told;
        // Bytes that are empty, too large or can't be kept leave no content to resume, so the
        // answer is the same as for no save.
        if (bytes.empty() || bytes.size() > kWebMenuMaxLevelBytes ||
            KeepCommunityLevel(level, bytes, &why).c()[0] == 0) {
            result = "false";
            return true;
        }
        // A save dropped is told in the answer, for the level's page to say
        // before anything starts.
        const CommunitySave save = CheckCommunitySave(level, LevelSha256(bytes), args["name"].text, &told);
        // Three answers: true if the save goes on, false if there is none to go on with, or a
        // string when one was dropped, with the words for the player.
        result = save == CommunitySave::kDropped ? JsonQuote(told) : JsonBoolText(save == CommunitySave::kResumes);
    } else if (cmd == "issue.level") {
        result = gLevelShot.empty() ? "null"
                                    : "{width:" + std::to_string(gLevelShotWidth) +
                                          ",height:320,pixels:" + JsonQuote(WebMenu_Base64Encode(gLevelShot)) + "}";
    } else if (cmd == "issue.log") {
        const std::string tail = s ? s->GameLogTail(262144) : std::string();
        result = tail.empty() ? "null" : JsonQuote(WebMenu_Base64Encode(tail));
    } else if (cmd == "runs.waiting") {
        result = std::to_string(s ? s->HighscoresWaiting() : 0);
    } else if (cmd == "runs.drop") {
        if (s) s->HighscoresDropWaiting();
    } else if (cmd == "runs.list") {
        result = "[";
        for (const WebMenuAppServices::CommunityRun& run :
             s ? s->CommunityRuns() : std::vector<WebMenuAppServices::CommunityRun>()) {
            // Longer than the opening bracket means that an entry is already there, so a comma is
            // due.
            if (result.size() > 1) result += ",";
            result += "{id:" + std::to_string(run.level) + ",ticks:" + std::to_string(run.ticks) +
                      ",state:" + JsonQuote(run.state) + ",why:" + JsonQuote(run.why) + ",name:" + JsonQuote(run.name) +
                      "}";
        }
        result += "]";
    } else if (cmd == "wins.get") {
        result = winsHeld ? StoredWins(heldWins) : PlayersWins();
    } else if (cmd == "wins.set") {
        // The pages' self-test and tour keep their wins in memory: the
        // player's file stays as it was. Otherwise the file is written under
        // the rule of the player's files (StoreWins); one that could not be
        // written at all is an error, whose text says why.
        if (std::getenv("QVX_WEBMENU_CHECK") || std::getenv("QVX_WEBMENU_TOUR")) {
            // From now on wins.get answers from this text, and the file isn't read either.
            heldWins = args["text"].text;
            winsHeld = true;
        } else {
            // The answer is the times as they stand now (another computer's
            // better time merged in), for the page to tell truly.
            std::string stored;
            error = StoreWins(args["text"].text, &stored);
            if (error.empty()) result = stored;
        }
    } else if (cmd == "issue.screen") {
        *later = true;
        // The id is copied, since the parsed message is gone by the time a late snapshot arrives.
        const int32_t replyId = static_cast<int32_t>(IdValue(id));
        HostSnapshot([replyId](const std::string& png) {
            AsyncReply(replyId, png.empty() ? "null" : JsonQuote(WebMenu_Base64Encode(png)));
        });
    } else if (cmd == "tour.shot") {
        const char* dir = std::getenv("QVX_TOUR_DIR");
        const std::string& name = args["name"].text;
        // Refused at once with an ordinary reply: later is set only on the other branch, where the
        // snapshot's callback answers.
        if (!dir || !TourNameOk(name)) {
            result = "false";
        } else {
            *later = true;
            const int32_t replyId = static_cast<int32_t>(IdValue(id));
            const std::string path = std::string(dir) + "/" + name + ".png";
            HostSnapshot(
                [replyId, path](const std::string& png) { AsyncReply(replyId, JsonBoolText(WriteShot(path, png))); });
        }
    } else if (cmd == "play") {
        // Outside the menu a second play is ignored, so a double press can't start a level over
        // the one already starting.
        if (gWebMenuState == kWebMenuShown) error = Play(args);
    } else if (cmd == "pause") {
        // Only presses the game's pause; the state is not changed here.
        if (gWebMenuState == kWebMenuPlaying && s && s->WorldExists()) s->PressWorldPause();
    } else if (cmd == "resume") {
        if (gWebMenuState == kWebMenuPaused) {
            // The view goes first, then the world runs again, and the touches are refreshed before
            // the state says playing.
            HostShow(false);
            if (s) {
                s->UnpauseWorld();
                s->RefreshTouches();
            }
            gWebMenuState = kWebMenuPlaying;
        }
    } else if (cmd == "restart") {
        if (gWebMenuState == kWebMenuPaused && s && s->GameExists() && s->WorldExists()) {
            HostShow(false);
            s->RestartLevel();
            s->RefreshTouches();
            gWebMenuState = kWebMenuPlaying;
        }
    } else if (cmd == "map") {
        if (gWebMenuState == kWebMenuPaused && s && s->WorldExists()) {
            HostShow(false);
            s->OpenMap(args["pointer"].text == "true");
            gWebMenuState = kWebMenuPlaying;
        }
    } else if (cmd == "quit") {
        // Quitting from play first passes through the paused state, which the test below then
        // accepts, so both ways end in LeaveLevel.
        if (gWebMenuState == kWebMenuPlaying) {
            if (s) s->PauseWorld();
            HostShow(true);
            gWebMenuState = kWebMenuPaused;
        }
        // A resume save that could not be written is told where the
        // player lands.
        if (gWebMenuState == kWebMenuPaused || gWebMenuState == kWebMenuOverWin ||
            gWebMenuState == kWebMenuWonPending) {
            const std::string failure = LeaveLevel();
            // Without a failure the answer stays true; with one it is an object whose text the
            // page can show.
            if (!failure.empty())
                result = "{unsaved:" + JsonQuote("This level's progress couldn't be saved: " + failure + ".") + "}";
        }
    } else if (cmd == "watch") {
        if (gWebMenuState == kWebMenuShown && s && !s->ReplayViewerBusy()) {
            HostShow(false);
            // Set before the run is opened. Since the state is no longer the menu's, another watch
            // or play is turned down meanwhile.
            gWebMenuState = kWebMenuWatching;
            s->WatchRun(args["run"].text);
        } else {
            result = "false";
        }
    } else if (cmd == "leave") {
        if (s) s->ReplayViewerLeave();
    } else if (cmd == "app.quit") {
        if (s) s->QuitGame();
    } else if (cmd == "state") {
        result = std::string("{game:") + JsonBoolText(s && s->GameRunning()) +
                 ",viewing:" + JsonBoolText(s && s->ReplayViewing()) + ",state:" + std::to_string(gWebMenuState) + "}";
    } else if (!WebMenuCheckFilesCommand(cmd, args, checkStock, result, error) &&
               (!gLevelCommands || !gLevelCommands(*this, cmd, args, result, error))) {
        // Neither the check-file commands nor the level commands, asked in that order, knew it.
        return false;
    }
    return true;
}
