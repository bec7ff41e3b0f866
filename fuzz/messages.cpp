// Runs arbitrary bytes as the boot scenario with the message display joined
// (no screen; glyphs from the installed faces): text, page clears, overflow
// retries, ruby, fonts, text tweens, links and the waits that reveal text,
// for a few frames with clicks on the text.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameFolder.h"
#include "app/EngineMessages.h"
#include "display/CTweenRegistry.h"
#include "input/InputCodes.h"
#include "platform/DeviceState.h"
#include "platform/MessageBox.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"
#include "text/CMessageDisplay.h"

namespace {

const std::filesystem::path& gameFolder() {
    static const selvane::fuzz::GameFolder folder("messages", {{"macro.svt", "*m\n[print data=$a]@[rp][return]\n"}});
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace selvane;
    const std::filesystem::path& folder = gameFolder();
    std::ofstream(folder / "main.svt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    static std::FILE* const sink = std::fopen("/dev/null", "w");
    setMessageBoxesEnabled(false);
    DeviceState devices;
    auto messages = makeEngineMessages(nullptr);
    CSelvane::Subsystems subsystems;
    subsystems.files = std::make_shared<CGameFolderFileFactory>(folder.string());
    subsystems.messages = messages;
    {
        CSelvane engine(devices, std::move(subsystems));
        connectEngineMessages(*messages, engine);
        const auto off = [](const CScriptBlock&, bool) {};
        engine.registerTag("file", off);
        engine.registerTag("callnative", off);
        engine.setLogOutput(sink);
        engine.setForcedLogLevel(3);
        engine.setFrameBlockLimit(2000);
        engine.seedRandom(1);
        if (!engine.boot()) {
            std::uint32_t now = 0;
            for (int frame = 0; frame < 8 && !engine.isExiting(); ++frame) {
                if (frame == 2 || frame == 5) engine.input().click(inputcode::kLeftButton);
                now += 16;
                CTweenRegistry::instance().advance(now);
                engine.update(now);
            }
        }
        // The layers go before the engine their hooks point into.
        messages->reset();
    }
    CTweenRegistry::instance().clear();
    return 0;
}
