// Song text that the reader accepts goes into a music stream and is
// synthesised for a few blocks: nothing may read outside the song's lists,
// and every sample stays within the 16-bit range the stream promises.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/kesp_random.h"
#include "game/music/beepbox_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    gRand.Seed(1);
    BeepBox stream;
    if (!stream.Load(String(text.c_str()))) return 0;
    short block[512];
    for (int b = 0; b < 6; ++b) {
        BeepBoxCallback(block, 512, &stream);
        for (short s : block)
            if (s < -32767) __builtin_trap();
    }
    return 0;
}
