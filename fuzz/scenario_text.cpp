// Scenario text: the parser must survive any bytes in either encoding, and
// what it produces must come back unchanged through the compiled form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "config/CIni.h"
#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the encoding; the rest is the file.
    const TextEncoding encoding = (data[0] & 1) ? TextEncoding::ShiftJis : TextEncoding::Utf8;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const auto tagIni = [] {
        auto ini = std::make_shared<CIni>(TextEncoding::Utf8);
        ini->parse("[msg]\n0=text\n1=voice\n[&linetag]\n0=allow\n1=prefix\n[&scpsupport]\n0=mode\n1=char\n2=command\n");
        return ini;
    }();
    CSelvaneParser parser(tagIni, encoding);
    parser.parse(text);
    dumpScenario(parser);
    if (CSelvaneParser::isCompiled(text)) return 0;
    CSelvaneParser reloaded(nullptr, encoding);
    reloaded.parse(writeCompiledScenario(parser.blocks(), parser.labels()));
    if (reloaded.blocks() != parser.blocks() || reloaded.labels() != parser.labels()) std::abort();
    return 0;
}
