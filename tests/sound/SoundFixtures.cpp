#include "sound/SoundFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>

namespace selvane::test {

namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}

}  // namespace

std::string chunk(const std::string& id, const std::string& payload) {
    std::string out = id;
    put32(out, static_cast<std::uint32_t>(payload.size()));
    return out + payload;
}

std::string pcm16(const std::vector<int>& samples) {
    std::string out;
    for (int s : samples) put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
    return out;
}

std::string ramp16(int frames, int start) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) samples.push_back(start + i);
    return pcm16(samples);
}

std::string wavBytes(const WavSpec& spec) {
    const int sampleBytes = spec.bits / 8;
    std::string fmt;
    put16(fmt, spec.formatTag);
    put16(fmt, static_cast<std::uint16_t>(spec.channels));
    put32(fmt, static_cast<std::uint32_t>(spec.rate));
    put32(fmt, spec.byteRate.value_or(static_cast<std::uint32_t>(spec.rate * spec.channels * sampleBytes)));
    put16(fmt, spec.blockAlign.value_or(static_cast<std::uint16_t>(spec.channels * sampleBytes)));
    put16(fmt, static_cast<std::uint16_t>(spec.bits));
    fmt += std::string(static_cast<std::size_t>(spec.fmtExtra), '\0');
    std::string data = "data";
    put32(data, spec.dataSize.value_or(static_cast<std::uint32_t>(spec.pcm.size())));
    data += spec.pcm;
    std::string body = "WAVE" + spec.beforeFmt;
    if (spec.dataFirst) body += data;
    body += chunk("fmt ", fmt) + spec.betweenFmtAndData;
    if (!spec.dataFirst && !spec.noData) body += data;
    std::string out = "RIFF";
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string vorbisBytes(int rate, int channels, const std::vector<float>& interleaved) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) std::abort();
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

std::string vorbisTone(int rate, int channels, int frames, float frequency) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = 0.5f * std::sin(6.2831853f * frequency * i / rate);
    return vorbisBytes(rate, channels, samples);
}

}  // namespace selvane::test
