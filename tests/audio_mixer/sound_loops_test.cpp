// Loops, loop groups, streams, faders and ambient sounds over the offline
// mixer, stepped by a fake application's updates at 50 per second.

#include <string>
#include <vector>

#include "tests/support/audio_rig.h"

using namespace audiorig;

namespace {

// The tests play sounds of a constant sample value, 8192 or 0.25 of full scale, so a single mixed
// frame shows directly the level at which a loop or stream is playing. Two clocks are moved
// separately: Step runs the application updates on which fades advance, and the Mix calls move the
// audio alone. SoundStreams and Ambient build on this fixture, adding a music stream and an
// ambient sound that drives a loop. Many fades are checked by repeating their float arithmetic, so
// the levels can be compared for equality.
class SoundLoops : public AudioRig {
protected:
    void SetUp() override {
        AudioRig::SetUp();
        // Full music volume keeps the group factor out of the levels that the stream tests
        // compare.
        audio->SetMusicVolume(1.0f);
    }
};

TEST_F(SoundLoops, GoAndStopNest) {
    SoundLoop loop;
    ASSERT_TRUE(loop.Load(Name(Dc("l", 8192, 480))));
    struct Step {
        bool go;
        int count;
        bool playing;
    };
    // Each Go needs its own Stop: the loop keeps playing at count 1 and ends at 0. The last step
    // is one Stop too many, and the count has to stay at 0, not drop to -1.
    const Step steps[] = {{true, 1, true}, {true, 2, true}, {false, 1, true}, {false, 0, false}, {false, 0, false}};
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(index++);
        if (s.go)
            loop.Go();
        else
            loop.Stop();
        EXPECT_EQ(loop.mPlayCount, s.count);
        Mix(1000);  // longer than the sound: it loops
        EXPECT_EQ(loop.IsPlaying(), s.playing);
        EXPECT_EQ(MixOne(), s.playing ? 0.25f : 0.0f);
    }
    // A loop without a voice counts nothing but fade-ins.
    SoundLoop empty;
    empty.Go();
    empty.Stop();
    empty.FadeIn(0.5f);
    EXPECT_EQ(empty.mPlayCount, 1);
}

TEST_F(SoundLoops, AFadeInClimbsByItsStepUntilTheLevelPassesOne) {
    SoundLoop loop;
    ASSERT_TRUE(loop.Load(Name(Dc("l", 8192, 480))));
    loop.FadeIn(0.1f);
    EXPECT_EQ(loop.mPlayCount, 1);
    // The fade-in starts the loop at level zero; the level first rises on the next update.
    EXPECT_EQ(MixOne(), 0.0f);
    // Find gives the index in the update list, or -1 for an object that is not on it. The loop is
    // listed only while it fades.
    EXPECT_EQ(audio->mUpdateList.Find(&loop), 0);
    float level = 0.0f;
    int updates = 0;
    for (;;) {
        app.Step();
        ++updates;
        // The sum is built up as the fade builds it. Ten additions of 0.1f come to slightly more
        // than 1 in float, so the tenth update ends the fade, whereas the product 10 * 0.1f would
        // round to exactly 1 and not pass it.
        level = level + 0.1f;
        const float want = level > 1.0f ? 1.0f : level;
        ASSERT_EQ(MixOne(), 0.25f * want) << updates;
        if (level > 1.0f) break;
        // Bounds the loop in case the fade never ends.
        ASSERT_LT(updates, 20);
    }
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(audio->mUpdateList.Find(&loop), -1);
    // A second fade-in of a playing loop only counts.
    loop.FadeIn(0.1f);
    EXPECT_EQ(loop.mPlayCount, 2);
    EXPECT_EQ(MixOne(), 0.25f);
}

TEST_F(SoundLoops, AFadeOutEndsWithACountedStop) {
    struct Case {
        int starts;
        bool playingAfter;
    };
    // The fade-out takes back one start. With one start the count drops to 0 and the loop ends;
    // with two it drops to 1 and the loop goes on playing at level 0.
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.starts);
        SoundLoop loop;
        ASSERT_TRUE(loop.Load(Name(Dc("l", 8192, 480))));
        for (int i = 0; i < c.starts; ++i) loop.Go();
        // Steps of 0.25 are exact in binary, so the levels can be written out as plain numbers.
        loop.FadeOut(0.25f);
        const float want[] = {0.75f, 0.5f, 0.25f, 0.0f};
        for (float w : want) {
            app.Step();
            EXPECT_EQ(loop.mLevel, w);
            EXPECT_EQ(MixOne(), 0.25f * w);
        }
        EXPECT_EQ(loop.mPlayCount, c.starts - 1);
        EXPECT_EQ(loop.IsPlaying(), c.playingAfter);
        EXPECT_EQ(audio->mUpdateList.Find(&loop), -1);
    }
}

TEST_F(SoundLoops, LoopsLeavingTheListDoNotMakeItSkipTheNext) {
    SoundLoop first;
    SoundLoop second;
    ASSERT_TRUE(first.Load(Name(Dc("a", 8192, 480))));
    ASSERT_TRUE(second.Load(Name(Dc("b", 8192, 480))));
    first.Go();
    first.FadeOut(1.0f);  // ends on its first step
    // The first loop leaves the list in the middle of the walk, and the second moves up into its
    // place. If the walk then went on to the next index, the second would miss this update and
    // stay at 0, not reach 0.5.
    second.FadeIn(0.5f);
    app.Step();
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_EQ(second.mLevel, 0.5f);
    EXPECT_EQ(audio->mUpdateList.mCount, 1);
}

TEST_F(SoundLoops, AGroupGivesEachLoopAVoiceOfItsOwn) {
    SoundLoopGroup group;
    group.Load(Name(Dc("g", 8192, 480)), 3);
    ASSERT_EQ(group.mLoops.size(), 3u);
    // Each loop takes its voice out of the sound's pool, which is why the pool ends up empty.
    EXPECT_EQ(group.mSound.mVoices.mCount, 0);
    for (auto& loop : group.mLoops) {
        ASSERT_NE(loop->mLoopVoice.load(), nullptr);
        EXPECT_NE(loop->mLoopVoice.load()->mVoice, 0u);
        loop->Go();
    }
    Mix(1000);
    // Three separate voices add up to 3 * 0.25; loops sharing a voice would give less.
    EXPECT_EQ(MixOne(), 0.75f);

    // A source whose voices all play has none to give.
    Sound busy;
    ASSERT_TRUE(busy.Load(Name(Dc("busy", 8192, 48000)), 2));
    // Two plays occupy both voices that the limit of 2 allows, so nothing is left for a loop to
    // take.
    busy.Play(0.0f);
    busy.Play(0.0f);
    SoundLoopGroup starved;
    starved.Load(busy);
    // The group still makes its two loops, but without voices, so a loop's voice has to be checked
    // for null.
    ASSERT_EQ(starved.mLoops.size(), 2u);
    for (auto& loop : starved.mLoops) EXPECT_EQ(loop->mLoopVoice.load(), nullptr);
    // One free voice: the first loop takes it, and the pool makes the next.
    busy.mVoices[0]->Stop();
    SoundLoopGroup fed;
    fed.Load(busy);
    ASSERT_EQ(fed.mLoops.size(), 2u);
    EXPECT_NE(fed.mLoops[0]->mLoopVoice.load(), nullptr);
    EXPECT_NE(fed.mLoops[1]->mLoopVoice.load(), nullptr);
    EXPECT_EQ(busy.mVoices.mCount, 1);
}

// The levels of a fade of that many seconds from a level, one per update,
// until it ends.
std::vector<float> FadeLevels(float from, float seconds, bool in) {
    // At 50 updates per second, a fade of 0.5 s has a step of 1 / 25 = 0.04. The levels are summed
    // one by one, since multiplying the step would round differently and break the comparisons for
    // equality.
    const float step = 1.0f / (seconds * 50.0f);
    std::vector<float> levels;
    float level = from;
    for (;;) {
        level = level + (in ? step : -step);
        // The last level is cut to exactly 0 or 1 and is part of the list, so the length of the
        // list is the number of updates the fade takes.
        if (level <= 0.0f) {
            levels.push_back(0.0f);
            return levels;
        }
        if (level >= 1.0f) {
            levels.push_back(1.0f);
            return levels;
        }
        levels.push_back(level);
    }
}

// The stream is registered as the music stream, so it belongs to the music group and plays even
// while effects are muted.
class SoundStreams : public SoundLoops {
protected:
    void SetUp() override {
        SoundLoops::SetUp();
        ASSERT_TRUE(stream.Load(Name(Dc("m", 8192, 480))));
        audio->SetMusicStream(&stream);
    }
    // Faders on the list that are not yet ended.
    int LiveFaders() {
        int live = 0;
        for (int i = 0; i < audio->mUpdateList.mCount; ++i) {
            Object* object = audio->mUpdateList[i];
            // An ended fader can still be on the list, marked as killed, so counting the entries
            // alone would give too many.
            if (object->mID == kSoundStreamFaderID && !object->IsKilled()) ++live;
        }
        return live;
    }
    // The output after each update until the faders have ended.
    std::vector<float> Follow() {
        std::vector<float> heard;
        // The limit of 200 updates, 4 s of fading, turns a fader that never ends into a failed
        // comparison and not a hang.
        while (LiveFaders() > 0 && heard.size() < 200) {
            app.Step();
            // Dividing by the constant 0.25 is exact and leaves the stream's own volume.
            heard.push_back(MixOne() / 0.25f);
        }
        return heard;
    }
    SoundStream stream;
};

TEST_F(SoundStreams, FadesStepOncePerUpdate) {
    stream.FadeIn(0.5f);
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_EQ(MixOne(), 0.0f);
    const std::vector<float> in = Follow();
    EXPECT_EQ(in, FadeLevels(0.0f, 0.5f, true));
    EXPECT_EQ(in.size(), 25u);

    stream.FadeOut(0.5f);
    const std::vector<float> out = Follow();
    EXPECT_EQ(out, FadeLevels(1.0f, 0.5f, false));
    EXPECT_FALSE(stream.IsPlaying());

    // Zero and negative times finish on the first update.
    for (float seconds : {0.0f, -1.0f}) {
        stream.FadeIn(seconds);
        EXPECT_EQ(Follow(), std::vector<float>({1.0f}));
        stream.FadeOut(seconds);
        EXPECT_EQ(Follow(), std::vector<float>({0.0f}));
        EXPECT_FALSE(stream.IsPlaying());
    }
}

TEST_F(SoundStreams, AFadeOutDuringAFadeInStartsFromFullVolume) {
    stream.FadeIn(0.5f);
    // Five steps of 0.04 bring the stream to about 0.2. The fade-out nevertheless starts from 1,
    // so its first level is 1 - 1 / 12.5 = 0.92.
    for (int i = 0; i < 5; ++i) app.Step();
    stream.FadeOut(0.25f);
    const std::vector<float> out = Follow();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 1.0f - 1.0f / (0.25f * 50.0f));
    EXPECT_EQ(out, FadeLevels(1.0f, 0.25f, false));
    EXPECT_FALSE(stream.IsPlaying());
}

TEST_F(SoundStreams, AFadeInOfAPlayingStreamTurnsOnlyAFadeOutRound) {
    stream.Play(0.5f);
    // The stream already plays and is not fading out, so no fader is made and the volume stays at
    // 0.5, heard as 0.5 * 0.25 = 0.125.
    stream.FadeIn(1.0f);
    EXPECT_EQ(LiveFaders(), 0);
    EXPECT_EQ(MixOne(), 0.125f);

    // Title, level, title again within one fade: the wanted track comes back.
    stream.FadeOut(1.0f);
    // Ten steps of 0.02 bring the volume down to about 0.8. The fade-in then climbs from that
    // level, not from zero, so there is no jump.
    for (int i = 0; i < 10; ++i) app.Step();
    const std::vector<float> down = FadeLevels(1.0f, 1.0f, false);
    EXPECT_EQ(MixOne(), 0.25f * down[9]);
    stream.FadeIn(1.0f);
    const std::vector<float> up = Follow();
    EXPECT_EQ(up, FadeLevels(down[9], 1.0f, true));
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_EQ(MixOne(), 0.25f);
}

TEST_F(SoundStreams, AMutedEffectStreamStaysSilentWhileItsFaderRuns) {
    SoundStream effect;
    ASSERT_TRUE(effect.Load(Name(Dc("e", 8192, 480))));
    // Muting keeps the effect from starting, yet its fader is still created and runs to its end.
    // Both faders are therefore counted below, while only the music is heard.
    audio->mMute = true;
    effect.FadeIn(0.5f);
    stream.FadeIn(0.5f);  // music plays while muted
    EXPECT_FALSE(effect.IsPlaying());
    EXPECT_TRUE(stream.IsPlaying());
    EXPECT_EQ(LiveFaders(), 2);
    const std::vector<float> heard = Follow();
    EXPECT_EQ(heard, FadeLevels(0.0f, 0.5f, true));
    EXPECT_FALSE(effect.IsPlaying());
}

// Generators that count their calls' frames and write 0.25.
void CountA(int16_t* samples, unsigned frames, void* user) {
    for (unsigned i = 0; i < frames; ++i) samples[i] = 8192;
    *static_cast<unsigned*>(user) += frames;
}
// A function of its own, so the second Load passes both a different generator and a different
// counter, and b stays 0 if neither was taken.
void CountB(int16_t* samples, unsigned frames, void* user) { CountA(samples, frames, user); }

TEST_F(SoundStreams, AGeneratedStreamKeepsItsFirstGeneratorAndPlaysAsMusic) {
    unsigned a = 0;
    unsigned b = 0;
    SoundStreamDynamic song;
    audio->SetMusicStream(&song);
    ASSERT_TRUE(song.Load(CountA, &a));
    const unsigned voice = song.mVoice.load();
    // A second Load reports success but keeps the voice and the generator of the first.
    EXPECT_TRUE(song.Load(CountB, &b));
    EXPECT_EQ(song.mVoice.load(), voice);
    stream.Stop();
    // With the sound group at zero, only a voice in the music group can still be heard.
    audio->SetSoundVolume(0.0f);
    song.Play(1.0f);
    EXPECT_EQ(MixOne(), 0.25f);  // the music group
    EXPECT_GT(a, 0u);
    EXPECT_EQ(b, 0u);
}

TEST_F(SoundStreams, AStreamThatGoesTakesItsFaderAlong) {
    {
        // The stream is destroyed at the end of this block, long before its fade of 50 updates is
        // over. The steps that follow would reach a stream that no longer exists if its fader had
        // stayed on the list.
        SoundStream gone;
        ASSERT_TRUE(gone.Load(Name(Dc("g", 8192, 480))));
        gone.FadeIn(1.0f);
    }
    for (int i = 0; i < 5; ++i) app.Step();
    EXPECT_EQ(audio->mUpdateList.mCount, 0);
}

// The ambient sound holds only a pointer to the loop. The loop is declared first, so it is
// destroyed last and outlives its user.
class Ambient : public SoundLoops {
protected:
    void SetUp() override {
        SoundLoops::SetUp();
        ASSERT_TRUE(loop.Load(Name(Dc("hiss", 8192, 48000))));
        ambient.mLoop = &loop;
    }
    SoundLoop loop;
    AmbientSound ambient;
};

TEST_F(Ambient, ARequestRaisedOnceDiesAwayByHalves) {
    // Nothing raises the request again, so each update plays the current value and halves it: 1,
    // 0.5, 0.25, down to 1/512 on the tenth. The next half, 1/1024, is cut to zero, and the
    // eleventh update stops the loop.
    ambient.mRequest = 1.0f;
    float want = 1.0f;
    for (int update = 1; update <= 10; ++update) {
        SCOPED_TRACE(update);
        ambient.Update();
        EXPECT_TRUE(loop.IsPlaying());
        EXPECT_EQ(MixOne(), 0.25f * want);
        want = want * 0.5f;
    }
    EXPECT_EQ(ambient.mRequest, 0.0f);
    ambient.Update();
    EXPECT_FALSE(loop.IsPlaying());
    EXPECT_EQ(loop.mPlayCount, 0);
    EXPECT_EQ(MixOne(), 0.0f);
}

TEST_F(Ambient, ARequestRaisedEveryUpdateNeverRestartsTheLoop) {
    for (int update = 1; update <= 20; ++update) {
        // The update has halved the request to 0.25, and taking the maximum lifts it back to 0.5
        // without lowering a larger request.
        ambient.mRequest = std::max(ambient.mRequest, 0.5f);
        ambient.Update();
        Mix(99);
        EXPECT_EQ(MixOne(), 0.125f);
        // Each round mixes 99 + 1 = 100 frames, so the position must keep growing by that much. A
        // restart would set it back, and 2000 frames in all are too few to wrap round a sound of
        // 48000.
        EXPECT_EQ(loop.mLoopVoice.load()->GetPosition(), static_cast<float>(100.0 * update / 48000.0));
    }
    EXPECT_EQ(loop.mPlayCount, 1);
}

TEST_F(Ambient, NothingHappensWhileTheApplicationQuits) {
    app.quitting = true;
    ambient.mRequest = 1.0f;
    ambient.Update();
    EXPECT_FALSE(loop.IsPlaying());
    // The request is not even halved, so the update did nothing at all.
    EXPECT_EQ(ambient.mRequest, 1.0f);
}

TEST_F(Ambient, AQuickSoundPlaysOncePerRunOfRequests) {
    Sound sound;
    ASSERT_TRUE(sound.Load(Name(Dc("q", 8192, 48000)), 10));
    AmbientQuickSound quick;
    quick.mSound = &sound;
    // The requests form two runs, separated by one update without any. Only the first update of a
    // run plays the sound, so the voice count rises at indexes 0 and 3.
    const bool requests[] = {true, true, false, true, true, true};
    const int voices[] = {1, 1, 1, 2, 2, 2};
    // Nothing is mixed inside this loop, so the first play has not ended when the second run
    // starts, and the second play needs a new voice.
    for (int i = 0; i < 6; ++i) {
        if (requests[i]) quick.mRequest = 0.5f;
        quick.Update();
        EXPECT_EQ(sound.mVoices.mCount, voices[i]) << i;
    }
    EXPECT_EQ(MixOne(), 0.25f);  // two plays of 0.5
}

}  // namespace
