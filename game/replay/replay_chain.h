#pragma once
// A play in several files: a recording that carries the save it begins from
// goes on from a play in the recording its header's "carried_from" names,
// beside it, which may carry its own. Followed back to a recording that
// starts at the level's start, they are one play: each earlier file up to
// the save the next one restores, then the next.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/replay/recording.h"

// One file of the play.
struct ChainLink {
    std::string name;    // the file's name
    uint64_t first = 0;  // the index of its first record in the play
    // For a file after the first: the save it restores first, and the save
    // it carries, which must restore what the save the play before it made
    // restores.
    int32_t restores = 0;
    std::string carriedSave;
};

// Most files one play is followed through.
inline constexpr size_t kMaxChainFiles = 16;
// What the files of one play may ask of a check together, beyond its
// updates: the bytes of one recording, and twice one recording's segments,
// events and saves between updates (a play that filled one file goes on in
// the next).
inline constexpr int64_t kMaxChainBytes = kMaxRecordingBytes;
inline constexpr uint32_t kChainBoundFactor = 2;

struct Chain {
    // The play's records, from the level's start (or from the save the
    // checked file carries, when the files before it are not there whole),
    // with the header, name and path of the checked file.
    Recording play;
    // The files in play order, the checked one last; one for a play in one
    // file.
    std::vector<ChainLink> links;
    // Why a file that carries its save is played from that save alone: the
    // files before it are not there whole. Empty otherwise.
    std::string brokenBecause;

    // The play begins from the save the checked file carries.
    bool FromSave() const { return !play.carriedSave.empty(); }
    // The file whose records index lies in.
    const std::string& LinkAt(uint64_t index) const;
    // The file after the first that begins at record index; null for none.
    const ChainLink* LinkStartingAt(uint64_t index) const;
};

// Where the files before a recording come from: the bytes of the file of
// that name beside it, when it is there, readable and at most maxBytes (what
// the chain may still take).
enum class ChainFile { kThere, kMissing, kTooLarge, kUnreadable };
using ChainFiles = std::function<ChainFile(const std::string& name, int64_t maxBytes, std::string* bytes)>;

// The files beside a recording in the folder dir, each read once; each read
// is added to *read (name and bytes) when given.
ChainFiles ChainFilesIn(const std::string& dir, std::vector<std::pair<std::string, std::string>>* read = nullptr);
// The same, each read handed to read(name, bytes), which keeps what it needs
// of them.
ChainFiles ChainFilesIn(const std::string& dir, std::function<void(const std::string&, const std::string&)> read);
// The files of a list (name and bytes), and none else.
ChainFiles ChainFilesOf(const std::vector<std::pair<std::string, std::string>>& files);
// The same of views; each file's bytes are handed over and released at once
// where they are mapped (ReleaseMappedInput).
ChainFiles ChainFilesOf(const std::vector<std::pair<std::string, std::string_view>>& files);

// The play that checked is part of: one file, or the files it goes on from
// when files has them all, readable, plays of the same level in the same
// way, each holding the save the next restores, the save the next one
// carries being that one byte for byte where its SHA-256 was noted, and
// within the bounds above together. Each earlier file is asked for once and
// only its records up to that save are kept.
Chain FollowChain(Recording checked, const ChainFiles& files);
// A play in one file, as it is.
Chain ChainOfOne(Recording recording);
// The index after the record that makes save number in records (the last
// that makes it), and after its update when it was made inside one; 0 when
// none does.
size_t RecordsAfterSave(const ReplayRecordList& records, int32_t number);
