/*
 * Keeps the song text and feeds its stream from a generator that writes only zeros.
 */
#include "engine/audio/kesp_beepbox.h"

#include <cstring>

namespace {

void Silence(int16_t* samples, unsigned frames, void*) {
    std::memset(samples, 0, static_cast<size_t>(frames) * sizeof(int16_t));
}

}  // namespace

bool BeepBox::Load(String song) {
    mSong = song;
    return SoundStreamDynamic::Load(Silence, this);
}
