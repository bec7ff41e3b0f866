#pragma once

#include "files/NativePath.h"
#include "files/TextEncoding.h"

namespace selvane::test {

// Restores the process-wide encoding and default base folder a test changes,
// and starts it with a fresh name cache.
class ProcessStateGuard {
public:
    ProcessStateGuard() : m_encoding(textEncoding()), m_base(defaultBaseDirectory()) { invalidateNameCache(); }
    ~ProcessStateGuard() {
        setTextEncoding(m_encoding);
        setDefaultBaseDirectory(m_base);
        invalidateNameCache();
    }
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

private:
    TextEncoding m_encoding;
    std::string m_base;
};

}  // namespace selvane::test
