#pragma once
// The game's sounds, synthesised in code: effects as 16-bit WAV, music
// streams as Ogg Vorbis.

#include <string>

namespace sfx {

// Writes the sound whose file name under sounds/ is `name` (suffix and
// folders included: "jump.wav", "music_title__STREAM.ogg",
// "bubble/bubble1.wav") to `path`. The same bytes on every run. False, with
// the reason in *error, for a name it does not know or a file it cannot write.
bool WriteSound(const std::string& name, const std::string& path, std::string* error);

}  // namespace sfx
