/*
 * Encodes interleaved float samples into one Ogg Vorbis stream returned as a string. After
 * variable-bit-rate setup, the three header packets are flushed onto pages of their own; audio
 * then goes in in chunks of at most 1024 frames, each finished block's packets are paged out and
 * appended, and a final empty write ends the input so the loop stops at the end-of-stream page.
 * All encoder and stream state is cleared before returning.
 */
#include "demo-sounds/VorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace selvane {

std::string encodeVorbis(int rate, int channels, const std::vector<float>& interleaved, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // Only the info exists yet, so only it is cleared; the empty result tells the caller the
    // format was refused.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string out;
    ogg_page page;
    const auto writePage = [&] { out.append(reinterpret_cast<char*>(page.header), page.header_len).append(reinterpret_cast<char*>(page.body), page.body_len); };

    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    // A trailing partial frame is dropped: 2 channels and 5 floats give 2 frames.
    const int frames = static_cast<int>(interleaved.size()) / channels;
    int done = 0;
    bool ended = false;
    while (!ended) {
        const int n = std::min(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[static_cast<std::size_t>((done + i) * channels + c)];
            vorbis_analysis_wrote(&dsp, n);
            done += n;
        } else {
            // Writing zero frames marks the end of the input.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace selvane
