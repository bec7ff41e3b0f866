// The debug server's request reader on arbitrary bytes, split at a point the
// first byte chooses, with every answer a fake engine gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/CDebugServer.h"
#include "net/CHttpRequestParser.h"

namespace {

// Fake engine: variable and readFile echo the name and succeed only for names of even length or a
// length divisible by 3, runLua returns the chunk's first 8 bytes, and the one variable's value
// holds a backslash and a newline.
class Host : public selvane::IDebugServerHost {
public:
    std::map<std::string, std::string> variables() override { return {{"a", "1\\\n"}}; }
    bool variable(const std::string& name, std::string& value) override {
        value = name;
        return name.size() % 2 == 0;
    }
    std::vector<std::pair<std::string, int>> trace() override { return {{"main.svt", 1}}; }
    std::string runLua(const std::string& chunk, const std::string&) override { return chunk.substr(0, 8); }
    bool readFile(const std::string& name, std::string& bytes) override {
        bytes = name;
        return name.size() % 3 == 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Split lies in 0 to the remaining length: first byte 7 with 5 bytes left gives 7 % 6 = 1.
    const std::size_t split = std::size_t(data[0]) % (bytes.size() + 1);
    Host host;
    selvane::CDebugServer server(4000, "", host);
    selvane::CHttpRequestParser parser([&](const selvane::CHttpRequestParser::Request& request) { (void)server.answer(request); });
    // The rest is fed only when the first feed returns true.
    if (parser.feed(bytes.substr(0, split))) parser.feed(bytes.substr(split));
    return 0;
}
