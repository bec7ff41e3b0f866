#include "files/FileName.h"

namespace selvane {

CFileName::CFileName(std::string path, char separator) : CFileName(std::move(path), separator, textEncoding()) {}

CFileName::CFileName(std::string path, char separator, TextEncoding encoding)
    : m_path(std::move(path)), m_separator(separator), m_encoding(encoding) {}

std::size_t CFileName::lastSeparator() const { return findLastCharacter(m_path, m_separator, m_encoding); }

std::string_view CFileName::fileName() const {
    const std::size_t separator = lastSeparator();
    const std::string_view path(m_path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::size_t CFileName::lastDot() const { return findLastCharacter(fileName(), '.', m_encoding); }

std::string CFileName::getDirectory() const {
    const std::size_t separator = lastSeparator();
    return separator == std::string::npos ? std::string() : m_path.substr(0, separator);
}

std::string CFileName::getDirectoryWithSeparator() const {
    std::string directory = getDirectory();
    if (!directory.empty()) directory += m_separator;
    return directory;
}

std::string CFileName::getBaseName() const { return std::string(fileName().substr(0, lastDot())); }

std::string CFileName::getExtension() const {
    const std::size_t dot = lastDot();
    return dot == std::string_view::npos ? std::string() : std::string(fileName().substr(dot + 1));
}

std::string CFileName::getPathWithoutExtension() const { return getDirectoryWithSeparator() + getBaseName(); }

}  // namespace selvane
