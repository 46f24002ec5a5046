#include "sound/OggPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Log.h"
#include "platform/audio/AudioMixer.h"

namespace {
// A damaged stretch of data makes the decoder report a gap; it is skipped,
// but a stream that yields nothing except gaps is given up on.
constexpr int kMaxConsecutiveDecodeErrors = 32;

bool isLittleEndianHost() {
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}
}  // namespace

// ------------------------------------------------------------ OggClipSource

OggClipSource::OggClipSource(const unsigned char* data, int size) {
    if (data && size > 0) bytes_.assign(data, data + size);
    length_ = bytes_.size();
}

OggClipSource::OggClipSource(const OggFileRange& range) {
    if (range.offset < 0 || range.length <= 0) return;
    file_ = ::open(range.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_ < 0) return;
    fileOffset_ = range.offset;
    length_ = size_t(range.length);
}

OggClipSource::~OggClipSource() {
    if (file_ >= 0) ::close(file_);
}

ov_callbacks OggClipSource::callbacks() {
    ov_callbacks cb;
    cb.read_func = &OggClipSource::read;
    cb.seek_func = &OggClipSource::seek;
    cb.close_func = &OggClipSource::close;
    cb.tell_func = &OggClipSource::tell;
    return cb;
}

size_t OggClipSource::read(void* destination, size_t size, size_t count, void* source) {
    auto* self = static_cast<OggClipSource*>(source);
    if (size == 0 || count == 0) return 0;
    size_t remaining = self->length_ - self->position_;
    size_t items = remaining / size;
    if (items > count) items = count;
    size_t bytes = items * size;
    if (bytes > 0 && self->file_ >= 0) {
        // Whatever the file still has of the range; a short read is the end.
        size_t got = 0;
        auto* out = static_cast<unsigned char*>(destination);
        while (got < bytes) {
            const ssize_t n = ::pread(self->file_, out + got, bytes - got,
                                      off_t(self->fileOffset_ + int64_t(self->position_ + got)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        items = got / size;
        bytes = items * size;
    } else if (bytes > 0) {
        std::memcpy(destination, self->bytes_.data() + self->position_, bytes);
    }
    self->position_ += bytes;
    return items;
}

int OggClipSource::seek(void* source, ogg_int64_t offset, int whence) {
    auto* self = static_cast<OggClipSource*>(source);
    const ogg_int64_t size = ogg_int64_t(self->length_);
    ogg_int64_t target;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = ogg_int64_t(self->position_) + offset; break;
    case SEEK_END: target = size; break;
    default: return -1;
    }
    if (target < 0) target = 0;
    if (target > size) target = size;
    self->position_ = size_t(target);
    return 0;
}

int OggClipSource::close(void*) { return 0; }

long OggClipSource::tell(void* source) { return long(static_cast<OggClipSource*>(source)->position_); }

// ------------------------------------------------------------------ OggPlayer

OggPlayer::OggPlayer(int id, AudioMixer* mixer) : id_(id), mixer_(mixer) {}

OggPlayer::~OggPlayer() {
    if (voice_) mixer_->releaseBuffer(voice_);
    if (decoderOpen_) ov_clear(&decoder_);
}

int OggPlayer::volumeFor(float baseGain, float gain) {
    float product = 4000.0f * baseGain * gain;
    // Out-of-range and non-numeric gains must not reach the integer
    // conversion; anything above full volume is full volume.
    if (!(product > 0.0f)) product = 0.0f;
    if (product > 4000.0f) product = 4000.0f;
    int v = static_cast<int>(product) - 4000;
    return v <= -3900 ? kAudioVolumeMin : v;
}

int OggPlayer::panFor(float pan) {
    if (!(pan == pan)) return 0;
    if (pan < -1.0f) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    return static_cast<int>(pan * 10000.0f);
}

int OggPlayer::fadeStep(int volume) {
    if (volume >= -1000) return volume - 40;
    if (volume >= -2000) return volume - 200;
    return volume - 1000;
}

bool OggPlayer::load(const unsigned char* data, int size, bool streamed) {
    if (!mixer_ || loaded_) return false;
    source_ = std::make_unique<OggClipSource>(data, size);
    return openSource(streamed);
}

bool OggPlayer::loadStreamed(const OggFileRange& range) {
    if (!mixer_ || loaded_) return false;
    source_ = std::make_unique<OggClipSource>(range);
    return openSource(true);
}

bool OggPlayer::openSource(bool streamed) {
    streamed_ = streamed;
    if (source_->empty()) return false;

    if (ov_open_callbacks(source_.get(), &decoder_, nullptr, 0, OggClipSource::callbacks()) != 0) {
        if (!quiet_) logWarning("sound", "Sound %i: the Ogg Vorbis data could not be opened", id_);
        return false;
    }
    decoderOpen_ = true;

    vorbis_info* info = ov_info(&decoder_, -1);
    if (!info) return false;
    channels_ = info->channels;
    sampleRate_ = static_cast<int>(info->rate);

    // Whole clip, or the streaming buffer. An unknown or absurd length is
    // passed on as an invalid size so the buffer creation refuses it.
    long long bytes;
    if (streamed) {
        bytes = kStreamBufferBytes;
    } else {
        ogg_int64_t samples = ov_pcm_total(&decoder_, -1);
        bytes = (samples < 0 || samples > ogg_int64_t(kAudioMaxBufferBytes)) ? -1 : (long long)samples * channels_ * 2;
        if (bytes > kAudioMaxBufferBytes) bytes = -1;
    }

    int result = kAudioOk;
    voice_ = mixer_->createBuffer(channels_, sampleRate_, static_cast<int>(bytes), &result);
    if (!voice_) {
        if (!quiet_) logWarning("sound", "CreateSoundBuffer Failed with error code: %i", result);
        return false;
    }
    voice_->setPosition(0);
    fillFromStart(false);
    loaded_ = true;
    return true;
}

int OggPlayer::decodeInto(uint8_t* data, int bytes, bool* ended) {
    const int bigEndian = isLittleEndianHost() ? 0 : 1;
    int written = 0;
    int errors = 0;
    *ended = false;
    while (written < bytes) {
        int link = -1;
        long got = ov_read(&decoder_, reinterpret_cast<char*>(data + written), bytes - written, bigEndian, 2, 1, &link);
        if (got == 0) {
            *ended = true;
            break;
        }
        if (got < 0) {
            // A hole in the data is skipped; anything else ends the clip here.
            if (got == OV_HOLE && ++errors < kMaxConsecutiveDecodeErrors) continue;
            *ended = true;
            break;
        }
        // A chained stream whose next part has another layout (channel
        // count or sample rate) cannot be played through this buffer; end
        // the clip where the layout changes.
        vorbis_info* info = ov_info(&decoder_, link);
        if (!info || info->channels != channels_ || info->rate != sampleRate_) {
            *ended = true;
            break;
        }
        errors = 0;
        written += static_cast<int>(got);
    }
    return written;
}

int OggPlayer::decodeLooping(uint8_t* data, int bytes, bool loop, bool* ended) {
    int written = decodeInto(data, bytes, ended);
    const bool reachedEnd = *ended;
    // Seamless loop: the clip's first sample follows its last one in the same
    // stretch (clips shorter than it repeat within it). A clip that yields
    // nothing after a rewind would loop forever, so that ends the fill.
    while (*ended && loop && written < bytes) {
        int before = written;
        if (ov_pcm_seek(&decoder_, 0) != 0) break;
        written += decodeInto(data + written, bytes - written, ended);
        if (written == before) break;
    }
    if (written < bytes) std::memset(data + written, 0, size_t(bytes - written));
    if (reachedEnd) *ended = true;
    return written;
}

void OggPlayer::fillFromStart(bool loop) {
    uint8_t* data = voice_->lock(0, voice_->sizeBytes());
    if (!data) return;
    source_->rewind();
    bool ended = true;
    if (ov_pcm_seek(&decoder_, 0) == 0)
        decodeLooping(data, voice_->sizeBytes(), loop, &ended);
    else
        std::memset(data, 0, size_t(voice_->sizeBytes()));
    voice_->unlock();
    lastHalf_ = 0;
    currentHalf_ = 0;
    decodeEnded_ = false;
    tailQueued_ = false;
    atStart_ = true;
    startFillEnded_ = ended;
    startFillLooped_ = loop;
}

void OggPlayer::refillHalf(int half) {
    uint8_t* data = voice_->lock(half * kStreamHalfBytes, kStreamHalfBytes);
    if (!data) return;
    bool ended = false;
    decodeLooping(data, kStreamHalfBytes, looping_, &ended);
    if (ended && !looping_) decodeEnded_ = true;
    voice_->unlock();
}

bool OggPlayer::play(bool loop, float gain, float pan) {
    if (!loaded_ || !voice_) return false;
    voice_->stop();
    // A stream restarts from its first sample like any sound. The buffer
    // needs a new fill unless it holds the unplayed start already, filled
    // for this kind of play: a clip that fits in the buffer whole repeats
    // inside it when looping and is followed by silence otherwise.
    if (streamed_ && (!atStart_ || (startFillEnded_ && startFillLooped_ != loop))) {
        if (!rewindStream(loop)) return false;
    }
    lastGain_ = gain;
    lastPan_ = pan;
    applyVolume();
    voice_->setPan(panFor(pan));
    voice_->setPosition(0);
    voice_->play(loop || streamed_);
    looping_ = loop;
    playing_ = true;
    decodeEnded_ = false;
    tailQueued_ = false;
    atStart_ = false;
    return true;
}

void OggPlayer::stop() {
    if (voice_) voice_->stop();
    playing_ = false;
    fading_ = false;
    // The next play starts at the clip's first sample. A buffer that still
    // holds the unplayed start needs no second decode.
    if (streamed_ && loaded_ && !atStart_) rewindStream(false);
}

bool OggPlayer::rewindStream(bool loop) {
    voice_->setPosition(0);
    if (ov_pcm_seek(&decoder_, 0) != 0) {
        // A decoder that cannot seek is reopened over the same data; if even
        // that fails the sound falls silent for good.
        ov_clear(&decoder_);
        decoderOpen_ = false;
        source_->rewind();
        if (ov_open_callbacks(source_.get(), &decoder_, nullptr, 0, OggClipSource::callbacks()) != 0) {
            loaded_ = false;
            return false;
        }
        decoderOpen_ = true;
    }
    fillFromStart(loop);
    return true;
}

void OggPlayer::setBaseGain(float gain) {
    baseGain_ = gain;
    applyVolume();
}

void OggPlayer::applyVolume() {
    if (voice_) voice_->setVolume(volumeFor(baseGain_, lastGain_));
}

int OggPlayer::voiceVolume() const { return voice_ ? voice_->volume() : 0; }

bool OggPlayer::update() {
    if (!playing_ || !voice_) return false;
    if (streamed_) {
        if (updateStream()) return true;
    } else if (!looping_ && !voice_->isPlaying()) {
        stop();
        return true;
    }
    if (fading_) {
        int next = fadeStep(voice_->volume());
        if (next < kAudioVolumeMin + 1) {
            stop();
            return true;
        }
        voice_->setVolume(next);
    }
    return false;
}

bool OggPlayer::updateStream() {
    currentHalf_ = voice_->playCursor() >= kStreamHalfBytes ? 1 : 0;
    if (currentHalf_ == lastHalf_) return false;
    if (tailQueued_ && !looping_) {
        stop();
        return true;
    }
    if (decodeEnded_ && !looping_) tailQueued_ = true;
    refillHalf(lastHalf_);
    lastHalf_ = currentHalf_;
    return false;
}
