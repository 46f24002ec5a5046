// Feeds arbitrary bytes to the resource manager as a sound atlas (its magic
// put in front), with the real hand-over to the sound module: every entry the
// reader accepts is registered and decoded, then played on a mixer.

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/services/EngineServices.h"
#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"
#include "sound/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    static bool started = false;
    if (!started) {
        started = true;
        setLogEchoToStderr(false);
        EngineServices services;
        services.contentHandlers = true;
        services.sound = EngineServices::SoundOutput::None;
        installEngineServices(services);
    }
    AudioMixer mixer(44100, 2);
    initSoundWithMixer(&mixer);
    const char* magic = "SNDATLAS";
    std::vector<uint8_t> entry(magic, magic + strlen(magic));
    entry.insert(entry.end(), data, data + size);
    {
        ResourceManager manager;
        DataInputStream stream;
        stream.openFromMemory(entry.data(), static_cast<int>(entry.size()));
        float progress = 0.0f;
        manager.processResource("a.saf", &stream, &progress);
    }
    std::vector<int16_t> out(2 * 512);
    for (int id = 0; id < soundCount() && id < 16; ++id) playEffect(id, false, 1.0f, 0.0f);
    for (int frame = 0; frame < 8; ++frame) {
        mixer.mix(out.data(), 512);
        updateSounds(512.0f / 44100.0f);
    }
    shutdownSound();
    return 0;
}
