// Decoders: the fixtures decode to their own channel count and rate and
// match the tones they were made from and the reference decoders' output;
// bad files fail with "could not decode".

#include <cmath>
#include <string>
#include <vector>

#include "tests/audio_mixer/audio_test_support.h"

using namespace audiotest;
using namespace Sound_Core;

namespace {

// Checks decoding at three levels: against the sine the tone files follow, against command-line
// tools run on the same input, and against damaged, foreign or overlong data. Bytes go through
// DecodeWhole into a DecodedSound, whose mFrames holds mFrameCount x mChannels interleaved floats.
// A tool's output is a WAV read back through DecodeWhole too, so those comparisons rest on WAV
// decoding, which the tone cases check on their own. The bad files also go through LoadSound and
// LoadStreamSound, for which the mixer is started first.
struct ToneCase {
    const char* file;
    uint32_t channels;
    uint32_t rate;
    // Largest difference from 0.5 x sin(2 pi 440 t) (and 660 Hz on the right).
    double tolerance;
};

class ToneFixture : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneFixture, DecodesToTheToneItWasMadeFrom) {
    const ToneCase& c = GetParam();
    const std::vector<unsigned char> bytes = ReadBytes(Fixture(c.file));
    ASSERT_FALSE(bytes.empty());
    DecodedSound sound;
    ASSERT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound));
    EXPECT_EQ(sound.mChannels, c.channels);
    EXPECT_EQ(sound.mSampleRate, c.rate);
    // IMA ADPCM fills its last block.
    EXPECT_GE(static_cast<double>(sound.mFrameCount), 0.25 * c.rate - 1.0);
    // A quarter second at 22050 Hz is 5512.5 frames, so 5512 to 6017 are accepted.
    EXPECT_LE(static_cast<double>(sound.mFrameCount), 0.25 * c.rate + 505.0);
    ASSERT_EQ(sound.mFrames.size(), sound.mFrameCount * sound.mChannels);
    double worst = 0.0;
    // Stops at a quarter second (22050 / 4 = 5512), so padding after the tone is not compared.
    for (uint64_t i = 0; i < std::min<uint64_t>(sound.mFrameCount, c.rate / 4); ++i) {
        const double t = static_cast<double>(i) / c.rate;
        for (uint32_t ch = 0; ch < sound.mChannels; ++ch) {
            const double hz = ch == 0 ? 440.0 : 660.0;
            const double expected = 0.5 * std::sin(2.0 * M_PI * hz * t);
            worst = std::max(worst, std::fabs(static_cast<double>(sound.mFrames[i * sound.mChannels + ch]) - expected));
        }
    }
    EXPECT_LT(worst, c.tolerance);
}

// The limits follow the precision of the formats: 8-bit samples are steps of 1/128, about 0.0078,
// while IMA ADPCM is lossy and float is nearly exact.
INSTANTIATE_TEST_SUITE_P(Wav, ToneFixture,
                         testing::Values(ToneCase{"tone_u8.wav", 1, 22050, 1.0 / 128 + 1e-3},
                                         ToneCase{"tone_s16.wav", 2, 44100, 2e-3},
                                         ToneCase{"tone_f32.wav", 1, 48000, 1e-6},
                                         ToneCase{"tone_ima.wav", 1, 22050, 0.02}));

// A 16-bit or float WAV written by a reference decoder.
DecodedSound ReadReference(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadBytes(path);
    DecodedSound sound;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound)) << path;
    return sound;
}

// Largest difference between a and b with b shifted by `shift` frames, over
// the frames both have.
double Difference(const DecodedSound& a, const DecodedSound& b, int64_t shift) {
    double worst = 0.0;
    for (uint64_t i = 0; i < a.mFrameCount; ++i) {
        // With a shift of 3, frame 0 of a is compared with frame 3 of b. Frames without a partner
        // are skipped, so two sounds that do not overlap give 0 and look identical; the caller has
        // to check the overlap. The index is signed because shift can be negative.
        const int64_t j = static_cast<int64_t>(i) + shift;
        if (j < 0 || j >= static_cast<int64_t>(b.mFrameCount)) continue;
        // Runs over a's channels, so b needs at least as many.
        for (uint32_t ch = 0; ch < a.mChannels; ++ch)
            worst = std::max(worst, static_cast<double>(
                                        std::fabs(a.mFrames[i * a.mChannels + ch] - b.mFrames[j * b.mChannels + ch])));
    }
    return worst;
}

class Reference : public SoundTest {};

TEST_F(Reference, WavMatchesSoxConversionToFloat) {
    if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    for (const char* file : {"tone_u8.wav", "tone_s16.wav", "tone_ima.wav"}) {
        const std::string out = (root / "ref.wav").string();
        // The -D option turns off dither, so sox adds no noise of its own.
        ASSERT_EQ(std::system(("sox -D '" + Fixture(file) + "' -e floating-point -b 32 '" + out + "'").c_str()), 0);
        const DecodedSound reference = ReadReference(out);
        const std::vector<unsigned char> bytes = ReadBytes(Fixture(file));
        DecodedSound sound;
        ASSERT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound)) << file;
        EXPECT_EQ(sound.mChannels, reference.mChannels) << file;
        EXPECT_EQ(sound.mSampleRate, reference.mSampleRate) << file;
        EXPECT_EQ(sound.mFrameCount, reference.mFrameCount) << file;
        EXPECT_LT(Difference(sound, reference, 0), 1e-6) << file;
    }
}

TEST_F(Reference, OggMatchesOggdec) {
    if (!HaveTool("oggdec")) GTEST_SKIP() << "oggdec is not installed";
    const std::string out = (root / "ref.wav").string();
    ASSERT_EQ(std::system(("oggdec -Q -o '" + out + "' '" + Fixture("tone.ogg") + "'").c_str()), 0);
    const DecodedSound reference = ReadReference(out);
    const std::vector<unsigned char> bytes = ReadBytes(Fixture("tone.ogg"));
    DecodedSound sound;
    ASSERT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound));
    EXPECT_EQ(sound.mChannels, 2u);
    EXPECT_EQ(sound.mSampleRate, 44100u);
    EXPECT_EQ(sound.mFrameCount, reference.mFrameCount);
    EXPECT_EQ(sound.mChannels, reference.mChannels);
    // oggdec writes 16-bit samples, so a rounding step of 1/32768, about 3.1e-5, has to fit under
    // the limit.
    EXPECT_LT(Difference(sound, reference, 0), 1e-4);
}

TEST_F(Reference, Mp3MatchesMpg123AfterAligningTheDecoderDelay) {
    if (!HaveTool("mpg123")) GTEST_SKIP() << "mpg123 is not installed";
    const std::string out = (root / "ref.wav").string();
    ASSERT_EQ(std::system(("mpg123 -q -e f32 -w '" + out + "' '" + Fixture("tone.mp3") + "'").c_str()), 0);
    const DecodedSound reference = ReadReference(out);
    const std::vector<unsigned char> bytes = ReadBytes(Fixture("tone.mp3"));
    DecodedSound sound;
    ASSERT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound));
    EXPECT_EQ(sound.mChannels, 1u);
    EXPECT_EQ(sound.mSampleRate, 44100u);
    // Gapless: the encoder's delay and padding are gone, about 0.5 s is left.
    EXPECT_NEAR(static_cast<double>(sound.mFrameCount), 22050.0, 1200.0);
    // Tries each shift from -2400 to 2400 and keeps the one with the smallest worst-case
    // difference; on a tie the first one found stays.
    int64_t best = 0;
    double bestDifference = 1e9;
    for (int64_t shift = -2400; shift <= 2400; ++shift) {
        const double d = Difference(sound, reference, shift);
        if (d < bestDifference) {
            bestDifference = d;
            best = shift;
        }
    }
    EXPECT_LT(bestDifference, 1e-4) << "best shift " << best;
    // A large shift leaves fewer frames to compare, so a small difference alone proves little.
    // 22050 frames at a shift of 1105 leave 20945 and pass; at 2400 only 19650 are left.
    EXPECT_GT(static_cast<double>(sound.mFrameCount) - std::abs(static_cast<double>(best)), 20000.0);
}

TEST(Detect, TheFormatComesFromTheContentNotTheName) {
    const std::vector<unsigned char> ogg = ReadBytes(Fixture("tone.ogg"));
    const std::vector<unsigned char> mp3 = ReadBytes(Fixture("tone.mp3"));
    const std::vector<unsigned char> wav = ReadBytes(Fixture("tone_s16.wav"));
    EXPECT_EQ(DetectFormat(ogg.data(), ogg.size()), Format::kOgg);
    EXPECT_EQ(DetectFormat(mp3.data(), mp3.size()), Format::kMp3);
    EXPECT_EQ(DetectFormat(wav.data(), wav.size()), Format::kWav);
    const unsigned char frame[] = {0xFF, 0xFB, 0x50, 0xC4};
    EXPECT_EQ(DetectFormat(frame, sizeof frame), Format::kMp3);
    // Differs from frame only in the third byte, so the first two bytes alone do not decide.
    const unsigned char reserved[] = {0xFF, 0xFB, 0xF0, 0xC4};
    EXPECT_EQ(DetectFormat(reserved, sizeof reserved), Format::kNone);
    const unsigned char caf[] = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
    EXPECT_EQ(DetectFormat(caf, sizeof caf), Format::kNone);
}

// ---- bad files ----

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, double part) {
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * part));
    return bytes;
}

// Overwrites bytes with a pattern made from their position, so each run does the same damage: byte
// 12 becomes 12 x 37 = 444, kept as 188. The range may reach past the end of the data, where the
// loop stops.
std::vector<unsigned char> Scribble(std::vector<unsigned char> bytes, size_t from, size_t count) {
    for (size_t i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 37);
    return bytes;
}

// Relies on the layout MakeWav writes: the data size is at bytes 40 to 43, after 12 bytes of RIFF,
// 24 of format and the "data" tag. Only 128 bytes of samples follow.
std::vector<unsigned char> HugeWav() {
    std::vector<unsigned char> wav = MakeWav(44100, 1, std::vector<int16_t>(64, 100));
    // The data chunk claims 4 GB.
    for (size_t i = 40; i < 44; ++i) wav[i] = 0xFF;
    return wav;
}

std::vector<unsigned char> ManyChannelsWav() {
    std::vector<unsigned char> wav = MakeWav(44100, 1, std::vector<int16_t>(64, 100));
    wav[22] = 0xFF;  // 255 channels
    return wav;
}

// The name serves as the file's name and, with the dot replaced, as the test's. The make function
// is called inside the test, so fixtures are read then and not while the table is built.
struct BadCase {
    const char* name;
    std::vector<unsigned char> (*make)();
};

const BadCase kBadCases[] = {
    {"empty.wav", [] { return std::vector<unsigned char>(); }},
    {"cut.wav", [] { return Cut(ReadBytes(Fixture("tone_s16.wav")), 0.5); }},
    {"cut.ogg", [] { return Cut(ReadBytes(Fixture("tone.ogg")), 0.6); }},
    {"cut.mp3", [] { return Cut(ReadBytes(Fixture("tone.mp3")), 0.6); }},
    {"head.mp3", [] { return Cut(ReadBytes(Fixture("tone.mp3")), 0.02); }},
    {"header.wav", [] { return Cut(ReadBytes(Fixture("tone_s16.wav")), 0.0008); }},
    {"corrupt.ogg", [] { return Scribble(ReadBytes(Fixture("tone.ogg")), 40, 400); }},
    {"corrupt.wav", [] { return Scribble(ReadBytes(Fixture("tone_s16.wav")), 12, 24); }},
    {"corrupt.mp3", [] { return Scribble(ReadBytes(Fixture("tone.mp3")), 4, 4000); }},
    {"huge.wav", HugeWav},
    {"channels.wav", ManyChannelsWav},
    {"sound.caf",
     [] {
         std::vector<unsigned char> caf = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
         caf.resize(512, 7);
         return caf;
     }},
    {"noise.ogg", [] { return Scribble(std::vector<unsigned char>(3000), 0, 3000); }},
};

// SoundTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class BadFile : public SoundTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadFile, FailsWithCouldNotDecode) {
    ASSERT_TRUE(StartupOffline(48000, 2));
    const std::string path = (root / GetParam().name).string();
    const std::vector<unsigned char> bytes = GetParam().make();
    WriteBytes(path, bytes);
    DecodedSound sound;
    EXPECT_FALSE(DecodeWhole(bytes.data(), bytes.size(), sound));
    // A file cut in the middle may still have frames that decode; a failure must not leave them
    // behind.
    EXPECT_TRUE(sound.mFrames.empty());
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadSound(path.c_str()), 0u);
    EXPECT_EQ(LoadStreamSound(path.c_str()), 0u);
    const std::string message = "!Sound_Core:: could not decode [" + path + "]\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message + message);
    // Nothing was kept: the first good sound still takes slot 1.
    EXPECT_EQ(LoadSound(Fixture("tone_u8.wav").c_str()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFile, testing::ValuesIn(kBadCases), [](const testing::TestParamInfo<BadCase>& info) {
    std::string name = info.param.name;
    // gtest allows only letters, digits and underscores in test names, so cut.wav becomes cut_wav.
    for (char& ch : name)
        if (ch == '.') ch = '_';
    return name;
});

TEST(DecodeCap, ASoundLongerThanTheCapIsRefused) {
    for (const char* file : {"tone.ogg", "tone.mp3", "tone_s16.wav"}) {
        const std::vector<unsigned char> bytes = ReadBytes(Fixture(file));
        DecodedSound sound;
        // The last argument is the cap. A quarter second of stereo at 44100 Hz is about 11025
        // frames or 22050 samples, so tone_s16.wav lies between the two caps in either measure.
        EXPECT_FALSE(DecodeWhole(bytes.data(), bytes.size(), sound, 10000)) << file;
        // The same object is used again after a refusal, which must leave it fit for another
        // decode.
        EXPECT_TRUE(DecodeWhole(bytes.data(), bytes.size(), sound, 60000)) << file;
    }
}

}  // namespace

namespace {

// Damaged Ogg files that once crashed, leaked or overflowed inside the Vorbis
// decoder (lookup-overflow.ogg: a value-lookup codebook of 1100 dimensions).
TEST(DecodeRegression, DamagedVorbisHeadersFailCleanly) {
    for (const char* name : {"comment-count.ogg", "comment-overflow.ogg", "negative-size.ogg", "failed-setup.ogg",
                             "lookup-overflow.ogg"}) {
        const std::vector<unsigned char> bytes = ReadBytes(std::string(ZTP_CORPUS_DIR) + "/" + name);
        // A missing file reads as an empty vector, which would be refused as well and let the test
        // pass without its input.
        ASSERT_FALSE(bytes.empty()) << name;
        DecodedSound sound;
        EXPECT_FALSE(DecodeWhole(bytes.data(), bytes.size(), sound)) << name;
        // Streaming opens the data through another entry, which has to refuse the same headers.
        EXPECT_EQ(OpenStream(bytes), nullptr) << name;
    }
}

}  // namespace
