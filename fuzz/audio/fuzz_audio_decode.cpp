// The sound decoders over hostile bytes: the whole decode with a small cap on
// the decoded size, then the same bytes as a stream, read, sought and read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/sound_core_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sound_Core::DecodedSound sound;
    if (Sound_Core::DecodeWhole(data, size, sound, uint64_t(1) << 20)) {
        if (sound.mFrames.size() != sound.mFrameCount * sound.mChannels) __builtin_trap();
    }
    auto stream = Sound_Core::OpenStream(std::vector<unsigned char>(data, data + size));
    if (!stream) return 0;
    std::vector<float> frames(1024 * static_cast<size_t>(stream->mChannels));
    for (int i = 0; i < 64 && stream->Read(frames.data(), 1024) == 1024; ++i) {
    }
    stream->Seek(size % 5000);
    stream->Read(frames.data(), 1024);
    stream->Seek(0);
    stream->Read(frames.data(), 1024);
    return 0;
}
