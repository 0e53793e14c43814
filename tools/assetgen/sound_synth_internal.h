#pragma once
// The two halves of the synthesiser behind sfx::WriteSound.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/sound_synth_dsp.h"

namespace sfx {

// A one-shot or loop effect, mono at kRate.
struct Effect {
    Samples samples;
    bool loop = false;
};

// The effect named `stem` (file name without ".wav"); false for an unknown name.
bool MakeEffect(const std::string& stem, Effect* out);

// The Ogg Vorbis bytes of the music track `stem` (file name without ".ogg");
// false with a reason for an unknown name or an encoder failure.
bool MakeMusic(const std::string& stem, std::vector<uint8_t>* out, std::string* error);

// The track's stereo frames before encoding (left, right interleaved); false
// for an unknown name.
bool RenderMusic(const std::string& stem, std::vector<float>* interleaved);

}  // namespace sfx
