#pragma once
// The song-text writer, the reader's inverse, and the fixed text form in
// which tools and tests print a song model.
//
// WriteSongText writes version 6 by default or version 5 on request. It
// takes the shape and pitch reuse paths of the "p" field whenever they
// apply. A model that the text cannot say (fields outside their ranges, list
// sizes other than the song's counts, overlapping notes, a pitch that the
// pitch walk cannot reach) is refused with a reason.

#include <string>

#include "game/music/beepbox_song.h"

bool WriteSongText(BeepBoxSong& song, int version, std::string& text, std::string* error = nullptr);

// The model, one line per song, channel, instrument, pattern and note:
//   song scale=S key=K tempo=T reverb=R beatsPerBar=B barCount=N
//        patternsPerChannel=P partsPerBeat=Q instrumentsPerChannel=I
//        loopStart=L loopLength=E pitchChannelCount=X noiseChannelCount=Y channels=C
//   channel C kind=pitch|noise octave=O bars=B0,B1,...
//   instrument C.I type= wave= filter= transition= effect= chorus= volume=
//        algorithm= feedbackType= feedbackAmplitude= feedbackEnvelope=
//        operators=F/A/E,F/A/E,F/A/E,F/A/E
//   pattern C.P instrument=I notes=N
//   note C.P.K start=S end=E pitches=P0,P1,... pins=INTERVAL/TIME/VOLUME,...
// (each record on one line; channels in order, each followed by its
// instruments, then its patterns each followed by its notes). Every line
// ends with "\n".
std::string DescribeSong(BeepBoxSong& song);
