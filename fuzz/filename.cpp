// Engine names come from scenario scripts: splitting them and turning them
// into operating-system paths must survive any bytes in any encoding. The
// base folder does not exist, so the lookup walks only empty listings.
#include <cstdint>
#include <string>

#include "files/FileName.h"
#include "files/NativePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace selvane;
    const std::string name(reinterpret_cast<const char*>(data), size);
    for (auto encoding : {TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Utf8}) {
        for (char separator : {'\\', '/'}) {
            const CFileName path(name, separator, encoding);
            const std::string joined = path.getPathWithoutExtension();
            const std::string extension = path.getExtension();
            if (joined.size() + (extension.empty() ? 0 : extension.size() + 1) > name.size() + 1) __builtin_trap();
            path.getDirectory();
            path.getBaseName();
        }
        nativePath(name, encoding, "/nonexistent-selvane-fuzz-base");
    }
    foldCase(name);
    return 0;
}
