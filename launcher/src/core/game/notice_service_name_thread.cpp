#include "launcher/src/core/game/notice_service_name_thread.h"

#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "platform/codepage.h"
#include "platform/pipe_listener.h"

#include <chrono>
#include <utility>
#include <wx/log.h>

using platform::PipeConnection;
using platform::PipeResult;

namespace {

constexpr char kNoConnection[] = " 名前付きパイプへの接続が有りませんでした";
constexpr char kCipherFailed[] = " 暗号解除に失敗しました";

// How often the worker looks at the flow's flags; the go-ahead is a
// once-per-game event, so this costs nothing worth a condition variable.
constexpr std::chrono::milliseconds kFlagPoll{100};
constexpr std::chrono::milliseconds kPidPoll{10};

// Each failure logs its line before it reports: the owner may close the
// program as soon as the report arrives, and the line must not be lost.
void LogLine(const char* utf8) {
    wxLogStatus("%s", wxString::FromUTF8(utf8));
}

wxMemoryBuffer BufferOf(const std::string& bytes) {
    wxMemoryBuffer buffer;
    buffer.AppendData(bytes.data(), bytes.size());
    return buffer;
}

bool IsExpectedReply(const std::string& plain, const std::string& expected) {
    return plain == expected || plain == expected + std::string(1, '\0');
}

} // namespace

NoticeServiceNameThread::NoticeServiceNameThread(std::shared_ptr<sr::OwnerLink> owner,
                                                 const wxString& serviceName,
                                                 std::shared_ptr<HandshakeControl> control,
                                                 int pipeWaitMs)
    : Job(std::move(owner), 0), m_serviceName(serviceName.Clone()), m_control(std::move(control)),
      m_pipeWaitMs(pipeWaitMs) {
    // The name is hexadecimal, so the conversion can't fail; an empty pass
    // phrase would only make every frame fail to decrypt.
    platform::AnsiFromText(m_serviceName, m_passPhrase);
}

bool NoticeServiceNameThread::Stopped() const {
    return Cancellation().IsSet();
}

wxThread::ExitCode NoticeServiceNameThread::Entry() {
    LogLine("■IPCサービス名の通知処理開始");
    std::string error;
    const auto listener = platform::PipeListener::Create(kGamePipeName, &error);
    if (!listener) {
        wxLogStatus("NoticeServiceNameThread: no pipe: %s", error);
        Send<HandshakeStatus::kPipeNotCreated>();
        return 0;
    }
    LogLine(" 名前付きパイプの作成に成功");

    const platform::PipeStop stop = [this] { return Stopped(); };
    PipeConnection client;
    const PipeResult waited = WaitForTheGame(*listener, client);
    if (waited == PipeResult::kCancelled || Stopped()) {
        return 0;
    }
    if (waited != PipeResult::kOk) {
        LogLine(kNoConnection);
        Send<HandshakeStatus::kNoClient>();
        return 0;
    }
    LogLine(" 名前付きパイプの接続に成功");

    // Message 1: the bare name, no length, no terminator.
    client.Write(m_passPhrase.data(), m_passPhrase.size(), m_pipeWaitMs, stop);
    if (!ReceiveReply(client, "ReceiveServiceName", " サービス名通知の返事がおかしい")) {
        return 0;
    }
    LogLine(" IPCサービス名の通知に成功");

    if (!SendFrame(client, MakeRegPassPhrase())) {
        return 0;
    }
    if (!ReceiveReply(client, "ReceiveRegPassword", " レジストリパスワード通知の返事がおかしい")) {
        return 0;
    }
    LogLine(" レジストリパスワードの通知に成功");
    Send<HandshakeStatus::kDone>({m_serviceName});

    // The game waits for this before it opens the conversation, so it must
    // not come before the flow has registered the service.
    if (!WaitForGoAhead()) {
        return 0;
    }
    if (SendFrame(client, "StartService")) {
        LogLine(" IPCサービス接続の許可");
    }
    return 0;
}

bool NoticeServiceNameThread::WaitForGoAhead() const {
    // A flow that goes away before it gives the go-ahead cancels the job,
    // which wakes the sleep at once.
    while (!m_control->startFlag.load(std::memory_order_acquire)) {
        if (!Cancellation().SleepFor(kFlagPoll)) {
            return false;
        }
        Yield();
    }
    return true;
}

PipeResult NoticeServiceNameThread::WaitForTheGame(platform::PipeListener& listener,
                                                   PipeConnection& client) const {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_pipeWaitMs);
    const platform::PipeStop stop = [this] { return Stopped(); };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return PipeResult::kTimedOut;
        }
        const PipeResult waited = listener.WaitForClient(static_cast<int>(left), client, stop);
        if (waited == PipeResult::kRefused) {
            continue; // another user's, already closed by the listener
        }
        if (waited != PipeResult::kOk || IsTheGame(client, deadline)) {
            return waited;
        }
        // Another process of this user: it learns nothing, and the game may
        // still be on its way.
        client.Close();
    }
}

bool NoticeServiceNameThread::IsTheGame(const PipeConnection& client,
                                        std::chrono::steady_clock::time_point deadline) const {
    long gamePid = m_control->gamePid.load(std::memory_order_acquire);
    while (gamePid == 0 && std::chrono::steady_clock::now() < deadline) {
        if (!Cancellation().SleepFor(kPidPoll)) {
            return false;
        }
        gamePid = m_control->gamePid.load(std::memory_order_acquire);
    }
    if (gamePid > 0 && client.PeerPid() == gamePid) {
        return true;
    }
    wxLogStatus("NoticeServiceNameThread: the client (process %ld) is not the game (%ld)",
                client.PeerPid(), gamePid);
    return false;
}

bool NoticeServiceNameThread::ReceiveReply(PipeConnection& client, const std::string& expected,
                                           const char* badReplyLine) const {
    std::string body;
    const PipeResult read =
        client.ReadFrame(body, kHandshakeMaxFrame, m_pipeWaitMs, [this] { return Stopped(); });
    switch (read) {
    case PipeResult::kOk:
        break;
    case PipeResult::kCancelled:
        return false;
    case PipeResult::kRefused:
        // A length beyond the bound is no reply we could accept.
        wxLogStatus("NoticeServiceNameThread: a frame announced more than %u bytes",
                    static_cast<unsigned>(kHandshakeMaxFrame));
        LogLine(badReplyLine);
        Send<HandshakeStatus::kBadReply>();
        return false;
    case PipeResult::kTimedOut:
    case PipeResult::kPeerGone:
    case PipeResult::kFailed:
        LogLine(kNoConnection);
        Send<HandshakeStatus::kNoClient>();
        return false;
    }

    wxMemoryBuffer plain;
    if (!DecryptPBKDF1(BufferOf(body), plain, m_passPhrase)) {
        LogLine(kCipherFailed);
        return false;
    }
    const std::string text(static_cast<const char*>(plain.GetData()), plain.GetDataLen());
    if (!IsExpectedReply(text, expected)) {
        LogLine(badReplyLine);
        Send<HandshakeStatus::kBadReply>();
        return false;
    }
    return true;
}

bool NoticeServiceNameThread::SendFrame(PipeConnection& client, const std::string& message) const {
    wxMemoryBuffer cipher;
    if (!CryptPBKDF1(BufferOf(message), cipher, m_passPhrase)) {
        LogLine(kCipherFailed);
        return false;
    }
    client.WriteFrame(cipher.GetData(), cipher.GetDataLen(), m_pipeWaitMs,
                      [this] { return Stopped(); });
    return true;
}
