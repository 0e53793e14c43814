// A new recording's name and header: who its level is, the time stamp
// before its stem, and what the header tells of the play.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/sha256.h"
#include "engine/foundation/text_match.h"
#include "game/levels/community_levels.h"
#include "game/levels/game.h"
#include "game/replay/rec3_writer_parts.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace rec3w {

namespace {

// Skips leading spaces, takes one optional sign and reads digits up to the first other character:
// "+0530" gives 530, "12ab" gives 12, and text with no digit gives 0.
int64_t ToInt64(const std::string& text) {
    // Locale-free and without overflow: a bad or too long number reads as 0.
    const char* p = text.c_str();
    bool negative = false;
    while (*p == ' ') ++p;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Checked before the multiplication: at the limit, 922337203685477579, v * 10 + 9 still
        // fits. Numbers from 9223372036854775800 up therefore read as 0, even those an int64_t
        // could hold.
        if (v > (INT64_MAX - 9) / 10) return 0;
        v = v * 10 + (*p - '0');
    }
    return negative ? -v : v;
}

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

// The six numbers of "%4d-%2d-%2dT%2d:%2d:%2d" as milliseconds since 1970 UTC,
// minus the "+hhmm" offset at character 19 when the text is longer than 23.
bool ParseStarted(const std::string& text, uint64_t& ms) {
    int y, mo, d, h, mi, s;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
    // Days from civil date (proleptic Gregorian).
    const int64_t yy = static_cast<int64_t>(y) - (mo <= 2 ? 1 : 0);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    // Months count from March (March 0, February 11), which puts a leap day at the end of its
    // year; yy has already moved January and February to the year before to match.
    const int64_t mp = (static_cast<int64_t>(mo) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 makes 1970-01-01 day 0: yy 1969, era 4, yoe 369, doy 306 and doe 135080 give 584388 +
    // 135080 - 719468 = 0.
    const int64_t days = era * 146097 + doe - 719468;
    int64_t seconds = days * 86400 + static_cast<int64_t>(h) * 3600 + mi * 60 + s;
    if (text.size() > 23) {
        const std::string offset = text.substr(19, 5);
        const int64_t hhmm = ToInt64(offset);
        // Quotient and remainder both keep the sign of hhmm: "+0530" reads as 530 and takes off
        // 19800 seconds, "-0330" reads as -330 and adds 12600.
        seconds -= (hhmm / 100) * 3600 + (hhmm % 100) * 60;
    }
    ms = static_cast<uint64_t>(seconds * 1000);
    return true;
}

// The longest recording name: a file name's 255 bytes less room for the
// temporary file's ".~<pid>.<serial>" beside it.
constexpr size_t kMaxRecordingName = 255 - 24;

// "YYYYmmdd-HHMMSS-mmm_STEM.qvxrec" for the local time of micros (since 1970),
// the stem cut to fit.
std::string StampedName(int64_t micros, const std::string& stem) {
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char prefix[48];
    // The stamp is 15 characters and the whole prefix 20, the length and layout StemOfName tests
    // for and strips, so the two must change together.
    std::snprintf(prefix, sizeof prefix, "%s-%03d_", stamp, static_cast<int>((micros / 1000) % 1000));
    return FittedName(prefix + stem);
}

int64_t MicrosNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Only the base is cut, so TakeFreeName's numbered names stay distinct: "-2" leaves the base 231 -
// 7 - 2 = 222 bytes. A suffix over 224 bytes would make room wrap around.
std::string FittedName(std::string base, const std::string& suffix) {
    const size_t room = kMaxRecordingName - 7 - suffix.size();
    if (base.size() > room) {
        // Moves back over UTF-8 continuation bytes so that no character is split: with room 224
        // and a two-byte letter at 223 and 224, the cut falls at 223.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base + suffix + ".qvxrec";
}

// Undoes StampedName: "20240102-030405-678_level5.qvxrec" gives "level5", while a name without
// such a stamp loses just its ending. Without this, RecordInNewFile would put a second stamp
// before the first. The last seven bytes are dropped unread, so the caller must have checked the
// ending.
std::string StemOfName(const std::string& name) {
    std::string stem = name.substr(0, name.size() - 7);
    const auto digits = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (stem[i] < '0' || stem[i] > '9') return false;
        return true;
    };
    if (stem.size() >= 20 && digits(0, 8) && stem[8] == '-' && digits(9, 15) && stem[15] == '-' && digits(16, 19) &&
        stem[19] == '_')
        stem.erase(0, 20);
    return stem;
}

// Works out the level from its path and listing, then, in a replay, replaces each field with what
// the replayed header says, so that a re-recording names its level as that file did. The stem is
// cleaned last, whichever way it came.
LevelIdentity IdentifyLevel(const String& pathString, bool versionOne) {
    const std::string path = pathString.c();
    LevelIdentity level;
    level.versionOne = versionOne;
    if (gPlazaro && (path.find("downloaded.") != std::string::npos || CommunityLevelOf(path, nullptr, nullptr)) &&
        gPlazaro->mCurrentLevelId > 0) {
        const int id = gPlazaro->mCurrentLevelId;
        const std::string serviceId = BackendPlazaroListing(id, "PLAZAROID").c();
        // With a listed PLAZAROID the current id becomes levelId and the listed one plazaroId;
        // without it the current id itself is stored as plazaroId.
        if (!serviceId.empty()) {
            level.levelId = id;
            level.plazaroId = ToInt64(serviceId);
        } else {
            level.plazaroId = id;
        }
        level.title = BackendPlazaroListing(id, "NAME").c();
        level.author = BackendPlazaroListing(id, "AUTHOR").c();
        level.source = 2;
        if (level.levelId != 0)
            level.stem = "level" + std::to_string(level.levelId);
        else if (level.plazaroId > 0)
            level.stem = "plazaro" + std::to_string(level.plazaroId);
        else
            level.stem = FileStem(path);
    } else {
        const bool builtin = pathString.mCaseSensitive ? Utils::StartsWith(path, "data://")
                                                       : Utils::StartsWithIgnoringCase(path, "data://");
        level.source = builtin ? 1 : 4;
        level.stem = FileStem(path);
    }
    level.levelFile = path;
    if (ReplayActiveNow()) {
        const std::string src = ReplayHeader("level_source", "");
        level.source = src == "file" ? 4 : src == "editor" ? 3 : src == "plazaro" ? 2 : 1;
        level.plazaroId = ToInt64(ReplayHeader("plazaro_id", "0"));
        if (level.plazaroId < 0) level.plazaroId = 0;
        level.levelId = ToInt64(ReplayHeader("level_id", "0"));
        level.title = ReplayHeader("title", "");
        level.author = ReplayHeader("author", "");
        level.levelFile = ReplayHeader("level_file", "");
        level.versionOne = ReplayHeader("level_version", "") == "old";
        if (level.levelId > 0)
            level.stem = "level" + std::to_string(level.levelId);
        else if (level.plazaroId > 0)
            level.stem = "plazaro" + std::to_string(level.plazaroId);
        else if (level.source == 3)
            level.stem = "editortest";
        else
            level.stem = level.title;
    }
    // Separators and dots become underscores too, so the stem can't name a subfolder; a two-byte
    // UTF-8 letter gives two underscores.
    for (char& c : level.stem) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!keep) c = '_';
    }
    if (level.title.empty()) level.title = level.stem;
    return level;
}

// Outside a replay the name is the present time and the stem. In a replay the stem is not used:
// the name is the replayed file's, and WriteReplayRecording later looks for a free variant of it.
std::string NewRecordingName(const std::string& stem, uint64_t& startedMs) {
    const int64_t micros = MicrosNow();
    startedMs = static_cast<uint64_t>(micros / 1000);
    if (!ReplayActiveNow()) return StampedName(micros, stem);
    std::string replayed = ReplayFileName();
    const size_t dot = replayed.rfind('.');
    if (dot != std::string::npos) replayed.resize(dot);
    uint64_t ms = 0;
    // Text that doesn't parse leaves the present time set above.
    if (ParseStarted(ReplayHeader("started", ""), ms)) startedMs = ms;
    return FittedName(replayed);
}

// Gives the empty string when ReadFile returns null, and HeaderBytes then leaves out field 20.
std::string LevelFileSha256(const std::string& path) {
    int count = 0;
    char* bytes = Host().ReadFile(path.c_str(), &count);
    std::string digest;
    if (bytes) digest = Utils::Sha256Bytes(std::string(bytes, static_cast<size_t>(count > 0 ? count : 0)));
    delete[] bytes;
    return digest;
}

// The World is read without a null test, so the caller must have one; the recorder services may be
// absent. Ids of 0, an empty author and flags that are off are not written at all.
std::string HeaderBytes(World* world, const LevelIdentity& level, uint32_t levelHash, const std::string& levelSha256,
                        uint64_t startedMs) {
    RecorderServices* app = Recorder();
    std::string header;
    recwire::Bytes(header, 1, std::string("10.0"));
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, levelHash);
    recwire::U64(header, 4, level.source);
    if (level.levelId != 0) recwire::I64(header, 5, level.levelId);
    if (level.plazaroId != 0) recwire::I64(header, 6, level.plazaroId);
    recwire::Bytes(header, 7, level.title);
    if (!level.author.empty()) recwire::Bytes(header, 8, level.author);
    recwire::Bytes(header, 9, level.levelFile);
    if (level.versionOne) recwire::U64(header, 10, 1);
    recwire::I64(header, 11, Services().CurrentLevel());
    recwire::I64(header, 12, gPhysicsRand.mSeed);
    if (world->physics <= 1) {
        // Going through int64_t drops the fraction and keeps a negative float defined: 1023.7
        // gives 1023, and -1.0 wraps to 4294967295.
        recwire::U64(header, 13, static_cast<uint32_t>(static_cast<int64_t>(world->CameraWidth())));
        recwire::U64(header, 14, static_cast<uint32_t>(static_cast<int64_t>(app ? app->FullPageHeight() : 0.0f)));
    }
    if (Services().TouchControls()) recwire::U64(header, 15, 1);
    if (app && app->UseController()) recwire::U64(header, 16, 1);
    recwire::U64(header, 18, startedMs);
    static const char* const kActionNames[8] = {"left",   "right",    "jump",   "shoot",
                                                "rocket", "rocketup", "zoomin", "zoomout"};
    for (const char* n : kActionNames) recwire::Bytes(header, 19, n, std::strlen(n));
    if (!levelSha256.empty()) recwire::Bytes(header, 20, levelSha256);
    return header;
}

}  // namespace rec3w
