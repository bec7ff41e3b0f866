// The save reader: the container (all kinds and versions, inflate and table
// checks), then the record of its kind and the checks a load makes before it
// touches the engine. A game save's backlog is read too, and its pages are
// written back as text the way the backlog shows them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/game/SaveRecords.h"
#include "text/CBackLog.h"
#include "text/CBoxGlyphSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace selvane;
    SaveFile file;
    std::string error;
    if (decodeSaveFile(data, size, file, error)) return 0;
    CSerializer in(file.stream, file.legacyLayout() ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read);
    switch (file.kind) {
    case SaveKind::Game: {
        GameRecord record;
        auto backlog = std::make_shared<CBackLog::Record>();
        record.backlog = backlog;
        readGameRecord(in, record);
        checkGameRecord(record, [](std::string_view name) { return name.size() % 2 == 0; }, error);
        for (std::size_t i = 0; i < backlog->pages.size(); ++i) {
            CTextLayer layer(std::make_shared<CBoxGlyphSource>(), nullptr);
            CBackLog::rebuildPage(backlog->fonts[i], backlog->records[i], layer.property(), true, layer);
        }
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
