/*
 * Builds multipart/form-data parts as a header plus data, and joins them into one body around a
 * boundary; file parts are text parts with a filename added.
 */
#include "net/CMimeMultiPart.h"

namespace selvane {

CMimeMultiPart CMimeMultiPart::text(std::string_view key, std::string value) {
    CMimeMultiPart part;
    part.m_header = "Content-Disposition: form-data; name=\"" + std::string(key) + "\"";
    part.m_data = std::move(value);
    return part;
}

CMimeMultiPart CMimeMultiPart::file(std::string_view key, std::string_view fileName, std::string bytes) {
    // "saves\\a.dat" and "saves/a.dat" both become "a.dat".
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    CMimeMultiPart part = text(key, std::move(bytes));
    part.m_header += "; filename=\"" + std::string(fileName) + "\"";
    return part;
}

CMimeMultiPart CMimeMultiPart::binaryFile(std::string_view key, std::string_view path, std::string bytes) {
    CMimeMultiPart part = text(key, std::move(bytes));
    part.m_header += "; filename=\"" + std::string(path) + "\"\r\nContent-Type: application/octet-stream";
    return part;
}

std::string CMimeMultiPart::join(const std::vector<CMimeMultiPart>& parts, const std::string& boundary) {
    std::string body;
    // With boundary "17" each part is "--17\r\n" + header + "\r\n\r\n" + data + "\r\n", and
    // "--17--\r\n" closes the body.
    for (const CMimeMultiPart& part : parts) body += "--" + boundary + "\r\n" + part.m_header + "\r\n\r\n" + part.m_data + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

}  // namespace selvane
