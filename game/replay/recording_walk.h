#pragma once
// How the fields of a protobuf recording (formats 3 and 4) are read: each
// known field checked for its wire type, and one walk over a segment's
// fields that the reader and the writer (looking at a recording it goes on
// with) both take, so that they read a segment alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "game/levels/world_format.h"

namespace recwalk {

// Why a recording is refused, apart from protozero's own exceptions.
struct BadRecording {
    std::string what;
};

inline void Expect(const protozero::pbf_reader& r, protozero::pbf_wire_type type) {
    if (r.wire_type() != type) throw BadRecording{"wrong wire type for a known field"};
}

// A segment's event (field 9).
struct SegmentEvent {
    uint32_t update = 0;
    int32_t kind = 0;
    int32_t value = 0;
    bool between = false;
    uint32_t zoom = 0;
    // A save's: the SHA-256 of the save's bytes (32 bytes; empty in files of
    // older games).
    std::string digest;
};

// A keyframe (field 4, the start keyframe, and field 10).
struct SegmentKeyframe {
    uint32_t update = 0;
    int32_t timer = 0;
    uint32_t hash = 0;
};

// What a segment's end messages (field 11) say: the last one's reason, and
// the last update count one of them gives (0 when none does).
struct SegmentEnd {
    uint32_t reason = 0;
    uint32_t updates = 0;
};

// A save made between updates before a segment's first one (the level left
// or sent to the background as it resumed) is written at update 0u - 1.
constexpr uint32_t kBeforeFirstUpdate = UINT32_MAX;

// Whether an event belongs to a segment of `updates` updates: made in one of
// them, or a save made between them, the one before the first included.
inline bool EventWithin(const SegmentEvent& e, uint32_t updates) {
    return e.update < updates || (e.kind == 4 && e.between && e.update == kBeforeFirstUpdate);
}

// An event's place among its segment's updates, for ordering: the events
// made in an update come before the saves made after it, and these before
// the next update's events; a save before the first update comes first.
inline uint64_t EventPlace(uint32_t update, bool between) {
    return between ? uint64_t{static_cast<uint32_t>(update + 1u)} * 2u : uint64_t{update} * 2u + 1u;
}

inline SegmentEvent ReadEvent(protozero::pbf_reader r) {
    using WT = protozero::pbf_wire_type;
    SegmentEvent e;
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                Expect(r, WT::varint);
                e.update = r.get_uint32();
                break;
            case 2:
                Expect(r, WT::varint);
                e.kind = r.get_int32();
                break;
            case 3:
                Expect(r, WT::varint);
                e.value = r.get_int32();
                break;
            case 4:
                Expect(r, WT::varint);
                e.between = FieldBool(r);
                break;
            case 5:
                Expect(r, WT::fixed32);
                e.zoom = r.get_fixed32();
                break;
            case 6: {
                Expect(r, WT::length_delimited);
                const protozero::data_view digest = r.get_view();
                e.digest.assign(digest.data(), std::min<size_t>(digest.size(), 32));
                break;
            }
            default:
                r.skip();
        }
    }
    return e;
}

inline SegmentKeyframe ReadKeyframe(protozero::pbf_reader r) {
    using WT = protozero::pbf_wire_type;
    SegmentKeyframe k;
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                Expect(r, WT::varint);
                k.update = r.get_uint32();
                break;
            case 2:
                Expect(r, WT::varint);
                k.timer = r.get_int32();
                break;
            case 3:
                Expect(r, WT::fixed32);
                k.hash = r.get_fixed32();
                break;
            default:
                r.skip();
        }
    }
    return k;
}

// The number of values in a packed field, each read (a damaged one is
// refused here, wherever it lies).
inline size_t PackedCount(protozero::pbf_reader& r) {
    size_t n = 0;
    for (auto range = r.get_packed_uint32(); !range.empty(); range.drop_front()) {
        (void)range.front();
        ++n;
    }
    return n;
}

// Walks one segment message's fields in file order, each known field checked
// for its wire type, and hands the visitor the fields it has a member for:
//   RestoredSave(uint32_t), StartTick(int32_t), StartFrame(int32_t),
//   StartKeyframe(const SegmentKeyframe&), Event(const SegmentEvent&),
//   Keyframe(const SegmentKeyframe&), Dirmod(protozero::data_view),
//   CarriedSave(protozero::data_view), CarriedFrom(protozero::data_view),
//   and the number of values of each packed list field as it comes:
//   InputGaps(size_t) (fields 5 and 13), InputValues(size_t) (6 and 14),
//   ClockGaps(size_t) (7), ClockSkips(size_t) (8).
// A field the visitor has no such member for (of that name, taking that
// value) is passed over unread. Answers what the segment's end says.
template <typename Visitor>
SegmentEnd WalkSegment(protozero::pbf_reader r, Visitor& visit) {
    using WT = protozero::pbf_wire_type;
    SegmentEnd end;
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                Expect(r, WT::varint);
                if constexpr (requires { visit.RestoredSave(uint32_t{}); })
                    visit.RestoredSave(r.get_uint32());
                else
                    r.skip();
                break;
            case 2:
                Expect(r, WT::varint);
                if constexpr (requires { visit.StartTick(int32_t{}); })
                    visit.StartTick(r.get_int32());
                else
                    r.skip();
                break;
            case 3:
                Expect(r, WT::varint);
                if constexpr (requires { visit.StartFrame(int32_t{}); })
                    visit.StartFrame(r.get_int32());
                else
                    r.skip();
                break;
            case 4:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.StartKeyframe(SegmentKeyframe{}); })
                    visit.StartKeyframe(ReadKeyframe(r.get_message()));
                else
                    r.skip();
                break;
            case 5:
            case 13:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.InputGaps(size_t{}); })
                    visit.InputGaps(PackedCount(r));
                else
                    r.skip();
                break;
            case 6:
            case 14:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.InputValues(size_t{}); })
                    visit.InputValues(PackedCount(r));
                else
                    r.skip();
                break;
            case 7:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.ClockGaps(size_t{}); })
                    visit.ClockGaps(PackedCount(r));
                else
                    r.skip();
                break;
            case 8:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.ClockSkips(size_t{}); })
                    visit.ClockSkips(PackedCount(r));
                else
                    r.skip();
                break;
            case 9:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.Event(SegmentEvent{}); })
                    visit.Event(ReadEvent(r.get_message()));
                else
                    r.skip();
                break;
            case 10:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.Keyframe(SegmentKeyframe{}); })
                    visit.Keyframe(ReadKeyframe(r.get_message()));
                else
                    r.skip();
                break;
            case 11: {
                Expect(r, WT::length_delimited);
                protozero::pbf_reader e = r.get_message();
                end.reason = 0;
                while (e.next()) {
                    switch (e.tag()) {
                        case 1:
                            Expect(e, WT::varint);
                            end.reason = e.get_uint32();
                            break;
                        case 2:
                            Expect(e, WT::varint);
                            end.updates = e.get_uint32();
                            break;
                        default:
                            e.skip();
                    }
                }
                break;
            }
            case 12:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.Dirmod(protozero::data_view{}); })
                    visit.Dirmod(r.get_view());
                else
                    r.skip();
                break;
            case 15:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.CarriedSave(protozero::data_view{}); })
                    visit.CarriedSave(r.get_view());
                else
                    r.skip();
                break;
            case 16:
                Expect(r, WT::length_delimited);
                if constexpr (requires { visit.CarriedFrom(protozero::data_view{}); })
                    visit.CarriedFrom(r.get_view());
                else
                    r.skip();
                break;
            default:
                r.skip();
        }
    }
    return end;
}

}  // namespace recwalk
