#pragma once
// Inside Sound_Core: decoded sounds, decoders, voices and the mixer state
// shared by sound_core.cpp, sound_core_mixer.cpp and sound_core_decode.cpp.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/platform/sound_core.h"

namespace Sound_Core {

// Decoded frames above this many samples (frames x channels) are refused:
// about 23 minutes of 48 kHz stereo.
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 27;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;

// A whole sound as 32-bit float interleaved frames with the file's own
// channel count and rate.
struct DecodedSound {
    std::vector<float> mFrames;
    uint64_t mFrameCount = 0;
    uint32_t mChannels = 0;
    uint32_t mSampleRate = 0;
};

enum class Format { kNone, kWav, kOgg, kMp3 };

// The decoder for the bytes, chosen by their content: "RIFF....WAVE", "OggS",
// an ID3 tag or an MPEG audio frame header; kNone otherwise.
Format DetectFormat(const unsigned char* bytes, size_t count);

// Decodes a whole file held in memory. False, with out empty, when the bytes
// are not a complete WAV, Ogg Vorbis or MP3 file with at least one frame, or
// would decode to more than maxSamples samples.
bool DecodeWhole(const unsigned char* bytes, size_t count, DecodedSound& out, uint64_t maxSamples = kMaxDecodedSamples);

// Progressive decoding of a file whose bytes it owns. Read and Seek run on
// the audio thread and do not allocate.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    // Up to frames interleaved frames into out; fewer only at the end.
    virtual uint32_t Read(float* out, uint32_t frames) = 0;
    // Next Read starts at that frame; false when it cannot.
    virtual bool Seek(uint64_t frame) = 0;
    uint32_t mChannels = 0;
    uint32_t mSampleRate = 0;
};

// A decoder over the bytes (WAV is decoded whole at once); null when the
// bytes cannot be decoded.
std::unique_ptr<StreamDecoder> OpenStream(std::vector<unsigned char> bytes);

// ---- voices ----
enum VoiceKind : int { kBufferVoice = 0, kStreamVoice = 1, kGeneratedVoice = 2 };

// Frames the mixer handles per pass; longer requests are split.
constexpr uint32_t kMixBlock = 4096;
// Frames a stream or pitched generated voice decodes ahead at a time.
constexpr uint32_t kWindowFrames = 1024;

struct Voice {
    int mKind = kBufferVoice;
    unsigned mSound = 0;

    // Control, set by any thread and read by the mixer.
    std::atomic<float> mVolume{1.0f};
    std::atomic<float> mPitch{1.0f};
    std::atomic<bool> mLooping{false};
    std::atomic<bool> mMusic{false};
    // Bit 0: playing; the bits above count the starts, so that the mixer's
    // end-of-sound stop never cancels a start made meanwhile.
    std::atomic<uint32_t> mState{0};
    // Frame to move to before the next mix (-1: none).
    std::atomic<int64_t> mSeek{-1};
    // The play position in source frames, published for GetSoundPosition.
    std::atomic<uint64_t> mCursor{0};
    // Passes of the mixer that hold the voice; FreeVoice waits for 0.
    std::atomic<int> mUsers{0};

    // Source: the decoded sound's frames (kind 0), a decoder (kind 1) or a
    // generator (kind 2).
    std::shared_ptr<const DecodedSound> mBuffer;
    std::unique_ptr<StreamDecoder> mDecoder;
    Generator mGenerator = nullptr;
    void* mUser = nullptr;
    uint32_t mChannels = 1;
    uint32_t mSampleRate = kDefaultFrequency;

    // Mixer-owned state (audio thread only).
    uint64_t mFrame = 0;  // source frame under the play position
    double mFrac = 0.0;   // position between mFrame and mFrame + 1
    // Window of decoded frames for kinds 1 and 2: frame mWindowStart is at
    // mWindow[0]; mLength is the source length once known (0: not yet).
    std::vector<float> mWindow;
    std::vector<int16_t> mSamples;
    std::vector<float> mFirst;
    uint64_t mWindowStart = 0;
    uint32_t mWindowCount = 0;
    uint64_t mLength = 0;
    uint64_t mDecoderAt = 0;  // the frame the decoder reads next
};

// Releases the voice once the mixer has let go of it.
void DeleteVoice(Voice* voice);

// ---- mixer state ----
// Guards gSoundTable, gVoiceTable and gStarted changes. Never held while a
// generator runs or a decoder decodes.
extern std::mutex gLock;
extern Voice* gVoiceTable[kVoiceSlots];
extern std::shared_ptr<const DecodedSound> gSoundTable[kSoundSlots];
extern std::atomic<bool> gStarted;
// The engine's rate and channel count while started.
extern unsigned gRate;
extern unsigned gChannels;
extern std::atomic<float> gSoundVolume;
extern std::atomic<float> gMusicVolume;
// False while paused or in the background: no mixing, no generator calls.
extern std::atomic<bool> gRunning;

// Device control (sound_core_mixer.cpp).
bool OpenDevice(unsigned& rate, unsigned& channels);
void CloseDevice();
void StartDevice();
// Stops or resumes the mixing; never waits for the audio thread.
void RunDevice(bool run);
// Prepares the mixer's scratch buffers for the channel count.
void PrepareMixer(unsigned channels);
void ReleaseMixer();
// Makes the mixer state of a new voice (windows for kinds 1 and 2).
void PrepareVoice(Voice& voice);

}  // namespace Sound_Core
