#pragma once
// BeepBox: the music stream of a level's song text. Until the synthesizer
// exists it plays silence: a generated stream whose samples are all 0.

#include "engine/audio/kesp_sound.h"

class BeepBox : public SoundStreamDynamic {
public:
    using SoundStreamDynamic::Load;
    // Keeps the song text and makes the stream; false when no voice is free.
    bool Load(String song) override;

    String mSong;
};
