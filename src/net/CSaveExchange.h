#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"
#include "net/CHttpSocket.h"

namespace selvane {

// The unison tag's exchange of one file of the save folder with the copy on
// the game's server: it asks the server for the time of its copy, then
// downloads that copy when it is newer, uploads the local file when that is
// newer, and does nothing when both times are equal. Driven by pump() from
// the frame update, like the scripts' other requests.
//
// A download never half-replaces a save: only a 2xx answer counts, its body
// must pass the save data's checks, and it is written to a temporary file
// beside the target and renamed over it. The password goes to the server
// only; what the exchange writes to the log masks it.
class CSaveExchange {
public:
    // Error texts, in UTF-8.
    static constexpr const char* kConnectFailedText = "サーバへの接続に失敗しました";
    static constexpr const char* kCommunicationText = "サーバとの通信中に問題が発生しました";
    static constexpr const char* kBadInfoText = "情報取得中にサーバが不正な応答を返しました";
    static constexpr const char* kBadUploadText = "アップロード中にサーバが不正な応答を返しました";
    static constexpr const char* kCannotOpenText = "指定されたファイルが開けません";

    // The tag's attributes, in the engine's encoding.
    struct Request {
        std::string server, appname, id, pass, file;
    };

    struct Settings {
        std::string folder;  // the save folder (native path); empty: none
        TextEncoding encoding = TextEncoding::ShiftJis;
        CHttpSocket::Options http{};
        // Checks the server's copy before it may replace the local file (the
        // save data's load checks); false when sound, else `error` says why.
        std::function<bool(const std::vector<std::uint8_t>& bytes, std::string& error)> check;
        // Puts the save writes still in flight on disk before the local file
        // is looked at.
        std::function<void()> settle;
        // Lines for the debug log (the requests, in the engine's encoding),
        // with the password masked.
        std::function<void(const std::string& line)> trace;
    };

    // What an info or upload answer says: its first piece and, when there is
    // one, its second.
    struct Answer {
        std::string first;
        std::string second;
        bool hasSecond = false;
    };

    CSaveExchange(Settings settings, Request request);
    ~CSaveExchange();
    CSaveExchange(const CSaveExchange&) = delete;
    CSaveExchange& operator=(const CSaveExchange&) = delete;

    // Sends the info request. True when the exchange ended at once.
    bool start();
    // Makes what progress it can. True once the exchange has ended.
    bool pump();

    bool isFinished() const { return m_step == Step::Finished; }
    // Empty on success; a fixed text or the server's own message (UTF-8).
    const std::string& error() const { return m_error; }
    // Why a fixed error text was chosen, for the log (never the password).
    const std::string& detail() const { return m_detail; }

    // The body split at "," (whole characters of the encoding).
    static Answer parseAnswer(std::string_view body, TextEncoding encoding);
    // The server's time: a decimal number after optional blanks and sign,
    // read up to the first other character and held within 64 bits.
    static std::int64_t parseTime(std::string_view text);

private:
    enum class Step { Idle, Info, Download, Upload, Finished };

    std::string query(const char* mode, const std::string& password) const;
    // Starts one request; true when it cannot start (the exchange has ended).
    bool send(Step step, const std::string& url, const std::string* body, std::map<std::string, std::string> headers,
              std::uint64_t answerLimit, const std::string& shownUrl);
    bool finish(std::string error, std::string detail = {});
    bool failRequest();
    bool afterInfo(const std::string& body);
    bool afterDownload();
    bool afterUpload(const std::string& body);
    bool startUpload(std::int64_t localTime);

    Settings m_settings;
    Request m_request;
    std::string m_baseName;  // the file's name without its folder
    std::string m_path;      // the file's native path
    Step m_step = Step::Idle;
    std::unique_ptr<CHttpSocket> m_socket;
    std::string m_error;
    std::string m_detail;
};

}  // namespace selvane
