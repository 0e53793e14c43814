// A check's verdict, its report and its exit status.

#include "game/replay/replay_verdict.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "engine/foundation/sha256.h"
#include "game/replay/recording_wire.h"

namespace {

// Report indexes this by the verdict's kind, so the order here must follow the order of that enum.
// The empty first word isn't printed: Report shows a verdict without a kind as FAILED.
const char* const kWords[] = {"", "PASSED", "FROM-SAVE", "ALTERED", "FAILED"};
// Carries the "REPLAY" prefix itself, so Report appends it with a bare newline instead of passing
// it through its line helper, which would put the prefix there twice.
const char kOwnFailure[] = "REPLAY   the failure is the check's own: the recording isn't judged";

// The machine-readable form's kinds.
enum WireKind : uint32_t { kWirePassed = 1, kWireFromSave = 2, kWireAltered = 3, kWireFailed = 4, kWireUnreadable = 5 };
// EncodeVerdict cuts the texts it writes to this many bytes and ReadText refuses longer ones, so
// lowering it on the reading side alone would make long messages unreadable.
constexpr size_t kMostWireText = 4096;
// DecodeVerdict applies this limit to the earlier files and to the file names separately: a 65th
// entry of either refuses the message.
constexpr size_t kMostWireInputs = 64;

// Turns 64 hex digits into 32 raw bytes. Another length or a character outside 0-9 and a-f,
// capitals included, gives an empty string, which EncodeVerdict takes as "leave the field out".
std::string DigestBytes(const std::string& hex) {
    std::string out;
    if (hex.size() != 64) return out;
    for (size_t i = 0; i < 64; i += 2) {
        int v = 0;
        for (size_t j = i; j < i + 2; ++j) {
            const char c = hex[j];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return std::string();
            // For "a7" v goes from 0 to 10, then to 10 * 16 + 7 = 167, the byte 0xA7.
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// A digest field: 32 bytes, as hex; false for any other size.
bool ReadDigest(protozero::pbf_reader& r, std::string& hex) {
    // The wire type is checked before get_view, which expects a length-delimited field; a mismatch
    // becomes an ordinary false that the caller reports.
    if (r.wire_type() != protozero::pbf_wire_type::length_delimited) return false;
    const protozero::data_view v = r.get_view();
    if (v.size() != 32) return false;
    hex = Utils::HexOf(std::string(v.data(), v.size()));
    return true;
}

// Reads a text field of at most kMostWireText bytes: 4096 pass, 4097 don't. The view points into
// the message being read, so the bytes are copied into text.
bool ReadText(protozero::pbf_reader& r, std::string& text) {
    if (r.wire_type() != protozero::pbf_wire_type::length_delimited) return false;
    const protozero::data_view v = r.get_view();
    if (v.size() > kMostWireText) return false;
    text.assign(v.data(), v.size());
    return true;
}

}  // namespace

// Tells the outcome as the process status. unreadable is asked first because DecodeVerdict sets
// such a verdict's kind to kFailed as well, which alone would give 1. A kind that isn't one of the
// three passing ones, kNone included, also gives 1.
int Verdict::ExitStatus() const {
    if (unreadable) return 2;
    switch (kind) {
        case kPassed:
            return 0;
        case kFromSave:
            return 3;
        case kAltered:
            return 4;
        default:
            return 1;
    }
}

std::string Verdict::Report() const {
    // All three passing kinds count here, so FROM-SAVE and ALTERED also say "verified"; the other
    // kinds say "checked".
    const bool passed = kind == kPassed || kind == kFromSave || kind == kAltered;
    const std::string checked = passed ? "verified" : "checked";
    const auto line = [](const std::string& text) { return "REPLAY   " + text + "\n"; };
    std::string out = std::string("REPLAY ") + kWords[kind == kNone ? kFailed : kind] + " " + file + "\n";
    // A copy that isn't the built-in level the recording names is never
    // called by that level's name.
    const std::string level =
        !builtin.empty() && !isBuiltin && !levelSha256.empty() ? "a copy that isn't built-in level " + builtin : title;
    out += line("level: " + level + " by " + author + " (plazaro " + plazaroId + "), seed " + seed);
    if (kind == kAltered) out += line(altered);
    // A carried save goes before the list of files: when the check began from a save, the report
    // must not say that it ran from the level's start, even if the play has several files.
    if (carriedSave != 0) {
        out += line(checked + " from save " + std::to_string(carriedSave) +
                    ", which the recording carries; the play before it isn't verified: " + chainBreak);
    } else if (files.size() > 1) {
        std::string names;
        for (size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : ", ") + files[i];
        out += line(checked + " from the level's start through " + std::to_string(files.size()) + " files: " + names);
        if (kind == kFailed) out += line("stopped in " + stoppedIn);
    }
    std::string matched =
        std::to_string(updatesMatched) + " updates matched in " + std::to_string(segments) + " segment(s)";
    if (Won() && carriedSave != 0)
        // The World's clock and timer come from the save, which nothing
        // verified: the win is told by the updates checked.
        matched += ", won in update " + std::to_string(winMatched) + " of them";
    else if (Won())
        matched += ", won at update " + std::to_string(winTick) + " (as recorded)";
    out += line(matched);
    out += line("deaths: " + std::to_string(deaths));
    // Left out after a carried save for the same reason as the win's tick: the timer continues
    // from a value in the save.
    if (Won() && carriedSave == 0) out += line("timer: " + std::to_string(winTimer));
    if (physics >= 0) out += line("physics: " + std::to_string(physics));
    // Without a digest of the level nothing is said about which level it is, neither the
    // comparison with the built-in one nor the note on the 30-bit hash.
    if (!levelSha256.empty()) {
        out += line("level SHA-256: " + levelSha256);
        if (!builtin.empty())
            out += line(isBuiltin ? "the level is built-in level " + builtin + " byte for byte"
                                  : "the level isn't built-in level " + builtin + ", which the recording names");
        if (!levelNamedBySha256)
            out += line(
                "the recording names its level only by its 30-bit content hash, as an older game's did: the game "
                "sends and keeps nothing of it");
    }
    for (const std::string& note : notes) out += line(note);
    if (notesDropped > 0) out += line("and " + std::to_string(notesDropped) + " more restores with drip bosses");
    if (!recordedAgain.empty()) out += line(recordedAgain);
    if (kind == kFailed && ownFailure) out += std::string(kOwnFailure) + "\n";
    if (!message.empty()) out += line(message);
    return out;
}

// Writes the part of a verdict that another process needs, as protobuf fields 1 to 18. Much of
// what Report prints, such as title, author, seed, segments and notes, isn't among them, so a
// decoded verdict can't give the same report.
std::string EncodeVerdict(const Verdict& v) {
    std::string out;
    // unreadable overrides the kind, and whatever isn't a passing kind, kNone included, goes out
    // as failed, so a verdict that was not settled can't arrive as a pass.
    const uint32_t kind = v.unreadable                   ? kWireUnreadable
                          : v.kind == Verdict::kPassed   ? kWirePassed
                          : v.kind == Verdict::kFromSave ? kWireFromSave
                          : v.kind == Verdict::kAltered  ? kWireAltered
                                                         : kWireFailed;
    recwire::U64(out, 1, kind);
    // A digest that isn't 64 hex digits leaves its field out. DecodeVerdict insists on this one,
    // but accepts a message without the level's.
    const std::string recording = DigestBytes(v.recordingSha256);
    if (!recording.empty()) recwire::Bytes(out, 2, recording);
    const std::string level = DigestBytes(v.levelSha256);
    if (!level.empty()) recwire::Bytes(out, 3, level);
    for (const Verdict::Input& input : v.earlier) {
        std::string inner;
        recwire::Bytes(inner, 1, input.name.substr(0, kMostWireText));
        const std::string digest = DigestBytes(input.sha256);
        if (!digest.empty()) recwire::Bytes(inner, 2, digest);
        recwire::Bytes(out, 4, inner);
    }
    if (v.levelNamedBySha256) recwire::U64(out, 5, 1);
    // The tick and the timer are written together or not at all; DecodeVerdict refuses one without
    // the other.
    if (v.Won()) {
        recwire::I64(out, 6, v.winTick);
        recwire::I64(out, 7, v.winTimer);
    }
    // Negative counts go out as 0. A plain cast would make -1 into 4294967295, which the reader's
    // mask would turn into 2147483647 deaths.
    recwire::U64(out, 8, static_cast<uint32_t>(v.deaths < 0 ? 0 : v.deaths));
    if (v.ownFailure) recwire::U64(out, 9, 1);
    if (!v.message.empty()) recwire::Bytes(out, 10, v.message.substr(0, kMostWireText));
    recwire::U64(out, 11, static_cast<uint32_t>(v.updatesMatched < 0 ? 0 : v.updatesMatched));
    recwire::Bytes(out, 12, v.file.substr(0, kMostWireText));
    if (v.carriedSave > 0) recwire::U64(out, 13, static_cast<uint32_t>(v.carriedSave));
    if (!v.builtin.empty()) recwire::Bytes(out, 14, v.builtin.substr(0, kMostWireText));
    if (v.isBuiltin) recwire::U64(out, 15, 1);
    for (const std::string& file : v.files) recwire::Bytes(out, 16, file.substr(0, kMostWireText));
    if (v.levelId != 0) recwire::I64(out, 17, v.levelId);
    if (v.sharingId != 0) recwire::I64(out, 18, v.sharingId);
    return out;
}

// Puts the message's length before it as four bytes, lowest first: a message of 300 bytes starts
// with 44, 1, 0, 0.
std::string FrameVerdict(const Verdict& verdict) {
    const std::string form = EncodeVerdict(verdict);
    std::string out;
    const uint32_t n = static_cast<uint32_t>(form.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((n >> shift) & 0xFFu));
    return out + form;
}

// Expects bytes to be exactly one frame: a short one, a longer one and an oversized length are
// each refused with their own reason before the message is parsed.
bool ReadFramedVerdict(const std::string& bytes, Verdict& out, std::string* why) {
    out = Verdict();
    const auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (bytes.size() < 4) return fail(bytes.empty() ? "nothing" : "a frame cut short");
    uint32_t n = 0;
    // Goes from the last length byte to the first, so 44, 1, 0, 0 builds 0, 0, 1 and then 256 + 44
    // = 300. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the
    // higher bits.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    if (n > kMostVerdictBytes) return fail("a frame longer than a verdict");
    // The subtraction can't wrap, since fewer than four bytes have been refused above.
    if (bytes.size() - 4 < n) return fail("a frame cut short");
    if (bytes.size() - 4 > n) return fail("bytes after the verdict");
    return DecodeVerdict(bytes.substr(4), out, why);
}

// Fields may come in any order, so the loop only collects them, and the rules that join several
// fields are checked after it.
bool DecodeVerdict(const std::string& bytes, Verdict& out, std::string* why) {
    out = Verdict();
    // Empties out again, so that a caller doesn't find a half-filled verdict after a failure. why
    // may be null.
    const auto fail = [&](const char* text) {
        if (why) *why = text;
        out = Verdict();
        return false;
    };
    uint32_t kind = 0;
    bool haveWin = false;
    bool haveTimer = false;
    // The fields that stand once; 4 and 16 repeat.
    uint32_t seen = 0;
    try {
        protozero::pbf_reader r(bytes);
        // Checks the wire type before a number is read. The exception it throws ends in the catch
        // below, like protozero's own for damaged input.
        const auto varint = [&r]() {
            if (r.wire_type() != protozero::pbf_wire_type::varint) throw protozero::unknown_pbf_wire_type_exception();
        };
        while (r.next()) {
            const uint32_t tag = r.tag();
            // The range test comes before the shift: a tag of 32 or more would shift a 32-bit
            // value too far. Unknown tags aren't tracked and may repeat.
            if (tag >= 1 && tag <= 18 && tag != 4 && tag != 16) {
                if (seen & (1u << tag)) return fail("a field given twice");
                seen |= 1u << tag;
            }
            switch (tag) {
                case 1:
                    varint();
                    kind = r.get_uint32();
                    break;
                case 2:
                    if (!ReadDigest(r, out.recordingSha256)) return fail("a digest that is not 32 bytes");
                    break;
                case 3:
                    if (!ReadDigest(r, out.levelSha256)) return fail("a digest that is not 32 bytes");
                    break;
                case 4: {
                    if (r.wire_type() != protozero::pbf_wire_type::length_delimited ||
                        out.earlier.size() >= kMostWireInputs)
                        return fail("more earlier files than a play holds");
                    protozero::pbf_reader inner = r.get_message();
                    Verdict::Input input;
                    while (inner.next()) {
                        if (inner.tag() == 1) {
                            if (!ReadText(inner, input.name)) return fail("a text longer than a verdict holds");
                        } else if (inner.tag() == 2) {
                            if (!ReadDigest(inner, input.sha256)) return fail("a digest that is not 32 bytes");
                        } else {
                            inner.skip();
                        }
                    }
                    // Asked once the inner message is read through, because the digest may come
                    // before or after the name. A missing name is accepted and stays empty.
                    if (input.sha256.empty()) return fail("an earlier file without its SHA-256");
                    out.earlier.push_back(std::move(input));
                    break;
                }
                case 5:
                    varint();
                    out.levelNamedBySha256 = r.get_bool();
                    break;
                case 6:
                    varint();
                    out.winTick = r.get_int32();
                    haveWin = true;
                    break;
                case 7:
                    varint();
                    out.winTimer = r.get_int32();
                    haveTimer = true;
                    break;
                case 8:
                    varint();
                    // Dropping the top bit keeps the int from becoming negative: 0x80000005 reads
                    // as 5. The other counts below are treated alike.
                    out.deaths = static_cast<int>(r.get_uint32() & 0x7FFFFFFFu);
                    break;
                case 9:
                    varint();
                    out.ownFailure = r.get_bool();
                    break;
                case 10:
                    if (!ReadText(r, out.message)) return fail("a text longer than a verdict holds");
                    break;
                case 11:
                    varint();
                    out.updatesMatched = static_cast<int>(r.get_uint32() & 0x7FFFFFFFu);
                    break;
                case 12:
                    if (!ReadText(r, out.file)) return fail("a text longer than a verdict holds");
                    break;
                case 13:
                    varint();
                    out.carriedSave = static_cast<int>(r.get_uint32() & 0x7FFFFFFFu);
                    break;
                case 14:
                    if (!ReadText(r, out.builtin)) return fail("a text longer than a verdict holds");
                    break;
                case 15:
                    varint();
                    out.isBuiltin = r.get_bool();
                    break;
                case 16: {
                    std::string file;
                    if (out.files.size() >= kMostWireInputs || !ReadText(r, file))
                        return fail("more files than a play holds");
                    out.files.push_back(std::move(file));
                    break;
                }
                case 17:
                    varint();
                    out.levelId = r.get_int64();
                    break;
                case 18:
                    varint();
                    out.sharingId = r.get_int64();
                    break;
                default:
                    // Unknown fields are passed over, so a message with added fields still reads.
                    // The skip is needed: protozero wants each field's value consumed before
                    // next() is called again.
                    r.skip();
            }
        }
    } catch (const protozero::exception&) {
        return fail("not a verdict's message");
    }
    // A message without field 1 leaves kind at 0 and is refused by the default case.
    switch (kind) {
        case kWirePassed:
            out.kind = Verdict::kPassed;
            break;
        case kWireFromSave:
            out.kind = Verdict::kFromSave;
            break;
        case kWireAltered:
            out.kind = Verdict::kAltered;
            break;
        case kWireFailed:
            out.kind = Verdict::kFailed;
            break;
        case kWireUnreadable:
            // Unreadable has no kind of its own in Verdict: it is kFailed with the flag set, from
            // which ExitStatus makes 2 instead of 1.
            out.kind = Verdict::kFailed;
            out.unreadable = true;
            break;
        default:
            return fail("no verdict's kind");
    }
    if (out.recordingSha256.empty()) return fail("no SHA-256 of the recording");
    // Accepts a win with both its numbers and a tick from 0 up, or no win at all.
    if (haveWin != haveTimer || (haveWin && out.winTick < 0)) return fail("a win without its update and timer");
    // The check's own failure means that the recording wasn't judged, so it can't stand beside a
    // passing kind.
    if (out.ownFailure && out.kind != Verdict::kFailed) return fail("a failure of the check's own that passed");
    return true;
}
