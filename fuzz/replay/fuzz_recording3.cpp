// The protobuf recording reader with the format field forced to 3 (key-bit
// inputs): a later field 1 replaces an earlier one.
//
// The field is appended, which forces the format only when the input ends on
// a whole top-level field: otherwise the two bytes become part of the
// input's last field (the body of a length-delimited field, a fixed32 value)
// and the input's own format stays. Such an input must be refused as it is.

#include <cstdint>
#include <cstdio>
#include <string>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "fuzz/replay/fuzz_time_limit.h"
#include "game/replay/replay.h"

namespace {

bool WholeTopLevelFields(const char* bytes, size_t size) {
    try {
        protozero::pbf_reader r(bytes, size);
        while (r.next()) r.skip();
        return true;
    } catch (const protozero::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Recording recording;
    if (WholeTopLevelFields(bytes.data(), bytes.size())) {
        bytes += std::string("\x08\x03", 2);
        if (ReadRecording(bytes.data(), bytes.size(), "fuzz.qvxrec", recording, nullptr) && recording.actions)
            __builtin_trap();
    } else if (ReadRecording(bytes.data(), bytes.size(), "fuzz.qvxrec", recording, nullptr)) {
        __builtin_trap();
    }
    return 0;
}
