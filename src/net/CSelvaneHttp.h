#pragma once

#include <memory>
#include <string>

#include "net/CHttpSocket.h"
#include "script/CScriptBlock.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class CSelvane;

// The scripts' HTTP requests: the httpget and httppost tags start one (at
// most one at a time) and put the runner into its HTTP wait; every frame of
// that wait pumps it; its end stores the result code and the body (or the
// error text) in the variables the tag names and runs the tag's handler
// block.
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

    void cancel() override;
    bool isFinished() override;
    bool isRunning() const { return m_socket != nullptr; }

private:
    void start(const CScriptBlock& block);
    void complete(int code, const std::string& text);

    CHttpSocket::Options m_options;
    CSelvane* m_engine = nullptr;
    std::unique_ptr<CHttpSocket> m_socket;
    CScriptBlock m_tag;
};

}  // namespace selvane
