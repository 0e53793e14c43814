// A play followed back through the files it goes on from.

#include "game/replay/replay_chain.h"

#include "game/replay/check_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "engine/foundation/sha256.h"
#include "game/replay/check_input.h"
#include "game/replay/replay.h"

namespace {

// A name a recording may give the one before it: a file right beside it.
bool RecordingFileName(const std::string& name) {
    // The length is tested first so that size() - 7 can't wrap. At least one character must stand
    // before the ending: ".qvxrec" (7 bytes) is refused, "a.qvxrec" (8) passes. ReadRecordingBytes
    // picks the protobuf reader by the same ending, so a name that passes here isn't read as a
    // text recording.
    if (name.size() <= 7 || name.size() > 255 || name.compare(name.size() - 7, 7, ".qvxrec") != 0 || name == "." ||
        name == "..")
        return false;
    // ChainFilesIn joins the name to its folder, so a separator here would lead out of that
    // folder. The bytes are taken as unsigned because a signed char would put those of UTF-8
    // letters below 32 and refuse them.
    for (unsigned char c : name)
        if (c < 32 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

// The header values that make two recordings plays of one level in one way.
bool SameLevelAndPlay(const Recording& a, const Recording& b) {
    for (const char* key : {"format", "physics_version", "level_hash", "level_sha256", "seed", "level_version",
                            "game_type", "resolution", "level_source", "level_id", "plazaro_id"}) {
        const auto x = a.header.find(key);
        const auto y = b.header.find(key);
        // A key both lack counts as equal, a key one of them lacks as a difference. So a
        // level_version of "old" doesn't match a header without that key.
        if ((x == a.header.end()) != (y == b.header.end()) || (x != a.header.end() && x->second != y->second))
            return false;
    }
    return true;
}

// The refusal of a file read before the checked one, without its "REPLAY
// NAME" start.
std::string WhyNotRead(const std::string& refusal, const std::string& name) {
    // Must be built as Refuse shows a path, with the same limit of 1024, or the start wouldn't
    // match and would stay in the text. "REPLAY a.qvxrec: not a readable recording (too many
    // updates)" becomes "not a readable recording (too many updates)".
    const std::string head = "REPLAY " + ReplayShown(name, 1024);
    std::string why = refusal.compare(0, head.size(), head) == 0 ? refusal.substr(head.size()) : refusal;
    while (!why.empty() && (why.front() == ':' || why.front() == ' ')) why.erase(0, 1);
    return why;
}

}  // namespace

// The links are in play order, so the last one that begins at or before index holds it: with links
// at 0 and 120, record 119 lies in the first file and 120 in the second. An index past the end
// gives the last file. The result refers into links, or to a static empty name when there are
// none.
const std::string& Chain::LinkAt(uint64_t index) const {
    static const std::string kNone;
    const std::string* name = links.empty() ? &kNone : &links.front().name;
    for (const ChainLink& link : links)
        if (link.first <= index) name = &link.name;
    return *name;
}

const ChainLink* Chain::LinkStartingAt(uint64_t index) const {
    // Starts at 1 because the first file begins the play and follows no other.
    for (size_t i = 1; i < links.size(); ++i)
        if (links[i].first == index) return &links[i];
    return nullptr;
}

// Goes through the whole list, so a later save of the same number replaces an earlier find. 0 can
// stand for "none" because a find gives at least 1.
size_t RecordsAfterSave(const ReplayRecordList& records, int32_t number) {
    size_t after = 0;
    for (size_t i = records.SkipUpdates(0); i < records.size(); i = records.SkipUpdates(i + 1)) {
        const ReplayRecord& rec = records[i];
        if (rec.kind != 'E' || rec.name != "save" || rec.number != number) continue;
        if (rec.place == "between") {
            after = i + 1;
            continue;
        }
        // Made inside an update: that update is played to its end.
        size_t j = i + 1;
        while (j < records.size() && records[j].kind == 'E') ++j;
        // The events of an update stand before its 'T' record. With the save at 5, another event
        // at 6 and the 'T' at 7, the result is 8. If no 'T' follows the events, the cut comes
        // right after the save.
        after = j < records.size() && records[j].kind == 'T' ? j + 1 : i + 1;
    }
    return after;
}

// The returned function keeps the pointer, so *read must outlive it.
ChainFiles ChainFilesIn(const std::string& dir, std::vector<std::pair<std::string, std::string>>* read) {
    if (!read) return ChainFilesIn(dir, std::function<void(const std::string&, const std::string&)>());
    return ChainFilesIn(dir,
                        [read](const std::string& name, const std::string& bytes) { read->emplace_back(name, bytes); });
}

ChainFiles ChainFilesIn(const std::string& dir, std::function<void(const std::string&, const std::string&)> read) {
    return [dir, read](const std::string& name, int64_t maxBytes, std::string* bytes) {
        const std::string path = dir + "/" + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return ChainFile::kMissing;
        // Read only while the files together stay within their bound.
        if (S_ISREG(info.st_mode) && info.st_size > maxBytes) return ChainFile::kTooLarge;
        std::string ignored;
        if (!ReadRecordingFileBytes(path, bytes, &ignored)) return ChainFile::kUnreadable;
        // Tested again because the file may have grown since stat, and the read itself is bounded
        // by kMaxRecordingBytes, not by the smaller rest the chain has left.
        if (static_cast<int64_t>(bytes->size()) > maxBytes) return ChainFile::kTooLarge;
        if (read) read(name, *bytes);
        return ChainFile::kThere;
    };
}

// The list is captured by reference, so it and the bytes its views point to must outlive the
// returned function. Of two entries with one name the first is taken.
ChainFiles ChainFilesOf(const std::vector<std::pair<std::string, std::string_view>>& files) {
    return [&files](const std::string& name, int64_t maxBytes, std::string* bytes) {
        for (const auto& [n, b] : files) {
            if (n != name) continue;
            if (static_cast<int64_t>(b.size()) > maxBytes) return ChainFile::kTooLarge;
            bytes->assign(b.data(), b.size());
            // Comes after the copy into *bytes, which is what the caller goes on to use.
            ReleaseMappedInput(b);
            return ChainFile::kThere;
        }
        return ChainFile::kMissing;
    };
}

ChainFiles ChainFilesOf(const std::vector<std::pair<std::string, std::string>>& files) {
    return [&files](const std::string& name, int64_t maxBytes, std::string* bytes) {
        for (const auto& [n, b] : files) {
            if (n != name) continue;
            if (static_cast<int64_t>(b.size()) > maxBytes) return ChainFile::kTooLarge;
            *bytes = b;
            return ChainFile::kThere;
        }
        return ChainFile::kMissing;
    };
}

Chain ChainOfOne(Recording recording) {
    Chain chain;
    // The name is copied before the recording is moved away. A carried save stays in play, not in
    // the link, which is what makes FromSave() true.
    chain.links.push_back(ChainLink{recording.name, 0, 0, std::string()});
    chain.play = std::move(recording);
    return chain;
}

Chain FollowChain(Recording checked, const ChainFiles& files) {
    if (checked.carriedSave.empty()) return ChainOfOne(std::move(checked));
    // Back from the checked file: each one before, nearest first, cut after
    // the save the next one restores.
    std::vector<Recording> before;
    std::vector<std::string> seen{checked.name};
    std::string from = checked.Header("carried_from");
    // The first record of a file that carries a save is its restore, and its number is the save to
    // look for in the file before. ReadRecording refuses a recording without records, so front()
    // exists.
    int32_t number = checked.records.front().number;
    // The SHA-256 of the save the file after the one looked for carries.
    std::string carried = Utils::Sha256Bytes(checked.carriedSave);
    RecordingCounts total = checked.counts;
    std::string broken;
    for (;;) {
        const std::string shown = ReplayShown(from, 255);
        if (from.empty()) {
            broken = "no recording is named as holding it";
            break;
        }
        if (!RecordingFileName(from)) {
            broken = "the recording named as holding it, " + shown + ", is no file's name";
            break;
        }
        // seen begins with the checked file, so a file that names itself is caught as well as a
        // longer circle.
        if (std::find(seen.begin(), seen.end(), from) != seen.end()) {
            broken = "the recordings named as holding it come back to " + shown;
            break;
        }
        // The 2 stands for the checked file and the one about to be read: with 14 found the sum is
        // 16 and one more is read, with 15 it is 17 and the chain is refused.
        if (before.size() + 2 > kMaxChainFiles) {
            broken = "it is in more than " + std::to_string(kMaxChainFiles - 1) + " recordings";
            break;
        }
        std::string bytes;
        // The allowance shrinks by the bytes of every file taken so far, the checked one included.
        // An empty function can't be called, so it counts as having no files.
        const ChainFile got =
            files ? files(from, kMaxChainBytes - static_cast<int64_t>(total.bytes), &bytes) : ChainFile::kMissing;
        if (got == ChainFile::kMissing) {
            broken = shown + ", which holds it, isn't beside the recording";
            break;
        }
        if (got == ChainFile::kTooLarge) {
            broken = "the recordings that hold it are more than " + std::to_string(kMaxChainBytes) + " bytes together";
            break;
        }
        if (got == ChainFile::kUnreadable) {
            broken = shown + ", which holds it, can't be read (REPLAY cannot open " + shown + ")";
            break;
        }
        Recording prior;
        std::string refusal;
        if (!ReadRecordingBytes(from, bytes, prior, &refusal)) {
            broken = shown + ", which holds it, can't be read (" + WhyNotRead(refusal, from) + ")";
            break;
        }
        if (!SameLevelAndPlay(prior, checked)) {
            broken = shown + ", named as holding it, is a play of another level or in another way";
            break;
        }
        const size_t cut = RecordsAfterSave(prior.records, number);
        if (cut == 0) {
            broken = shown + ", named as holding it, has no save " + std::to_string(number) +
                     " (a write of it failed or was cut short)";
            break;
        }
        // The save the later file carries is the one this file made there, as
        // its SHA-256 noted; another (a play that went on elsewhere from an
        // earlier save, its files merged since) continues another history.
        std::string noted;
        // Where no SHA-256 was noted, the save's number alone decides.
        if (Rec3HoldsSave(bytes, number, &noted) && !noted.empty() && noted != carried) {
            broken = "save " + std::to_string(number) + " isn't byte for byte the one " + shown + " made";
            break;
        }
        total.bytes += prior.counts.bytes;
        total.segments += prior.counts.segments;
        total.events += prior.counts.events;
        total.betweenSaves += prior.counts.betweenSaves;
        // The counts are those of whole files, records past the cut included. The factor is
        // widened first so that the product can't overflow 32 bits; with a segment cap of 2048,
        // 4096 segments pass together.
        if (total.segments > uint64_t{kChainBoundFactor} * gRecordingSegmentCap ||
            total.events > uint64_t{kChainBoundFactor} * gRecordingEventCap ||
            total.betweenSaves > uint64_t{kChainBoundFactor} * gRecordingBetweenSaveCap) {
            broken = "the recordings that hold it ask more of a check together than " +
                     std::to_string(kChainBoundFactor) + " recordings may";
            break;
        }
        // Played up to that save, then the next file restores it.
        prior.records.Truncate(cut);
        // The cut took off whatever ended the segment, so an end is put in its place before the
        // next file's restore.
        ReplayRecord end;
        end.kind = 'X';
        end.name = "restart";
        end.line = "END restart";
        prior.records.push_back(end);
        seen.push_back(from);
        const bool carries = !prior.carriedSave.empty();
        // What to look for next is read from prior before it is moved into the list. A file that
        // carries no save starts at the level's start, which is the one way out of the loop with
        // broken empty.
        if (carries) {
            number = prior.records.front().number;
            from = prior.Header("carried_from");
            carried = Utils::Sha256Bytes(prior.carriedSave);
        }
        before.push_back(std::move(prior));
        if (!carries) break;
    }
    // One broken step drops all the earlier files found. checked hasn't been changed up to here,
    // so it still has the save it is then played from.
    if (!broken.empty()) {
        Chain alone = ChainOfOne(std::move(checked));
        alone.brokenBecause = broken;
        return alone;
    }
    // The whole play, from the level's start: each file's records after
    // those of the one before it, the checked file's last.
    Chain chain;
    // Runs from the farthest file down to the checked one, which is index 0: with two earlier
    // files, before[1], before[0], checked.
    for (size_t i = before.size() + 1; i-- > 0;) {
        Recording& file = i == 0 ? checked : before[i - 1];
        // first is the number of records joined so far, so the link must be made before this
        // file's records are appended.
        ChainLink link{file.name, chain.play.records.size(), 0, std::string()};
        if (!file.carriedSave.empty() && i < before.size()) {
            // Read before the records are moved out below.
            link.restores = file.records.front().number;
            link.carriedSave = std::move(file.carriedSave);
        }
        chain.links.push_back(std::move(link));
        chain.play.records.Append(std::move(file.records));
    }
    // play.carriedSave stays empty, as the save went into its link, so FromSave() is false for a
    // joined play.
    chain.play.path = checked.path;
    chain.play.dir = checked.dir;
    chain.play.name = checked.name;
    chain.play.header = std::move(checked.header);
    chain.play.actions = checked.actions;
    chain.play.counts = total;
    return chain;
}
