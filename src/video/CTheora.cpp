#include "video/CTheora.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/File.h"
#include "render/ISurface.h"
#include "render/ImageLimits.h"
#include "video/YCbCr.h"

namespace selvane {
namespace {

constexpr std::size_t kHeaderChunk = 4096;
constexpr std::size_t kDataChunk = 65536;
// Headers are a few kilobytes; a file that has not delivered them after this
// many bytes is not a Theora video, and reading it to its end would be slow.
constexpr std::int64_t kMaxHeaderBytes = 16 << 20;

// "movie\op.ogv" -> "movie\op_m.ogv": the mask lies beside its video.
std::string maskName(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + "_m";
    return name.substr(0, dot) + "_m" + name.substr(dot);
}

}  // namespace

CTheora::CTheora(VideoClock clock) : m_clock(std::move(clock)) {
    ogg_sync_init(&m_sync);
    th_info_init(&m_info);
    th_comment_init(&m_comment);
}

CTheora::~CTheora() {
    close();
    freeStreams();
    ogg_sync_clear(&m_sync);
}

void CTheora::freeStreams() {
    if (m_streamReady) ogg_stream_clear(&m_oggStream);
    m_streamReady = false;
    if (m_setup) th_setup_free(m_setup);
    m_setup = nullptr;
    th_comment_clear(&m_comment);
    th_info_clear(&m_info);
    th_comment_init(&m_comment);
    th_info_init(&m_info);
}

bool CTheora::readChunk(std::size_t size) {
    char* buffer = ogg_sync_buffer(&m_sync, static_cast<long>(size));
    if (!buffer) return true;
    const std::size_t got = m_stream->read(buffer, size);
    ogg_sync_wrote(&m_sync, static_cast<long>(got));
    return got == 0;
}

bool CTheora::readHeaders() {
    int headers = 0;
    bool sawData = false;
    ogg_page page;
    while (headers < 3) {
        // Packets of the chosen stream first: headers until all three are in.
        if (m_streamReady) {
            ogg_packet packet;
            int got;
            while (headers < 3 && (got = ogg_stream_packetout(&m_oggStream, &packet)) != 0) {
                if (got < 0) return true;
                if (th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) <= 0) return true;
                ++headers;
            }
            if (headers == 3) break;
        }
        if (ogg_sync_pageout(&m_sync, &page) != 1) {
            if (m_stream->tell() > kMaxHeaderBytes || readChunk(kHeaderChunk)) return true;
            continue;
        }
        if (ogg_page_bos(&page)) {
            // Each beginning of stream is a candidate; the first whose first
            // packet is a Theora header wins, the others (sound, a second
            // video) are ignored.
            if (m_streamReady || sawData) continue;
            ogg_stream_state candidate;
            if (ogg_stream_init(&candidate, ogg_page_serialno(&page)) != 0) return true;
            ogg_packet packet;
            if (ogg_stream_pagein(&candidate, &page) == 0 && ogg_stream_packetout(&candidate, &packet) == 1 &&
                th_decode_headerin(&m_info, &m_comment, &m_setup, &packet) > 0) {
                m_oggStream = candidate;
                m_streamReady = true;
                headers = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
            continue;
        }
        sawData = true;
        if (!m_streamReady) return true;
        ogg_stream_pagein(&m_oggStream, &page);  // pages of other streams are refused by serial
    }
    return false;
}

bool CTheora::open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> stream, bool loop) {
    close();
    freeStreams();
    m_target = std::move(target);
    m_stream = std::move(stream);
    m_loop = loop;
    if (!m_stream || m_stream->seek(0, SEEK_SET) != 0) return true;
    ogg_sync_reset(&m_sync);
    if (readHeaders()) return true;
    // The coded frame and the visible picture come from the file: both are
    // held to the image size limit before the decoder or a surface is made,
    // and the picture must lie inside the frame.
    const th_info& info = m_info;
    if (info.frame_width == 0 || info.frame_height == 0 || !imageSizeAllowed(info.frame_width, info.frame_height) ||
        info.pic_width == 0 || info.pic_height == 0 || std::int64_t(info.pic_x) + info.pic_width > info.frame_width ||
        std::int64_t(info.pic_y) + info.pic_height > info.frame_height)
        return true;
    if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444) return true;
    if (info.fps_denominator == 0) return true;
    const double fps = double(info.fps_numerator) / double(info.fps_denominator);
    if (!frameRateAllowed(fps)) return true;
    if (m_target && m_target->create(pictureWidth(), pictureHeight(), SurfaceFormatAlpha, 0)) return true;
    m_frameDuration = static_cast<float>(1000.0 / fps);
    m_maxJump = static_cast<int>(std::ceil(fps));
    m_decoder = th_decode_alloc(&m_info, m_setup);
    if (!m_decoder) return true;
    th_setup_free(m_setup);
    m_setup = nullptr;
    if (m_target) {
        // Until the first frame is decoded the layer shows nothing, not garbage.
        m_target->fill(0);
        openMask();
    }
    m_finished = false;
    m_frameReady = false;
    m_start = 0;
    m_decoded = -1;
    m_requested = 0;
    m_thread = std::thread([this] { run(); });
    return false;
}

void CTheora::openMask() {
    auto file = m_stream->clone(false);
    if (!file || file->open(maskName(m_stream->getName()))) return;
    auto mask = std::make_unique<CTheora>(m_clock);
    if (mask->open(nullptr, std::move(file), m_loop)) return;
    // The mask's luma is read pixel for pixel beside the colour planes: one
    // of another size would be read out of bounds, so it is dropped.
    if (mask->pictureWidth() != pictureWidth() || mask->pictureHeight() != pictureHeight()) return;
    m_mask = std::move(mask);
}

void CTheora::close() {
    if (!m_decoder) return;
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    th_decode_free(m_decoder);
    m_decoder = nullptr;
    if (m_streamReady) ogg_stream_reset(&m_oggStream);
    ogg_sync_reset(&m_sync);
    m_mask.reset();
}

bool CTheora::isPlaying() const {
    std::lock_guard lock(m_mutex);
    return !m_finished;
}

int CTheora::decodedFrame() const {
    std::lock_guard lock(m_mutex);
    return m_decoded;
}

int CTheora::requestedFrame() const {
    std::lock_guard lock(m_mutex);
    return m_requested;
}

bool CTheora::nextPacket(ogg_packet& packet, bool& wrapped) {
    while (true) {
        if (ogg_stream_packetout(&m_oggStream, &packet) == 1) return false;
        // Pages already read (with the headers, or by the last chunk) first.
        ogg_page page;
        const int paged = ogg_sync_pageout(&m_sync, &page);
        if (paged == 1) ogg_stream_pagein(&m_oggStream, &page);
        if (paged != 0) continue;  // a page, or damaged bytes skipped
        if (!readChunk(kDataChunk)) continue;
        // A pass that gave no packet at all ends here too.
        if (!m_loop || wrapped || m_stream->seek(0, SEEK_SET) != 0) return true;
        // The headers met again at the start are refused by the decoder and
        // not counted.
        wrapped = true;
    }
}

void CTheora::run() {
    bool dropping = false;
    bool frameThisPass = false;
    while (true) {
        ogg_packet packet;
        bool wrapped = false;
        const bool ended = nextPacket(packet, wrapped);
        // A looping file with no decodable frame would be read again and
        // again while the display waits for its frame: one whole pass
        // without a frame ends it.
        if (wrapped) {
            if (!frameThisPass) break;
            frameThisPass = false;
        }
        if (ended) break;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_decoded != m_requested || m_finished; });
            if (m_finished) return;
            if (m_requested - m_decoded > 1) dropping = true;
        }
        const bool header = packet.bytes > 0 && (packet.packet[0] & 0x80) != 0;
        const bool inter = packet.bytes == 0 || (packet.packet[0] & 0x40) != 0;
        bool decoded = false;
        if (!dropping || header || !inter) {
            // The granule position keeps the frame count right after
            // dropped packets.
            if (packet.granulepos >= 0)
                th_decode_ctl(m_decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
            if (th_decode_packetin(m_decoder, &packet, nullptr) != 0) continue;
            decoded = true;
            dropping = false;
            frameThisPass = true;
        }
        {
            std::lock_guard lock(m_mutex);
            if (decoded) m_frameReady = true;
            ++m_decoded;
        }
        m_changed.notify_all();
    }
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}

void CTheora::waitFor(int index) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_decoded >= index || m_finished; });
}

void CTheora::request(int index) {
    {
        std::lock_guard lock(m_mutex);
        m_requested = index;
    }
    m_changed.notify_all();
}

void CTheora::update() {
    if (!m_decoder) return;
    int requested;
    bool ready;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_decoded >= m_requested || m_finished; });
        // A frame decoded just before the end of the data is still shown:
        // whether the thread reached the end first is a matter of timing,
        // and runs on the virtual clock must show the same frames each time.
        if (m_finished && (m_decoded < m_requested || !m_frameReady)) {
            lock.unlock();
            close();
            // Last: the handler may replace the node and with it this player.
            if (m_finish) {
                const auto finish = m_finish;
                finish();
            }
            return;
        }
        requested = m_requested;
        ready = m_frameReady;
    }
    const std::uint32_t now = m_clock();
    if (m_start == 0) m_start = now;
    if (ready && m_target) {
        // The thread waits for the next request now, so the picture is stable.
        th_ycbcr_buffer picture;
        th_decode_ycbcr_out(m_decoder, picture);
        const std::uint8_t* alpha = nullptr;
        int alphaStride = 0;
        th_ycbcr_buffer maskPicture;
        if (m_mask) {
            m_mask->waitFor(requested);
            if (m_mask->isPlaying() && th_decode_ycbcr_out(m_mask->m_decoder, maskPicture) == 0) {
                alpha = maskPicture[0].data + std::ptrdiff_t(m_mask->m_info.pic_y) * maskPicture[0].stride +
                        m_mask->m_info.pic_x;
                alphaStride = maskPicture[0].stride;
            }
        }
        YCbCrPlanes planes;
        planes.y = picture[0].data;
        planes.cb = picture[1].data;
        planes.cr = picture[2].data;
        planes.yStride = picture[0].stride;
        planes.cStride = picture[1].stride;
        planes.xShift = m_info.pixel_fmt == TH_PF_444 ? 0 : 1;
        planes.yShift = m_info.pixel_fmt == TH_PF_420 ? 1 : 0;
        planes.x0 = static_cast<int>(m_info.pic_x);
        planes.y0 = static_cast<int>(m_info.pic_y);
        ISurface& surface = *m_target;
        surface.lock();
        const int width = std::min(surface.getWidth(), pictureWidth());
        const int height = std::min(surface.getHeight(), pictureHeight());
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = surface.getLine(y);
            if (!line) break;
            convertYCbCrRow(planes, y, width, alpha ? alpha + std::ptrdiff_t(y) * alphaStride : nullptr, line);
        }
        surface.padEdges();
        std::lock_guard lock(m_mutex);
        m_frameReady = false;
    }
    int next = -1;
    {
        std::lock_guard lock(m_mutex);
        const auto due = static_cast<std::int64_t>(static_cast<float>(now - m_start) / m_frameDuration);
        const std::int64_t lag = due - m_decoded;
        if (lag >= 0) {
            std::int64_t step = 1;
            if (lag > 0 && m_delayMargin >= 0 && static_cast<float>(lag) * m_frameDuration > m_delayMargin)
                step += std::min<std::int64_t>(m_maxJump, lag);
            next = m_requested + static_cast<int>(step);
        }
    }
    if (next < 0) return;
    request(next);
    if (m_mask) m_mask->request(next);
}

}  // namespace selvane
