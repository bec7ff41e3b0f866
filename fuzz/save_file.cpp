// The save reader: the container (all kinds and versions, inflate and table
// checks), then the record of its kind and the checks a load makes before it
// touches the engine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/game/SaveRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace selvane;
    SaveFile file;
    std::string error;
    if (decodeSaveFile(data, size, file, error)) return 0;
    CSerializer in(file.stream, file.legacyLayout() ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read);
    switch (file.kind) {
    case SaveKind::Game: {
        GameRecord record;
        readGameRecord(in, record);
        checkGameRecord(record, [](std::string_view name) { return name.size() % 2 == 0; }, error);
        break;
    }
    case SaveKind::Global: {
        GlobalRecord record;
        readGlobalRecord(in, record);
        break;
    }
    case SaveKind::System: {
        SystemRecord record;
        readSystemRecord(in, record);
        break;
    }
    }
    return 0;
}
