/*
 * Tests the sound module by comparing what it mixes with reference clips that are encoded at run
 * time and decoded independently. Most tests use a fixture that plays the part of the audio
 * device: it pulls output from a mixer, appends it to one growing buffer and then runs the
 * module's update, so time advances only as frames are pulled and positions in the buffer serve as
 * timestamps. The remaining tests run the module without a mixer or on an SDL audio device. Sound
 * ids follow creation order, and many expectations rely on that after a fresh start.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SineOgg.h"
#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"
#include "sound/Sound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = 1024;  // output frames consumed per game frame
// A streaming half is 32768 bytes; a stereo frame of 16-bit samples takes 4, which gives 8192
// frames or about 0.186 s at 44100 Hz.
constexpr int kHalfFrames = 32768 / 4;

struct Clip {
    std::vector<unsigned char> ogg;
    DecodedClip pcm;
};

// The reference samples come from decoding the encoded bytes, not from the sine itself. Vorbis is
// lossy, so only the decoded form can be compared sample by sample with the module's output.
Clip makeClip(const SineClip& shape) {
    Clip clip;
    clip.ogg = encodeSineOgg(shape);
    clip.pcm = decodeOgg(clip.ogg);
    return clip;
}

// Generated once per test program.
const Clip& effectClip() {  // a quarter second, stereo
    // 0.25 s at 44100 Hz asks for 11025 frames, a little more than one streaming half of 8192.
    static Clip clip = makeClip({1000.0, 0.25, kRate, 2, 0.5f, 0});
    return clip;
}
const Clip& toneClip() {  // one second, stereo
    static Clip clip = makeClip({1000.0, 1.0, kRate, 2, 0.5f, 0});
    return clip;
}
const Clip& streamClip() {  // 1.3 s: its end falls inside a half
    // 1.3 s asks for 57330 frames: six halves of 8192 take 49152, and the last 8178 end just short
    // of a full seventh.
    static Clip clip = makeClip({330.0, 1.3, kRate, 2, 0.6f, 0});
    return clip;
}
const Clip& tinyClip() {  // shorter than a streaming half
    // 0.05 s asks for 2205 frames, so a looping stream has to wrap several times to fill a single
    // half of 8192.
    static Clip clip = makeClip({880.0, 0.05, kRate, 2, 0.6f, 0});
    return clip;
}
const Clip& longClip() {  // over 500000 bytes of Ogg data: the loader streams it
    // 14 s at 320000 bits per second is about 560000 bytes, which keeps the clip above the 500000
    // that its user asserts.
    static Clip clip = makeClip({220.0, 14.0, kRate, 2, 0.5f, 320000});
    return clip;
}

// With no samples the encoder still writes the three headers and ends the stream, so the result is
// Ogg data with nothing to play.
std::vector<unsigned char> headersOnlyOgg() { return encodeOgg({}, kRate, 2); }

std::vector<unsigned char> threeChannelOgg() {
    std::vector<float> samples(3 * 4410);
    // The integer division i / 3 is the frame number, so the three channels of a frame get the
    // same value.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * float(std::sin(0.05 * double(i / 3)));
    return encodeOgg(samples, kRate, 3);
}

// Drives the sound module on a mixer that the test pulls from, like the
// frame loop does with the audio device: each frame the device consumes some
// output, then updateSounds runs.
class SoundModuleTest : public testing::Test {
protected:
    void SetUp() override {
        initSoundWithMixer(&mixer);
        setSoundUpdatesEnabled(true);
    }
    void TearDown() override { shutdownSound(); }

    int add(const std::string& name, const std::vector<unsigned char>& ogg, bool streamed = false) {
        // Goes straight to createSound, which does not look for an existing name, so adding a name
        // twice gives two sounds.
        return createSound(name.c_str(), ogg.data(), int(ogg.size()), streamed);
    }

    // Output is pulled before the update runs, so whatever an update starts or changes is first
    // heard in the next frame. The time passed to updateSounds is exactly the time just mixed:
    // 1024 frames are about 23.2 ms.
    void frame(int frames = kFrame) {
        size_t at = out.size();
        out.resize(at + size_t(frames) * 2);
        mixer.mix(out.data() + at, frames);
        updateSounds(float(frames) / kRate);
    }
    void run(double seconds) {
        // Rounds to the nearest whole game frame, so the time really run can differ from the
        // request by up to half a frame: 0.5 s is 21.5 game frames and becomes 22, or 22528 output
        // frames.
        int frames = int(seconds * kRate / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) frame();
    }
    // Counts stereo frames, not samples. Tests take a mark before an action and later use it as
    // the start of the range to check.
    int mark() const { return int(out.size() / 2); }
    int16_t left(int f) const { return out[size_t(f) * 2]; }

    // The output from frame `from` on equals `clip` repeated (or once,
    // followed by silence) for `frames` frames.
    void expectClipAt(const DecodedClip& clip, int from, int frames, bool repeated) {
        // A failed ASSERT here leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_EQ(clip.channels, 2);
        ASSERT_LE(size_t(from + frames) * 2, out.size());
        const int n = clip.frames();
        for (int f = 0; f < frames; ++f) {
            // When repeated, the index wraps at the clip's length, so the clip must not be empty.
            // Otherwise it runs past the end, where zeros are expected.
            int i = repeated ? f % n : f;
            for (int c = 0; c < 2; ++c) {
                int16_t expected = i < n ? clip.samples[size_t(i) * 2 + c] : 0;
                ASSERT_EQ(out[size_t(from + f) * 2 + c], expected)
                    << "output frame " << from + f << " clip frame " << i;
            }
        }
    }

    // The range excludes `to` and must hold at least one frame, as the sum is divided by its
    // length.
    double rms(int from, int to, int channel) const {
        double sum = 0;
        for (int f = from; f < to; ++f) sum += double(out[size_t(f) * 2 + channel]) * out[size_t(f) * 2 + channel];
        return std::sqrt(sum / (to - from));
    }

    // Output frames where sound starts after at least 0.1 s of silence.
    std::vector<int> onsets() const {
        std::vector<int> found;
        // Starting with a full second of assumed silence lets a sound at output frame 0 count as
        // an onset.
        int silent = kRate;
        for (int f = 0; f < mark(); ++f) {
            if (left(f) == 0 && out[size_t(f) * 2 + 1] == 0) {
                ++silent;
                continue;
            }
            // 0.1 s is 4410 frames. The short runs of zeros where a sine crosses zero stay far
            // below that and do not split one play into several onsets.
            if (silent >= kRate / 10) found.push_back(f);
            silent = 0;
        }
        return found;
    }

    AudioMixer mixer{kRate, 2};
    std::vector<int16_t> out;
};

// The level the clip itself has on one channel. Tests multiply it by the expected attenuation to
// get the level the output should show. The clip must have frames, or the division has no meaning.
double referenceRms(const DecodedClip& clip, int channel) {
    double sum = 0;
    for (int f = 0; f < clip.frames(); ++f)
        sum += double(clip.samples[size_t(f) * 2 + channel]) * clip.samples[size_t(f) * 2 + channel];
    return std::sqrt(sum / clip.frames());
}

}  // namespace

TEST_F(SoundModuleTest, OneShotPlaysTheWholeDecodedClipThenEnds) {
    const Clip& clip = effectClip();
    ASSERT_TRUE(clip.pcm.ok);
    int id = add("sounds/click.ogg", clip.ogg);
    playEffect(id, false, 1.0f, 0.0f);
    EXPECT_TRUE(isSoundPlaying(id));
    // 22 game frames give 22528 output frames, about twice the clip, so the comparison covers both
    // the whole clip and the silence after it.
    run(0.5);
    expectClipAt(clip.pcm, 0, mark(), false);
    EXPECT_FALSE(isSoundPlaying(id));
}

TEST_F(SoundModuleTest, PlayingAPlayingSoundRestartsItFromTheBeginning) {
    const Clip& clip = toneClip();
    int id = add("tone", clip.ogg);
    playEffect(id, false, 1.0f, 0.0f);
    run(0.3);
    int restart = mark();
    // No stop comes first, and about 0.7 s of the tone is still left. Output from here must match
    // the clip from its first sample, with no remainder of the first play mixed in.
    playEffect(id, false, 1.0f, 0.0f);
    run(0.3);
    expectClipAt(clip.pcm, restart, mark() - restart, false);
}

// Volumes are in hundredths of a decibel, so the linear factor is 10^(volume / 2000). The expected
// volumes follow 4000 * gain - 4000: gain 0.03 gives -3880 and a factor of 10^-1.94. At 0.025 and
// below the result drops to -10000, which is silence. Pan weakens the channel on the opposite side
// by 10000 per unit: pan -0.5 takes 5000 off the right channel, a factor of 10^-2.5.
TEST_F(SoundModuleTest, GainAndPanFollowTheDecibelFormula) {
    struct Case {
        float gain, pan;
        int expectedVolume;
        double leftFactor, rightFactor;
    } cases[] = {
        {1.0f, 0.0f, 0, 1.0, 1.0},
        {0.5f, 0.0f, -2000, 0.1, 0.1},
        {0.03f, 0.0f, -3880, std::pow(10.0, -1.94), std::pow(10.0, -1.94)},
        {0.025f, 0.0f, -10000, 0.0, 0.0},
        {0.02f, 0.0f, -10000, 0.0, 0.0},
        {2.0f, 0.0f, 0, 1.0, 1.0},  // above full volume is full volume
        {1.0f, 1.0f, 0, 0.0, 1.0},
        {1.0f, -0.5f, 0, 1.0, std::pow(10.0, -2.5)},
        {0.5f, 0.25f, -2000, 0.1 * std::pow(10.0, -1.25), 0.1},
    };
    const Clip& clip = toneClip();
    const double fullLeft = referenceRms(clip.pcm, 0), fullRight = referenceRms(clip.pcm, 1);
    int id = add("tone", clip.ogg);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << " pan " << c.pan);
        int start = mark();
        // The tone lasts 1 s and each case runs 0.5 s, so each case after the first restarts a
        // sound that is still playing, and the measured range holds no silence from the clip's
        // end.
        playEffect(id, false, c.gain, c.pan);
        EXPECT_EQ(soundVoiceVolume(id), c.expectedVolume);
        run(0.5);
        double expectedLeft = fullLeft * c.leftFactor, expectedRight = fullRight * c.rightFactor;
        // One percent covers measuring only part of the tone. The fixed 0.6 covers rounding to
        // whole sample values and gives the silent cases, where the relative part is zero, some
        // room.
        EXPECT_NEAR(rms(start, mark(), 0), expectedLeft, expectedLeft * 0.01 + 0.6);
        EXPECT_NEAR(rms(start, mark(), 1), expectedRight, expectedRight * 0.01 + 0.6);
    }
}

TEST_F(SoundModuleTest, SchedulesCountDownOnlyWhileTheSoundIsSilent) {
    const int clipFrames = effectClip().pcm.frames();
    const double length = double(clipFrames) / kRate;
    struct Case {
        const char* what;
        bool playFirst;
        float interval, extra;
        // Seconds from the start to the first play, then the silences between
        // the end of one play and the start of the next.
        std::vector<double> waits;
    } cases[] = {
        {"first after interval, then interval + extra after each end", false, 0.5f, 0.3f, {0.5, 0.8, 0.8}},
        {"already playing: the countdown waits for the end", true, 0.1f, 0.2f, {0.0, 0.1, 0.3}},
        {"no extra", false, 0.2f, 0.0f, {0.2, 0.2, 0.2, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture has already started the module. Starting it again per case brings the ids
        // back to 0 and drops the previous schedule, and clearing the output puts each case's
        // start at frame 0.
        shutdownSound();
        out.clear();
        initSoundWithMixer(&mixer);
        setSoundUpdatesEnabled(true);
        int id = add("sounds/drip.ogg", effectClip().ogg);
        if (c.playFirst) playEffect(id, false, 1.0f, 0.0f);
        scheduleEffect(id, c.interval, c.extra, 1.0f, 0.0f);
        double total = 0;
        for (double w : c.waits) total += w + length;
        // The extra 0.1 s makes room for the delays that add up over the plays, yet is shorter
        // than the smallest wait that could follow, 0.2 s, so no further play slips into the
        // count.
        run(total + 0.1);

        std::vector<int> found = onsets();
        ASSERT_EQ(found.size(), c.waits.size());
        for (size_t i = 0; i < found.size(); ++i) {
            // An onset plus the clip's length is the end of that play. For the first play the wait
            // is measured from the start of the output.
            int previousEnd = i == 0 ? 0 : found[i - 1] + clipFrames;
            double wait = double(found[i] - previousEnd) / kRate;
            // Updates come every 23 ms: the end of a play is noticed at the
            // next one, the countdown starts at the one after and the play at
            // the first update after it has run out.
            EXPECT_GE(wait, c.waits[i] - 0.002) << "play " << i;
            // Three game frames of 1024 are 3072 output frames, about 70 ms.
            EXPECT_LE(wait, c.waits[i] + 3.0 * kFrame / kRate) << "play " << i;
        }
    }
}

TEST_F(SoundModuleTest, StopSoundCancelsTheSchedule) {
    int id = add("drip", effectClip().ogg);
    scheduleEffect(id, 0.1f, 0.0f, 1.0f, 0.0f);
    // The play starts soon after 0.1 s and lasts 0.25 s, so it is still sounding at this point and
    // stopSound has both a voice and a schedule to end.
    run(0.2);
    ASSERT_TRUE(isSoundPlaying(id));
    stopSound(id);
    EXPECT_FALSE(isSoundPlaying(id));
    int stopped = mark();
    // Many times the 0.1 s interval, so a schedule that outlived the stop would be heard.
    run(1.5);
    for (int f = stopped; f < mark(); ++f) ASSERT_EQ(left(f), 0) << "frame " << f;
}

TEST_F(SoundModuleTest, ScheduledVolumeAndPanApply) {
    int id = add("drip", toneClip().ogg);
    // The extra 5 s keeps a second play out of the test, and the tone lasts long enough to be
    // sounding still when the volume is read.
    scheduleEffect(id, 0.05f, 5.0f, 0.5f, -1.0f);
    run(0.6);
    ASSERT_TRUE(isSoundPlaying(id));
    EXPECT_EQ(soundVoiceVolume(id), -2000);
    int from = onsets().at(0);
    EXPECT_NEAR(rms(from, mark(), 0), referenceRms(toneClip().pcm, 0) * 0.1, referenceRms(toneClip().pcm, 0) * 0.002);
    // Pan -1 must silence the right channel completely, hence the exact zero. On the left, gain
    // 0.5 means -2000, a tenth of the clip's level.
    EXPECT_EQ(rms(from, mark(), 1), 0.0);
}

TEST_F(SoundModuleTest, IdsOutOfRangeChangeNothing) {
    int looping = add("loop", toneClip().ogg);
    int scheduled = add("sched", effectClip().ogg);
    playEffect(looping, true, 1.0f, 0.0f);
    scheduleEffect(scheduled, 0.3f, 0.0f, 1.0f, 0.0f);
    // Covers both sides of the valid range: soundCount() is the first id past the end, and INT_MIN
    // the most extreme negative value.
    for (int bad : {-1, soundCount(), soundCount() + 7, INT_MIN}) {
        SCOPED_TRACE(bad);
        stopSound(bad);
        playEffect(bad, true, 1.0f, 0.0f);
        scheduleEffect(bad, 0.0f, 0.0f, 1.0f, 0.0f);
        playMusic(bad, true, 1.0f);
        EXPECT_FALSE(isSoundPlaying(bad));
        // A rejected id must not take the music channel either.
        EXPECT_EQ(currentMusicId(), -1);
    }
    EXPECT_TRUE(isSoundPlaying(looping));
    // The scheduled play starts shortly after 0.3 s and lasts 0.25 s, so at about 0.51 s it must
    // be sounding. One of the calls above scheduled a bad id at interval 0, which must not have
    // touched this countdown.
    run(0.5);
    EXPECT_TRUE(isSoundPlaying(scheduled)) << "the schedule survived";
}

TEST_F(SoundModuleTest, UpdatesWaitForTheEnableFlag) {
    setSoundUpdatesEnabled(false);
    int id = add("drip", effectClip().ogg);
    scheduleEffect(id, 0.05f, 0.0f, 1.0f, 0.0f);
    // Ten times the interval passes with updates disabled. The countdown must not advance, and
    // once updates are enabled the sound starts within the next 0.2 s.
    run(0.5);
    EXPECT_FALSE(isSoundPlaying(id));
    setSoundUpdatesEnabled(true);
    run(0.2);
    EXPECT_TRUE(isSoundPlaying(id));
}

TEST_F(SoundModuleTest, OutputIsSilentWithoutFocus) {
    int id = add("tone", toneClip().ogg);
    // Looping keeps the voice alive through the silent stretch, so the sound can be heard again
    // when focus returns.
    playEffect(id, true, 1.0f, 0.0f);
    setSoundFocus(false);
    int from = mark();
    run(0.2);
    EXPECT_EQ(rms(from, mark(), 0), 0.0);
    setSoundFocus(true);
    from = mark();
    run(0.2);
    // A sine at half of full scale has an RMS near 11600, so 1000 tells sound from silence without
    // depending on the exact level.
    EXPECT_GT(rms(from, mark(), 0), 1000.0);
}

// ----------------------------------------------------------------- registry

TEST_F(SoundModuleTest, NamesMapToTheFirstIdInCreationOrder) {
    const auto& ogg = effectClip().ogg;
    EXPECT_EQ(add("a", ogg), 0);
    EXPECT_EQ(add("b", ogg), 1);
    EXPECT_EQ(add("a", ogg), 2) << "createSound itself always registers";
    EXPECT_EQ(add("", ogg), 3);
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"a", 0}, {"b", 1}, {"", 3}, {"A", -1}, {"c", -1}};
    for (const Case& c : cases) EXPECT_EQ(findSound(c.name), c.id) << c.name;
    EXPECT_EQ(soundCount(), 4);
}

// A clip decoded ahead of its registration is what the registration of its
// name plays, whatever bytes that registration is given; it takes its id
// only then. A clip that does not decode, one whose name is registered
// already and one dropped before registration are not kept.
TEST_F(SoundModuleTest, PreparedClipsAreTakenByTheirRegistration) {
    const Clip& effect = effectClip();
    const Clip& tone = toneClip();
    const unsigned char junk[] = {1, 2, 3};
    EXPECT_EQ(add("first", effect.ogg), 0);
    prepareSound("b", effect.ogg.data(), int(effect.ogg.size()), false);
    // Prepared after "b" but registered before it: ids must follow the order of registration, so
    // "a" gets 1. It is also prepared as a stream, while its registration asks for none.
    prepareSound("a", tone.ogg.data(), int(tone.ogg.size()), true);
    prepareSound("bad", junk, 3, false);
    prepareSound("first", tone.ogg.data(), int(tone.ogg.size()), false);
    prepareSound("dropped", effect.ogg.data(), int(effect.ogg.size()), false);
    EXPECT_EQ(soundCount(), 1) << "preparing registers nothing";
    EXPECT_EQ(findSound("b"), -1);

    // The junk bytes do not decode, so any sound heard from these two ids can only come from the
    // prepared clips.
    EXPECT_EQ(createSound("a", junk, 3, false), 1);
    EXPECT_EQ(createSound("b", junk, 3, false), 2);
    int from = mark();
    playEffect(1, false, 1.0f, 0.0f);
    run(1.5);
    expectClipAt(tone.pcm, from, tone.pcm.frames(), false);
    from = mark();
    playEffect(2, false, 1.0f, 0.0f);
    run(0.5);
    expectClipAt(effect.pcm, from, mark() - from, false);

    // The failed trial left nothing: the registration decodes its own bytes.
    EXPECT_EQ(add("bad", effect.ogg), 3);
    from = mark();
    playEffect(3, false, 1.0f, 0.0f);
    run(0.5);
    expectClipAt(effect.pcm, from, mark() - from, false);

    dropPreparedSounds();
    // "dropped" lost its clip in dropPreparedSounds; "first" never had one kept, as its name was
    // registered when it was prepared. Registering either with junk must therefore give a silent
    // sound.
    for (const char* name : {"dropped", "first"}) {
        const int id = createSound(name, junk, 3, false);
        playEffect(id, false, 1.0f, 0.0f);
        EXPECT_FALSE(isSoundPlaying(id)) << name << ": no prepared clip, and its own bytes do not decode";
    }
}

TEST_F(SoundModuleTest, ConcurrentLoadersRegisterEachNameOnce) {
    const auto& ogg = effectClip().ogg;
    const int names = 24;
    auto loader = [&](bool reversed) {
        for (int i = 0; i < names; ++i) {
            std::string name = "sounds/s" + std::to_string(reversed ? names - 1 - i : i) + ".ogg";
            // Held over both the lookup and the creation. Without it the two threads could both
            // find a name absent and register it twice. It is released after each name, so the
            // loaders can interleave.
            SoundRegistryLock lock;
            if (findSound(name.c_str()) < 0) createSound(name.c_str(), ogg.data(), int(ogg.size()), false);
        }
    };
    // One loader goes up and the other down through the same 24 names, so they start on different
    // names and meet on the way.
    std::thread first(loader, false), second(loader, true);
    // Meanwhile the main thread plays whatever already exists.
    for (int i = 0; i < 200; ++i) {
        int count = soundCount();
        if (count > 0) playEffect(i % count, false, 0.5f, 0.0f);
        // Small blocks of 64 frames make the main thread call into the mixer and the updates often
        // while sounds are being added.
        frame(64);
    }
    first.join();
    second.join();
    EXPECT_EQ(soundCount(), names);
    for (int i = 0; i < names; ++i) {
        int id = findSound(("sounds/s" + std::to_string(i) + ".ogg").c_str());
        EXPECT_GE(id, 0);
        // Together with the count of 24, distinct ids show that each name was registered exactly
        // once.
        for (int j = 0; j < i; ++j) EXPECT_NE(id, findSound(("sounds/s" + std::to_string(j) + ".ogg").c_str()));
    }
}

TEST(SoundWithoutDevice, KeepsIdsInStepAndDoesNothingElse) {
    // Not on the fixture, so this test starts and shuts down the module itself. Without a mixer,
    // createSound must still hand out consecutive ids, even for undecodable or null data, because
    // callers keep using those numbers.
    initSoundWithMixer(nullptr);
    setSoundUpdatesEnabled(true);
    EXPECT_FALSE(soundAvailable());
    const auto& ogg = effectClip().ogg;
    const unsigned char junk[] = {1, 2, 3};
    EXPECT_EQ(createSound("a", ogg.data(), int(ogg.size()), false), 0);
    EXPECT_EQ(createSound("b", junk, 3, false), 1);
    EXPECT_EQ(createSound("c", nullptr, 0, true), 2);
    EXPECT_EQ(findSound("b"), 1);
    EXPECT_EQ(soundCount(), 3);

    playEffect(0, true, 1.0f, 0.0f);
    scheduleEffect(1, 0.0f, 0.0f, 1.0f, 0.0f);
    playMusic(2, true, 1.0f);
    playLastMusic();
    updateSounds(1.0f);
    // Two updates of a whole second each give the schedule with interval 0 every chance to start,
    // and still nothing may play.
    updateSounds(1.0f);
    for (int id = 0; id < 3; ++id) EXPECT_FALSE(isSoundPlaying(id)) << id;
    EXPECT_EQ(currentMusicId(), -1);
    EXPECT_EQ(pendingMusicId(), -1);
    stopAllSounds();
    EXPECT_EQ(createSound("d", ogg.data(), int(ogg.size()), false), 3);
    shutdownSound();
}

// ------------------------------------------------------------- bad content

TEST_F(SoundModuleTest, DamagedOggDataIsRefusedOrPlaysSafely) {
    const std::vector<unsigned char>& good = effectClip().ogg;
    auto slice = [&](size_t n) {
        return std::vector<unsigned char>(good.begin(), good.begin() + long(std::min(n, good.size())));
    };
    std::vector<unsigned char> garbage(4096);
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed yields the same bytes on each run, so a
    // failure can be repeated. The top byte is used because the low bits of such a generator
    // follow short patterns.
    for (auto& b : garbage) b = (seed = seed * 1103515245u + 12345u) >> 24;
    std::vector<unsigned char> oggsGarbage = garbage;
    std::copy_n("OggS", 4, oggsGarbage.begin());
    std::vector<unsigned char> flipped = good;
    // Bytes before 4000 stay intact and every 97th one after that changes. Ogg pages carry a
    // checksum, so a page hit this way no longer matches its own.
    for (size_t i = 4000; i < flipped.size(); i += 97) flipped[i] ^= 0x5a;
    std::vector<unsigned char> flippedHeaders = good;
    for (size_t i = 40; i < 3000 && i < flippedHeaders.size(); i += 53) flippedHeaders[i] ^= 0xff;

    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    } cases[] = {
        {"empty", {}},
        {"random bytes", garbage},
        {"page magic then random bytes", oggsGarbage},
        {"cut inside the first header", slice(30)},
        {"cut inside the codebooks", slice(2000)},
        {"cut in the middle of the audio", slice(good.size() / 2)},
        {"all but the last byte", slice(good.size() - 1)},
        {"damaged audio packets", flipped},
        {"damaged headers", flippedHeaders},
        {"headers without audio", headersOnlyOgg()},
    };
    for (const Case& c : cases) {
        for (bool streamed : {false, true}) {
            for (bool loop : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.what << (streamed ? " streamed" : "") << (loop ? " looping" : ""));
                int expectedId = soundCount();
                int id = createSound(c.what, c.data.data(), int(c.data.size()), streamed);
                // Damaged data still gets the next id in order; refusing the content must not
                // shift the numbering.
                ASSERT_EQ(id, expectedId);
                playEffect(id, loop, 1.0f, 0.0f);
                run(0.6);
                stopSound(id);
                EXPECT_FALSE(isSoundPlaying(id));
                // Whatever played ended by itself unless it loops.
                if (!loop) {
                    int id2 = createSound(c.what, c.data.data(), int(c.data.size()), streamed);
                    playEffect(id2, false, 1.0f, 0.0f);
                    // Long enough for the undamaged length even when streamed: 11025 frames, two
                    // halves of 8192 and one game frame of 1024 make 28433, while 1.0 s runs
                    // 44032.
                    run(1.0);
                    EXPECT_FALSE(isSoundPlaying(id2));
                }
            }
        }
    }
}

TEST_F(SoundModuleTest, BuffersThatCannotBeMadeAreLoggedAndStaySilent) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    setLogEchoToStderr(false);
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    } cases[] = {{"three channels", threeChannelOgg()}, {"no samples", headersOnlyOgg()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        int id = add(c.what, c.data);
        // Each buffer that cannot be made must log exactly two lines, the error code first and
        // then one that names the sound.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "CreateSoundBuffer Failed with error code: -2147024809");
        EXPECT_NE(lines[1].find(std::string("Sound ") + c.what), std::string::npos) << lines[1];
        playEffect(id, true, 1.0f, 0.0f);
        EXPECT_FALSE(isSoundPlaying(id));
        int from = mark();
        run(0.1);
        EXPECT_EQ(rms(from, mark(), 0), 0.0);
    }
    setLogSink(nullptr);
    setLogEchoToStderr(true);
}

// A chained file (Ogg streams one after the other) whose next part has
// another layout cannot go on through the same voice: the clip ends where the
// layout changes. A next part of the same layout plays on.
TEST_F(SoundModuleTest, ChainedClipEndsWhereTheLayoutChanges) {
    // The two parts get serial numbers 1 and 2, as the streams of a chained file must differ in
    // them.
    const std::vector<unsigned char> first = encodeSineOgg({1000.0, 0.25, kRate, 2, 0.5f, 0}, 1);
    struct Case {
        const char* what;
        SineClip next;
        bool playsOn;
    } cases[] = {
        {"same layout", {500.0, 0.25, kRate, 2, 0.5f, 0}, true},
        {"another sample rate", {500.0, 0.25, kRate / 2, 2, 0.5f, 0}, false},
        {"another channel count", {500.0, 0.25, kRate, 1, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> chained = first;
        const std::vector<unsigned char> next = encodeSineOgg(c.next, 2);
        // decodeOgg appends samples of any later part without looking at its layout, so for the
        // cases that must end early the reference is the first part alone.
        chained.insert(chained.end(), next.begin(), next.end());
        // The reference decoder reads on through every part.
        const DecodedClip expected = decodeOgg(c.playsOn ? chained : first);
        ASSERT_TRUE(expected.ok);
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (streamed ? ", streamed" : ""));
            const int id = add("chained.ogg", chained, streamed);
            const int from = mark();
            playEffect(id, false, 1.0f, 0.0f);
            run(1.0);
            // The comparison runs to the end of the output, so where the clip has to stop, silence
            // is checked as well.
            expectClipAt(expected, from, mark() - from, false);
            EXPECT_FALSE(isSoundPlaying(id));
        }
    }
}

// ---------------------------------------------------------------- streaming

TEST_F(SoundModuleTest, LoopingStreamsContinueWithoutAGap) {
    // The first clip wraps in the middle of a half. The second is shorter than a half, so its
    // wraps come several to one refill.
    for (const Clip* clip : {&streamClip(), &tinyClip()}) {
        SCOPED_TRACE(clip->pcm.frames());
        shutdownSound();
        out.clear();
        initSoundWithMixer(&mixer);
        setSoundUpdatesEnabled(true);
        int id = add("music/loop.ogg", clip->ogg, true);
        playEffect(id, true, 1.0f, 0.0f);
        // 181 game frames are 185344 output frames: a little over three rounds of the 57330-frame
        // clip and about 84 of the 2205-frame one.
        run(4.2);
        expectClipAt(clip->pcm, 0, mark(), true);
        EXPECT_TRUE(isSoundPlaying(id));
    }
}

TEST_F(SoundModuleTest, LongStreamPlaysOnceThenStopsAndReplaysFromItsStart) {
    const Clip& clip = longClip();
    ASSERT_GT(clip.ogg.size(), 500000u);
    const int n = clip.pcm.frames();
    int id = add("music/theme.ogg", clip.ogg, true);
    playEffect(id, false, 1.0f, 0.0f);
    int endedAt = -1;
    // The limit of one second past the clip ends the loop even if the sound never stops.
    while (mark() < n + kRate) {
        frame();
        if (endedAt < 0 && !isSoundPlaying(id)) endedAt = mark();
    }
    expectClipAt(clip.pcm, 0, endedAt, false);
    // Data, then at most one half of silence, stopping at the second half
    // change after the data ran out.
    EXPECT_GE(endedAt, n);
    // The allowance is 2 * 8192 + 1024 = 17408 frames, about 0.39 s after the last sample.
    EXPECT_LE(endedAt, n + 2 * kHalfFrames + kFrame);

    int replay = mark();
    playEffect(id, false, 1.0f, 0.0f);
    run(1.0);
    expectClipAt(clip.pcm, replay, mark() - replay, false);
}

// A long clip stored in a file among other bytes (as in a bundle) streams
// from its place in the file and sounds exactly as the same clip from
// memory. A file cut short while it plays ends the sound early and safely.
TEST_F(SoundModuleTest, StreamsReadFromTheirPlaceInAFileAsTheyPlay) {
    const Clip& clip = streamClip();
    const int n = clip.pcm.frames();
    // The process id keeps test programs that run at the same time from writing to the same file.
    const std::string file = std::filesystem::temp_directory_path().string() + "/tw-stream-" +
                             std::to_string(::getpid()) + ".bin";
    const std::vector<unsigned char> before(1234, 0x5A), after(777, 0xA5);
    {
        // This stream hides the fixture's output buffer of the same name. The block ends its life,
        // which flushes and closes the file before the module opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(before.data()), std::streamsize(before.size()));
        out.write(reinterpret_cast<const char*>(clip.ogg.data()), std::streamsize(clip.ogg.size()));
        out.write(reinterpret_cast<const char*>(after.data()), std::streamsize(after.size()));
    }
    // The clip starts at byte 1234. The filler on both sides is not Ogg data, so reading from a
    // wrong offset would not give the expected samples.
    const int64_t offset = int64_t(before.size()), length = int64_t(clip.ogg.size());

    int id = createStreamedSound("music/from-file.ogg", file, offset, length);
    EXPECT_EQ(findSound("music/from-file.ogg"), id);
    playEffect(id, false, 1.0f, 0.0f);
    while (mark() < n + kRate) frame();
    expectClipAt(clip.pcm, 0, n, false);
    EXPECT_FALSE(isSoundPlaying(id));
    // Played again: from its first sample, read from the file again.
    int replay = mark();
    playEffect(id, false, 1.0f, 0.0f);
    run(0.5);
    expectClipAt(clip.pcm, replay, mark() - replay, false);

    // The file loses its clip's second half while the sound plays: what was
    // already decoded plays, then the sound ends.
    stopSound(id);
    playEffect(id, false, 1.0f, 0.0f);
    // The sound is already playing when the file shrinks to the leading filler plus half of the
    // clip, so later refills meet the new end of the file.
    std::filesystem::resize_file(file, std::uintmax_t(offset + length / 2));
    int start = mark();
    while (mark() < start + n + kRate && isSoundPlaying(id)) frame();
    EXPECT_FALSE(isSoundPlaying(id));
    // Shows that the loop above ended because the sound did, not because it reached its limit.
    EXPECT_LT(mark() - start, n + kRate);

    // A range that cannot be opened leaves a silent sound that keeps its id.
    int missing = createStreamedSound("music/missing.ogg", file + ".gone", 0, length);
    // The failed open still uses up an id, the next one in order.
    EXPECT_EQ(missing, id + 1);
    playEffect(missing, false, 1.0f, 0.0f);
    EXPECT_FALSE(isSoundPlaying(missing));
    std::filesystem::remove(file);
}

TEST_F(SoundModuleTest, AStreamPlayedAgainStartsFromItsFirstSample) {
    struct Case {
        const char* what;
        const Clip* clip;
        bool stopFirst, firstLoop, secondLoop;
    } cases[] = {
        {"stopped, then played again", &streamClip(), true, true, true},
        {"played again while playing", &streamClip(), false, true, false},
        {"short clip: looping after once", &tinyClip(), false, false, true},
        {"short clip: once after looping", &tinyClip(), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shutdownSound();
        out.clear();
        initSoundWithMixer(&mixer);
        setSoundUpdatesEnabled(true);
        int id = add("music/loop.ogg", c.clip->ogg, true);
        playEffect(id, c.firstLoop, 1.0f, 0.0f);
        // About 39900 output frames. The 57330-frame clip is still in its first round, while the
        // 2205-frame clip played once has long ended, so its second play starts from a finished
        // sound.
        run(0.9);
        if (c.stopFirst) stopSound(id);
        int replay = mark();
        playEffect(id, c.secondLoop, 1.0f, 0.0f);
        run(c.secondLoop ? 2.0 : 0.3);
        // The looping replays run 2 s and so pass the clip's end. Those played once must give the
        // clip and then silence: repeats left in the buffer from an earlier looping play would
        // show up here.
        expectClipAt(c.clip->pcm, replay, mark() - replay, c.secondLoop);
    }
}

// -------------------------------------------------------------------- music

class MusicTest : public SoundModuleTest {
protected:
    void SetUp() override {
        // The base class starts the module, so it has to run before sounds are added. The three
        // tones then have ids 0, 1 and 2, which the music tests use as plain numbers.
        SoundModuleTest::SetUp();
        for (const char* name : {"music/a.ogg", "music/b.ogg", "music/c.ogg"}) add(name, toneClip().ogg);
    }
};

TEST_F(MusicTest, CategoryVolumesMultiplyTheRequestedGainOnce) {
    // Sound 0 is played as the music, sound 1 as an effect, sound 2 as
    // the music first and then, once it has ended, as an effect.
    struct Case {
        const char* what;
        float music, effects, gain;
        int expectedMusic, expectedEffect;
    } cases[] = {
        {"full volumes", 1.0f, 1.0f, 1.0f, 0, 0},
        {"half music, quarter effects", 0.5f, 0.25f, 1.0f, -2000, -3000},
        {"quieter request", 0.5f, 0.5f, 0.5f, -3000, -3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stopAllSounds();
        run(0.1);
        setCategoryVolumes(c.music, c.effects);
        // The category volume multiplies the gain before the conversion to hundredths of a
        // decibel: music 0.5 with gain 0.5 is 0.25, and 4000 * 0.25 - 4000 = -3000.
        playMusic(0, true, c.gain);
        playEffect(1, false, c.gain, 0.0f);
        EXPECT_EQ(soundVoiceVolume(0), c.expectedMusic);
        EXPECT_EQ(soundVoiceVolume(1), c.expectedEffect);
    }
    // A change while the music plays reaches it at once, once.
    setCategoryVolumes(0.75f, 0.5f);
    // The last case left a requested gain of 0.5, so the music is now at 0.75 * 0.5 = 0.375, which
    // is -2500. Multiplying onto the old product of 0.25 instead would give a lower volume.
    EXPECT_EQ(soundVoiceVolume(0), -2500);
    EXPECT_EQ(soundVoiceVolume(1), -3000);

    // The music of a moment ago plays as an effect at the effects volume.
    stopAllSounds();
    run(0.1);
    setCategoryVolumes(1.0f, 0.5f);
    const int jingle = add("music/jingle.ogg", effectClip().ogg);
    playMusic(jingle, false, 1.0f);
    EXPECT_EQ(soundVoiceVolume(jingle), 0);
    // The jingle lasts 0.25 s and does not loop, so by now it has ended and released the music
    // channel.
    run(0.5);
    ASSERT_EQ(currentMusicId(), -1);
    playEffect(jingle, false, 1.0f, 0.0f);
    EXPECT_EQ(soundVoiceVolume(jingle), -2000);
}

TEST_F(MusicTest, ANewMusicWaitsFor39FramesOfFadeFromFullVolume) {
    playMusic(0, true, 1.0f);
    run(0.1);
    playMusic(1, true, 1.0f);
    EXPECT_EQ(pendingMusicId(), 1);
    // Volume after n frames of fade: 40 per frame down to -1000, then 200
    // per frame down to -2000, then 1000 per frame until silence.
    const std::pair<int, int> ladder[] = {{1, -40},    {25, -1000}, {26, -1040}, {27, -1240},
                                          {31, -2040}, {32, -3040}, {38, -9040}};
    int frames = 0;
    // The cap of 100 frames stops the loop if the fade never ends. Until it does, the waiting
    // music must stay silent.
    while (isSoundPlaying(0) && frames < 100) {
        EXPECT_FALSE(isSoundPlaying(1)) << "frame " << frames;
        frame();
        ++frames;
        for (auto [n, volume] : ladder) {
            if (n == frames) {
                EXPECT_EQ(soundVoiceVolume(0), volume) << "after " << n << " frames";
            }
        }
    }
    EXPECT_EQ(frames, 39);
    EXPECT_TRUE(isSoundPlaying(1));
    EXPECT_EQ(currentMusicId(), 1);
    EXPECT_EQ(pendingMusicId(), -1);
}

TEST_F(MusicTest, TheLatestRequestReplacesThePendingMusic) {
    playMusic(0, true, 1.0f);
    frame();
    playMusic(1, true, 1.0f);
    run(0.2);
    // Nine frames into the fade. The new request takes the place of sound 1 without starting the
    // fade over.
    playMusic(2, true, 0.5f);
    EXPECT_EQ(pendingMusicId(), 2);
    playMusic(0, true, 1.0f);  // the fading music itself: nothing changes
    EXPECT_EQ(pendingMusicId(), 2);
    // 43 frames, more than the 30 or so left of the 39-frame fade. Sound 2 must then play at the
    // gain of its own request, 0.5 or -2000.
    run(1.0);
    EXPECT_EQ(currentMusicId(), 2);
    EXPECT_FALSE(isSoundPlaying(0));
    EXPECT_FALSE(isSoundPlaying(1));
    EXPECT_EQ(soundVoiceVolume(2), -2000);
}

TEST_F(MusicTest, StopAllSoundsWithAPendingMusicFollowsIdOrder) {
    struct Case {
        int playing, pending;
        bool pendingSurvives;
    } cases[] = {{0, 2, false}, {2, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fading " << c.playing << " pending " << c.pending);
        stopAllSounds();
        run(0.1);
        ASSERT_EQ(currentMusicId(), -1);
        playMusic(c.playing, true, 1.0f);
        frame();
        playMusic(c.pending, true, 1.0f);
        frame();
        stopAllSounds();
        EXPECT_FALSE(isSoundPlaying(c.playing));
        EXPECT_EQ(isSoundPlaying(c.pending), c.pendingSurvives);
        EXPECT_EQ(currentMusicId(), c.pendingSurvives ? c.pending : -1);
        EXPECT_EQ(pendingMusicId(), -1);
    }
}

TEST_F(MusicTest, LastMusicBeforeAnyIsSoundZeroAtSilence) {
    playLastMusic();
    EXPECT_EQ(currentMusicId(), 0);
    // The sound counts as playing even though its volume makes it inaudible.
    EXPECT_TRUE(isSoundPlaying(0));
    EXPECT_EQ(soundVoiceVolume(0), -10000);
    run(0.3);
    EXPECT_EQ(rms(0, mark(), 0), 0.0);
}

TEST_F(MusicTest, HandOverKeepsTheLastMusicStartedDirectly) {
    playMusic(0, true, 0.8f);
    // Sound 0 is still playing, so sound 1 has to wait for the fade and starts by hand-over. That
    // must not replace the remembered music: playLastMusic returns to sound 0 with its gain of
    // 0.8, which is -800.
    playMusic(1, true, 1.0f);
    run(1.0);
    ASSERT_EQ(currentMusicId(), 1);
    stopAllSounds();
    playLastMusic();
    EXPECT_EQ(currentMusicId(), 0);
    EXPECT_EQ(soundVoiceVolume(0), -800);
}

TEST_F(MusicTest, MusicThatEndsFreesTheChannel) {
    int shortMusic = add("music/jingle.ogg", effectClip().ogg);
    playMusic(shortMusic, false, 1.0f);
    EXPECT_EQ(currentMusicId(), shortMusic);
    // 17408 output frames against a clip of 11025, so the music has ended and an update has had
    // time to notice it.
    run(0.4);
    EXPECT_EQ(currentMusicId(), -1);
    playMusic(1, true, 1.0f);
    EXPECT_EQ(currentMusicId(), 1) << "no fade needed";
    EXPECT_TRUE(isSoundPlaying(1));
}

// ------------------------------------------------------------ audio device

TEST(SoundOnAudioDevice, PlaysInRealTimeOnTheDeviceThread) {
    // A driver chosen in the environment is kept. Otherwise SDL's dummy driver lets the test run
    // on machines without audio hardware.
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    initSound(nullptr);
    ASSERT_TRUE(soundAvailable());
    setSoundUpdatesEnabled(true);
    const Clip& effect = effectClip();
    const Clip& stream = streamClip();
    int click = createSound("click", effect.ogg.data(), int(effect.ogg.size()), false);
    int music = createSound("music", stream.ogg.data(), int(stream.ogg.size()), true);
    playMusic(music, true, 1.0f);
    playEffect(click, false, 1.0f, 0.0f);

    // The device consumes the clip at its own pace while the frame loop
    // refills the stream and notices the end of the effect.
    auto start = std::chrono::steady_clock::now();
    // Stays at -1 if the effect never ends, which then fails the lower bound below.
    double endedAfter = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        updateSounds(0.01f);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (endedAfter < 0 && !isSoundPlaying(click)) endedAfter = elapsed;
        // 0.6 s is more than the two halves of the stream hold, 16384 frames or about 0.37 s, so
        // the music can still be playing only if the updates have refilled it.
        if (endedAfter >= 0 && elapsed > 0.6) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The bounds around the clip's 0.25 s are wide because the device takes its data in blocks and
    // the thread sleeps between updates.
    EXPECT_GE(endedAfter, 0.2);
    EXPECT_LT(endedAfter, 2.0);
    EXPECT_TRUE(isSoundPlaying(music));
    shutdownSound();
    EXPECT_FALSE(soundAvailable());
}

TEST(SoundOnAudioDevice, WithoutAUsableDriverSoundsStillGetIds) {
    const char* previous = getenv("SDL_AUDIODRIVER");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer only tells whether the variable was set, and so whether to restore or remove it.
    std::string saved = previous ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    initSound(nullptr);
    EXPECT_FALSE(soundAvailable());
    const auto& ogg = effectClip().ogg;
    // Both a plain and a streamed sound must get their ids in order although the device failed to
    // open.
    EXPECT_EQ(createSound("a", ogg.data(), int(ogg.size()), false), 0);
    EXPECT_EQ(createSound("b", ogg.data(), int(ogg.size()), true), 1);
    setSoundUpdatesEnabled(true);
    playEffect(0, false, 1.0f, 0.0f);
    playMusic(1, true, 1.0f);
    updateSounds(0.1f);
    EXPECT_FALSE(isSoundPlaying(0));
    EXPECT_EQ(currentMusicId(), -1);
    shutdownSound();
    if (previous)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
