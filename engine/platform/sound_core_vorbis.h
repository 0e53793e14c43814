#pragma once
// stb_vorbis, built with the platform library (sound_core_vorbis.c).

#ifdef __cplusplus
extern "C" {
#endif

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

// stb_vorbis_open_memory with an allocator that refuses blocks above 16 MB
// and 64 MB in all, and frees whatever a failed open leaves allocated. Null
// when the bytes are not an Ogg Vorbis stream it can decode.
stb_vorbis* SoundCoreVorbisOpen(const unsigned char* bytes, int count);

#ifdef __cplusplus
}
#endif
