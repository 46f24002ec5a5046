#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioMixer;
class AudioBuffer;

// Size of the buffer a streamed sound plays through, and of each of the two
// halves that are refilled in turn while it plays.
constexpr int kStreamBufferBytes = 65536;
constexpr int kStreamHalfBytes = kStreamBufferBytes / 2;

// Where a clip's bytes are on disk: length bytes from offset in file (a
// loose file, or an entry stored uncompressed in a bundle).
struct OggFileRange {
    std::string file;
    int64_t offset = 0;
    int64_t length = 0;
};

// An Ogg Vorbis clip read by the decoder through callbacks: either a copy
// held in memory or a range of a file read as the decoder asks for it.
// Reads copy up to the remaining bytes; seeks clamp to the clip. A file
// that shrinks or changes under a playing clip gives short reads or bad
// data, which the decoder reports as the end or as gaps.
class OggClipSource {
public:
    OggClipSource(const unsigned char* data, int size);
    explicit OggClipSource(const OggFileRange& range);
    ~OggClipSource();
    OggClipSource(const OggClipSource&) = delete;
    OggClipSource& operator=(const OggClipSource&) = delete;

    static ov_callbacks callbacks();
    bool empty() const { return length_ == 0; }
    void rewind() { position_ = 0; }

private:
    static size_t read(void* destination, size_t size, size_t count, void* source);
    static int seek(void* source, ogg_int64_t offset, int whence);
    static int close(void* source);
    static long tell(void* source);

    std::vector<unsigned char> bytes_;
    int file_ = -1;  // the open file of a file range, else -1
    int64_t fileOffset_ = 0;
    size_t length_ = 0;
    size_t position_ = 0;
};

// One sound: its decoder over the in-memory clip, its voice (a mixer
// buffer) and its playing, streaming and fading state. A non-streamed sound
// is decoded whole into its buffer when it is loaded; a streamed one plays
// through a 64 KB looping buffer whose halves are refilled as the play
// cursor moves on. The module-level code in Sound.cpp drives it and owns the
// music channel; this class knows nothing of other sounds.
class OggPlayer {
public:
    OggPlayer(int id, AudioMixer* mixer);
    ~OggPlayer();
    OggPlayer(const OggPlayer&) = delete;
    OggPlayer& operator=(const OggPlayer&) = delete;

    int id() const { return id_; }
    // A player decoded ahead of its registration gets its id when
    // registered.
    void setId(int id) { id_ = id; }
    // A quiet player writes no warning when its clip cannot be opened or
    // given a buffer (a trial decode whose failure is reported later).
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // Copies the clip, opens the decoder and fills the voice. False (and the
    // sound stays silent) when the data cannot be decoded or no buffer can be
    // made; a failed buffer is written to the log.
    bool load(const unsigned char* data, int size, bool streamed);
    // A streamed sound whose clip stays in the file and is read as it
    // plays: no copy of it is held in memory.
    bool loadStreamed(const OggFileRange& range);
    bool isLoaded() const { return loaded_; }
    bool isStreamed() const { return streamed_; }

    // Plays from the start of the voice with gain (times baseGain) and pan
    // in -1..1. Does nothing when not loaded; returns whether it started.
    bool play(bool loop, float gain, float pan);
    // Stops the voice, clears playing and fading and rewinds a streamed sound.
    void stop();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return looping_; }

    void setBaseGain(float gain);
    float baseGain() const { return baseGain_; }

    void setFading(bool fading) { fading_ = fading; }
    bool isFading() const { return fading_; }
    void setMusic(bool music) { isMusic_ = music; }
    bool isMusic() const { return isMusic_; }

    // Per-frame work while playing: refills a streamed buffer and ends it
    // after its tail, notices the end of a one-shot clip and lowers the
    // volume of a fading sound. Returns true when the sound stopped during
    // this update (the caller hands the music channel over).
    bool update();

    // Volume of the voice in hundredths of a decibel; 0 without a voice.
    int voiceVolume() const;

    // The volume formula: trunc(4000 x baseGain x gain) - 4000, silent at
    // -3900 or below.
    static int volumeFor(float baseGain, float gain);
    // trunc(pan x 10000), kept inside -10000 .. 10000.
    static int panFor(float pan);
    // One fade step from volume v; kAudioVolumeMin + 1 or less means silent.
    static int fadeStep(int volume);

private:
    void applyVolume();
    // Decodes into [data, data + bytes) until it is full or the clip ends.
    // Returns the bytes written; sets *ended when the decoder ran dry.
    int decodeInto(uint8_t* data, int bytes, bool* ended);
    // Decodes like decodeInto, rewinding at the end of the clip when loop is
    // set; zero-fills what stays empty. *ended tells whether the clip's end
    // was reached, even when a loop went on past it.
    int decodeLooping(uint8_t* data, int bytes, bool loop, bool* ended);
    // Rewinds the decoder and fills the whole buffer from the clip's start.
    void fillFromStart(bool loop);
    // Seeks back to the clip's start (reopening the decoder if it cannot
    // seek) and refills the buffer. False when the data cannot be read again.
    bool rewindStream(bool loop);
    // Opens the decoder over source_ and fills the voice (see load).
    bool openSource(bool streamed);
    void refillHalf(int half);
    bool updateStream();

    int id_;
    bool quiet_ = false;
    AudioMixer* mixer_;
    std::unique_ptr<OggClipSource> source_;
    OggVorbis_File decoder_{};
    bool decoderOpen_ = false;
    int channels_ = 0;
    int sampleRate_ = 0;

    float baseGain_ = 1.0f;
    float lastGain_ = 1.0f;
    float lastPan_ = 0.0f;
    bool fading_ = false;
    bool loaded_ = false;
    bool streamed_ = false;
    bool looping_ = false;
    bool playing_ = false;
    bool isMusic_ = false;

    AudioBuffer* voice_ = nullptr;  // one voice per sound

    // Streaming state.
    int lastHalf_ = 0;
    int currentHalf_ = 0;
    bool decodeEnded_ = false;
    bool tailQueued_ = false;
    bool atStart_ = true;           // the buffer holds the clip's first bytes, unplayed
    bool startFillEnded_ = false;   // the whole clip fitted in that first fill
    bool startFillLooped_ = false;  // ...and was repeated to fill the buffer
};
