#pragma once
// A replay to build by hand: no records, a name, records holding action
// masks (or key bits), installed as the replay running (gReplay); and its
// records.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "game/replay/replay.h"

// A record made by hand: its kind, update, name, number and place.
inline ReplayRecord MakeRecord(char kind, uint32_t tick = 0, const char* name = "", int number = 0,
                               const char* place = "") {
    ReplayRecord r;
    r.kind = kind;
    r.tick = tick;
    r.name = name;
    r.number = number;
    r.place = place;
    return r;
}

inline Replay& BlankReplay(const std::string& name = "run.qvxrec", bool actions = true) {
    gReplay = std::make_unique<Replay>();
    gReplay->chain.play.SetPath(name);
    gReplay->chain.play.actions = actions;
    gReplay->chain.links.push_back(ChainLink{gReplay->chain.play.name, 0, 0, std::string()});
    return *gReplay;
}

// Reads a recording's bytes (shown as path) into gReplay, one file, for a
// look at its records: the replay feeds and compares nothing (the World's
// hooks pass it by); false with its refusal line printed.
inline bool ReplayFromBytes(const std::string& bytes, const std::string& path = "run.qvxrec") {
    Recording recording;
    recording.SetPath(path);
    std::string why;
    const bool read = ReadRecording(bytes.data(), bytes.size(), path, recording, &why);
    if (!read) std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    gReplay = std::make_unique<Replay>();
    gReplay->chain = ChainOfOne(std::move(recording));
    gReplay->ended = true;
    return read;
}
