#pragma once
// A replay to build by hand: no records, a name, records holding action
// masks (or key bits), held by the test and bound to the recorder's table in
// force as the replay running; and its records.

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

// A recorder's table for a test that holds a replay without a table of its
// own: installed for the object's life when the table in force is none.
class ReplayTable {
public:
    ReplayTable() {
        if (!Recorder()) mScoped = std::make_unique<ScopedGameServices>(&mServices);
    }

private:
    RecorderServices mServices;
    std::unique_ptr<ScopedGameServices> mScoped;
};

// The replay a test runs, held here (as a check's driver holds its own) and
// bound to the recorder's table in force; false when there is none.
inline std::unique_ptr<Replay>& HeldReplay() {
    static std::unique_ptr<Replay> held;
    return held;
}
inline bool HoldReplay(std::unique_ptr<Replay> replay) {
    HeldReplay() = std::move(replay);
    BindReplay(HeldReplay().get());
    return HeldReplay() != nullptr;
}

inline Replay& BlankReplay(const std::string& name = "run.qvxrec", bool actions = true) {
    HoldReplay(std::make_unique<Replay>());
    Replay& r = *HeldReplay();
    r.chain.play.SetPath(name);
    r.chain.play.actions = actions;
    r.chain.links.push_back(ChainLink{r.chain.play.name, 0, 0, std::string()});
    return r;
}

// Reads a recording's bytes (shown as path) into the replay held, one file, for a
// look at its records: the replay feeds and compares nothing (the World's
// hooks pass it by); false with its refusal line printed.
inline bool ReplayFromBytes(const std::string& bytes, const std::string& path = "run.qvxrec") {
    Recording recording;
    recording.SetPath(path);
    std::string why;
    const bool read = ReadRecording(bytes.data(), bytes.size(), path, recording, &why);
    if (!read) std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    HoldReplay(std::make_unique<Replay>());
    HeldReplay()->chain = ChainOfOne(std::move(recording));
    HeldReplay()->ended = true;
    return read;
}
