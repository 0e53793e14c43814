// What the game hands a check on its standard input: any bytes are read or
// refused, never beyond them or their bounds; what is read is written again
// and reads back the same. First, what the writer writes reads back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay/check_input.h"

namespace {

void ReadBack(const CheckInput& input) {
    CheckInput again;
    std::string why;
    if (!ReadCheckInput(CheckInputBytes(input), again, &why) || again.name != input.name ||
        again.bytes != input.bytes || again.earlier != input.earlier || again.level != input.level ||
        again.levelShown != input.levelShown)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool written = [] {
        CheckInput input;
        input.name = "run.qvxrec";
        input.bytes = std::string("a recording\0", 12);
        input.earlier = {{"before.qvxrec", "an earlier file"}};
        input.level = "a level";
        input.levelShown = "sandbox://downloaded.nubbo";
        ReadBack(input);
        return true;
    }();
    (void)written;
    CheckInput read;
    std::string why;
    if (!ReadCheckInput(std::string(reinterpret_cast<const char*>(data), size), read, &why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (read.name.empty() || read.name.find('/') != std::string::npos) std::abort();
    ReadBack(read);
    return 0;
}
