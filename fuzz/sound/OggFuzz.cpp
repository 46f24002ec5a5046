// Feeds arbitrary bytes to the sound module as an Ogg clip, both decoded
// whole and streamed, and plays it on a mixer that is pulled like the audio
// device would pull it, with the per-frame update refilling the stream.

#include <cstdint>
#include <vector>

#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"
#include "sound/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    setLogEchoToStderr(false);
    AudioMixer mixer(44100, 2);
    initSoundWithMixer(&mixer);
    setSoundUpdatesEnabled(true);
    const std::vector<unsigned char> bytes(data, data + size);
    const unsigned char* p = bytes.empty() ? nullptr : bytes.data();
    const int whole = createSound("whole.ogg", p, static_cast<int>(size), false);
    const int streamed = createSound("streamed.ogg", p, static_cast<int>(size), true);
    playEffect(whole, false, 1.0f, -0.5f);
    playMusic(streamed, true, 0.8f);
    std::vector<int16_t> out(2 * 1024);
    for (int frame = 0; frame < 40; ++frame) {
        mixer.mix(out.data(), 1024);
        updateSounds(1024.0f / 44100.0f);
    }
    stopAllSounds();
    shutdownSound();
    return 0;
}
