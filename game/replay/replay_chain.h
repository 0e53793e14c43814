#pragma once
// A play in several files: a recording that carries the save it begins from
// goes on from a play in the recording its header's "carried_from" names,
// beside it, which may carry its own. Followed back to a recording that
// starts at the level's start, they are one play: each earlier file up to
// the save the next one restores, then the next.

#include <cstddef>
#include <cstdint>
#include <string>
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

// The play that checked (read from its file) is part of: one file, or the
// files it goes on from when they are all beside it, readable, plays of the
// same level in the same way, each holding the save the next restores, and
// within the bounds above together. Each earlier file is read once and only
// its records up to that save are kept.
Chain FollowChain(Recording checked);
// A play in one file, as it is.
Chain ChainOfOne(Recording recording);
// The index after the record that makes save number in records (the last
// that makes it), and after its update when it was made inside one; 0 when
// none does.
size_t RecordsAfterSave(const ReplayRecordList& records, int32_t number);
