/*
 * Mixes 16-bit mono and stereo buffers into one output stream. The mixer owns the buffers, and
 * each buffer uses the mixer's mutex to guard its play state, position and gains. play puts a
 * buffer on the mixer's playing list; mix sums the listed buffers into a float accumulator and
 * converts the sum to 16 bits. The setters work out gains and step in advance, so the mixing loop
 * has no decibels or rates to convert.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Positions and steps are fixed point: the upper 32 bits count frames, the lower 32 hold the
// fraction. kFractionScale turns that fraction into a float from 0 to 1.
constexpr int kFractionBits = 32;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

int clampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }
}  // namespace

// ---------------------------------------------------------------- AudioBuffer

AudioBuffer::AudioBuffer(AudioMixer* mixer, int channels, int sampleRate, int frames, std::unique_ptr<int16_t[]> pcm)
    : mixer_(mixer),
      channels_(channels),
      sampleRate_(sampleRate),
      frameCount_(frames),
      pcm_(std::move(pcm)),
      frequency_(sampleRate) {
    updateStep();
}

uint8_t* AudioBuffer::lock(int offset, int bytes) {
    // Comparing bytes with the space left avoids the overflow that offset + bytes could cause. An
    // offset equal to the size passes only with 0 bytes.
    if (offset < 0 || bytes < 0 || offset > sizeBytes() || bytes > sizeBytes() - offset) return nullptr;
    return reinterpret_cast<uint8_t*>(pcm_.get()) + offset;
}

void AudioBuffer::play(bool looping) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    looping_ = looping;
    playing_ = true;
    // A buffer stopped and restarted before the next mix is still listed; adding it again would
    // mix it twice. The position is not touched, so play resumes where stop left it.
    if (!listed_) {
        listed_ = true;
        mixer_->playing_.push_back(this);
    }
}

void AudioBuffer::stop() {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    playing_ = false;  // the mixer drops stopped buffers from its list
}

bool AudioBuffer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return playing_;
}

bool AudioBuffer::isLooping() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return looping_;
}

void AudioBuffer::setPosition(int byteOffset) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // Rounds down to a whole frame: with 4-byte frames, byte 10 gives frame 2.
    int frame = clampInt(byteOffset, 0, sizeBytes()) / blockAlign();
    // The end itself wraps to the start, because mixBuffer reads the current frame before it
    // checks for the end.
    if (frame >= frameCount_) frame = 0;
    position_ = uint64_t(frame) << kFractionBits;
}

int AudioBuffer::playCursor() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // The fraction is dropped, so the cursor lies on a frame boundary.
    return static_cast<int>(position_ >> kFractionBits) * blockAlign();
}

void AudioBuffer::setVolume(int hundredthsDb) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // The clamped value is stored, so volume() may return something other than what was passed in.
    volume_ = clampInt(hundredthsDb, kAudioVolumeMin, kAudioVolumeMax);
    updateGains();
}

int AudioBuffer::volume() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return volume_;
}

void AudioBuffer::setPan(int hundredthsDb) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    pan_ = clampInt(hundredthsDb, kAudioPanLeft, kAudioPanRight);
    updateGains();
}

int AudioBuffer::pan() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return pan_;
}

void AudioBuffer::setFrequency(int hz) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    frequency_ = clampInt(hz, kAudioMinRate, kAudioMaxRate);
    updateStep();
}

int AudioBuffer::frequency() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return frequency_;
}

// Pan only attenuates the opposite side: a positive pan lowers the left gain and leaves the right
// at the volume's gain. setVolume and setPan call this with the mutex held.
void AudioBuffer::updateGains() {
    float gain = AudioMixer::gainOf(volume_);
    gainLeft_ = gain * (pan_ > 0 ? AudioMixer::gainOf(-pan_) : 1.0f);
    gainRight_ = gain * (pan_ < 0 ? AudioMixer::gainOf(pan_) : 1.0f);
}

// Source frames per output frame: 22050 Hz into a 44100 Hz output gives 0.5, stored as 0x80000000.
void AudioBuffer::updateStep() { step_ = (uint64_t(frequency_) << kFractionBits) / uint64_t(mixer_->outputRate()); }

// ----------------------------------------------------------------- AudioMixer

AudioMixer::AudioMixer(int outputRate, int outputChannels)
    : outputRate_(clampInt(outputRate, kAudioMinRate, kAudioMaxRate)),
      outputChannels_(clampInt(outputChannels, 1, 2)) {}

AudioMixer::~AudioMixer() = default;

// Amplitude changes tenfold per 20 dB, which is 2000 hundredths: above the minimum, -600 gives
// 10^-0.3, about 0.5. The minimum gives exactly 0, which mixBuffer uses to skip the sample work.
float AudioMixer::gainOf(int hundredthsDb) {
    if (hundredthsDb <= kAudioVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

AudioBuffer* AudioMixer::createBuffer(int channels, int sampleRate, int bytes, int* result) {
    auto fail = [result](int code) -> AudioBuffer* {
        if (result) *result = code;
        return nullptr;
    };
    if (channels < 1 || channels > 2) return fail(kAudioInvalidParam);
    if (sampleRate < kAudioMinRate || sampleRate > kAudioMaxRate) return fail(kAudioInvalidParam);
    if (bytes < kAudioMinBufferBytes || bytes > kAudioMaxBufferBytes) return fail(kAudioInvalidParam);
    // Bytes that do not fill a frame are dropped: 4003 bytes of stereo make 1000 frames.
    int frames = bytes / (channels * 2);
    if (frames < 1) return fail(kAudioInvalidParam);

    // The trailing () zeroes the samples, so a buffer nobody has filled plays silence.
    std::unique_ptr<int16_t[]> pcm(new (std::nothrow) int16_t[size_t(frames) * size_t(channels)]());
    if (!pcm) return fail(kAudioOutOfMemory);
    std::unique_ptr<AudioBuffer> buffer(new (std::nothrow)
                                            AudioBuffer(this, channels, sampleRate, frames, std::move(pcm)));
    if (!buffer) return fail(kAudioOutOfMemory);

    AudioBuffer* created = buffer.get();
    // Taken only now, so allocating the samples does not hold up a running mix.
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.push_back(std::move(buffer));
    if (result) *result = kAudioOk;
    return created;
}

void AudioMixer::releaseBuffer(AudioBuffer* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the erase below, which destroys the buffer; mix would otherwise follow a
    // dangling pointer.
    playing_.erase(std::remove(playing_.begin(), playing_.end(), buffer), playing_.end());
    for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
        if (it->get() == buffer) {
            buffers_.erase(it);
            return;
        }
    }
}

void AudioMixer::setFocused(bool focused) {
    std::lock_guard<std::mutex> lock(mutex_);
    focused_ = focused;
}

bool AudioMixer::focused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return focused_;
}

void AudioMixer::mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    size_t samples = size_t(frames) * size_t(outputChannels_);
    // Grows but never shrinks here, so repeated calls of the same length do not allocate.
    if (accumulator_.size() < samples) accumulator_.resize(samples);
    std::fill(accumulator_.begin(), accumulator_.begin() + long(samples), 0.0f);

    // Stopped buffers leave the list here, so stop() never has to search it.
    playing_.erase(std::remove_if(playing_.begin(), playing_.end(),
                                  [](AudioBuffer* b) {
                                      if (b->playing_) return false;
                                      b->listed_ = false;
                                      return true;
                                  }),
                   playing_.end());
    // A one-shot buffer that ends during this pass stays listed until the next mix removes it.
    for (AudioBuffer* buffer : playing_) mixBuffer(*buffer, accumulator_.data(), frames, focused_);

    // Saturating conversion of the sum back to 16 bits.
    for (size_t i = 0; i < samples; ++i) {
        float v = accumulator_[i];
        if (v >= 32767.0f)
            out[i] = 32767;
        else if (v <= -32768.0f)
            out[i] = -32768;
        else
            out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

// Linear interpolation between neighbouring frames; a looping buffer
// interpolates across its end into its first frame, a one-shot buffer holds
// its last frame. A one-shot buffer that reaches its end stops and rewinds.
void AudioMixer::mixBuffer(AudioBuffer& b, float* acc, int frames, bool audible) {
    const int16_t* pcm = b.pcm_.get();
    const uint64_t end = uint64_t(b.frameCount_) << kFractionBits;
    const int srcChannels = b.channels_;
    const float gl = b.gainLeft_;
    const float gr = b.gainRight_;
    // A silent buffer still advances, so it keeps its time while unfocused or muted, and a
    // one-shot still ends.
    const bool silent = !audible || (gl == 0.0f && gr == 0.0f);
    uint64_t pos = b.position_;

    for (int f = 0; f < frames; ++f) {
        if (!silent) {
            uint32_t index = uint32_t(pos >> kFractionBits);
            uint32_t next = index + 1;
            if (next >= uint32_t(b.frameCount_)) next = b.looping_ ? 0 : index;
            // The cast keeps the lower 32 bits: 0x40000000 gives t = 0.25, and samples 100 and 200
            // then yield 125.
            float t = float(uint32_t(pos)) * kFractionScale;
            float left, right;
            if (srcChannels == 1) {
                float s0 = pcm[index], s1 = pcm[next];
                left = right = s0 + (s1 - s0) * t;
            } else {
                float l0 = pcm[2 * index], l1 = pcm[2 * next];
                float r0 = pcm[2 * index + 1], r1 = pcm[2 * next + 1];
                left = l0 + (l1 - l0) * t;
                right = r0 + (r1 - r0) * t;
            }
            if (outputChannels_ == 2) {
                acc[2 * f] += left * gl;
                acc[2 * f + 1] += right * gr;
            } else {
                // Mono output averages both sides, so a centred mono source keeps its level.
                acc[f] += 0.5f * (left * gl + right * gr);
            }
        }
        pos += b.step_;
        if (pos >= end) {
            if (b.looping_) {
                // Modulo keeps the fraction and copes with a step longer than the loop: in 10
                // frames, 9.75 + 0.5 continues at 0.25.
                pos %= end;
            } else {
                pos = 0;
                b.playing_ = false;
                // The rest of the accumulator gets nothing more from this buffer.
                break;
            }
        }
    }
    b.position_ = pos;
}
