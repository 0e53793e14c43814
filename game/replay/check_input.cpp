// The check's input in the form a check is handed it: fields 1 the
// recording's name, 2 its bytes, 3 an earlier file (1 name, 2 bytes), 4 the
// level copy's bytes, 5 where the copy was read.

#include "game/replay/check_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "game/replay/recording.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay_chain.h"

namespace {

// Most earlier files an input holds: a play's files but the checked one.
constexpr size_t kMostEarlierFiles = kMaxChainFiles - 1;

// The wire type is tested first because get_view is valid only for a length-delimited field. The
// view points into the reader's buffer without a copy, and out is unchanged on false. A length
// running past the buffer throws, which ReadCheckInput catches.
bool ReadBytes(protozero::pbf_reader& r, std::string_view& out, int64_t most) {
    if (r.wire_type() != protozero::pbf_wire_type::length_delimited) return false;
    const protozero::data_view v = r.get_view();
    if (static_cast<int64_t>(v.size()) > most) return false;
    out = std::string_view(v.data(), v.size());
    return true;
}

// Copies the bytes, for the names of earlier files, which even the view form of the input holds as
// strings.
bool ReadBytes(protozero::pbf_reader& r, std::string& out, int64_t most) {
    std::string_view view;
    if (!ReadBytes(r, view, most)) return false;
    out.assign(view.data(), view.size());
    return true;
}

// The mapped input, for ReleaseMappedInput.
const char* gMapped = nullptr;
// Set together with gMapped by MapAllOf. The mapping isn't undone in these functions, so views
// into it outlast the call that made it.
size_t gMappedSize = 0;

}  // namespace

std::string CheckInputBytes(const CheckInput& input) {
    std::string out;
    recwire::Bytes(out, 1, input.name);
    recwire::Bytes(out, 2, input.bytes);
    // Each earlier file is a message of its own inside field 3, repeated in the order of the list,
    // which the reader keeps.
    for (const auto& [name, bytes] : input.earlier) {
        std::string file;
        recwire::Bytes(file, 1, name);
        recwire::Bytes(file, 2, bytes);
        recwire::Bytes(out, 3, file);
    }
    // An empty level or place is left out, and reads back as empty because the reader starts from
    // a cleared result.
    if (!input.level.empty()) recwire::Bytes(out, 4, input.level);
    if (!input.levelShown.empty()) recwire::Bytes(out, 5, input.levelShown);
    return out;
}

// Fields may come in any order. A repeated field 1, 2, 4 or 5 replaces the one before, while each
// field 3 adds a file. Only the name is required. Any failure clears out again, so a caller never
// sees a half-read input.
bool ReadCheckInput(std::string_view bytes, CheckInputView& out, std::string* why) {
    out = CheckInputView();
    const auto fail = [&](const char* text) {
        if (why) *why = text;
        out = CheckInputView();
        return false;
    };
    if (static_cast<int64_t>(bytes.size()) > kMaxCheckInputBytes) return fail("more bytes than a check's input holds");
    bool named = false;
    // Sum over the earlier files so far. Each may take only what is left of kMaxChainBytes: after
    // files of 10 and 20 bytes the next may hold kMaxChainBytes - 30, so the allowance can't go
    // below zero.
    int64_t earlierBytes = 0;
    try {
        protozero::pbf_reader r(bytes.data(), bytes.size());
        while (r.next()) {
            switch (r.tag()) {
                case 1:
                    if (!ReadBytes(r, out.name, 255) || out.name.empty())
                        return fail("a recording's name that is none");
                    named = true;
                    break;
                case 2:
                    if (!ReadBytes(r, out.bytes, kMaxRecordingBytes)) return fail("a recording larger than its bound");
                    break;
                case 3: {
                    // Both tests come before get_message, so a further file is refused before any
                    // of it is parsed.
                    if (r.wire_type() != protozero::pbf_wire_type::length_delimited ||
                        out.earlier.size() >= kMostEarlierFiles)
                        return fail("more earlier files than a play holds");
                    protozero::pbf_reader file = r.get_message();
                    std::pair<std::string, std::string_view> entry;
                    while (file.next()) {
                        if (file.tag() == 1) {
                            if (!ReadBytes(file, entry.first, 255)) return fail("an earlier file's name that is none");
                        } else if (file.tag() == 2) {
                            if (!ReadBytes(file, entry.second, kMaxChainBytes - earlierBytes))
                                return fail("earlier files larger than their bound together");
                        } else {
                            file.skip();
                        }
                    }
                    // Tested after the loop, since the name may follow the bytes or be absent.
                    if (entry.first.empty()) return fail("an earlier file's name that is none");
                    earlierBytes += static_cast<int64_t>(entry.second.size());
                    out.earlier.push_back(std::move(entry));
                    break;
                }
                case 4:
                    if (!ReadBytes(r, out.level, kMaxRecordingBytes)) return fail("a level larger than its bound");
                    break;
                case 5:
                    if (!ReadBytes(r, out.levelShown, 4096)) return fail("a level's place longer than a path");
                    break;
                default:
                    // The reader needs each value read or skipped before it can go to the next;
                    // fields unknown here are thus passed over, not refused.
                    r.skip();
            }
        }
    } catch (const protozero::exception&) {
        // Truncated or malformed data ends here, whichever of the two readers met it.
        return fail("not a check's input");
    }
    if (!named) return fail("no recording's name");
    // The name must be a single path component: "a/b.qvxrec" is refused. Run after the loop, this
    // tests the name that was kept.
    for (char c : out.name)
        if (c == '/' || c == '\0') return fail("a recording's name that is no file's");
    return true;
}

// Parses through the view form, then copies each part, so the result doesn't depend on bytes
// staying alive.
bool ReadCheckInput(const std::string& bytes, CheckInput& out, std::string* why) {
    out = CheckInput();
    CheckInputView view;
    if (!ReadCheckInput(std::string_view(bytes), view, why)) return false;
    out.name = view.name;
    out.bytes = view.bytes;
    for (const auto& [name, file] : view.earlier) out.earlier.emplace_back(name, std::string(file));
    out.level = view.level;
    out.levelShown = view.levelShown;
    return true;
}

bool ReadAllOf(int fd, std::string* bytes) {
    bytes->clear();
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        // A signal can interrupt a read before any byte arrives; that is no failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Tested before appending, so the string never grows past the bound; exactly the bound is
        // accepted. On false, the blocks read so far stay in it.
        if (static_cast<int64_t>(bytes->size()) + n > kMaxCheckInputBytes) return false;
        bytes->append(block, static_cast<size_t>(n));
    }
}

// The view points into the mapping or into *owned, so the caller must keep *owned alive and
// unchanged while using the view.
bool MapAllOf(int fd, std::string_view* view, std::string* owned) {
    *view = std::string_view();
    owned->clear();
    // Only a file sealed against writes (the game's memory file) is read
    // where it lies: another file could change under the check.
    struct stat info {};
    // Gives -1 for a descriptor that has no seals, such as a pipe; that input is read into *owned
    // below, as it is when mmap fails.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals >= 0 && (seals & F_SEAL_WRITE) && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size > kMaxCheckInputBytes) return false;
        // mmap refuses a length of zero, so an empty file succeeds here with the empty view.
        if (info.st_size == 0) return true;
        // Where it lies: its pages are the file's, held once.
        void* at = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (at != MAP_FAILED) {
            gMapped = static_cast<const char*>(at);
            gMappedSize = static_cast<size_t>(info.st_size);
            *view = std::string_view(gMapped, gMappedSize);
            return true;
        }
    }
    if (!ReadAllOf(fd, owned)) return false;
    *view = *owned;
    return true;
}

void ReleaseMappedInput(std::string_view part) {
    if (!gMapped || part.empty() || part.data() < gMapped || part.data() + part.size() > gMapped + gMappedSize) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = reinterpret_cast<uintptr_t>(part.data());
    uintptr_t to = from + part.size();
    // Whole pages of the part only: the pages it shares with its neighbours
    // stay.
    from = (from + page - 1) / page * page;
    // With pages of 4096 bytes, a part from 5000 to 20000 gives 8192 to 16384: two whole pages go.
    to = to / page * page;
    // A part that covers no whole page ends up with to at or below from, where the unsigned
    // difference would be zero or wrap to a huge length.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}
