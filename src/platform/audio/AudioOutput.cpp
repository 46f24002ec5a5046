/*
 * Connects an SDL audio device to a mixer: open() starts the audio subsystem, makes the mixer,
 * then opens the device, and close() undoes this in reverse. SDL then pulls frames through
 * callback(), normally on a thread of its own. The callback reads the mixer pointer without a
 * lock, so the mixer must exist before the device runs and outlive it.
 */
#include "platform/audio/AudioOutput.h"

#include <SDL.h>

#include <cstring>

#include "platform/Log.h"

bool AudioOutput::open(int rate) {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logInfo("sound", "No audio output: %s", SDL_GetError());
        return false;
    }
    subsystemStarted_ = true;

    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &AudioOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // The device may differ from what we ask for; SDL converts, so the mixer
    // always works in the requested format.
    mixer_ = std::make_unique<AudioMixer>(rate, 2);
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        logInfo("sound", "No audio output: %s", SDL_GetError());
        mixer_.reset();
        // device_ is 0 here, so what remains to undo is the subsystem start.
        close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        device_ = 0;
    }
    mixer_.reset();
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void AudioOutput::callback(void* userdata, uint8_t* stream, int length) {
    auto* self = static_cast<AudioOutput*>(userdata);
    AudioMixer* mixer = self->mixer_.get();
    if (!mixer) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    // A stereo frame is 2 samples of 2 bytes, so 4096 bytes ask for 1024 frames.
    mixer->mix(reinterpret_cast<int16_t*>(stream), length / int(sizeof(int16_t) * 2));
}
