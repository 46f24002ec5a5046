#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioMixer.h"

// The default audio output device, fed by a mixer in the device's audio
// callback. The mixer is created with the format the device runs at.
class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput() { close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output (16-bit stereo at the given rate) and starts
    // the callback. False when there is no usable audio device.
    bool open(int rate = 44100);
    void close();
    bool isOpen() const { return device_ != 0; }
    // The mixer the device pulls from; null while closed.
    AudioMixer* mixer() { return mixer_.get(); }

private:
    static void callback(void* userdata, uint8_t* stream, int length);

    uint32_t device_ = 0;
    bool subsystemStarted_ = false;
    std::unique_ptr<AudioMixer> mixer_;
};
