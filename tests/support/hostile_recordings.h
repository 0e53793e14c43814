#pragma once
// Small recordings that claim far more than they hold: one segment whose end
// claims `updates` updates, with `events` events spread over them and no
// keyframe past the start. Used by the reader's tests, its benchmark and the
// seeds of the recording fuzz targets.

#include <cstdint>
#include <string>

#include "game/replay/recording_wire.h"

namespace hostile_recordings {

inline std::string Recording(uint32_t updates, uint32_t events) {
    using namespace recwire;
    std::string header;
    Bytes(header, 1, std::string("10.0"));
    U64(header, 2, 1);
    Fixed32(header, 3, 1);
    U64(header, 4, 1);
    Bytes(header, 9, std::string("data://NOVICELEVEL.nubbo"));
    std::string seg;
    I64(seg, 2, 0);
    I64(seg, 3, 0);
    std::string key;
    U64(key, 1, 0);
    Bytes(seg, 4, key);
    for (uint32_t i = 0; i < events; ++i) {
        std::string e;
        U64(e, 1, static_cast<uint64_t>(i) * 7919u % (updates == 0 ? 1u : updates));
        I64(e, 2, 1 + static_cast<int64_t>(i % 4));
        Bytes(seg, 9, e);
    }
    std::string end;
    U64(end, 1, 2);
    U64(end, 2, updates);
    Bytes(seg, 11, end);
    std::string file;
    U64(file, 1, 4);
    Bytes(file, 2, header);
    Bytes(file, 3, seg);
    return file;
}

}  // namespace hostile_recordings
