// The run-state message of a current-format resume save.

#include <cstring>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/sha256.h"
#include "game/levels/level_sha256.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

using protozero::data_view;
using protozero::pbf_reader;
using protozero::pbf_writer;

namespace {

// SessionMessageText up to its first zero byte.
String SessionMessageText(data_view v) {
    // The loop also stops at the end of the view, so bytes without a zero are taken whole; "ab", a
    // zero and "c" give "ab".
    size_t n = 0;
    while (n < v.size() && v.data()[n] != 0) ++n;
    // The view points into the message and has no terminator of its own, so the text is copied
    // into a std::string before its c() pointer is taken.
    return String(std::string(v.data(), n).c_str());
}

// Empty text writes no field at all. Since IdentityField sets only what it meets, the reader's
// session then keeps whatever text it held before, so callers should pass a fresh LevelSession.
void PutText(pbf_writer& w, uint32_t field, const String& text) {
    size_t n = std::strlen(text.c());
    if (n) w.add_bytes(field, text.c(), n);
}

// Reads one identity field; false when the field is not one.
bool IdentityField(pbf_reader& r, LevelSession& s) {
    // True means the value was consumed and the caller must go on to next(); false leaves the
    // value unread, and the caller has to read or skip it first. A repeated field overwrites the
    // earlier one.
    switch (r.tag()) {
        case 1:
            s.levelNumber = FieldInt(r);
            return true;
        case 2:
            s.levelPath = SessionMessageText(FieldView(r));
            return true;
        case 3:
            // get_fixed32 checks the wire type by assertion only, so a field of another type is
            // turned into an exception before the read.
            if (r.wire_type() != protozero::pbf_wire_type::fixed32) throw WireTypeMismatch();
            s.contentHash = r.get_fixed32();
            return true;
        case 21:
            s.recordingName = SessionMessageText(FieldView(r));
            return true;
        case 22:
            s.saveNumber = FieldInt(r);
            return true;
        case 23: {
            // The digest travels as 32 raw bytes and becomes hex text here; any other length
            // counts as no digest and gives an empty string.
            const data_view digest = FieldView(r);
            s.contentSha256 =
                digest.size() == 32 ? Utils::HexOf(std::string(digest.data(), digest.size())) : std::string();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// Appends the digest to a message already written, as WriteSession itself writes no field 23. Text
// that fails the check leaves the message unchanged. After a second call the later digest wins on
// reading.
void AddSessionContentSha256(std::string& session, const std::string& sha256) {
    if (!IsSha256Text(sha256)) return;
    std::string digest;
    for (size_t i = 0; i < 64; i += 2) {
        // Handles digits and lowercase letters only, and the loop reads 64 characters unchecked,
        // so both rest on the test above. For example "3f" gives 3 * 16 + 15 = 63, one byte of the
        // 32.
        const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        digest.push_back(static_cast<char>(nibble(sha256[i]) * 16 + nibble(sha256[i + 1])));
    }
    pbf_writer w(session);
    w.add_bytes(23, digest);
}

// The field numbers are the contract with ReadSession and IdentityField: 1 to 3, 21 and 22
// identify the save, the rest is run state. A number changed here must change there too, and one
// already used must not get another meaning.
std::string World::WriteSession(int32_t levelNumber, const String& levelPath, uint32_t contentHash,
                                const String& recordingName, int32_t saveNumber) {
    std::string out;
    pbf_writer w(out);
    PutInt(w, 1, levelNumber);
    PutText(w, 2, levelPath);
    w.add_fixed32(3, contentHash);
    PutUInt(w, 4, static_cast<uint32_t>(tick));
    {
        std::string r;
        {
            pbf_writer n(r);
            // Going through uint32_t keeps a negative seed from being sign-extended to 64 bits: -1
            // is stored as 4294967295, and ReadSession casts it back to -1.
            n.add_uint64(1, static_cast<uint32_t>(gPhysicsRand.mSeed));
            std::vector<uint32_t> words;
            words.reserve(57);
            // The order is fixed: mJ, mK, then the 55 table entries, 57 words together.
            // ReadSession takes them back by position.
            words.push_back(static_cast<uint32_t>(gPhysicsRand.mJ));
            words.push_back(static_cast<uint32_t>(gPhysicsRand.mK));
            for (int32_t word : gPhysicsRand.mTable) words.push_back(static_cast<uint32_t>(word));
            n.add_packed_uint32(2, words.begin(), words.end());
        }
        w.add_message(5, r);
    }
    PutInt(w, 6, shownTime);
    PutInt(w, 7, ticksPlayed);
    PutInt(w, 8, deathTicks);
    PutInt(w, 9, bonusTicks);
    PutInt(w, 10, timerCatchUp);
    PutInt(w, 11, ticksRun);
    PutBool(w, 12, won);
    PutBool(w, 13, robotDied);
    PutPoint(w, 14, camera);
    PutFloat(w, 15, cameraFollow);
    PutBool(w, 16, cameraClose);
    PutInt(w, 17, parkCheckCountdown);
    PutRect(w, 18, activeView);
    PutRect(w, 19, ambientView);
    PutRect(w, 20, wakeView);
    PutText(w, 21, recordingName);
    PutInt(w, 22, saveNumber);
    return out;
}

// On false the world may be partly overwritten, because each field is assigned as soon as it is
// read; the caller must not go on playing from it. The session may be partly filled as well.
bool World::ReadSession(const std::string& bytes, LevelSession& session, std::string* error) {
    // These values start from zero so that a field absent from the message does not keep the value
    // of the previous run. The camera and the three views are not reset and keep theirs when
    // absent.
    ticksRun = 0;
    tick = 0;
    timerCatchUp = 0;
    robotDied = false;
    won = false;
    cameraFollow = 0.0f;
    cameraClose = false;
    parkCheckCountdown = 0;
    shownTime = ticksPlayed = deathTicks = bonusTicks = 0;
    try {
        pbf_reader r(bytes);
        while (r.next()) {
            // Identity fields go first; their value is already consumed, so falling into the
            // switch would read or skip it a second time.
            if (IdentityField(r, session)) continue;
            switch (r.tag()) {
                case 4:
                    tick = FieldInt(r);
                    break;
                case 5: {
                    uint32_t seed = 0;
                    std::vector<uint32_t> words;
                    pbf_reader n(FieldView(r));
                    while (n.next()) {
                        if (n.tag() == 1) {
                            seed = FieldUInt(n);
                        } else if (n.tag() == 2) {
                            // Counted, not stored, beyond the 57 the generator holds.
                            std::vector<uint32_t> more;
                            // The words may arrive in several packed pieces, which are joined in
                            // order: 30 and then 27 make a full set.
                            GetUInts(n, more);
                            for (uint32_t v : more) {
                                // The limit is one more than a full set, so a surplus still shows
                                // as 58 and fails the count below, while a huge list cannot make
                                // the vector grow.
                                if (words.size() < 58) words.push_back(v);
                            }
                        } else {
                            n.skip();
                        }
                    }
                    // The count is checked before the generator is touched, so a wrong one leaves
                    // gPhysicsRand as it was and keeps the indexing below in range.
                    if (words.size() != 57) {
                        if (error) *error = "the save's random numbers are damaged";
                        return false;
                    }
                    gPhysicsRand.mSeed = static_cast<int32_t>(seed);
                    gPhysicsRand.mJ = static_cast<int32_t>(words[0]);
                    gPhysicsRand.mK = static_cast<int32_t>(words[1]);
                    for (int i = 0; i < KespRandom::kTableSize; ++i)
                        gPhysicsRand.mTable[i] = static_cast<int32_t>(words[static_cast<size_t>(i) + 2]);
                    break;
                }
                case 6:
                    shownTime = FieldInt(r);
                    break;
                case 7:
                    ticksPlayed = FieldInt(r);
                    break;
                case 8:
                    deathTicks = FieldInt(r);
                    break;
                case 9:
                    bonusTicks = FieldInt(r);
                    break;
                case 10:
                    timerCatchUp = FieldInt(r);
                    break;
                case 11:
                    ticksRun = FieldInt(r);
                    break;
                case 12:
                    won = FieldBool(r);
                    break;
                case 13:
                    robotDied = FieldBool(r);
                    break;
                case 14:
                    camera = GetPoint(FieldView(r));
                    break;
                case 15:
                    cameraFollow = FieldFloat(r);
                    break;
                case 16:
                    cameraClose = FieldBool(r);
                    break;
                case 17:
                    parkCheckCountdown = FieldInt(r);
                    break;
                case 18:
                    activeView = GetRect(FieldView(r), false);
                    break;
                case 19:
                    ambientView = GetRect(FieldView(r), false);
                    break;
                case 20:
                    wakeView = GetRect(FieldView(r), false);
                    break;
                default:
                    // Unknown fields are passed over, so a message with additional fields still
                    // loads.
                    r.skip();
            }
        }
    } catch (const protozero::exception&) {
        if (error) *error = "the save is damaged";
        return false;
    }
    // Set after the loop because the fields may come in any order; a failed read leaves
    // objectsTick alone.
    objectsTick = tick;
    return true;
}

// Reads just the identity, without a World and without changing the random generator. Run state is
// skipped unchecked, so a message with a wrong count of random words can pass here and still fail
// in ReadSession. On false, fields read before the damage stay in the session.
bool ReadSessionIdentity(const std::string& bytes, LevelSession& session) {
    try {
        pbf_reader r(bytes);
        while (r.next())
            if (!IdentityField(r, session)) r.skip();
    } catch (const protozero::exception&) {
        return false;
    }
    return true;
}
