#pragma once
// The readable song sources under data/songs/ (their form is described in
// data/songs/README.md) turned into a song model, and from there into song
// text through the writer.

#include <string>

#include "game/music/beepbox_song.h"

// Reads a song source into a freshly made song; false with "LINE: reason" in
// error for a source it refuses.
bool ParseSongSource(const std::string& source, BeepBoxSong& song, std::string* error);

// The song text (version 6) of a source; false with a reason.
bool SongSourceToText(const std::string& source, std::string& text, std::string* error);

// A whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);
