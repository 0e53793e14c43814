// Sounds over the offline mixer: the file search, the voice pool, the play
// family, echoes and delayed plays, stepped by a fake application's updates.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/audio_rig.h"

using namespace audiorig;

namespace {

// Checks Sound against exact sample values. The test sounds hold one constant sample, 8192 of
// 32768, so a voice at full volume mixes to 0.25 and each volume, clip or distance factor shows up
// as a plain product of that. Plays that sound at once are checked by mixing directly. Echoed and
// delayed plays wait in the application's update list, so they are heard only when the test steps
// the application and then mixes.
class SoundVoices : public AudioRig {
protected:
    // The first output sample after each of n updates, mixing one update's
    // frames each time.
    std::vector<float> StepAndListen(int n) {
        // Entry i belongs to update i + 1. Only the first sample of a block is kept, so a 48-frame
        // sound shows in the entry of the update that started it and is over by the next one.
        std::vector<float> heard;
        for (int i = 0; i < n; ++i) {
            app.Step();
            heard.push_back(Mix(kUpdateFrames)[0]);
        }
        return heard;
    }
};

// Both candidates exist side by side under one base name, so the name that ends up in mFileName
// shows which extension was tried first.
TEST_F(SoundVoices, TheFileSearchTriesTheExtensionsInTheirOwnOrders) {
    namespace fs = std::filesystem;
    const std::string mp3 = std::string(ZTP_FIXTURES_DIR) + "/audio/tone.mp3";
    // Sounds: ".wav" before ".mp3"; streams: ".mp3" before ".wav".
    Dc("both", 8192, 100);
    fs::copy_file(mp3, root / "both.mp3");
    Sound sound;
    EXPECT_TRUE(sound.Load(Name((root / "both").string()), 1));
    EXPECT_EQ(std::string(sound.mFileName.c()), (root / "both.wav").string());
    SoundStream stream;
    EXPECT_TRUE(stream.Load(Name((root / "both").string())));
    EXPECT_EQ(std::string(stream.mFileName.c()), (root / "both.mp3").string());

    // ".caf" comes before both and is refused: nothing loads.
    Dc("caf", 8192, 100);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the load. A playable caf.wav lies next to it: the refusal shows that the search settles on
    // the first file that exists, not the first that decodes.
    std::ofstream((root / "caf.caf").string()) << "caff";
    testing::internal::CaptureStdout();
    Sound refused;
    EXPECT_FALSE(refused.Load(Name((root / "caf").string()), 1));
    Sound missing;
    EXPECT_FALSE(missing.Load(Name((root / "none").string()), 1));
    // The two failures read differently. An undecodable file is reported once under the name
    // found; a missing one is reported under the name asked for and then with the .mp3 ending, the
    // later of the two endings in the sounds' order.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!Sound_Core:: could not decode [" + (root / "caf.caf").string() + "]\nSound Not Found: [" +
                  (root / "none").string() + "]\n!Sound_Core:: sound not found [" + (root / "none.mp3").string() + "]\n");
    // Plays of a sound without data are silent.
    missing.Play(1.0f);
    EXPECT_EQ(MixOne(), 0.0f);
}

// The sound lasts 48000 frames, so none of the ten voices can end by itself within the 200 frames
// mixed here.
TEST_F(SoundVoices, AFullPoolDropsThePlayAndInterruptsNoVoice) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("long", 8192, 48000)), 10));
    for (int i = 0; i < 10; ++i) sound.Play(0.05f);
    ASSERT_EQ(sound.mVoices.mCount, 10);
    Mix(100);
    sound.Play(0.05f);
    EXPECT_EQ(sound.mVoices.mCount, 10);
    Mix(100);
    // 200 frames for every voice means that the eleventh play touched none of them: a voice
    // restarted by it would stand at 100 / 48000.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(sound.mVoices[i]->IsPlaying()) << i;
        EXPECT_EQ(sound.mVoices[i]->GetPosition(), 200.0f / 48000.0f) << i;
    }
    EXPECT_EQ(sound.GetSoundInstance(), nullptr);
    // A stopped voice is the next one picked.
    sound.mVoices[3]->Stop();
    EXPECT_EQ(sound.GetSoundInstance(), sound.mVoices[3]);
}

// With 480 frames of sound, the first voice is past its end after 240 + 300 = 540 frames, while
// the second has played only 300.
TEST_F(SoundVoices, TheNextPlayTakesTheFirstFreeVoiceInCreationOrder) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("short", 8192, 480)), 3));
    sound.Play(1.0f);
    Mix(240);
    sound.Play(1.0f);
    Mix(300);  // the first voice has ended, the second plays on
    ASSERT_EQ(sound.mVoices.mCount, 2);
    EXPECT_FALSE(sound.mVoices[0]->IsPlaying());
    sound.Play(1.0f);
    // The limit of 3 would allow another voice, but a free one is reused before the pool grows.
    EXPECT_EQ(sound.mVoices.mCount, 2);
    Mix(10);
    EXPECT_EQ(sound.mVoices[0]->GetPosition(), 10.0f / 48000.0f);
    EXPECT_EQ(sound.mVoices[1]->GetPosition(), 310.0f / 48000.0f);
}

// The pool's only voice is playing when the theft happens, so the caller gets another instance. It
// does not count towards the limit of 2 afterwards, and deleting it is the caller's task.
TEST_F(SoundVoices, AStolenVoiceLeavesThePoolToTheCaller) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 2));
    sound.SetClipVolume(0.5f);
    sound.Play(1.0f);
    SoundInstance* stolen = sound.StealSoundInstance();
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(sound.mVoices.mCount, 1);
    // The sound's clip volume of 0.5 is not on the stolen instance, which is at 1.0.
    EXPECT_EQ(stolen->mClipVolume, 1.0f);
    // The pool grows again up to its limit.
    sound.Play(1.0f);
    EXPECT_EQ(sound.mVoices.mCount, 2);
    // Both pool voices are playing and the limit is reached, so there is nothing to hand out.
    EXPECT_EQ(sound.StealSoundInstance(), nullptr);
    sound.Stop();
    stolen->SetVolume(0.5f);
    stolen->Play();
    // 0.25 * 0.5: neither the sound's clip volume nor a voice of the stopped pool is in this
    // sample.
    EXPECT_EQ(MixOne(), 0.125f);
    delete stolen;
}

// SetVolume scales what a voice already has instead of replacing it, so setting the same value
// twice is not the same as setting it once: 1.0 becomes 0.5 and then 0.25.
TEST_F(SoundVoices, VolumesMultiplyIntoEveryVoiceOnEachCall) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 1));
    sound.Play(1.0f);
    sound.SetVolume(0.5f);
    EXPECT_EQ(MixOne(), 0.125f);
    sound.SetVolume(0.5f);
    EXPECT_EQ(sound.mVoices[0]->mVolume, 0.25f);
    EXPECT_EQ(MixOne(), 0.0625f);
    // The clip volume ends with SetVolume of the current volume.
    sound.SetClipVolume(0.5f);
    // The current volume of 0.5 is multiplied in a third time, 0.25 * 0.5. The output below is
    // lowered once more by the clip volume itself.
    EXPECT_EQ(sound.mVoices[0]->mVolume, 0.125f);
    EXPECT_EQ(MixOne(), 0.25f * 0.125f * 0.5f);
}

// A play before the load still puts an instance into the pool, with voice 0 standing for none. The
// play after the load must give that instance a voice instead of leaving it mute or adding a
// second one.
TEST_F(SoundVoices, AVoicelessInstanceMadeBeforeLoadingGetsItsVoice) {
    Sound sound;
    sound.Play(1.0f);
    ASSERT_EQ(sound.mVoices.mCount, 1);
    EXPECT_EQ(sound.mVoices[0]->mVoice, 0u);
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 10));
    sound.Play(1.0f);
    EXPECT_EQ(sound.mVoices.mCount, 1);
    EXPECT_NE(sound.mVoices[0]->mVoice, 0u);
    EXPECT_EQ(MixOne(), 0.25f);
}

// When a play goes through an echo object: not at all, only while mEchoMode is set, or whatever
// the mode.
enum Echo { kNever, kWhenOn, kAlways };
// The values index the factor array in ThePlayFamilyTable, so the order here and there must agree.
enum Place { kFlat, k2D, k3D };

// One play method with the behaviour expected of it. All entries are called with the same
// position, pitch and volume, and each lambda passes on only what its method takes.
struct Member {
    const char* name;
    std::function<void(Sound&, Vector, float, float)> play;
    bool pitched;
    Place place;
    Echo echo;
    // True when the play uses up a pending gSoundDelay; false when it leaves the delay for a later
    // play.
    bool delay;
};

const Member kMembers[] = {
    {"Play", [](Sound& s, Vector, float, float v) { s.Play(v); }, false, kFlat, kWhenOn, true},
    {"PlayPitched", [](Sound& s, Vector, float p, float v) { s.PlayPitched(p, v); }, true, kFlat, kWhenOn, true},
    {"Play2D", [](Sound& s, Vector at, float, float v) { s.Play2D(at, v); }, false, k2D, kWhenOn, true},
    {"Play3D", [](Sound& s, Vector at, float, float v) { s.Play3D(at, v); }, false, k3D, kWhenOn, true},
    {"PlayPitched2D", [](Sound& s, Vector at, float p, float v) { s.PlayPitched2D(at, p, v); }, true, k2D, kWhenOn,
     true},
    {"PlayPitched3D", [](Sound& s, Vector at, float p, float v) { s.PlayPitched3D(at, p, v); }, true, k3D, kWhenOn,
     true},
    {"PlayNormal", [](Sound& s, Vector, float, float v) { s.PlayNormal(v); }, false, kFlat, kNever, false},
    {"PlayPitchedNormal", [](Sound& s, Vector, float p, float v) { s.PlayPitchedNormal(p, v); }, true, kFlat, kNever,
     false},
    {"PlayEchoed", [](Sound& s, Vector, float, float v) { s.PlayEchoed(v); }, false, kFlat, kAlways, false},
    {"PlayPitchedEchoed", [](Sound& s, Vector, float p, float v) { s.PlayPitchedEchoed(p, v); }, true, kFlat, kAlways,
     false},
};

// Runs each play method in three situations and works out from its table row whether it should
// sound at once, echo or wait.
TEST_F(SoundVoices, ThePlayFamilyTable) {
    // Listener moved, near 2 and far 10: the position lies 5 away in x and
    // y (factor 1 - 21/96) and sqrt(61) away in space (1 - 57/96).
    audio->mListener = Vector(10.0f, 20.0f, 30.0f);
    audio->mNearDistanceSquared = 4.0f;
    audio->mFarDistanceSquared = 100.0f;
    // The range is the far square less the near square, 100 - 4. It is a field of its own, so it
    // has to be set along with the other two.
    audio->mAttenuationRange = 96.0f;
    const Vector at(13.0f, 24.0f, 36.0f);
    const float factor[] = {1.0f, 0.78125f, 0.40625f};
    enum Situation { kPlain, kEchoMode, kDelayPending };
    for (const Member& m : kMembers) {
        for (Situation situation : {kPlain, kEchoMode, kDelayPending}) {
            SCOPED_TRACE(std::string(m.name) + " situation " + std::to_string(situation));
            Sound sound;
            ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 10));
            // Both settings outlive a round, so they are written every time: a method that leaves
            // the delay at 3 would otherwise pass it on to the next situation.
            audio->mEchoMode = situation == kEchoMode;
            gSoundDelay = situation == kDelayPending ? 3 : 0;
            m.play(sound, at, 1.5f, 0.5f);

            const float pitch = m.pitched ? 1.5f : 1.0f;
            const float volume = 0.5f * factor[m.place];
            const bool echoed = m.echo == kAlways || (m.echo == kWhenOn && situation == kEchoMode);
            // An echo goes before a delay: PlayEchoed with a delay pending makes an echo and
            // leaves gSoundDelay at 3.
            const bool delayed = !echoed && m.delay && situation == kDelayPending;
            EXPECT_EQ(audio->mUpdateList.CountID(kSoundEchoID), echoed ? 1 : 0);
            EXPECT_EQ(audio->mUpdateList.CountID(kSoundDelayedID), delayed ? 1 : 0);
            EXPECT_EQ(gSoundDelay, situation == kDelayPending && !delayed ? 3 : 0);
            if (echoed || delayed) {
                EXPECT_EQ(sound.mVoices.mCount, 0);
                // The echo keeps the attenuated volume; a delayed positional
                // play attenuates once more when it plays.
                const float later = delayed ? volume * factor[m.place] : volume;
                std::vector<float> heard = StepAndListen(3);
                // A delay of 3 is heard in the third update, index 2; an echo starts in the first
                // one, index 0.
                EXPECT_EQ(heard[delayed ? 2 : 0], 0.25f * later);
                if (delayed) {
                    EXPECT_EQ(heard[1], 0.0f);
                }
            } else {
                ASSERT_EQ(sound.mVoices.mCount, 1);
                EXPECT_EQ(MixOne(), 0.25f * volume);
                Mix(99);
                // MixOne and Mix(99) make 100 output frames, which at pitch 1.5 use up 150 frames
                // of the sound. The product is formed in double and narrowed at the end because
                // the comparison is exact.
                EXPECT_EQ(sound.mVoices[0]->GetPosition(), static_cast<float>(100.0 * static_cast<double>(pitch) / 48000.0));
            }
            // Empties the list while the sound still exists, so that the next round counts only
            // its own objects.
            audio->mUpdateList.Free();
        }
    }
}

// The fall is linear in the squared distance, not in the distance. At 6 away, halfway between 2
// and 10, the factor would be 1 - 32/96, about 0.67 and not 0.5.
TEST_F(SoundVoices, AttenuationFallsLinearlyBetweenNearAndFar) {
    audio->mListener = Vector(10.0f, 20.0f, 0.0f);
    audio->mNearDistanceSquared = 4.0f;
    audio->mFarDistanceSquared = 100.0f;
    audio->mAttenuationRange = 96.0f;
    struct Case {
        Vector at;
        float factor;
    };
    // The squared distances are 0, 4, 25, 81, 100 and 5800. The second and the fifth lie exactly
    // on the near and far limits, where the factor is already 1 and 0.
    const Case cases[] = {
        {Vector(10.0f, 20.0f, 0.0f), 1.0f},     {Vector(12.0f, 20.0f, 0.0f), 1.0f},
        {Vector(13.0f, 24.0f, 0.0f), 0.78125f}, {Vector(10.0f, 29.0f, 0.0f), 1.0f - 77.0f / 96.0f},
        {Vector(16.0f, 28.0f, 0.0f), 0.0f},     {Vector(40.0f, 90.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        Sound sound;
        ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48000)), 1));
        sound.Play2D(c.at, 1.0f);
        EXPECT_EQ(MixOne(), 0.25f * c.factor);
    }
}

// A muted play returns without queueing anything and without using up the delay, so the 5 is still
// there for the next play that can be heard.
TEST_F(SoundVoices, ADelayedPlaySoundsOnItsUpdateAndAMutedPlayLeavesTheDelay) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48)), 10));
    DelaySound(5);
    audio->mMute = true;
    sound.Play(1.0f);
    EXPECT_EQ(gSoundDelay, 5);
    EXPECT_EQ(audio->mUpdateList.mCount, 0);
    audio->mMute = false;
    sound.Play(1.0f);
    EXPECT_EQ(gSoundDelay, 0);
    EXPECT_EQ(StepAndListen(6), std::vector<float>({0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f}));
    // Delays of 0 or less mean no delay.
    DelaySound(-2);
    sound.Play(1.0f);
    EXPECT_EQ(MixOne(), 0.25f);
}

// The echo and the delayed play are pending together when Stop is called. The delayed one would be
// heard in update 3, where silence is expected.
TEST_F(SoundVoices, AnEchoDecaysThirteenUpdatesApartAndStopCancelsOnlyTheDelayedPlay) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48)), 10));
    sound.PlayEchoed(1.0f);
    DelaySound(3);
    sound.Play(1.0f);
    sound.Stop();
    // A fifth echo would fall in update 53, beyond the loop; the empty list at the end is what
    // shows that the fourth was the last.
    const std::vector<float> heard = StepAndListen(45);
    for (int i = 0; i < 45; ++i) {
        const int update = i + 1;
        float want = 0.0f;
        if (update == 1) want = 0.25f;
        if (update == 14) want = 0.0625f;
        if (update == 27) want = 0.015625f;
        if (update == 40) want = 0.00390625f;
        EXPECT_EQ(heard[static_cast<size_t>(i)], want) << update;
    }
    // Both objects are gone from the list.
    EXPECT_EQ(audio->mUpdateList.mCount, 0);
}

TEST_F(SoundVoices, AnEchoWithoutRepeatsPlaysOnce) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48)), 10));
    // The object is not added to the list or kept here: once constructed it gets its updates from
    // the application. Twenty updates reach past the fourteenth, where a first repeat would be
    // heard.
    new SoundEcho(&sound, 1.0f, 12.5f, 1.0f, 0, 0.25f);
    const std::vector<float> heard = StepAndListen(20);
    EXPECT_EQ(heard[0], 0.25f);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i], 0.0f) << i;
}

TEST_F(SoundVoices, ASoundThatGoesTakesItsPendingPlaysAlong) {
    {
        Sound sound;
        ASSERT_TRUE(sound.Load(Name(Dc("s", 8192, 48)), 10));
        sound.PlayEchoed(1.0f);
        DelaySound(2);
        sound.Play(1.0f);
        EXPECT_EQ(audio->mUpdateList.mCount, 2);
    }
    // Twenty updates cover the moments at which the destroyed sound's plays were due: 1 and 14 for
    // the echo, 2 for the delayed play.
    EXPECT_EQ(StepAndListen(20), std::vector<float>(20, 0.0f));
    EXPECT_EQ(audio->mUpdateList.mCount, 0);
}

}  // namespace
