#include "files/Iconv.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <utility>

namespace selvane::iconv_detail {

namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// iconv_t carries conversion state and is not safe to share between threads,
// while files are opened from the loader thread too: each thread keeps its
// own handles, opened on first use and closed when the thread ends.
class HandleCache {
public:
    ~HandleCache() {
        for (auto& entry : m_handles) {
            if (entry.second != kNoHandle) iconv_close(entry.second);
        }
    }

    iconv_t get(const char* from, const char* to) {
        auto key = std::make_pair(std::string(from), std::string(to));
        auto found = m_handles.find(key);
        if (found == m_handles.end()) {
            found = m_handles.emplace(std::move(key), iconv_open(to, from)).first;
        }
        return found->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_handles;
};

iconv_t handle(const char* from, const char* to) {
    thread_local HandleCache cache;
    return cache.get(from, to);
}

// Runs one whole conversion. On a sequence iconv refuses, the output is
// brought back to its initial shift state (so that a substitute written into
// ISO-2022-JP is read as ASCII), the substitute is appended and the input
// moves on by `invalidStep` bytes.
std::string run(iconv_t cd, std::string_view input, std::size_t invalidStep, std::string_view substitute) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(input.size() * 2 + 16, '\0');
    std::size_t used = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();

    auto call = [&](char** source, std::size_t* sourceLeft) {
        for (;;) {
            char* target = out.data() + used;
            std::size_t targetLeft = out.size() - used;
            const std::size_t result = iconv(cd, source, sourceLeft, &target, &targetLeft);
            used = static_cast<std::size_t>(target - out.data());
            if (result != static_cast<std::size_t>(-1)) return 0;
            if (errno != E2BIG) return errno;
            out.resize(out.size() * 2);
        }
    };
    auto resetShiftState = [&] { call(nullptr, nullptr); };

    while (inLeft > 0) {
        const int error = call(&in, &inLeft);
        if (error == 0) break;
        resetShiftState();
        if (out.size() - used < substitute.size()) out.resize(out.size() * 2 + substitute.size());
        std::memcpy(out.data() + used, substitute.data(), substitute.size());
        used += substitute.size();
        if (error == EINVAL) break;  // the text ends inside a character
        const std::size_t step = invalidStep < inLeft ? invalidStep : inLeft;
        in += step;
        inLeft -= step;
    }
    resetShiftState();
    out.resize(used);
    return out;
}

}  // namespace

std::u32string decode(std::string_view bytes, const char* code, std::size_t invalidStep) {
    std::u32string result;
    const iconv_t cd = handle(code, kUtf32);
    if (cd == kNoHandle) {
        // Without the converter module only ASCII can be trusted.
        for (unsigned char byte : bytes) result.push_back(byte < 0x80 ? byte : U'\uFFFD');
        return result;
    }
    const char32_t replacement = U'\uFFFD';
    const std::string raw = run(cd, bytes, invalidStep,
                                std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement));
    result.resize(raw.size() / sizeof(char32_t));
    std::memcpy(result.data(), raw.data(), result.size() * sizeof(char32_t));
    return result;
}

std::string encode(std::u32string_view text, const char* code, std::string_view substitute) {
    const iconv_t cd = handle(kUtf32, code);
    if (cd == kNoHandle) {
        std::string result;
        for (char32_t c : text) {
            if (c < 0x80) result += static_cast<char>(c);
            else result += substitute;
        }
        return result;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char32_t));
    return run(cd, bytes, sizeof(char32_t), substitute);
}

}  // namespace selvane::iconv_detail
