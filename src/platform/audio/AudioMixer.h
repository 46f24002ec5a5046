#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A software mixer standing in for a sound card with hardware voices.
// Sound buffers hold 16-bit signed interleaved PCM at their own rate and
// channel count (1 or 2); each plays once or looping with its own volume and
// pan, and the mixer resamples and sums every playing buffer into the output
// format. The output is pulled with mix(): from the audio device's callback
// (AudioOutput) or directly by tests and benchmarks.
//
// Volumes are in hundredths of a decibel, 0 (full) down to -10000 (silent),
// linear gain 10^(v / 2000). Pan is in hundredths of a decibel too: a positive
// pan attenuates the left channel by that much, a negative one the right;
// +-10000 silences the far channel.
//
// One lock guards the playing state of every buffer and the mix. The PCM
// bytes themselves are written through lock()/unlock() without holding it, as
// on a sound card: writers keep to the part the cursor is not playing.

class AudioMixer;

// Result codes in the form the sound module logs.
enum AudioResult : int {
    kAudioOk = 0,
    kAudioInvalidParam = static_cast<int>(0x80070057u),
    kAudioOutOfMemory = static_cast<int>(0x8007000Eu),
};

constexpr int kAudioVolumeMax = 0;
constexpr int kAudioVolumeMin = -10000;
constexpr int kAudioPanLeft = -10000;
constexpr int kAudioPanRight = 10000;
constexpr int kAudioMinBufferBytes = 4;
constexpr int kAudioMaxBufferBytes = 0x0FFFFFFF;
constexpr int kAudioMinRate = 100;
constexpr int kAudioMaxRate = 200000;

class AudioBuffer {
public:
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int sizeBytes() const { return frameCount_ * blockAlign(); }
    int blockAlign() const { return channels_ * 2; }

    // Gives direct access to bytes [offset, offset + bytes) of the PCM data.
    // Returns null when the range is not inside the buffer. unlock() ends the
    // access.
    uint8_t* lock(int offset, int bytes);
    void unlock() {}

    void play(bool looping);
    void stop();
    bool isPlaying() const;
    bool isLooping() const;
    // Byte offset of the next frame to play; rounded down to whole frames.
    void setPosition(int byteOffset);
    // Advances with what the output has consumed.
    int playCursor() const;

    void setVolume(int hundredthsDb);  // clamped to -10000 .. 0
    int volume() const;
    void setPan(int hundredthsDb);  // clamped to -10000 .. 10000
    int pan() const;
    void setFrequency(int hz);  // playback rate; clamped to the valid range
    int frequency() const;

private:
    friend class AudioMixer;
    AudioBuffer(AudioMixer* mixer, int channels, int sampleRate, int frames, std::unique_ptr<int16_t[]> pcm);
    void updateGains();
    void updateStep();

    AudioMixer* mixer_;
    int channels_;
    int sampleRate_;
    int frameCount_;
    std::unique_ptr<int16_t[]> pcm_;

    // Guarded by the mixer lock.
    int frequency_;
    uint64_t position_ = 0;  // frames in 32.32 fixed point
    uint64_t step_ = 0;      // position advance per output frame
    bool playing_ = false;
    bool listed_ = false;  // in the mixer's list of playing buffers
    bool looping_ = false;
    int volume_ = 0;
    int pan_ = 0;
    float gainLeft_ = 1.0f;
    float gainRight_ = 1.0f;
};

class AudioMixer {
public:
    // Output format: rate in Hz and 1 or 2 channels of 16-bit samples.
    explicit AudioMixer(int outputRate = 44100, int outputChannels = 2);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int outputRate() const { return outputRate_; }
    int outputChannels() const { return outputChannels_; }

    // Creates a zero-filled, stopped buffer of the given format; bytes is
    // rounded down to whole frames. Returns null and sets *result when the
    // format or size is not supported or memory runs out.
    AudioBuffer* createBuffer(int channels, int sampleRate, int bytes, int* result);
    // Stops and destroys a buffer made by this mixer.
    void releaseBuffer(AudioBuffer* buffer);

    // Mixes the next frames of every playing buffer into out (interleaved,
    // outputChannels() samples per frame) and advances their cursors. While
    // unfocused the cursors advance but the output is silence.
    void mix(int16_t* out, int frames);

    void setFocused(bool focused);
    bool focused() const;

    // Linear gain of a volume in hundredths of a decibel.
    static float gainOf(int hundredthsDb);

private:
    friend class AudioBuffer;
    void mixBuffer(AudioBuffer& buffer, float* accumulator, int frames, bool audible);

    const int outputRate_;
    const int outputChannels_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<AudioBuffer>> buffers_;
    std::vector<AudioBuffer*> playing_;
    std::vector<float> accumulator_;
    bool focused_ = true;
};
