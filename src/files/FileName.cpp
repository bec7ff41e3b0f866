/*
 * Splits a stored path at its last separator, and the file name at its last dot. Both are found
 * with findLastCharacter in the path's encoding, so multi-byte characters are not cut. CUrl parses
 * its text once, in the constructor, into scheme, host, port, path, query and fragment. It keeps
 * the whole text as the path for the CFileName parts.
 */
#include "files/FileName.h"

namespace selvane {

CFileName::CFileName(std::string path, char separator) : CFileName(std::move(path), separator, textEncoding()) {}

CFileName::CFileName(std::string path, char separator, TextEncoding encoding)
    : m_path(std::move(path)), m_separator(separator), m_encoding(encoding) {}

std::size_t CFileName::lastSeparator() const { return findLastCharacter(m_path, m_separator, m_encoding); }

// With "bgm\op.ogg" the separator is at 3 and the name is "op.ogg", so getDirectory gives "bgm",
// getBaseName "op" and getExtension "ogg".
std::string_view CFileName::fileName() const {
    const std::size_t separator = lastSeparator();
    const std::string_view path(m_path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Dots in folder names are ignored: for "a.b\c" the dot search sees only "c", so the extension is
// empty.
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

// When there is no dot, substr up to npos keeps the whole name.
std::string CFileName::getBaseName() const { return std::string(fileName().substr(0, lastDot())); }

std::string CFileName::getExtension() const {
    const std::size_t dot = lastDot();
    return dot == std::string_view::npos ? std::string() : std::string(fileName().substr(dot + 1));
}

std::string CFileName::getPathWithoutExtension() const { return getDirectoryWithSeparator() + getBaseName(); }

CUrl::CUrl(std::string url, char separator) : CFileName(std::move(url), separator) {
    std::string_view rest = getPath();
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        m_scheme = rest.substr(0, scheme + 3);
        rest.remove_prefix(scheme + 3);
    }
    // The authority ends at the first '/', '?' or '#'.
    std::size_t end = rest.find_first_of("/?#");
    if (end == std::string_view::npos) end = rest.size();
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close != std::string_view::npos) {
            m_bracketed = true;
            m_host = authority.substr(1, close - 1);
            authority.remove_prefix(close + 1);
            if (!authority.empty() && authority.front() == ':') m_port = authority.substr(1);
        } else {
            m_host = authority;
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        m_host = authority.substr(0, colon);
        m_port = authority.substr(colon + 1);
    } else {
        m_host = authority;
    }
    // The fragment is cut first, so a '?' that comes after '#' stays in the fragment instead of
    // starting a query.
    const std::size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) {
        m_fragment = rest.substr(fragment);
        rest = rest.substr(0, fragment);
    }
    const std::size_t query = rest.find('?');
    if (query != std::string_view::npos) {
        m_query = rest.substr(query);
        rest = rest.substr(0, query);
    }
    m_urlPath = rest;
}

std::string CUrl::getTarget() const {
    std::string target = m_urlPath + m_query + m_fragment;
    if (target.empty() || target.front() != '/') target.insert(0, 1, '/');
    return target;
}

}  // namespace selvane
