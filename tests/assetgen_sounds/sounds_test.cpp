// The game's 61 synthesised sounds: every name writes a file the engine
// decodes, of sensible length and loudness, seamless where it loops, the same
// bytes on every run; unknown names and unwritable paths are refused.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/sound_core_internal.h"
#include "tools/assetgen/sound_synth.h"

namespace {

namespace fs = std::filesystem;

// The sound files in the order of the game's sound table.
const char* const kNames[] = {
    "click.wav",
    "alert.wav",
    "alienhit.wav",
    "bell.wav",
    "boom.wav",
    "bossshoot.wav",
    "computerdoor.wav",
    "computron.wav",
    "crate_thud_hard.wav",
    "crate_thud_soft.wav",
    "critterscreech.wav",
    "crumble.wav",
    "crystal.wav",
    "die.wav",
    "drip.wav",
    "driphelm.wav",
    "evaporate.wav",
    "explodecrate.wav",
    "gooped.wav",
    "gotcoin.wav",
    "happycomputer.wav",
    "hit_helmet.wav",
    "jump.wav",
    "killboss.wav",
    "laser.wav",
    "laserhit.wav",
    "laserouch.wav",
    "menu.wav",
    "modem.wav",
    "opendoor.wav",
    "PhageNibble.wav",
    "PhageStop.wav",
    "plate_clack.wav",
    "Plink.wav",
    "plop.wav",
    "powerup.wav",
    "radio.wav",
    "redpop.wav",
    "redpop_emerge.wav",
    "robotouch.wav",
    "rocket.wav",
    "select.wav",
    "switch.wav",
    "telematicon.wav",
    "teleport.wav",
    "telesizzle.wav",
    "velcro.wav",
    "wake.wav",
    "win.wav",
    "zoing.wav",
    "music_gameplay1__STREAM.ogg",
    "music_gameplay2__STREAM.ogg",
    "music_gameplay3__STREAM.ogg",
    "youcanlevelup__STREAM.ogg",
    "hiss__LOOP.wav",
    "reportabuse__LOOP.wav",
    "throb__LOOP.wav",
    "bubble/bubble1.wav",
    "bubble/bubble2.wav",
    "crate_scratch/scratch.wav",
    "crate_scratch/scratch2.wav",
};
// Counted from the array itself, so an added name joins the loops over kNames without another
// edit; the first case still pins the total to 61.
constexpr size_t kCount = sizeof(kNames) / sizeof(kNames[0]);

// An empty part is found at position 0 of every text, so it counts as present.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The marker may stand anywhere in the name. It selects which limits the cases below apply, so a
// sound moved between the kinds changes its checks with its name.
bool IsMusic(const std::string& name) { return Has(name, "__STREAM"); }
bool IsLoop(const std::string& name) { return Has(name, "__LOOP"); }

// A file that can't be opened gives an empty vector instead of an error, so callers check the size
// or compare contents before relying on the bytes.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Reads little-endian: 44 AC 00 00 gives 0x44 + 0xAC * 256 = 68 + 44032 = 44100. The top byte is
// cast before its shift because a value of 128 or more would not fit a signed int. There is no
// bounds check; the caller must hold at least at + 4 bytes.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// One channel of a decoded sound.
std::vector<float> Channel(const Sound_Core::DecodedSound& s, uint32_t c) {
    std::vector<float> out(s.mFrameCount);
    // Samples are interleaved by frame: in stereo, channel 1 of frame 3 is at 3 * 2 + 1 = 7. The
    // channel c must be below mChannels.
    for (uint64_t i = 0; i < s.mFrameCount; ++i) out[i] = s.mFrames[i * s.mChannels + c];
    return out;
}

// The step across the loop's wrap against the typical step inside it.
void ExpectSeamless(const std::vector<float>& x, const std::string& what) {
    // Guards front(), back() and the division by size - 1 below, which would wrap round on an
    // empty vector. A failure leaves only this helper; the calling test goes on.
    ASSERT_GT(x.size(), 2u);
    double sum = 0.0;
    for (size_t i = 1; i < x.size(); ++i) sum += double(x[i] - x[i - 1]) * double(x[i] - x[i - 1]);
    const double rms = std::sqrt(sum / double(x.size() - 1));
    const double wrap = std::fabs(double(x.front()) - double(x.back()));
    // The limit follows the sound's own steps, so a noisy loop may jump further than a smooth one:
    // a typical step of 0.01 allows 0.0401. The small constant leaves room for rounding in
    // near-silent sounds.
    EXPECT_LE(wrap, 4.0 * rms + 1e-4) << what << ": jump of " << wrap << " at the wrap, typical step " << rms;
}

// A temporary folder per test.
class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override { mDir = MakeTempDir(); }
    // Removes the folder with everything under it, including subfolders made for names such as
    // bubble/bubble1.wav.
    void TearDown() override { fs::remove_all(mDir); }
    std::string Path(const std::string& name) const { return (fs::path(mDir) / name).string(); }

    static std::string MakeTempDir() {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/assetgen_sounds_XXXXXX";
        return mkdtemp(pattern) ? std::string(pattern) : std::string();
    }
    std::string mDir;
};

// The 61 files the build's asset generator wrote through the same writer
// (music takes a second a track, so no case writes them all again but the
// one that compares a second run with them).
class WrittenSounds : public SoundFiles {
protected:
    static std::vector<unsigned char> Written(size_t index) {
        const std::string path = (fs::path(ZTP_BUILT_SOUNDS) / kNames[index]).string();
        // EXPECT rather than ASSERT, because a fatal assertion can't return from a function with a
        // value. After a failure the caller still gets an empty vector and needs its own check.
        EXPECT_TRUE(fs::is_regular_file(path)) << kNames[index] << ": not written by the build";
        return ReadBytes(path);
    }
};

TEST_F(WrittenSounds, EveryNameWritesAFileTheEngineDecodes) {
    ASSERT_EQ(kCount, 61u);
    for (size_t index = 0; index < kCount; ++index) {
        const std::string name = kNames[index];
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = Written(index);
        // 44 bytes is the size of the plain WAV header checked below, so this also keeps the
        // fixed-offset reads, the last of which ends at byte 43, inside the buffer.
        ASSERT_GT(bytes.size(), 44u);
        Sound_Core::DecodedSound decoded;
        ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
        const double seconds = double(decoded.mFrameCount) / decoded.mSampleRate;
        float peak = 0.0f;
        double energy = 0.0;
        for (float v : decoded.mFrames) {
            peak = std::max(peak, std::fabs(v));
            energy += double(v) * double(v);
        }
        // Averaged over the samples of all channels together, so stereo and mono give comparable
        // values.
        const double rms = std::sqrt(energy / double(decoded.mFrames.size()));
        EXPECT_EQ(decoded.mSampleRate, 44100u);
        if (IsMusic(name)) {
            EXPECT_EQ(std::memcmp(bytes.data(), "OggS", 4), 0);
            EXPECT_EQ(decoded.mChannels, 2u);
            EXPECT_GE(seconds, 20.0);
            EXPECT_LE(seconds, 40.0);
            // Vorbis is lossy and can overshoot the rendered peak, hence a looser ceiling than the
            // 0.75 for WAV files.
            EXPECT_LT(peak, 0.95f);  // about -3 dBFS before encoding
            EXPECT_GT(rms, 0.03);
        } else {
            // The RIFF fields of a mono 16-bit PCM file, sized to the byte.
            EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
            // The RIFF size leaves out its own tag and size field, 8 bytes; the data size at
            // offset 40 leaves out the whole 44-byte header. Both match the file length only if
            // nothing follows the samples.
            EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
            // Eight bytes cover two fields at once: the WAVE form type and the tag of the format
            // chunk, with its trailing space.
            EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
            EXPECT_EQ(U32(bytes, 16), 16u);
            EXPECT_EQ(U16(bytes, 20), 1u);
            EXPECT_EQ(U16(bytes, 22), 1u);
            EXPECT_EQ(U32(bytes, 24), 44100u);
            // Bytes per second follow from the other fields: 44100 frames * 1 channel * 2 bytes =
            // 88200. The 2 bytes per frame are checked next.
            EXPECT_EQ(U32(bytes, 28), 88200u);
            EXPECT_EQ(U16(bytes, 32), 2u);
            EXPECT_EQ(U16(bytes, 34), 16u);
            EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
            EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
            EXPECT_EQ(decoded.mChannels, 1u);
            EXPECT_GE(seconds, IsLoop(name) ? 0.5 : 0.04);
            EXPECT_LE(seconds, IsLoop(name) ? 3.0 : 2.0);
            EXPECT_LT(peak, 0.75f);  // -3 dBFS at the loudest
            EXPECT_GT(peak, 0.3f);   // -10.5 dBFS at the quietest
            if (!IsLoop(name)) {
                // One-shots start and end at silence: no click.
                EXPECT_LT(std::fabs(decoded.mFrames.front()), 0.01f);
                EXPECT_LT(std::fabs(decoded.mFrames.back()), 0.01f);
            }
        }
    }
}

TEST_F(WrittenSounds, MusicIsVorbisAtItsRenderedLengthWithItsOwnSerial) {
    std::vector<uint32_t> serials;
    for (size_t index = 0; index < kCount; ++index) {
        const std::string name = kNames[index];
        if (!IsMusic(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = Written(index);
        // The format is judged from the content, as only bytes are passed in, so the .ogg in the
        // name can't make this pass.
        ASSERT_EQ(Sound_Core::DetectFormat(bytes.data(), bytes.size()), Sound_Core::Format::kOgg);
        Sound_Core::DecodedSound decoded;
        ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
        EXPECT_EQ(decoded.mChannels, 2u);
        EXPECT_EQ(decoded.mSampleRate, 44100u);
        const uint64_t frames = decoded.mFrameCount;
        // Whole bars: the length is a multiple of a beat at a tempo that
        // divides 44100 * 60.
        EXPECT_GT(frames, 0u);
        // One fitting tempo is enough. At 120 bpm a beat is 2646000 / 120 = 22050 frames and the
        // four beats tested are 88200, so a 20 second track of 882000 frames passes as 10 bars.
        // Tempos that don't divide evenly are skipped, since the integer division would round
        // their beat.
        bool wholeBeats = false;
        for (unsigned bpm = 60; bpm <= 180; ++bpm)
            if ((44100u * 60u) % bpm == 0 && frames % (44100u * 60u / bpm * 4u) == 0) wholeBeats = true;
        EXPECT_TRUE(wholeBeats) << frames << " frames";
        // Bytes 14 to 17 of an Ogg page header hold the stream's serial number, little-endian; the
        // slice moves them to offset 0 for U32.
        serials.push_back(U32(std::vector<unsigned char>(bytes.begin() + 14, bytes.begin() + 18), 0));
    }
    ASSERT_EQ(serials.size(), 4u);
    std::vector<uint32_t> sorted = serials;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal serials side by side, so finding no equal neighbours means that all four
    // differ.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(WrittenSounds, LoopsAndMusicAreSeamlessAtTheWrap) {
    for (size_t index = 0; index < kCount; ++index) {
        const std::string name = kNames[index];
        if (!IsMusic(name) && !IsLoop(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = Written(index);
        Sound_Core::DecodedSound decoded;
        ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
        // Channels are checked one at a time; across interleaved samples a step would compare left
        // with right instead of one moment with the next.
        for (uint32_t c = 0; c < decoded.mChannels; ++c) ExpectSeamless(Channel(decoded, c), name);
    }
}

TEST(SoundWrapCheck, ALoopWithACutIsCaught) {
    // The check itself: a sine cut mid-period jumps at the wrap.
    std::vector<float> x(1000);
    // The last sample is sin(999 * 0.0237), about -0.99, while the first is 0. The typical step is
    // about 0.017, so the limit is near 0.067 and the jump is far over it.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(double(i) * 0.0237));
    // Passes only if the check reports exactly one non-fatal failure containing this text, so the
    // wording in ExpectSeamless has to keep it.
    EXPECT_NONFATAL_FAILURE(ExpectSeamless(x, "cut"), "at the wrap");
}

TEST_F(WrittenSounds, TwoRunsWriteTheSameBytes) {
    for (size_t index = 0; index < kCount; ++index) {
        const std::string name = kNames[index];
        SCOPED_TRACE(name);
        std::string error;
        // Nothing here creates the bubble or crate_scratch folders, so the case also needs
        // WriteSound to make missing parent folders.
        ASSERT_TRUE(sfx::WriteSound(name, Path(name), &error)) << error;
        const std::vector<unsigned char> first = Written(index);
        // Two unreadable files would both read as empty and compare equal; this keeps that from
        // passing.
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == ReadBytes(Path(name)));
    }
}

TEST_F(WrittenSounds, DifferentNamesGiveDifferentSounds) {
    std::vector<std::vector<unsigned char>> seen;
    for (size_t index = 0; index < kCount; ++index) {
        const std::string name = kNames[index];
        std::vector<unsigned char> bytes = Written(index);
        // Compared before being added, or each sound would match itself. Every pair is covered
        // once: 61 * 60 / 2 = 1830 comparisons.
        for (const auto& other : seen) EXPECT_FALSE(other == bytes) << name;
        seen.push_back(std::move(bytes));
    }
}

// Sign changes per second over [from, to) of the sound, ignoring the
// quietest samples: twice the pitch of a plain tone.
double CrossingRate(const std::vector<float>& x, double from, double to) {
    const size_t a = static_cast<size_t>(from * double(x.size()));
    const size_t b = static_cast<size_t>(to * double(x.size()));
    int sign = 0;
    int changes = 0;
    for (size_t i = a; i < b; ++i) {
        // Skipped samples leave the remembered sign alone, so faint wobble round zero adds
        // nothing, while a real swing through zero still counts once.
        if (std::fabs(x[i]) < 0.002f) continue;
        const int s = x[i] > 0.0f ? 1 : -1;
        // A sign of 0 means no loud sample yet, so the first one sets the sign without counting as
        // a change.
        if (sign != 0 && s != sign) ++changes;
        sign = s;
    }
    // Assumes 44100 Hz and a range of at least one sample. A steady 440 Hz tone crosses zero twice
    // a period and gives about 880.
    return changes / (double(b - a) / 44100.0);
}

TEST_F(WrittenSounds, EffectsSoundLikeTheirNames) {
    // Pitch direction from the first to the last third (+1 rising, -1
    // falling, 0 not checked) and the longest each may last.
    struct Case {
        const char* name;
        int direction;
        double maxSeconds;
    };
    const Case cases[] = {
        {"jump.wav", +1, 0.3},    {"laser.wav", -1, 0.4},         {"bossshoot.wav", -1, 0.6},
        {"zoing.wav", +1, 0.8},   {"teleport.wav", +1, 1.0},      {"wake.wav", +1, 0.5},
        {"redpop.wav", -1, 0.2},  {"redpop_emerge.wav", +1, 0.3}, {"drip.wav", +1, 0.2},
        {"die.wav", -1, 1.2},     {"click.wav", 0, 0.08},         {"select.wav", +1, 0.15},
        {"menu.wav", 0, 0.08},    {"PhageNibble.wav", 0, 0.1},    {"boom.wav", 0, 1.2},
        {"gotcoin.wav", +1, 0.5}, {"powerup.wav", +1, 1.0},       {"robotouch.wav", -1, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t index = 0;
        while (index < kCount && std::string(kNames[index]) != c.name) ++index;
        // A name missing from kNames stops the test here instead of indexing past the end. The
        // search for boom.wav further down has no bound of its own and relies on this having
        // passed.
        ASSERT_LT(index, kCount);
        const std::vector<unsigned char> bytes = Written(index);
        Sound_Core::DecodedSound decoded;
        ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
        const std::vector<float> x = Channel(decoded, 0);
        EXPECT_LE(double(x.size()) / 44100.0, c.maxSeconds);
        const double early = CrossingRate(x, 0.0, 1.0 / 3.0);
        const double late = CrossingRate(x, 2.0 / 3.0, 1.0);
        if (c.direction > 0) {
            // The 12 percent margin keeps a flat pitch from passing: with 800 changes per second
            // early, the late third must exceed 896. The falling case mirrors it.
            EXPECT_GT(late, early * 1.12) << early << " then " << late;
        } else if (c.direction < 0) {
            EXPECT_LT(late * 1.12, early) << early << " then " << late;
        }
    }
    // A boom is a noise burst: most of its energy in the first third.
    size_t boom = 0;
    while (std::string(kNames[boom]) != "boom.wav") ++boom;
    const std::vector<unsigned char> bytes = Written(boom);
    Sound_Core::DecodedSound decoded;
    ASSERT_TRUE(Sound_Core::DecodeWhole(bytes.data(), bytes.size(), decoded));
    double first = 0.0, rest = 0.0;
    for (uint64_t i = 0; i < decoded.mFrameCount; ++i)
        (i < decoded.mFrameCount / 3 ? first : rest) += double(decoded.mFrames[i]) * double(decoded.mFrames[i]);
    // Equivalent to the first third holding more than two thirds of the total energy. Indexing
    // mFrames by frame works here because effects are mono.
    EXPECT_GT(first, 2.0 * rest);
    // Noise over the thump: far more sign changes than its 95 Hz body alone.
    EXPECT_GT(CrossingRate(Channel(decoded, 0), 0.0, 0.2), 400.0);
}

TEST_F(SoundFiles, UnknownNamesAreRefusedAndWriteNothing) {
    const char* const bad[] = {
        "",
        "nope.wav",
        "click",
        "click.ogg",
        "click.mp3",
        "Click.wav",
        "jump.WAV",
        "music_title__STREAM.wav",
        "music_title.ogg",
        "music_title__STREAM",
        "hiss__LOOP.ogg",
        "bubble/bubble3.wav",
        "bubble1.wav",
        "../click.wav",
        "nope__STREAM.ogg",
        // Rendered from the project's songs by tools/song_render instead.
        "music_title__STREAM.ogg",
        "music_eraser__STREAM.ogg",
    };
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        std::string error;
        // The output path is writable, so the refusal can only come from the name. Many of the
        // names are near misses: wrong case, wrong extension, missing or extra folder.
        EXPECT_FALSE(sfx::WriteSound(name, Path("out.wav"), &error));
        EXPECT_TRUE(Has(error, "unknown")) << error;
        EXPECT_FALSE(fs::exists(Path("out.wav")));
    }
    // Wider than the check on out.wav: a leftover temporary file or an empty subfolder would fail
    // it too.
    EXPECT_TRUE(fs::is_empty(mDir));
}

TEST_F(SoundFiles, UnwritablePathsAreRefused) {
    // A folder where the file should be, and a path through a plain file.
    fs::create_directories(Path("taken.wav"));
    // The unnamed stream closes at the end of the statement, so the file is complete before a path
    // tries to go through it.
    std::ofstream(Path("plain")) << "x";
    // The last entry is the temporary folder itself, since joining an empty name adds only a
    // separator.
    const std::string paths[] = {Path("taken.wav"), Path("plain/click.wav"), Path("")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(sfx::WriteSound("click.wav", path, &error));
        EXPECT_TRUE(Has(error, "cannot write")) << error;
    }
    EXPECT_FALSE(fs::exists(Path("taken.wav.tmp")));
    // Music goes the same way after encoding.
    std::string error;
    EXPECT_FALSE(sfx::WriteSound("youcanlevelup__STREAM.ogg", Path("plain/m.ogg"), &error));
    EXPECT_TRUE(Has(error, "cannot write")) << error;
}

TEST_F(SoundFiles, AFileInTheWayIsReplacedWhole) {
    // Longer than any click allowed above: 0.08 s * 88200 + 44 is about 7100 bytes. Writing over
    // the start without truncating would leave z bytes at the end, and the size check below would
    // catch the mismatch.
    std::ofstream(Path("click.wav")) << std::string(100000, 'z');
    std::string error;
    ASSERT_TRUE(sfx::WriteSound("click.wav", Path("click.wav"), &error)) << error;
    const std::vector<unsigned char> bytes = ReadBytes(Path("click.wav"));
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_FALSE(fs::exists(Path("click.wav.tmp")));
}

}  // namespace
