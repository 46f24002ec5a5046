/*
 * Exercises AudioMixer without a sound device by pulling mixed samples straight into a vector and
 * comparing them with computed values. A test creates a mixer, fills a buffer between lock and
 * unlock, starts it with play, and then pulls output, which is what moves the play cursors.
 * Samples are interleaved 16-bit values; buffer sizes, lock ranges and cursors count bytes, while
 * mixing counts frames. Nothing is shared between tests, since each builds its own mixer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/AudioMixer.h"

namespace {

constexpr int kRate = 44100;

// Fills a buffer with a sine of the given frequency in every channel.
AudioBuffer* sineBuffer(AudioMixer& mixer, int channels, int rate, int frames, double frequency, double amplitude) {
    int result = 0;
    // Two bytes per 16-bit sample, so a stereo frame takes four bytes.
    AudioBuffer* buffer = mixer.createBuffer(channels, rate, frames * channels * 2, &result);
    if (!buffer) return nullptr;
    auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, buffer->sizeBytes()));
    // The phase advances by the buffer's own rate, so the tone has the requested pitch only when
    // it is played back at that rate.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[f * channels + c] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * f / rate)));
    buffer->unlock();
    return buffer;
}

// Uses the mixers' output rate, so no resampling alters the values and tests can compare output
// samples exactly.
AudioBuffer* constantBuffer(AudioMixer& mixer, int channels, int frames, int16_t value) {
    int result = 0;
    AudioBuffer* buffer = mixer.createBuffer(channels, kRate, frames * channels * 2, &result);
    auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, buffer->sizeBytes()));
    for (int i = 0; i < frames * channels; ++i) pcm[i] = value;
    buffer->unlock();
    return buffer;
}

// Each call consumes source frames, so successive pulls continue where the last one ended. Sizing
// by outputChannels lets it serve mono and stereo mixers alike.
std::vector<int16_t> pull(AudioMixer& mixer, int frames) {
    std::vector<int16_t> out(size_t(frames) * mixer.outputChannels());
    mixer.mix(out.data(), frames);
    return out;
}

// The range excludes `to`, and a negative `to` means the end of the output. The range must hold at
// least one frame, as the sum is divided by its length.
double channelRms(const std::vector<int16_t>& out, int channels, int channel, int from = 0, int to = -1) {
    int frames = int(out.size()) / channels;
    if (to < 0) to = frames;
    double sum = 0;
    for (int f = from; f < to; ++f) sum += double(out[f * channels + channel]) * out[f * channels + channel];
    return std::sqrt(sum / (to - from));
}

// Frequency estimated from rising zero crossings.
double measuredFrequency(const std::vector<int16_t>& out, int channels, int frames, int rate) {
    // Only the first channel is read. N crossings enclose N - 1 whole periods: a 500 Hz tone at
    // 44100 Hz rises through zero at frames 89, 177 and 265, giving 2 * 44100 / 176, about 501 Hz.
    // A longer span shrinks this whole-frame error.
    int crossings = 0, first = -1, last = -1;
    for (int f = 1; f < frames; ++f) {
        if (out[(f - 1) * channels] < 0 && out[f * channels] >= 0) {
            if (first < 0) first = f;
            last = f;
            ++crossings;
        }
    }
    // A single crossing encloses no period and would make the divisor zero.
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / double(last - first);
}

}  // namespace

TEST(AudioMixer, VolumeAndPanScaleEachChannelByTheirDecibels) {
    struct Case {
        int volume, pan;
    } cases[] = {{0, 0},     {-600, 0},      {-2000, 0},  {-3880, 0}, {0, 3000},
                 {0, -3000}, {-1000, 10000}, {0, -10000}, {-10000, 0}};
    const double amplitude = 20000;
    const double fullRms = amplitude / std::sqrt(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        AudioMixer mixer(kRate, 2);
        AudioBuffer* buffer = sineBuffer(mixer, 1, kRate, kRate, 1000.0, amplitude);
        ASSERT_NE(buffer, nullptr);
        buffer->setVolume(c.volume);
        buffer->setPan(c.pan);
        buffer->play(false);
        // Half a second holds exactly 500 periods of the 1000 Hz tone, so no partial period skews
        // the RMS, and the one-second buffer doesn't run out.
        std::vector<int16_t> out = pull(mixer, kRate / 2);

        // Volume is in hundredths of a decibel: -600 gives 10^-0.3, about 0.501. The bottom value,
        // -10000, must be true silence rather than a very small gain.
        double gain = c.volume <= -10000 ? 0.0 : std::pow(10.0, c.volume / 2000.0);
        // Pan only attenuates the opposite side. A pan of 3000 leaves the right at full level and
        // scales the left by 10^-1.5, about 0.032.
        double left = gain * (c.pan > 0 ? (c.pan >= 10000 ? 0.0 : std::pow(10.0, -c.pan / 2000.0)) : 1.0);
        double right = gain * (c.pan < 0 ? (c.pan <= -10000 ? 0.0 : std::pow(10.0, c.pan / 2000.0)) : 1.0);
        // 1% of the expected level, plus half a step of rounding.
        EXPECT_NEAR(channelRms(out, 2, 0), fullRms * left, fullRms * left * 0.01 + 0.6);
        // The fixed 0.6 matters for silent channels, where the relative part of the tolerance is
        // zero.
        EXPECT_NEAR(channelRms(out, 2, 1), fullRms * right, fullRms * right * 0.01 + 0.6);
    }
}

TEST(AudioMixer, ResamplesBuffersOfOtherRatesToTheOutputRate) {
    const int rates[] = {11025, 22050, 32000, 48000, 96000};
    for (int rate : rates) {
        SCOPED_TRACE(rate);
        AudioMixer mixer(kRate, 2);
        const int frames = rate / 2;  // half a second of source
        AudioBuffer* buffer = sineBuffer(mixer, 2, rate, frames, 500.0, 12000);
        buffer->play(false);
        // Pulls twice the clip's length so that its end is visible. The pitch check stops 200
        // frames before that end to keep the edge out of the measurement.
        std::vector<int16_t> out = pull(mixer, kRate);
        // Pitch is kept...
        EXPECT_NEAR(measuredFrequency(out, 2, kRate / 2 - 200, kRate), 500.0, 2.0);
        // ...and the clip lasts half a second of output, then ends.
        int lastSound = 0;
        for (int f = 0; f < kRate; ++f)
            if (out[f * 2] != 0) lastSound = f;
        // The slack covers rounding: at 11025 Hz the clip has 5512 whole frames, which last 22048
        // output frames rather than 22050.
        EXPECT_NEAR(lastSound, kRate / 2, 3);
        EXPECT_FALSE(buffer->isPlaying());
    }
}

TEST(AudioMixer, SumsSaturateInsteadOfWrapping) {
    struct Case {
        int16_t value;
        // 30000 + 30000 is 60000, which would wrap to -5536 in 16 bits. The 10000 case shows that
        // sums within range are not scaled down.
        int16_t expected;
    } cases[] = {{30000, 32767}, {-30000, -32768}, {10000, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AudioMixer mixer(kRate, 2);
        constantBuffer(mixer, 2, 1000, c.value)->play(true);
        constantBuffer(mixer, 2, 1000, c.value)->play(true);
        std::vector<int16_t> out = pull(mixer, 256);
        for (int16_t s : out) ASSERT_EQ(s, c.expected);
    }
}

TEST(AudioMixer, LoopingWrapsExactlyAndOneShotStopsAtItsEnd) {
    const int frames = 1000;
    for (bool looping : {true, false}) {
        SCOPED_TRACE(looping);
        AudioMixer mixer(kRate, 2);
        int result = 0;
        AudioBuffer* buffer = mixer.createBuffer(2, kRate, frames * 4, &result);
        auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, buffer->sizeBytes()));
        // Every sample differs and none is zero, so a skipped or repeated frame shows up, and
        // silence can't be mistaken for data.
        for (int i = 0; i < frames * 2; ++i) pcm[i] = int16_t(i + 1);
        buffer->unlock();
        buffer->play(looping);

        // One pull crosses the end, so the wrap or stop has to happen in the middle of a mix call.
        std::vector<int16_t> out = pull(mixer, frames + 300);
        for (int f = 0; f < frames + 300; ++f) {
            int16_t expected = f < frames ? int16_t(2 * f + 1) : (looping ? int16_t(2 * (f - frames) + 1) : 0);
            ASSERT_EQ(out[f * 2], expected) << "frame " << f;
        }
        EXPECT_EQ(buffer->isPlaying(), looping);
        // A finished one-shot returns its cursor to the start, while the looping buffer stands 300
        // four-byte frames into its second pass.
        EXPECT_EQ(buffer->playCursor(), looping ? 300 * 4 : 0);
    }
}

TEST(AudioMixer, PlayCursorFollowsConsumedFramesAndPositionCanBeSet) {
    AudioMixer mixer(kRate, 2);
    AudioBuffer* buffer = constantBuffer(mixer, 1, 8000, 100);
    buffer->setPosition(1001);  // rounded down to a whole mono frame
    EXPECT_EQ(buffer->playCursor(), 1000);
    buffer->play(true);
    pull(mixer, 700);
    EXPECT_EQ(buffer->playCursor(), 1000 + 700 * 2);
    buffer->stop();
    pull(mixer, 700);
    EXPECT_EQ(buffer->playCursor(), 1000 + 700 * 2) << "a stopped buffer keeps its place";
}

TEST(AudioMixer, UnfocusedOutputIsSilentWhileCursorsMoveOn) {
    AudioMixer mixer(kRate, 2);
    int result = 0;
    AudioBuffer* buffer = mixer.createBuffer(1, kRate, 2000 * 2, &result);
    auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, buffer->sizeBytes()));
    for (int i = 0; i < 2000; ++i) pcm[i] = int16_t(i + 1);
    buffer->play(true);

    mixer.setFocused(false);
    std::vector<int16_t> muted = pull(mixer, 500);
    for (int16_t s : muted) ASSERT_EQ(s, 0);
    EXPECT_EQ(buffer->playCursor(), 500 * 2);

    mixer.setFocused(true);
    std::vector<int16_t> audible = pull(mixer, 10);
    // The 500 muted frames were consumed, so sound resumes at index 500, whose value is 501. The
    // mono sample reaches both outputs at full level.
    EXPECT_EQ(audible[0], 501);
    EXPECT_EQ(audible[1], 501);
}

TEST(AudioMixer, RefusesUnsupportedBuffers) {
    struct Case {
        int channels, rate, bytes;
    } cases[] = {{0, kRate, 4096}, {3, kRate, 4096}, {2, 50, 4096},          {2, 300000, 4096},
                 {2, kRate, 0},    {2, kRate, -100}, {2, kRate, 0x10000000}, {2, kRate, 2}};
    AudioMixer mixer(kRate, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz " << c.bytes << " bytes");
        int result = 0;
        EXPECT_EQ(mixer.createBuffer(c.channels, c.rate, c.bytes, &result), nullptr);
        EXPECT_EQ(result, kAudioInvalidParam);
    }
}

TEST(AudioMixer, LockRefusesRangesOutsideTheBuffer) {
    AudioMixer mixer(kRate, 2);
    int result = 0;
    AudioBuffer* buffer = mixer.createBuffer(2, kRate, 4096, &result);
    // A range may end exactly at the buffer's end, as 4000 + 96 does, but not one byte later. An
    // offset past the end is refused even for zero bytes.
    struct Case {
        int offset, bytes;
        bool valid;
    } cases[] = {{0, 4096, true}, {4000, 96, true}, {4000, 97, false},
                 {-4, 8, false},  {4097, 0, false}, {8, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes);
        EXPECT_EQ(buffer->lock(c.offset, c.bytes) != nullptr, c.valid);
    }
}

TEST(AudioMixer, StereoBuffersFoldIntoMonoOutput) {
    AudioMixer mixer(kRate, 1);
    int result = 0;
    AudioBuffer* buffer = mixer.createBuffer(2, kRate, 400, &result);
    auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, 400));
    for (int f = 0; f < 100; ++f) {
        pcm[2 * f] = 1000;
        pcm[2 * f + 1] = 3000;
    }
    buffer->play(true);
    std::vector<int16_t> out = pull(mixer, 50);
    // The channels are averaged, (1000 + 3000) / 2, not summed to 4000.
    for (int16_t s : out) ASSERT_EQ(s, 2000);
}

TEST(AudioMixer, ReleasedBuffersAreNoLongerMixed) {
    AudioMixer mixer(kRate, 2);
    AudioBuffer* buffer = constantBuffer(mixer, 2, 1000, 5000);
    buffer->play(true);
    EXPECT_EQ(pull(mixer, 10)[0], 5000);
    // The buffer is still looping here, so the silence that follows comes from the release alone.
    // The pointer is not used afterwards.
    mixer.releaseBuffer(buffer);
    for (int16_t s : pull(mixer, 10)) ASSERT_EQ(s, 0);
}
