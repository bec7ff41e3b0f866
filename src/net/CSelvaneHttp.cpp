/*
 * Runs the scripts' httpget, httppost and unison tags one at a time. A start method keeps the tag
 * in m_tag and creates either the socket or the save exchange, isFinished is pumped on each frame
 * of the HTTP wait, and a completion method takes the tag back out and reports. Plain requests end
 * in the tag's handler, with the code and body in its named variables; the exchange ends with only
 * an error report.
 */
#include "net/CSelvaneHttp.h"

#include <ctime>
#include <map>
#include <vector>

#include "files/CharacterSet.h"
#include "files/File.h"
#include "net/CMimeMultiPart.h"
#include "save/game/CSaveData.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"

namespace selvane {
namespace {

// Uploaded files are read whole into the request; larger ones are refused.
constexpr std::int64_t kMaxUploadBytes = 256 << 20;

std::string indexed(const char* name, int index) { return name + std::to_string(index); }

// A game file's bytes; true on failure.
bool readGameFile(CFileFactory& files, const std::string& name, std::string& bytes) {
    const std::shared_ptr<CFile> file = files.create();
    if (!file || file->open(name)) return true;
    const std::int64_t size = file->getSize();
    // A negative size or one above 256 MiB counts as failure, so nothing that large is held in
    // memory.
    if (size < 0 || size > kMaxUploadBytes) return true;
    bytes.resize(std::size_t(size));
    return file->read(bytes.data(), bytes.size()) != bytes.size();
}

}  // namespace

void CSelvaneHttp::attach(CSelvane& engine) {
    m_engine = &engine;
    const auto handler = [this](const CScriptBlock& block, bool) { start(block); };
    engine.registerTag("httpget", handler);
    engine.registerTag("httppost", handler);
    engine.registerTag("unison", [this](const CScriptBlock& block, bool) { startExchange(block); });
}

void CSelvaneHttp::start(const CScriptBlock& block) {
    CSelvane& engine = *m_engine;
    if (engine.isDebugSkipping()) return;
    // The wait is entered and the cancel flag cleared even when a request is already running; the
    // new tag is then dropped.
    engine.setMode(CSelvane::kHttp);
    engine.variables().setInt("s.http.cancel", 0);
    if (isRunning()) return;  // the running request goes on
    m_tag = block;
    m_socket = std::make_unique<CHttpSocket>(m_options);

    std::map<std::string, std::string> headers;
    // Headers are read from index 0 up to the first index missing its key or its value, so a gap
    // ends the list: header_key0/header_value0 and header_key2/header_value2 give only the first.
    for (int i = 0;; ++i) {
        const std::string* key = block.find(indexed("header_key", i));
        const std::string* value = block.find(indexed("header_value", i));
        if (!key || !value) break;
        headers[*key] = *value;
    }

    std::string body;
    const bool post = block.name() == "httppost";
    if (post) {
        std::string encoded;
        std::vector<CMimeMultiPart> parts;
        bool hasFile = false;
        // Fields are read up to the first missing keyN; each uses valueN when present, else fileN.
        // An unreadable file, or a key with neither, raises a script error and only that field is
        // skipped.
        for (int i = 0;; ++i) {
            const std::string keyName = indexed("key", i), valueName = indexed("value", i), fileName = indexed("file", i);
            const std::string* key = block.find(keyName);
            if (!key) break;
            if (const std::string* value = block.find(valueName)) {
                if (!encoded.empty()) encoded += '&';
                encoded += *key + "=" + *value;
                parts.push_back(CMimeMultiPart::text(*key, *value));
            } else if (const std::string* file = block.find(fileName)) {
                std::string bytes;
                if (readGameFile(engine.files(), *file, bytes)) {
                    engine.scriptError(1, block, fileName + "パラメータで指定されたファイルが見つかりません。");
                    continue;
                }
                parts.push_back(CMimeMultiPart::file(*key, *file, std::move(bytes)));
                hasFile = true;
            } else {
                engine.scriptError(1, block, keyName + "パラメータに対応する " + valueName + "パラメータまたは " +
                                                 fileName + "パラメータがありません。");
            }
        }
        // One file part makes the whole body multipart, text fields included; otherwise the fields
        // go as "a=1&b=2", joined as given. The boundary is the current time in seconds, in
        // decimal digits.
        if (hasFile) {
            const std::string boundary = std::to_string(static_cast<long long>(std::time(nullptr)));
            body = CMimeMultiPart::join(parts, boundary);
            headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
        } else {
            body = std::move(encoded);
            headers["Content-Type"] = "application/x-www-form-urlencoded";
        }
    }
    m_socket->setHeaders(std::move(headers));
    // sendRequest returns true when it cannot send; the failure is completed at once, running the
    // tag's handler within this call. A get sends no body.
    if (m_socket->sendRequest(block.get("url"), post ? &body : nullptr)) complete(CHttpSocket::kNotSent, kNotSentText);
}

void CSelvaneHttp::startExchange(const CScriptBlock& block) {
    CSelvane& engine = *m_engine;
    engine.setMode(CSelvane::kHttp);
    engine.variables().setInt("s.http.cancel", 0);
    if (isRunning()) return;
    m_tag = block;
    CSaveExchange::Settings settings;
    settings.encoding = engine.encoding();
    settings.http = m_options;
    // Without save data the folder stays empty and no check or settle function is set.
    if (const std::shared_ptr<CSaveData> saveData = m_saveData) {
        settings.folder = saveData->folder();
        settings.check = [saveData](const std::vector<std::uint8_t>& bytes, std::string& error) {
            return saveData->checkFile(bytes, error);
        };
        settings.settle = [saveData] { saveData->drain(); };
    }
    settings.trace = [&engine](const std::string& line) { engine.log(3, "%s", line); };
    CSaveExchange::Request request{block.get("server"), block.get("appname"), block.get("id"), block.get("pass"),
                                   block.get("file")};
    m_exchange = std::make_unique<CSaveExchange>(std::move(settings), std::move(request));
    // start returns true when the exchange has already ended, so it is completed here rather than
    // in isFinished.
    if (m_exchange->start()) completeExchange();
}

void CSelvaneHttp::completeExchange() {
    CSelvane& engine = *m_engine;
    // Copied before the reset, since error() and detail() refer to the exchange's own members.
    const std::string error = m_exchange->error();
    const std::string detail = m_exchange->detail();
    m_exchange.reset();
    const CScriptBlock tag = std::move(m_tag);
    m_tag = CScriptBlock();
    // On success nothing is reported and s.result is left as it was.
    if (error.empty()) return;
    engine.scriptError(1, tag, error);
    if (!detail.empty()) engine.log(2, "%s", engineMessage("unison: " + detail, engine.encoding()));
    engine.variables().setString("s.result", utf8ToEngine(error, engine.encoding()));
}

// Drops whichever request is running without running a handler or storing a result.
void CSelvaneHttp::cancel() {
    m_socket.reset();
    m_exchange.reset();
}

bool CSelvaneHttp::isFinished() {
    if (m_exchange) {
        if (!m_exchange->pump()) return false;
        completeExchange();
        return true;
    }
    if (!m_socket) return true;
    switch (m_socket->pump()) {
    case CHttpSocket::Progress::Pending:
        return false;
    case CHttpSocket::Progress::Complete:
        complete(m_socket->status(), m_socket->takeBody());
        return true;
    case CHttpSocket::Progress::Failed: {
        const int code = m_socket->errorCode();
        // Each listed failure code picks its fixed text; any other code gets the receive-failure
        // text.
        complete(code, code == CHttpSocket::kNotSent      ? kNotSentText
                       : code == CHttpSocket::kSendFailed ? kSendFailedText
                       : code == CHttpSocket::kTlsFailed  ? kTlsFailedText
                                                          : kReceiveFailedText);
        return true;
    }
    }
    return true;
}

void CSelvaneHttp::complete(int code, const std::string& text) {
    CSelvane& engine = *m_engine;
    const std::string codeName = m_tag.get("varname_code");
    const std::string dataName = m_tag.get("varname_data");
    if (!codeName.empty()) engine.variables().setInt(codeName, code);
    if (!dataName.empty()) {
        // A negative code marks a failure: its fixed UTF-8 text gets the socket's error location
        // and number appended as "text (location,number)" and is converted to the engine's
        // encoding, while a server body is stored as it came.
        if (code < 0) {
            const std::string message =
                text + " (" + std::to_string(m_socket->errorLocation()) + "," + std::to_string(m_socket->errorNumber()) + ")";
            engine.variables().setString(dataName, utf8ToEngine(message, engine.encoding()));
        } else {
            engine.variables().setString(dataName, text);
        }
    }
    // The socket is reset and the tag moved out before the handler runs, so isRunning is false
    // then and the handler may start a new request.
    m_socket.reset();
    const CScriptBlock tag = std::move(m_tag);
    m_tag = CScriptBlock();
    engine.callHandler(tag);
}

}  // namespace selvane
