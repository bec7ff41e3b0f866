/*
 * Reads RIFF/WAVE files holding 8- or 16-bit integer PCM, mono or stereo. parse walks the chunk
 * headers to the "fmt " chunk, checks its fields against each other, then finds the "data" chunk
 * and notes where it starts and how long it is. read copies bytes straight from the file within
 * that range, then switches to the continuation source that open attached. As elsewhere, true
 * means failure.
 */
#include "sound/CWave.h"

#include <algorithm>
#include <cstring>

#include "files/File.h"
#include "sound/SoundContinuation.h"

namespace selvane {

namespace {

// True on a short read.
bool readBytes(CFile& file, void* out, std::size_t n) { return file.read(out, n) != n; }

// Little-endian, as RIFF stores it.
bool readU32(CFile& file, std::uint32_t& value) {
    std::uint8_t b[4];
    if (readBytes(file, b, 4)) return true;
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return false;
}

bool readU16(CFile& file, std::uint16_t& value) {
    std::uint8_t b[2];
    if (readBytes(file, b, 2)) return true;
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return false;
}

// Reads chunk headers, skipping every chunk (exactly its stored size, no pad
// byte) until `id`; true when the file ends first.
bool findChunk(CFile& file, const char* id, std::uint32_t& size) {
    char name[4];
    for (;;) {
        if (readBytes(file, name, 4) || readU32(file, size)) return true;
        if (std::memcmp(name, id, 4) == 0) return false;
        // A stored size reaching past the end shows up as a failed seek or read on the next pass.
        if (file.seek(size, SEEK_CUR) != 0) return true;
    }
}

// 2^31 − 1, the largest size kept as a data start or length.
constexpr std::uint32_t kMaxDataSize = 0x7FFFFFFFu;

}  // namespace

bool CWave::open(std::shared_ptr<CFile> file) {
    m_opened = false;
    m_file = std::move(file);
    m_continuation.reset();
    m_inContinuation = false;
    if (!m_file || parse()) {
        m_file.reset();
        return true;
    }
    m_readPosition = 0;
    m_opened = true;
    m_continuation = openContinuation<CWave>(*m_file);
    return false;
}

// The checks must agree for 16-bit stereo at 44100 Hz: sampleBytes 2, byteRate 176400, blockAlign
// 4.
bool CWave::parse() {
    CFile& file = *m_file;
    if (file.seek(0, SEEK_SET) != 0) return true;
    char tag[4];
    std::uint32_t ignored = 0;
    if (readBytes(file, tag, 4) || std::memcmp(tag, "RIFF", 4) != 0) return true;
    if (readU32(file, ignored) || readBytes(file, tag, 4) || std::memcmp(tag, "WAVE", 4) != 0) return true;

    std::uint32_t size = 0;
    if (findChunk(file, "fmt ", size)) return true;
    // Remembered so that any extension bytes after the 16 fields read are skipped by the seek
    // below.
    const std::int64_t fmtEnd = file.tell() + size;
    std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0, byteRate = 0;
    if (readU16(file, formatTag) || readU16(file, channels) || readU32(file, rate) || readU32(file, byteRate) ||
        readU16(file, blockAlign) || readU16(file, bits))
        return true;
    const std::uint32_t sampleBytes = bits / 8u;
    if (formatTag != 1 || (channels != 1 && channels != 2)) return true;
    if (std::uint64_t(byteRate) != std::uint64_t(rate) * channels * sampleBytes) return true;
    if (blockAlign != channels * sampleBytes) return true;
    // A rate of 0 or a sample size other than 8 or 16 bits passes the checks
    // above yet leaves nothing a player can size its buffers by.
    if (rate == 0 || (bits != 8 && bits != 16)) return true;
    if (file.seek(fmtEnd, SEEK_SET) != 0) return true;

    if (findChunk(file, "data", size)) return true;
    const std::int64_t start = file.tell();
    // The data must start where a uint32 offset can hold it.
    if (start < 0 || start > kMaxDataSize) return true;
    m_rate = rate;
    m_channels = channels;
    m_bits = bits;
    m_dataStart = static_cast<std::uint32_t>(start);
    m_dataSize = size;
    // A size past the end of the file (a cut download) or beyond 2^31 is
    // clamped to the whole blocks actually present.
    const std::int64_t fileSize = file.getSize();
    const std::int64_t present = fileSize >= start ? fileSize - start : 0;
    if (std::int64_t(m_dataSize) > present || m_dataSize > kMaxDataSize) {
        const auto clamped = static_cast<std::uint32_t>(std::min<std::int64_t>({std::int64_t(m_dataSize), present, kMaxDataSize}));
        // For example, with blockAlign 4, a declared 1000000 bytes but only 999999 present: 999999
        // − 999999 % 4 = 999996.
        m_dataSize = clamped - clamped % blockAlign;
    }
    return false;
}

// Never reads past m_dataSize, so trailing chunks are not played. A short file read below the end
// returns fewer bytes without switching to the continuation.
int CWave::read(void* buffer, int n) {
    if (m_inContinuation) return m_continuation->read(buffer, n);
    if (!m_opened || n <= 0) return 0;
    const std::uint32_t wanted = std::min<std::uint32_t>(static_cast<std::uint32_t>(n), m_dataSize - m_readPosition);
    const auto count = static_cast<int>(m_file->read(buffer, wanted));
    m_readPosition += static_cast<std::uint32_t>(count);
    // The rest of this request is filled from the continuation, and later calls go only to it.
    if (m_readPosition >= m_dataSize && m_continuation) {
        m_inContinuation = true;
        const int more = m_continuation->read(static_cast<std::uint8_t*>(buffer) + count, n - count);
        return more > 0 ? count + more : count;
    }
    return count;
}

void CWave::rewind() {
    if (m_inContinuation) {
        m_continuation->rewind();
        return;
    }
    if (!m_opened) return;
    // Returns to the first sample of the data chunk, not to the start of the file.
    m_file->seek(m_dataStart, SEEK_SET);
    m_readPosition = 0;
}

}  // namespace selvane
