#pragma once
// Small recordings that claim far more than they hold. Used by the reader's
// tests, its benchmark and (written by fuzz/replay/make_hostile_seeds.py,
// which builds the same bytes) the seeds of the recording fuzz targets.

#include <cstdint>
#include <string>
#include <utility>

#include "game/replay/recording_wire.h"

namespace hostile_recordings {

// Format 4 with a header naming NOVICELEVEL, then the segments given.
inline std::string File(const std::string& segments) {
    using namespace recwire;
    std::string header;
    Bytes(header, 1, std::string("10.0"));
    U64(header, 2, 1);
    Fixed32(header, 3, 1);
    U64(header, 4, 1);
    Bytes(header, 9, std::string("data://NOVICELEVEL.nubbo"));
    std::string file;
    U64(file, 1, 4);
    Bytes(file, 2, header);
    return file + segments;
}

// A segment's keyframe at update 0.
inline void AddStartKeyframe(std::string& seg) {
    using namespace recwire;
    std::string key;
    U64(key, 1, 0);
    Bytes(seg, 4, key);
}

// The segment closed by an end mark claiming `updates` updates, as the
// file's field that holds it.
inline std::string Closed(std::string seg, uint32_t updates) {
    using namespace recwire;
    std::string end;
    U64(end, 1, 2);
    U64(end, 2, updates);
    Bytes(seg, 11, end);
    std::string segment;
    Bytes(segment, 3, seg);
    return segment;
}

// One segment whose end claims `updates` updates, with `events` events
// spread over them and no keyframe past the start.
inline std::string Recording(uint32_t updates, uint32_t events) {
    using namespace recwire;
    std::string seg;
    I64(seg, 2, 0);
    I64(seg, 3, 0);
    AddStartKeyframe(seg);
    for (uint32_t i = 0; i < events; ++i) {
        std::string e;
        U64(e, 1, static_cast<uint64_t>(i) * 7919u % (updates == 0 ? 1u : updates));
        I64(e, 2, 1 + static_cast<int64_t>(i % 4));
        Bytes(seg, 9, e);
    }
    return File(Closed(std::move(seg), updates));
}

// `segments` segments of 500 updates each, a start keyframe and nothing else:
// 13 bytes a segment (256 of them in 3.4 KB, 4,194 in 54 KB, which claim
// 2,097,000 updates).
inline std::string ManySegments(uint32_t segments) {
    using namespace recwire;
    std::string seg;
    AddStartKeyframe(seg);
    const std::string one = Closed(std::move(seg), 500);
    std::string all;
    all.reserve(one.size() * segments);
    for (uint32_t i = 0; i < segments; ++i) all += one;
    return File(all);
}

// One segment claiming `updates` updates behind a keyframe every 500 (its
// update, a one-byte timer and a hash: 13 bytes each): 262,144 updates in
// 7 KB.
inline std::string KeyframedSegment(uint32_t updates) {
    using namespace recwire;
    std::string seg;
    AddStartKeyframe(seg);
    for (uint32_t u = 500; u < updates + 500; u += 500) {
        std::string k;
        U64(k, 1, u);
        I64(k, 2, static_cast<int64_t>((u / 500) & 0x7F));
        Fixed32(k, 3, u * 2654435761u);
        Bytes(seg, 10, k);
    }
    return File(Closed(std::move(seg), updates));
}

}  // namespace hostile_recordings
