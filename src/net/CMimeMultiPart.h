#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// One part of a multipart/form-data body: a form field's text or a file's
// bytes under its header.
class CMimeMultiPart {
public:
    static CMimeMultiPart text(std::string_view key, std::string value);
    // fileName keeps only its last component (either separator).
    static CMimeMultiPart file(std::string_view key, std::string_view fileName, std::string bytes);
    // A file part naming the file as given (folders included) and typed as
    // plain bytes: the form the server save exchange uploads.
    static CMimeMultiPart binaryFile(std::string_view key, std::string_view path, std::string bytes);

    const std::string& header() const { return m_header; }
    const std::string& data() const { return m_data; }

    // The whole body: each part after "--boundary", then the closing line.
    static std::string join(const std::vector<CMimeMultiPart>& parts, const std::string& boundary);

private:
    std::string m_header;
    std::string m_data;
};

}  // namespace selvane
