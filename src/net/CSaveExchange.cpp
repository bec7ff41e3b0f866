/*
 * Keeps one save file in step with a copy on a server, going by last-write times. start() asks the
 * server for its time, and pump(), called until it returns true, drives each request through a
 * CHttpSocket. Equal times finish; a newer local file is uploaded as multipart form data; an older
 * one is replaced by the download, after an optional check, with an atomic write. Each path ends
 * in finish(), which records an error text and a detail, both empty on success, and drops the
 * socket.
 */
#include "net/CSaveExchange.h"

#include <sys/stat.h>

#include <ctime>
#include <limits>

#include "files/CharacterSet.h"
#include "files/NativePath.h"
#include "net/CMimeMultiPart.h"
#include "save/SaveFileSystem.h"
#include "save/game/CSaveData.h"
#include "save/game/SafeNames.h"
#include "script/Explode.h"
#include "script/SecretAttributes.h"
#include "script/VarStrings.h"

namespace selvane {
namespace {

// Info and upload answers are a few words; a server that sends more is not
// one this exchange speaks to.
constexpr std::uint64_t kMaxAnswerBytes = 64 * 1024;

// The last-write time in seconds since 1970; 0 when there is no such file.
std::int64_t lastWriteTime(const std::string& path) {
    struct stat status {};
    // Anything but a regular file, a folder included, counts as absent and gives 0.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    return std::int64_t(status.st_mtime);
}

std::string baseNameOf(const std::string& name) {
    // The base name is what the queries and the upload's filename field carry.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

CSaveExchange::CSaveExchange(Settings settings, Request request)
    : m_settings(std::move(settings)), m_request(std::move(request)), m_baseName(baseNameOf(m_request.file)) {}

CSaveExchange::~CSaveExchange() = default;

// Splits at commas using the engine's encoding and keeps the first two pieces: "OK,12345" gives
// "OK" and "12345", while "OK" alone has no second.
CSaveExchange::Answer CSaveExchange::parseAnswer(std::string_view body, TextEncoding encoding) {
    std::vector<std::string> pieces = explode(body, ",", "", encoding);
    Answer answer;
    answer.first = std::move(pieces[0]);
    if (pieces.size() >= 2) {
        answer.second = std::move(pieces[1]);
        answer.hasSecond = true;
    }
    return answer;
}

// Skips whitespace, reads an optional sign, then digits up to the first other character,
// saturating at the int64 maximum; " 123abc" gives 123, "-45" gives -45, and text without digits
// gives 0.
std::int64_t CSaveExchange::parseTime(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

// The password comes in already encoded or as the mask, so the same builder yields both the real
// URL and the one shown in traces.
std::string CSaveExchange::query(const char* mode, const std::string& password) const {
    std::string url = m_request.server;
    url.append("?mode=").append(mode);
    url.append("&appname=").append(urlEncode(m_request.appname));
    url.append("&id=").append(urlEncode(m_request.id));
    url.append("&pass=").append(password);
    url.append("&filename=").append(urlEncode(m_baseName));
    return url;
}

// Returns true so that callers can hand it straight back as pump()'s finished result.
bool CSaveExchange::finish(std::string error, std::string detail) {
    m_step = Step::Finished;
    m_error = std::move(error);
    m_detail = std::move(detail);
    m_socket.reset();
    return true;
}

bool CSaveExchange::send(Step step, const std::string& url, const std::string* body,
                         std::map<std::string, std::string> headers, std::uint64_t answerLimit,
                         const std::string& shownUrl) {
    m_step = step;
    // Each request gets a new socket with the settings' HTTP options but its own cap on the answer
    // body.
    CHttpSocket::Options options = m_settings.http;
    options.limits.bodyBytes = answerLimit;
    m_socket = std::make_unique<CHttpSocket>(options);
    m_socket->setHeaders(std::move(headers));
    // The trace gets shownUrl, so the password appears there only masked.
    if (m_settings.trace) m_settings.trace(std::string(body ? "unison: POST " : "unison: GET ") + shownUrl);
    if (m_socket->sendRequest(url, body)) return finish(kConnectFailedText, "the request cannot start");
    return false;
}

// Returns true when the exchange ends at once; otherwise pump() must be called until it returns
// true.
bool CSaveExchange::start() {
    // The server's copy may only ever land inside the save folder.
    if (m_settings.folder.empty() || !isRelativeInsideName(m_request.file))
        return finish(kCannotOpenText,
                      "\"" + engineToUtf8(m_request.file, m_settings.encoding) + "\" is not a file inside the save folder");
    const std::string masked = query("info", std::string(kMaskedValue));
    return send(Step::Info, query("info", urlEncode(m_request.pass)), nullptr, {}, kMaxAnswerBytes, masked);
}

bool CSaveExchange::failRequest() {
    const int location = m_socket->errorLocation();
    // Not reaching the server at all is a failed connection; anything later,
    // the inactivity limit included, a failed exchange.
    const bool notConnected = location == CClientSocket::kResolve || location == CClientSocket::kSocket ||
                              location == CClientSocket::kConnect || location == CClientSocket::kTls;
    // The detail gives the socket's failure location and error number, then its text if it has
    // one.
    std::string detail = "step " + std::to_string(location) + ", error " + std::to_string(m_socket->errorNumber());
    if (!m_socket->errorDetail().empty()) detail += ": " + m_socket->errorDetail();
    return finish(notConnected ? kConnectFailedText : kCommunicationText, std::move(detail));
}

// Returns false while a request is pending; a completed answer goes to the handler of the step
// that sent it, which either finishes or sends the next request.
bool CSaveExchange::pump() {
    if (m_step == Step::Finished) return true;
    if (!m_socket) return false;
    switch (m_socket->pump()) {
    case CHttpSocket::Progress::Pending: return false;
    case CHttpSocket::Progress::Failed: return failRequest();
    case CHttpSocket::Progress::Complete: break;
    }
    switch (m_step) {
    case Step::Info: return afterInfo(m_socket->takeBody());
    case Step::Download: return afterDownload();
    case Step::Upload: return afterUpload(m_socket->takeBody());
    default: return true;
    }
}

bool CSaveExchange::afterInfo(const std::string& body) {
    const Answer answer = parseAnswer(body, m_settings.encoding);
    // NG with a reason ends the exchange with the server's reason; NG alone, or any other first
    // word, counts as a bad info answer.
    if (answer.first == "NG" && answer.hasSecond) return finish(engineToUtf8(answer.second, m_settings.encoding));
    if (answer.first != "OK" || !answer.hasSecond) return finish(kBadInfoText);
    const std::int64_t serverTime = parseTime(answer.second);
    // A save the game has just asked for may still be on its way to disk.
    if (m_settings.settle) m_settings.settle();
    // Looked up now, after those writes, so that an existing file is found
    // whatever the case of its name.
    invalidateNameCache();
    m_path = nativePath(m_request.file, m_settings.encoding, m_settings.folder);
    const std::int64_t localTime = lastWriteTime(m_path);
    // The local modification time in seconds is compared directly with the server's number.
    if (localTime == serverTime) return finish({});
    if (localTime > serverTime) return startUpload(localTime);
    const std::string masked = query("down", std::string(kMaskedValue));
    // The download is capped at the largest save size rather than at the small answer cap.
    return send(Step::Download, query("down", urlEncode(m_request.pass)), nullptr, {}, CSaveData::kMaxFileSize, masked);
}

bool CSaveExchange::afterDownload() {
    const int status = m_socket->status();
    // Redirects are followed inside the socket, so any status outside 200–299 reaching here ends
    // the exchange.
    if (status < 200 || status > 299)
        return finish(kCommunicationText, "the server answered the download with " + std::to_string(status));
    const std::string body = m_socket->takeBody();
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    std::string error;
    // A check that returns true rejects the bytes and gives its reason in error.
    if (m_settings.check && m_settings.check(bytes, error))
        return finish(kCommunicationText, "the server's copy is not a sound save: " + error);
    const bool failed = writeFileAtomically(posixSaveFileSystem(), m_path, bytes, error);
    // Cleared whether or not the write succeeded, so later lookups see the folder as it now is.
    invalidateNameCache();
    if (failed) return finish(kCommunicationText, "the server's copy cannot be written: " + error);
    return finish({});
}

bool CSaveExchange::startUpload(std::int64_t localTime) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (readWholeFile(m_path, CSaveData::kMaxFileSize, bytes, error)) return finish(kCannotOpenText, error);
    std::vector<CMimeMultiPart> parts;
    parts.push_back(CMimeMultiPart::text("mode", "up"));
    parts.push_back(CMimeMultiPart::text("appname", m_request.appname));
    parts.push_back(CMimeMultiPart::text("id", m_request.id));
    parts.push_back(CMimeMultiPart::text("pass", m_request.pass));
    parts.push_back(CMimeMultiPart::text("filename", m_baseName));
    // filetime sends the same seconds value the info step compared.
    parts.push_back(CMimeMultiPart::text("filetime", std::to_string(localTime)));
    // The file part names m_request.file with its folders, while the filename field uses only the
    // base name.
    parts.push_back(CMimeMultiPart::binaryFile("file", m_request.file, std::string(bytes.begin(), bytes.end())));
    // The boundary is the current time in seconds, written as decimal text.
    const std::string boundary = std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::string body = CMimeMultiPart::join(parts, boundary);
    return send(Step::Upload, m_request.server, &body, {{"Content-Type", "multipart/form-data; boundary=" + boundary}},
                kMaxAnswerBytes, m_request.server);
}

// Unlike the info step, OK alone is accepted here.
bool CSaveExchange::afterUpload(const std::string& body) {
    const Answer answer = parseAnswer(body, m_settings.encoding);
    if (answer.first == "NG" && answer.hasSecond) return finish(engineToUtf8(answer.second, m_settings.encoding));
    if (answer.first != "OK") return finish(kBadUploadText);
    return finish({});
}

}  // namespace selvane
