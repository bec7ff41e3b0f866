// Runs arbitrary bytes as the boot scenario for a few frames, with a click,
// through every runner path: control flow, macros, calls, waits, tag, reset
// and the debug log. Tags that touch files outside the game folder or load
// native code are switched off here.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "GameFolder.h"
#include "input/InputCodes.h"
#include "platform/DeviceState.h"
#include "platform/MessageBox.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace {

const std::filesystem::path& gameFolder() {
    static const selvane::fuzz::GameFolder folder(
        "runner", {{"macro.svt", "*m\n[var name=t.m data=$a]@[return]\n*n\n[call label=m][return]\n"},
                   {"sub.svt", "*x\n[wait time=20][return]\n*y\n[jump file=main.svt]\n"}});
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace selvane;
    const std::filesystem::path& folder = gameFolder();
    std::ofstream(folder / "main.svt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));

    static std::FILE* const sink = std::fopen("/dev/null", "w");
    setMessageBoxesEnabled(false);  // debugreload would wait for a click
    DeviceState devices;
    CSelvane::Subsystems subsystems;
    subsystems.files = std::make_shared<CGameFolderFileFactory>(folder.string());
    CSelvane engine(devices, std::move(subsystems));
    const auto off = [](const CScriptBlock&, bool) {};
    engine.registerTag("file", off);
    engine.registerTag("callnative", off);
    engine.setLogOutput(sink);
    engine.setForcedLogLevel(3);
    engine.setFrameBlockLimit(2000);
    engine.setCallDepthLimit(200);
    if (engine.boot()) return 0;
    std::uint32_t now = 0;
    for (int frame = 0; frame < 8 && !engine.isExiting(); ++frame) {
        if (frame == 2 || frame == 5) engine.input().click(inputcode::kLeftButton);
        engine.update(now += 16);
    }
    return 0;
}
