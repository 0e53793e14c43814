// The protobuf recording reader with the format field forced to 3 (key-bit
// inputs): a later field 1 replaces an earlier one.

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gRecordingUpdateCap = 4096;
    ReplayReset();
    gReplayPath = "fuzz.qvxrec";
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes += std::string("\x08\x03", 2);
    if (LoadRecording3(bytes.data(), bytes.size()) && gReplayActions) __builtin_trap();
    ReplayReset();
    return 0;
}
