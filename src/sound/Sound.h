#pragma once

#include <cstdint>
#include <string>

#include "core/String.h"

// The sound module: every sound is an Ogg Vorbis clip held in memory (a
// long one stored plainly on disk is read from there as it plays),
// registered once under its resource name and addressed from then on by its
// id (its position in creation order). Short sounds are decoded whole into a
// sound buffer; long ones stream through a small buffer that updateSounds
// refills. One sound at a time can be the current music, with fades between
// musics.
//
// All functions may be called from any thread; one lock (the sound lock)
// guards the registry. Ids outside 0 .. soundCount()-1 make every operation a
// no-op. Without an audio device sounds are still registered (ids stay in step
// with the content) and everything else does nothing.

struct SDL_Window;
class AudioMixer;

// --- Life cycle -------------------------------------------------------------

// Opens the default audio output and starts mixing; soundAvailable() tells
// whether that worked. The window is accepted for symmetry with the window
// code; playback is muted through setSoundFocus() instead.
void initSound(SDL_Window* window);
// Runs the module on a mixer the caller drives (tests, tools, benchmarks):
// nothing is opened and the caller pulls mixed samples from the mixer.
// A null mixer is the no-device path.
void initSoundWithMixer(AudioMixer* mixer);
// Destroys every sound and closes the output.
void shutdownSound();
bool soundAvailable();

// updateSounds does nothing until this is set (after start-up loading).
void setSoundUpdatesEnabled(bool enabled);

// The window code reports focus changes: without focus the output is silent;
// regaining it also calls refreshVolumes().
void setSoundFocus(bool focused);

// --- Registry ---------------------------------------------------------------

// Holds the sound lock for its scope. The resource loader keeps one across
// its findSound() test and the createSound() that follows, so a name is
// registered once even when two threads load sounds. The lock is recursive.
class SoundRegistryLock {
public:
    SoundRegistryLock();
    ~SoundRegistryLock();
    SoundRegistryLock(const SoundRegistryLock&) = delete;
    SoundRegistryLock& operator=(const SoundRegistryLock&) = delete;
};

// The id of the first sound registered under name, or -1.
int findSound(const String& name);
// Registers a new sound under the next id and returns that id. The sound is
// registered even when there is no device or the data cannot be decoded (it
// then stays silent). Streamed sounds play through a 64 KB buffer refilled by
// updateSounds; others are decoded whole now. The data is copied.
int createSound(const String& name, const unsigned char* data, int size, bool streamed);
// Registers a streamed sound whose Ogg data stays in a file: length bytes
// from offset in file (a loose file, or an entry stored uncompressed in a
// bundle), read as the sound plays. Otherwise as createSound.
int createStreamedSound(const String& name, const std::string& file, int64_t offset, int64_t length);
// Decode a clip ahead of its registration (one loading thread decodes while
// another builds the scene): the next createSound or createStreamedSound of
// that name takes the decoded clip instead of the data it is given, and gets
// the id it would have got anyway. Nothing is registered here. No-op without
// a device, when the name is registered or prepared already, and for a clip
// that does not decode (its registration decodes and reports it).
void prepareSound(const String& name, const unsigned char* data, int size, bool streamed);
void prepareStreamedSound(const String& name, const std::string& file, int64_t offset, int64_t length);
// Frees the prepared clips that no registration took.
void dropPreparedSounds();
int soundCount();

// --- Playback ---------------------------------------------------------------

// Plays sound id from its start, once or looping, with gain volume (0..1)
// times the category volume, and pan in -1 (left) .. 1 (right).
void playEffect(int id, bool loop, float volume, float pan);
// Plays sound id after interval seconds and then again each time
// interval + extra seconds of silence have passed, until stopSound(id).
void scheduleEffect(int id, float interval, float extra, float volume, float pan);
// Stops sound id (rewinding a streamed one) and cancels its schedule.
void stopSound(int id);
// stopSound for every id in order.
void stopAllSounds();

// Makes sound id the current music. While another music plays, that one
// fades out first and id waits as the pending music.
void playMusic(int id, bool loop, float volume);
// Plays the last music started by playMusic again, looping.
void playLastMusic();
// The two category volumes (0..1, clamped) that every music and every effect
// is multiplied by; playing sounds take the new volume at once.
void setCategoryVolumes(float music, float effects);

// Per-frame work: streaming refills, ends of sounds, fades, schedules.
void updateSounds(float dt);
// Re-applies every volume during the next 20 updates (after focus returns).
void refreshVolumes();

// --- Queries (tools and tests) ----------------------------------------------

// Started and not yet stopped or ended.
bool isSoundPlaying(int id);
// The sound that is the current music, or -1.
int currentMusicId();
// The music waiting for the current one to fade out, or -1.
int pendingMusicId();
// The volume of the sound's voice in hundredths of a decibel (-10000 silent);
// 0 when the sound has no voice.
int soundVoiceVolume(int id);
