// The verdict a check hands the game that runs it, in its machine-readable
// form and in the frame it is sent in: any bytes are read or refused, never
// beyond them; what is read is written again and reads back the same.
// First, what the writer writes of a whole verdict reads back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay/replay_verdict.h"

namespace {

bool Same(const Verdict& a, const Verdict& b) {
    if (a.earlier.size() != b.earlier.size()) return false;
    for (size_t i = 0; i < a.earlier.size(); ++i)
        if (a.earlier[i].name != b.earlier[i].name || a.earlier[i].sha256 != b.earlier[i].sha256) return false;
    return a.kind == b.kind && a.unreadable == b.unreadable && a.file == b.file &&
           a.recordingSha256 == b.recordingSha256 && a.levelSha256 == b.levelSha256 &&
           a.levelNamedBySha256 == b.levelNamedBySha256 && a.Won() == b.Won() &&
           (!a.Won() || (a.winTick == b.winTick && a.winTimer == b.winTimer)) && a.deaths == b.deaths &&
           a.updatesMatched == b.updatesMatched && a.carriedSave == b.carriedSave && a.message == b.message &&
           a.ownFailure == b.ownFailure && a.builtin == b.builtin && a.isBuiltin == b.isBuiltin && a.files == b.files &&
           a.levelId == b.levelId && a.sharingId == b.sharingId;
}

void ReadBack(const Verdict& v) {
    Verdict again;
    if (!DecodeVerdict(EncodeVerdict(v), again) || !Same(v, again)) std::abort();
    if (!ReadFramedVerdict(FrameVerdict(v), again) || !Same(v, again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool written = [] {
        Verdict v;
        v.kind = Verdict::kPassed;
        v.file = "run.qvxrec";
        v.recordingSha256 = std::string(64, 'a');
        v.levelSha256 = std::string(64, 'b');
        v.earlier = {{"a.qvxrec", std::string(64, 'c')}};
        v.files = {"a.qvxrec", "run.qvxrec"};
        v.levelNamedBySha256 = true;
        v.winTick = 636;
        v.winTimer = 640;
        v.deaths = 2;
        v.builtin = "NOVICELEVEL";
        v.isBuiltin = true;
        v.levelId = 12;
        v.sharingId = -4242;
        ReadBack(v);
        return true;
    }();
    (void)written;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Verdict read;
    if (DecodeVerdict(bytes, read)) {
        if (read.kind == Verdict::kNone || read.recordingSha256.size() != 64) std::abort();
        ReadBack(read);
    }
    if (ReadFramedVerdict(bytes, read)) {
        if (read.kind == Verdict::kNone || read.recordingSha256.size() != 64) std::abort();
        ReadBack(read);
    }
    return 0;
}
