#pragma once

#include <memory>
#include <string>

#include "net/CHttpSocket.h"
#include "net/CSaveExchange.h"
#include "script/CScriptBlock.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class CSaveData;
class CSelvane;

// The scripts' HTTP requests: the httpget and httppost tags start one (at
// most one at a time) and put the runner into its HTTP wait; every frame of
// that wait pumps it; its end stores the result code and the body (or the
// error text) in the variables the tag names and runs the tag's handler
// block.
//
// The unison tag's server save exchange shares that wait: the script goes on
// once the exchange has ended, with its error (if any) reported and stored in
// "s.result".
class CSelvaneHttp : public IRunnerHttp {
public:
    // Texts of the failures, in UTF-8.
    static constexpr const char* kNotSentText = "ドメインが見つからないか、不正なURLです";
    static constexpr const char* kSendFailedText = "サーバとの通信に失敗しました";
    static constexpr const char* kReceiveFailedText = "サーバからの受信に失敗しました";
    static constexpr const char* kTlsFailedText = "サーバとの暗号化通信を確立できませんでした";

    explicit CSelvaneHttp(CHttpSocket::Options options = {}) : m_options(std::move(options)) {}

    // Registers the tags with the engine, which must outlive this object's
    // use through it.
    void attach(CSelvane& engine);
    // The save data whose folder and checks the unison tag uses; without it
    // the tag has no file to exchange.
    void setSaveData(std::shared_ptr<CSaveData> saveData) { m_saveData = std::move(saveData); }

    void cancel() override;
    bool isFinished() override;
    bool isRunning() const { return m_socket != nullptr || m_exchange != nullptr; }

private:
    void start(const CScriptBlock& block);
    void complete(int code, const std::string& text);
    void startExchange(const CScriptBlock& block);
    void completeExchange();

    CHttpSocket::Options m_options;
    CSelvane* m_engine = nullptr;
    std::shared_ptr<CSaveData> m_saveData;
    std::unique_ptr<CHttpSocket> m_socket;
    std::unique_ptr<CSaveExchange> m_exchange;
    CScriptBlock m_tag;
};

}  // namespace selvane
