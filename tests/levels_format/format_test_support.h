#pragma once
// Pieces of the level format tests: a protobuf message written field by
// field (for fixtures the writer never makes), a walk over a message's
// top-level fields, and a World with a robot and a small grid.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include "game/entities/nubbo.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

namespace format_test {

// A message written field by field.
struct Msg {
    std::string bytes;
    Msg& U(uint32_t field, uint64_t v) {
        protozero::pbf_writer(bytes).add_uint64(field, v);
        return *this;
    }
    Msg& I(uint32_t field, int32_t v) { return U(field, static_cast<uint64_t>(static_cast<int64_t>(v))); }
    Msg& F(uint32_t field, float v) {
        protozero::pbf_writer(bytes).add_float(field, v);
        return *this;
    }
    Msg& X(uint32_t field, uint32_t v) {
        protozero::pbf_writer(bytes).add_fixed32(field, v);
        return *this;
    }
    Msg& B(uint32_t field, const std::string& v) {
        protozero::pbf_writer(bytes).add_bytes(field, v);
        return *this;
    }
    Msg& M(uint32_t field, const Msg& m) { return B(field, m.bytes); }
    Msg& Raw(const std::string& raw) {
        bytes += raw;
        return *this;
    }
};

// The smallest level the reader accepts: format 1, the physics version, a
// w x h grid and an empty robot message.
inline Msg BaseLevel(int physics = 2, int w = 3, int h = 2) {
    Msg m;
    m.U(1, 1)
        .U(2, static_cast<uint64_t>(physics))
        .M(6, Msg().U(1, static_cast<uint64_t>(w)).U(2, static_cast<uint64_t>(h)));
    m.B(7, "");
    return m;
}

// The top-level fields of a message: (number, bytes of the value).
inline std::vector<std::pair<uint32_t, std::string>> Fields(const std::string& bytes) {
    std::vector<std::pair<uint32_t, std::string>> out;
    protozero::pbf_reader r(bytes);
    while (r.next()) {
        const char* start = r.data().data();
        uint32_t tag = r.tag();
        if (r.wire_type() == protozero::pbf_wire_type::length_delimited) {
            auto v = r.get_view();
            out.emplace_back(tag, std::string(v.data(), v.size()));
        } else {
            r.skip();
            out.emplace_back(tag, std::string(start, static_cast<size_t>(r.data().data() - start)));
        }
    }
    return out;
}

inline std::vector<uint32_t> Tags(const std::string& bytes) {
    std::vector<uint32_t> out;
    for (auto& f : Fields(bytes)) out.push_back(f.first);
    return out;
}

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::unique_ptr<World> NewWorld(int physics) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    return world;
}

// A World of the physics version with a w x h empty grid and a robot first
// in its object manager.
inline std::unique_ptr<World> SmallWorld(int physics, int w, int h) {
    auto world = NewWorld(physics);
    world->InitializeGrid(w, h);
    world->robot = new Robot();
    world->objects.Add(world->robot);
    return world;
}

// Reads bytes into a fresh World of no forced physics version.
struct ReadResult {
    std::unique_ptr<World> world;
    bool ok = false;
    std::string reason;
};
inline ReadResult Read(const std::string& bytes) {
    ReadResult r;
    r.world = std::make_unique<World>();
    r.ok = r.world->ReadWorld(bytes, &r.reason);
    return r;
}

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRedChildren = 0;
        gPhageList.Clear();
    }
    void TearDown() override {
        gRedChildren = 0;
        gPhysicsVersionOverride = 0;
        gReadWorldCellLimit = 0x4000000;
    }
    GameServices services;
    ScopedGameServices scoped{&services};
};

}  // namespace format_test
