#pragma once
// A stored recording (of an older game) made one of this game's: its header
// names its level by the SHA-256 of the level file's bytes too.

#include <string>

#include <protozero/pbf_reader.hpp>

#include "engine/foundation/sha256.h"
#include "game/replay/recording_wire.h"

inline std::string WithLevelSha256(const std::string& recording, const std::string& level) {
    std::string out;
    protozero::pbf_reader r(recording);
    while (r.next()) {
        if (r.tag() == 2 && r.wire_type() == protozero::pbf_wire_type::length_delimited) {
            const protozero::data_view header = r.get_view();
            std::string named(header.data(), header.size());
            recwire::Bytes(named, 20, Utils::Sha256Bytes(level));
            recwire::Bytes(out, 2, named);
        } else if (r.wire_type() == protozero::pbf_wire_type::varint) {
            recwire::U64(out, r.tag(), r.get_uint64());
        } else {
            const protozero::data_view field = r.get_view();
            recwire::Bytes(out, r.tag(), field.data(), field.size());
        }
    }
    return out;
}
