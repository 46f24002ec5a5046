/*
 * Encodes float samples as Ogg Vorbis by feeding a chain of libvorbis and libogg states. Samples
 * go in by chunks, come out as blocks, become packets, and the stream gathers these into pages for
 * the file. The header packets must come before the audio. A failed write clears a flag that stops
 * the loop, and the cleanup still runs.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A plain pageout yields a page only once enough data has gathered; flush forces out what is left,
// as needed after the headers and at the end.
bool writePages(FILE* file, ogg_stream_state& stream, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) !=
                static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) != static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}

}  // namespace

bool writeOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate, float quality) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        std::fclose(file);
        std::fprintf(stderr, "vorbis encoder refused %d channels at %d Hz\n", channels, rate);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "tarrowind-democontent");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x7A11);  // fixed serial: the build is reproducible

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    bool ok = writePages(file, stream, true);

    // A trailing partial frame is dropped: 7 samples in 2 channels give 3 frames.
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    size_t done = 0;
    bool ended = false;
    while (ok && !ended) {
        // 10000 frames go in as 4096, 4096 and 1808, then a chunk of 0.
        const size_t chunk = std::min<size_t>(4096, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
        for (size_t i = 0; i < chunk; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));  // 0 marks the end
        done += chunk;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                ok = ok && writePages(file, stream, false);
                if (packet.e_o_s) ended = true;
            }
        }
        // Ends the loop even when no packet carried the end mark.
        if (chunk == 0) ended = true;
    }
    ok = ok && writePages(file, stream, true);
    // The encoder state refers to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Buffered data may fail to reach the disk only at closing, so the result counts; fclose
    // stands first so that it runs even when ok is false.
    return std::fclose(file) == 0 && ok;
}
