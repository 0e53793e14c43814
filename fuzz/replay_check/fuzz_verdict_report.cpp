// The check's report as the game reads it from the check it runs: any text,
// and the report a verdict read from it prints, read back the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay/replay_verdict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Verdict read;
    if (!ReadVerdictReport(std::string(reinterpret_cast<const char*>(data), size), read)) return 0;
    if (read.kind == Verdict::kNone) std::abort();
    Verdict again;
    if (!ReadVerdictReport(read.Report(), again)) std::abort();
    const bool same = again.kind == read.kind && again.updatesMatched == read.updatesMatched &&
                      again.segments == read.segments && again.Won() == read.Won() && again.deaths == read.deaths &&
                      (!read.Won() || (again.winTick == read.winTick && again.winTimer == read.winTimer)) &&
                      (read.physics < 0 || again.physics == read.physics) &&
                      (read.kind != Verdict::kFailed || again.message == read.message) &&
                      again.ownFailure == read.ownFailure;
    if (!same) std::abort();
    return 0;
}
