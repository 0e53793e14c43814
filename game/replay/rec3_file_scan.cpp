// The writer's look at a recording's bytes: what they hold against the
// reader's bounds, whether they hold a save (and the SHA-256 noted of it),
// their header and level. Each field is read as the reader reads it.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "game/replay/rec3_writer_parts.h"
#include "game/replay/recording_walk.h"
#include "game/replay/replay.h"

namespace rec3w {

namespace {

// What ScanFile walks a segment for: every entry of its lists, its events
// and saves, and the save numbers it names; each field read as the reader
// reads it.
struct ScanWalk {
    FileFacts& facts;
    void Highest(int32_t number) { facts.highestSave = std::max(facts.highestSave, number); }
    void RestoredSave(uint32_t number) { Highest(static_cast<int32_t>(std::min<uint32_t>(number, INT32_MAX))); }
    void StartKeyframe(const recwalk::SegmentKeyframe&) {}
    void InputGaps(size_t n) { facts.counts.entries += n; }
    void InputValues(size_t) {}
    void ClockGaps(size_t n) { facts.counts.entries += n; }
    void ClockSkips(size_t) {}
    void Event(const recwalk::SegmentEvent& e) {
        ++facts.counts.entries;
        if (e.kind >= 1 && e.kind <= 4) ++facts.counts.events;
        if (e.kind == 4 && e.between) ++facts.counts.betweenSaves;
        if (e.kind == 4) Highest(e.value);
    }
    void Keyframe(const recwalk::SegmentKeyframe&) { ++facts.counts.entries; }
    void CarriedSave(protozero::data_view save) {
        if (facts.counts.segments == 1 && save.size() > 0) facts.carries = true;
    }
};

// Walks the fields of a recording's bytes as the reader does, handing each
// segment to segment(message), which answers whether to go on. Answers
// whether the fields walked hold a header; throws what the reader refuses
// the bytes for.
template <typename OnSegment>
bool WalkFile(std::string_view bytes, OnSegment segment) {
    using WT = protozero::pbf_wire_type;
    using recwalk::Expect;
    protozero::pbf_reader file(bytes.data(), bytes.size());
    bool header = false;
    while (file.next()) {
        switch (file.tag()) {
            case 1:
                Expect(file, WT::varint);
                file.skip();
                break;
            case 2:
                Expect(file, WT::length_delimited);
                header = true;
                file.skip();
                break;
            case 3:
                Expect(file, WT::length_delimited);
                if (!segment(file.get_message())) return header;
                break;
            default:
                file.skip();
        }
    }
    return header;
}

}  // namespace

FileFacts ScanFile(const std::string& bytes) {
    FileFacts facts;
    try {
        facts.readable = WalkFile(bytes, [&](protozero::pbf_reader message) {
            ++facts.counts.segments;
            ScanWalk walk{facts};
            facts.counts.updates += recwalk::WalkSegment(message, walk).updates;
            return true;
        });
    } catch (const protozero::exception&) {
        facts.readable = false;
    } catch (const recwalk::BadRecording&) {
        facts.readable = false;
    }
    return facts;
}

}  // namespace rec3w

bool Rec3HoldsSave(const std::string& bytes, int number, std::string* digest) {
    // The events at which a segment made save number.
    struct SavesWalk {
        int number;
        std::vector<recwalk::SegmentEvent> saves;
        void Event(const recwalk::SegmentEvent& e) {
            if (e.kind == 4 && e.value == number) saves.push_back(e);
        }
    };
    bool holds = false;
    try {
        rec3w::WalkFile(bytes, [&](protozero::pbf_reader message) {
            SavesWalk walk{number, {}};
            const uint32_t updates = recwalk::WalkSegment(message, walk).updates;
            for (const recwalk::SegmentEvent& e : walk.saves)
                if (recwalk::EventWithin(e, updates)) {
                    holds = true;
                    if (digest) *digest = e.digest;
                }
            return !holds;
        });
    } catch (const protozero::exception&) {
        holds = false;
    } catch (const recwalk::BadRecording&) {
        holds = false;
    }
    return holds;
}

std::map<int32_t, std::string> Rec3NotedSaves(std::string_view bytes) {
    struct NotedWalk {
        std::vector<recwalk::SegmentEvent> saves;
        void Event(const recwalk::SegmentEvent& e) {
            if (e.kind == 4 && !e.digest.empty()) saves.push_back(e);
        }
    };
    std::map<int32_t, std::string> noted;
    try {
        rec3w::WalkFile(bytes, [&](protozero::pbf_reader message) {
            NotedWalk walk;
            const uint32_t updates = recwalk::WalkSegment(message, walk).updates;
            for (const recwalk::SegmentEvent& e : walk.saves)
                if (recwalk::EventWithin(e, updates)) noted[e.value] = e.digest;
            return true;
        });
    } catch (const protozero::exception&) {
        noted.clear();
    } catch (const recwalk::BadRecording&) {
        noted.clear();
    }
    return noted;
}

bool Rec3LevelOf(const std::string& bytes, uint32_t* levelHash) {
    std::string header;
    if (!Rec3HeaderOf(bytes, header)) return false;
    try {
        protozero::pbf_reader r(header);
        bool found = false;
        while (r.next()) {
            if (r.tag() == 3 && r.wire_type() == protozero::pbf_wire_type::fixed32) {
                *levelHash = r.get_fixed32();
                found = true;
            } else {
                r.skip();
            }
        }
        return found;
    } catch (const protozero::exception&) {
        return false;
    }
}

bool Rec3HeaderOf(const std::string& bytes, std::string& header) {
    try {
        protozero::pbf_reader file(bytes);
        if (file.next(2, protozero::pbf_wire_type::length_delimited)) {
            const protozero::data_view view = file.get_view();
            header.assign(view.data(), view.size());
            return true;
        }
    } catch (const protozero::exception&) {
    }
    return false;
}
