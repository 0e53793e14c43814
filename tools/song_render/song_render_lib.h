#pragma once
// Offline rendering of a song through the game's song reader and the music
// stream's synthesizer (no device), and the encodings of the result.

#include <cstdint>
#include <string>
#include <vector>

// The fixed seed of the cosmetic generator for renders: the white and
// band-noise drum waves draw from it.
inline constexpr int kSongRenderSeed = 0x5eed;

// Song text from a file: a ".song" source goes through the writer, any
// other file is taken as song text. False with a reason.
bool LoadSongFile(const std::string& path, std::string& text, std::string* error);

// Samples of the song at the synthesizer's rate (Sound_Core's, 44100 without
// a device), made in 512-frame blocks through the stream's callback:
// the bars before the loop and the loop once; with seamless the loop (which
// must start at bar 0) twice, keeping the second pass so that its start
// carries the first pass's reverb tail. False with a reason.
bool RenderSong(const std::string& text, bool seamless, std::vector<int16_t>& out, std::string* error);

// Samples per bar of the song text at the synthesizer's rate; 0 when refused.
int SongBarLength(const std::string& text);

// A 16-bit mono PCM WAV file's bytes.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, unsigned rate);

// Ogg Vorbis, two channels of the mono samples, quality 0.3 and a fixed
// stream serial: the same input gives the same bytes. False on an encoder
// failure.
bool EncodeOgg(const std::vector<int16_t>& samples, unsigned rate, uint32_t serial, std::vector<uint8_t>& out);
