/*
 * Turns float samples or a generated sine into a complete Ogg Vorbis stream in memory, and decodes
 * such bytes back to interleaved 16-bit samples. The sine path builds its samples and hands them
 * to the general encoder, which writes the header pages first and then audio pages until the
 * stream is ended. Decoding goes through vorbisfile, with callbacks that present a byte vector as
 * a seekable file. An encoder that cannot be set up yields an empty vector, and a failed decode
 * shows in the ok flag.
 */
#include "SineOgg.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
void appendPage(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

struct Reader {
    const std::vector<unsigned char>* data;
    size_t position = 0;
};

size_t readFn(void* dst, size_t size, size_t count, void* src) {
    auto* r = static_cast<Reader*>(src);
    size_t want = size * count;
    size_t left = r->data->size() - r->position;
    // Near the end the request shrinks to whole items, because the return value counts items: with
    // 10 bytes left and size 4, 8 are copied and 2 is returned.
    if (want > left) want = left - left % size;
    std::memcpy(dst, r->data->data() + r->position, want);
    r->position += want;
    return want / size;
}
int seekFn(void* src, ogg_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(src);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(r->position)
                                            : ogg_int64_t(r->data->size());
    ogg_int64_t target = base + offset;
    // The end itself is a valid target: vorbisfile seeks there and asks for the position to learn
    // the length.
    if (target < 0 || target > ogg_int64_t(r->data->size())) return -1;
    r->position = size_t(target);
    return 0;
}
long tellFn(void* src) { return long(static_cast<Reader*>(src)->position); }
}  // namespace

std::vector<unsigned char> encodeOgg(const std::vector<float>& samples, int rate, int channels, long bitrate,
                                     int serial) {
    std::vector<unsigned char> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Equal maximum, nominal and minimum rates pin the bitrate.
    int rc = bitrate > 0 ? vorbis_encode_init(&vi, channels, rate, bitrate, bitrate, bitrate)
                         : vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
    if (rc != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // The three headers are flushed out before any audio is queued, so that audio starts on a page
    // of its own, as Vorbis in Ogg requires.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) appendPage(out, page);

    const int frames = int(samples.size()) / channels;
    const int chunk = 4096;
    bool eos = false;
    for (int start = 0; !eos;) {
        // For 11025 frames the passes take 4096, 4096 and 2833; the fourth finds n at 0 and writes
        // zero samples, which tells libvorbis that the input is over.
        int n = frames - start < chunk ? frames - start : chunk;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c) buffer[c][f] = samples[size_t(start + f) * channels + c];
            vorbis_analysis_wrote(&vd, n);
            start += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n <= 0) {
            while (ogg_stream_flush(&os, &page)) appendPage(out, page);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<unsigned char> encodeSineOgg(const SineClip& clip, int serial) {
    const int frames = int(std::lround(clip.seconds * clip.rate));
    std::vector<float> samples(size_t(frames) * clip.channels);
    const double step = 2.0 * M_PI * clip.frequency / clip.rate;
    for (int f = 0; f < frames; ++f) {
        float v = clip.amplitude * float(std::sin(step * f));
        for (int c = 0; c < clip.channels; ++c) samples[size_t(f) * clip.channels + c] = v;
    }
    return encodeOgg(samples, clip.rate, clip.channels, clip.bitrate, serial);
}

DecodedClip decodeOgg(const std::vector<unsigned char>& data) {
    DecodedClip clip;
    Reader reader{&data};
    ov_callbacks cb{readFn, seekFn, nullptr, tellFn};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) return clip;
    // Opening a chained file leaves the decoder in its last part; read from
    // the first sample of the first part.
    if (ov_pcm_seek(&vf, 0) != 0) {
        ov_clear(&vf);
        return clip;
    }
    // After the seek the current part is the first one, so a chain whose layout changes still
    // reports the layout of its first part.
    vorbis_info* info = ov_info(&vf, -1);
    clip.channels = info->channels;
    clip.rate = int(info->rate);
    char buffer[8192];
    int link = 0;
    for (;;) {
        long got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link);
        if (got <= 0) {
            // Zero means the end of the data. A negative value is an error; the samples read so
            // far then stay in the clip with ok false.
            clip.ok = got == 0;
            break;
        }
        const int16_t* s = reinterpret_cast<const int16_t*>(buffer);
        clip.samples.insert(clip.samples.end(), s, s + got / 2);
    }
    ov_clear(&vf);
    return clip;
}
