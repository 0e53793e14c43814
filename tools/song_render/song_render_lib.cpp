/*
 * Turns song text into 16-bit samples and the samples into WAV or Ogg Vorbis bytes. LoadSongFile
 * yields the text, RenderSong loads it into a stream and pulls the samples through the stream's
 * callback, and the two encoders work on the finished samples alone. The encoders take the rate as
 * an argument and do not compare it with the rate the samples were made at, so the caller must
 * pass the same one. RenderSong also reseeds the global gRand.
 */
#include "tools/song_render/song_render_lib.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/text_match.h"
#include "game/music/beepbox_stream.h"
#include "tools/song_source/song_source.h"

namespace {

void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, unsigned v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

}  // namespace

bool LoadSongFile(const std::string& path, std::string& text, std::string* error) {
    std::string content;
    if (!ReadWholeFile(path, content)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    if (Utils::EndsWith(path, ".song")) return SongSourceToText(content, text, error);
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
    text = content;
    return true;
}

int SongBarLength(const std::string& text) {
    BeepBox stream;
    if (!stream.Load(String(text.c_str()))) return 0;
    return stream.GetSamplesPerArpeggio() * 4 * stream.song->partsPerBeat * stream.song->beatsPerBar;
}

bool RenderSong(const std::string& text, bool seamless, std::vector<int16_t>& out, std::string* error) {
    // Seeding before each render starts gRand's sequence at the same point, whatever ran before.
    gRand.Seed(kSongRenderSeed);
    BeepBox stream;
    if (!stream.Load(String(text.c_str()))) {
        if (error) *error = "the song reader refused the text";
        return false;
    }
    const BeepBoxSong& song = *stream.song;
    const long long bar =
        static_cast<long long>(stream.GetSamplesPerArpeggio()) * 4 * song.partsPerBeat * song.beatsPerBar;
    if (seamless && song.loopStart != 0) {
        if (error) *error = "a seamless render needs a loop from bar 0";
        return false;
    }
    // A loop running past the song is cut at its end: start 2, length 4 and 5 bars render 5 bars,
    // not 6.
    const int bars = std::min(song.loopStart + song.loopLength, song.barCount);
    const long long one = bar * bars;
    const long long total = seamless ? 2 * one : one;
    // The limit is 86,400,000 samples, half an hour at 48000 a second, and in a seamless render
    // both passes count towards it.
    if (total <= 0 || total > 48000LL * 60 * 30) {
        if (error) *error = "the song's length is out of range";
        return false;
    }
    std::vector<int16_t> all(static_cast<size_t>(total));
    for (long long at = 0; at < total; at += 512) {
        const long long n = std::min<long long>(512, total - at);
        BeepBoxCallback(all.data() + at, static_cast<unsigned>(n), &stream);
    }
    if (seamless)
        out.assign(all.begin() + one, all.end());
    else
        out = std::move(all);
    return true;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, unsigned rate) {
    std::vector<uint8_t> out;
    const unsigned data = static_cast<unsigned>(samples.size() * 2);
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header make 36.
    Put32(out, 36 + data);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, rate);
    // Bytes per second: one channel of two bytes a sample, so 44100 gives 88200.
    Put32(out, rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, data);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

bool EncodeOgg(const std::vector<int16_t>& samples, unsigned rate, uint32_t serial, std::vector<uint8_t>& out) {
    const long frames = static_cast<long>(samples.size());
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, static_cast<long>(rate), 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    out.clear();
    auto put = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces the three header packets out at once, so that the first audio packet begins
    // on a new page, as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) put(page);

    const long chunk = 4096;
    long done = 0;
    bool eos = false;
    // Each pass feeds up to 4096 frames and drains the blocks ready so far. Once the samples run
    // out count is 0, and writing 0 frames tells the encoder that the stream has ended; it then
    // marks the last packet, whose page sets eos. With 5000 samples the passes take 4096, 904 and
    // 0.
    while (!eos) {
        const long count = std::min(chunk, frames - done);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
            for (long i = 0; i < count; ++i) {
                const float s = static_cast<float>(samples[static_cast<size_t>(done + i)]) / 32768.0f;
                buffer[0][i] = s;
                buffer[1][i] = s;
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(count));
            done += count;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    put(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // If no page carried the end mark, what is still buffered is flushed and the loop stops
        // here, since further passes would bring no samples.
        if (count <= 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) put(page);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}
