// Mixer cost per second of 44.1 kHz stereo output with several voices, and
// Ogg Vorbis decoding speed in seconds of audio per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "SineOgg.h"
#include "platform/audio/AudioMixer.h"
#include "sound/Sound.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChunk = 1024;

void fillSine(AudioBuffer* buffer, double frequency) {
    auto* pcm = reinterpret_cast<int16_t*>(buffer->lock(0, buffer->sizeBytes()));
    int channels = buffer->channels();
    int frames = buffer->sizeBytes() / buffer->blockAlign();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[f * channels + c] = int16_t(8000 * std::sin(2 * M_PI * frequency * f / buffer->sampleRate()));
    buffer->unlock();
}

// One second of output per iteration; the CPU column is the CPU time the
// mixer needs per second of sound.
void mixVoices(benchmark::State& state, int sourceRate, int sourceChannels) {
    const int voices = int(state.range(0));
    AudioMixer mixer(kRate, 2);
    for (int v = 0; v < voices; ++v) {
        int result = 0;
        AudioBuffer* buffer = mixer.createBuffer(sourceChannels, sourceRate, sourceRate * sourceChannels * 2, &result);
        fillSine(buffer, 200.0 + 37.0 * v);
        buffer->setVolume(-600);
        buffer->setPan((v % 5 - 2) * 1000);
        buffer->play(true);
    }
    std::vector<int16_t> out(kChunk * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kChunk) mixer.mix(out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of output mixed per second of CPU time.
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixStereo44k(benchmark::State& state) { mixVoices(state, kRate, 2); }
void BM_MixMono22kResampled(benchmark::State& state) { mixVoices(state, 22050, 1); }
BENCHMARK(BM_MixStereo44k)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixMono22kResampled)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

const std::vector<unsigned char>& tenSecondClip() {
    static std::vector<unsigned char> ogg = encodeSineOgg({440.0, 10.0, kRate, 2, 0.5f, 0});
    return ogg;
}

// Registers and fully decodes a 10-second stereo clip per iteration.
void BM_OggDecodeWholeClip(benchmark::State& state) {
    const auto& ogg = tenSecondClip();
    AudioMixer mixer(kRate, 2);
    initSoundWithMixer(&mixer);
    for (auto _ : state) {
        state.PauseTiming();
        shutdownSound();
        initSoundWithMixer(&mixer);
        state.ResumeTiming();
        benchmark::DoNotOptimize(createSound("clip", ogg.data(), int(ogg.size()), false));
    }
    shutdownSound();
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OggDecodeWholeClip)->Unit(benchmark::kMillisecond);

// A looping stream driven like the frame loop does: mix a frame's worth of
// output, then update (refills happen at half changes). One second of output
// per iteration.
void BM_StreamedMusicSecond(benchmark::State& state) {
    const auto& ogg = tenSecondClip();
    AudioMixer mixer(kRate, 2);
    initSoundWithMixer(&mixer);
    setSoundUpdatesEnabled(true);
    int id = createSound("music", ogg.data(), int(ogg.size()), true);
    playMusic(id, true, 1.0f);
    std::vector<int16_t> out(kChunk * 2);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kChunk) {
            mixer.mix(out.data(), kChunk);
            updateSounds(float(kChunk) / kRate);
        }
        benchmark::DoNotOptimize(out.data());
    }
    shutdownSound();
    // Seconds of output mixed per second of CPU time.
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamedMusicSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
