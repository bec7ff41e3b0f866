#pragma once

#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// Splits a path (engine encoding) into folder, base name and extension. The
// separator is found as a whole character: in Shift_JIS the trail byte of 表
// or ソ is 0x5C, the same byte as `\`, and must not split the name.
class CFileName {
public:
    explicit CFileName(std::string path, char separator = '\\');
    CFileName(std::string path, char separator, TextEncoding encoding);

    const std::string& getPath() const { return m_path; }
    char getSeparator() const { return m_separator; }
    TextEncoding getEncoding() const { return m_encoding; }

    // Everything before the last separator; "" when there is none.
    std::string getDirectory() const;
    // The folder plus one separator, or "" when the folder is empty.
    std::string getDirectoryWithSeparator() const;
    // The last component up to its last '.' (all of it without a '.').
    std::string getBaseName() const;
    // The part after the last component's last '.'; "" when there is none.
    std::string getExtension() const;
    std::string getPathWithoutExtension() const;

private:
    std::string_view fileName() const;
    std::size_t lastSeparator() const;
    std::size_t lastDot() const;  // within fileName()

    std::string m_path;
    char m_separator;
    TextEncoding m_encoding;
};

// A web address for the network client, split like a path at '/' and into
// its parts: scheme (up to and including "://", empty when absent), host (an
// IPv6 literal without its brackets), port text, path, query (from '?') and
// fragment (from '#'). It has no file behaviour.
class CUrl : public CFileName {
public:
    explicit CUrl(std::string url, char separator = '/');

    const std::string& getScheme() const { return m_scheme; }
    const std::string& getHost() const { return m_host; }
    const std::string& getPortText() const { return m_port; }
    const std::string& getUrlPath() const { return m_urlPath; }
    const std::string& getQuery() const { return m_query; }
    const std::string& getFragment() const { return m_fragment; }
    // The host was written in brackets (an IPv6 literal).
    bool isBracketedHost() const { return m_bracketed; }
    // What a request asks for: path + query + fragment, with a leading '/'.
    std::string getTarget() const;

private:
    std::string m_scheme, m_host, m_port, m_urlPath, m_query, m_fragment;
    bool m_bracketed = false;
};

}  // namespace selvane
