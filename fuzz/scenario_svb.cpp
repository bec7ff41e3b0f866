// Compiled scenarios: every count and length is bounded by the data, a cut
// file keeps its whole records, and what loads writes back to the same blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!CSelvaneParser::isCompiled(bytes)) bytes.insert(0, std::string("SVB\x01\0", 5));
    CSelvaneParser parser(nullptr, TextEncoding::Utf8);
    parser.parse(bytes);
    CSelvaneParser reloaded(nullptr, TextEncoding::Utf8);
    reloaded.parse(writeCompiledScenario(parser.blocks(), parser.labels()));
    if (reloaded.blocks() != parser.blocks() || reloaded.labels() != parser.labels()) std::abort();
    return 0;
}
