#include "sound/Sound.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Array.h"
#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioOutput.h"
#include "sound/OggPlayer.h"

namespace {

// A repeat schedule: the sound plays after `remaining` seconds of silence,
// then waits interval + extra seconds of silence before the next play.
struct SoundDelay {
    bool active = false;
    float interval = 0.0f;
    float extra = 0.0f;
    float remaining = 0.0f;
    float volume = 1.0f;
    float pan = 0.0f;
};

constexpr int kVolumeRefreshFrames = 20;

// Process-wide state of the module, guarded by soundMutex.
std::recursive_mutex soundMutex;
Array<OggPlayer*> sounds;
Array<String> soundNames;
Array<SoundDelay*> soundDelays;
int registeredCount = 0;

// Clips decoded ahead of their registration, by name; registration takes
// them over instead of decoding again.
struct PreparedClip {
    String name;
    std::unique_ptr<OggPlayer> player;
};
std::vector<PreparedClip> preparedClips;

AudioOutput* output = nullptr;  // the device, when initSound opened one
AudioMixer* mixer = nullptr;    // what sounds play on; null = no device
bool available = false;
bool updatesEnabled = false;
float musicVolume = 1.0f;
float effectsVolume = 1.0f;
int volumeRefreshFrames = 0;

// Music channel.
int lastMusicId = 0;
float lastMusicVolume = 0.0f;
int pendingId = -1;
bool pendingLoop = false;
float pendingVolume = 1.0f;

using Lock = std::lock_guard<std::recursive_mutex>;

OggPlayer* playerFor(int id) {
    if (id < 0 || id >= registeredCount) return nullptr;
    return sounds[id];
}

void applyCategoryVolumes(float music, float effects) {
    for (int i = 0; i < registeredCount; ++i) sounds[i]->setBaseGain(sounds[i]->isMusic() ? music : effects);
}

void startMusic(OggPlayer* player, bool loop, float gain) {
    // The category volume lives in the base gain only; the requested gain
    // multiplies it once.
    player->setBaseGain(musicVolume);
    // A sound that cannot play (its buffer failed) does not take the
    // channel, or a later music would wait for it forever.
    if (player->play(loop, gain, 0.0f)) player->setMusic(true);
}

// Called whenever a player has stopped: the current music gives the channel
// to the pending music, if there is one.
void afterStop(OggPlayer* player) {
    if (!player->isMusic()) return;
    player->setMusic(false);
    if (pendingId == -1) return;
    OggPlayer* next = playerFor(pendingId);
    bool loop = pendingLoop;
    float volume = pendingVolume;
    pendingId = -1;
    pendingLoop = false;
    if (next) startMusic(next, loop, volume);
}

void stopPlayer(int id) {
    OggPlayer* player = playerFor(id);
    if (!player) return;
    player->stop();
    soundDelays[id]->active = false;
    afterStop(player);
}

OggPlayer* currentMusic() {
    for (int i = 0; i < registeredCount; ++i)
        if (sounds[i]->isMusic()) return sounds[i];
    return nullptr;
}

void destroyAll() {
    preparedClips.clear();
    for (int i = 0; i < registeredCount; ++i) {
        delete sounds[i];
        delete soundDelays[i];
    }
    sounds.clear();
    soundNames.clear();
    soundDelays.clear();
    registeredCount = 0;
}

void resetChannelState() {
    updatesEnabled = false;
    musicVolume = 1.0f;
    effectsVolume = 1.0f;
    volumeRefreshFrames = 0;
    lastMusicId = 0;
    lastMusicVolume = 0.0f;
    pendingId = -1;
    pendingLoop = false;
    pendingVolume = 1.0f;
}

}  // namespace

// ------------------------------------------------------------------ life cycle

void initSound(SDL_Window*) {
    Lock lock(soundMutex);
    if (output || mixer) return;
    auto* opened = new AudioOutput();
    if (opened->open()) {
        output = opened;
        mixer = opened->mixer();
    } else {
        delete opened;
    }
    available = mixer != nullptr;
}

void initSoundWithMixer(AudioMixer* caller) {
    Lock lock(soundMutex);
    if (output || mixer) return;
    mixer = caller;
    available = mixer != nullptr;
}

void shutdownSound() {
    Lock lock(soundMutex);
    destroyAll();  // players release their buffers while the mixer lives
    delete output;
    output = nullptr;
    mixer = nullptr;
    available = false;
    resetChannelState();
}

bool soundAvailable() {
    Lock lock(soundMutex);
    return available;
}

void setSoundUpdatesEnabled(bool enabled) {
    Lock lock(soundMutex);
    updatesEnabled = enabled;
}

void setSoundFocus(bool focused) {
    Lock lock(soundMutex);
    if (mixer) mixer->setFocused(focused);
    if (focused) volumeRefreshFrames = kVolumeRefreshFrames;
}

// -------------------------------------------------------------------- registry

SoundRegistryLock::SoundRegistryLock() { soundMutex.lock(); }
SoundRegistryLock::~SoundRegistryLock() { soundMutex.unlock(); }

int findSound(const String& name) {
    Lock lock(soundMutex);
    for (int i = 0; i < registeredCount; ++i)
        if (soundNames[i] == name) return i;
    return -1;
}

namespace {
std::vector<PreparedClip>::iterator findPreparedClip(const String& name) {
    return std::find_if(preparedClips.begin(), preparedClips.end(),
                        [&](const PreparedClip& clip) { return clip.name == name; });
}

// The player prepared for name, taken out of the list; null when none.
std::unique_ptr<OggPlayer> takePreparedClip(const String& name) {
    const auto clip = findPreparedClip(name);
    if (clip == preparedClips.end()) return nullptr;
    std::unique_ptr<OggPlayer> player = std::move(clip->player);
    preparedClips.erase(clip);
    return player;
}

// Registers a player under the next id (the caller holds the sound lock)
// and has load fill it when there is a device.
template <typename Load>
int registerSound(const String& name, Load load) {
    int id = registeredCount;
    soundNames.add(name);
    OggPlayer* player = takePreparedClip(name).release();
    if (!player) player = new OggPlayer(id, available ? mixer : nullptr);
    player->setId(id);
    sounds.add(player);
    soundDelays.add(new SoundDelay());
    ++registeredCount;
    if (available && !player->isLoaded() && !load(*player))
        logWarning("sound", "Sound %s (id %i) could not be loaded; it stays silent", name.c_str(), id);
    return id;
}

// Decodes a clip for name into a player that waits, without an id, for the
// name's registration. Only clips that decode are kept: a failing one is
// decoded again, and reported, when it is registered.
template <typename Load>
void prepareClip(const String& name, Load load) {
    if (!available || findSound(name) >= 0 || findPreparedClip(name) != preparedClips.end()) return;
    auto player = std::make_unique<OggPlayer>(-1, mixer);
    player->setQuiet(true);
    if (!load(*player)) return;
    player->setQuiet(false);
    preparedClips.push_back(PreparedClip{name, std::move(player)});
}
}  // namespace

int createSound(const String& name, const unsigned char* data, int size, bool streamed) {
    Lock lock(soundMutex);
    return registerSound(name, [&](OggPlayer& player) { return player.load(data, size, streamed); });
}

int createStreamedSound(const String& name, const std::string& file, int64_t offset, int64_t length) {
    Lock lock(soundMutex);
    return registerSound(name,
                         [&](OggPlayer& player) { return player.loadStreamed(OggFileRange{file, offset, length}); });
}

void prepareSound(const String& name, const unsigned char* data, int size, bool streamed) {
    Lock lock(soundMutex);
    prepareClip(name, [&](OggPlayer& player) { return player.load(data, size, streamed); });
}

void prepareStreamedSound(const String& name, const std::string& file, int64_t offset, int64_t length) {
    Lock lock(soundMutex);
    prepareClip(name, [&](OggPlayer& player) { return player.loadStreamed(OggFileRange{file, offset, length}); });
}

void dropPreparedSounds() {
    Lock lock(soundMutex);
    preparedClips.clear();
}

int soundCount() {
    Lock lock(soundMutex);
    return registeredCount;
}

// -------------------------------------------------------------------- playback

void playEffect(int id, bool loop, float volume, float pan) {
    Lock lock(soundMutex);
    OggPlayer* player = available ? playerFor(id) : nullptr;
    if (!player) return;
    // The category volume is the player's base gain, set here so that a
    // sound that was the music before plays as an effect at the effects
    // volume; the requested volume multiplies it once.
    player->setBaseGain(player->isMusic() ? musicVolume : effectsVolume);
    player->play(loop, volume, pan);
}

void scheduleEffect(int id, float interval, float extra, float volume, float pan) {
    Lock lock(soundMutex);
    if (!available || !playerFor(id)) return;
    SoundDelay* delay = soundDelays[id];
    delay->active = true;
    delay->interval = interval;
    delay->extra = extra;
    delay->remaining = interval;
    delay->volume = volume;
    delay->pan = pan;
}

void stopSound(int id) {
    Lock lock(soundMutex);
    if (!available) return;
    stopPlayer(id);
}

void stopAllSounds() {
    Lock lock(soundMutex);
    if (!available) return;
    // In id order: a pending music started by an earlier stop is stopped
    // again when its id comes later.
    for (int i = 0; i < registeredCount; ++i) stopPlayer(i);
}

void playMusic(int id, bool loop, float volume) {
    Lock lock(soundMutex);
    OggPlayer* player = available ? playerFor(id) : nullptr;
    if (!player) return;
    if (OggPlayer* current = currentMusic()) {
        if (current == player) return;
        current->setFading(true);
        pendingId = id;
        pendingLoop = loop;
        pendingVolume = volume;
        return;
    }
    startMusic(player, loop, volume);
    lastMusicId = id;
    lastMusicVolume = volume;
}

void playLastMusic() {
    Lock lock(soundMutex);
    playMusic(lastMusicId, true, lastMusicVolume);
}

void setCategoryVolumes(float music, float effects) {
    Lock lock(soundMutex);
    musicVolume = std::clamp(music, 0.0f, 1.0f);
    effectsVolume = std::clamp(effects, 0.0f, 1.0f);
    if (available) applyCategoryVolumes(musicVolume, effectsVolume);
}

void updateSounds(float dt) {
    Lock lock(soundMutex);
    if (!available || !updatesEnabled) return;

    if (volumeRefreshFrames > 0) {
        // Setting every volume to a slightly different value and back makes
        // each voice take its volume anew.
        auto nudged = [](float v) { return v > 0.01f ? v - 0.01f : v + 0.01f; };
        applyCategoryVolumes(nudged(musicVolume), nudged(effectsVolume));
        --volumeRefreshFrames;
        applyCategoryVolumes(musicVolume, effectsVolume);
    }

    for (int i = 0; i < registeredCount; ++i) {
        OggPlayer* player = sounds[i];
        SoundDelay* delay = soundDelays[i];
        if (delay->active && !player->isPlaying()) {
            // The countdown runs only while the sound is silent.
            if (delay->remaining <= 0.0f) {
                player->setBaseGain(delay->volume * effectsVolume);
                player->play(false, 1.0f, delay->pan);
                delay->remaining = delay->interval + delay->extra;
            } else {
                delay->remaining -= dt;
            }
        }
        if (player->isPlaying() && player->update()) afterStop(player);
    }
}

void refreshVolumes() {
    Lock lock(soundMutex);
    volumeRefreshFrames = kVolumeRefreshFrames;
}

// --------------------------------------------------------------------- queries

bool isSoundPlaying(int id) {
    Lock lock(soundMutex);
    OggPlayer* player = playerFor(id);
    return player && player->isPlaying();
}

int currentMusicId() {
    Lock lock(soundMutex);
    OggPlayer* player = currentMusic();
    return player ? player->id() : -1;
}

int pendingMusicId() {
    Lock lock(soundMutex);
    return pendingId;
}

int soundVoiceVolume(int id) {
    Lock lock(soundMutex);
    OggPlayer* player = playerFor(id);
    return player ? player->voiceVolume() : 0;
}
