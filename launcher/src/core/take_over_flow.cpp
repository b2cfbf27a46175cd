/*
 * Runs a take-over from the GUI thread. It asks the player, looks up the save folder, and starts
 * TakeOverSaveData on a separate thread. It then keeps the wait window up until that thread's
 * future is ready and shows the message for its result, which m_result keeps.
 */
#include "launcher/src/core/take_over.h"

#include "common/settings.h"
#include "launcher/src/core/user_folders.h"

#include <chrono>
#include <future>
#include <utility>

TakeOverFlow::TakeOverFlow(SaveDataPrompts& view, const wxString& sessionKey,
                           const wxString& userId, TakeOverGet get)
    : m_view(view), m_sessionKey(sessionKey), m_userId(userId), m_get(std::move(get)) {}

void TakeOverFlow::Run(const wxString& product) {
    if (!m_view.AskYesNo(wxString::FromUTF8("ダウンロードの確認"),
                         wxString::FromUTF8("ネットワークからKestrelmark3のセーブデータをダウンロー"
                                            "ドします。\n注意：ローカルのセーブデータは上書きされ"
                                            "ます！"))) {
        // When the player says no, nothing runs and m_result keeps the previous run's value.
        return;
    }
    // The registry belongs to the GUI thread: the worker gets the folder.
    wxString saveFolder;
    // The result is ignored: the path is still set when the save folder doesn't exist yet, and it
    // is empty only when there is no current user.
    GetSaveFolder(saveFolder);
    const std::uint64_t maxBytes = sr::Settings::Get().saveArchiveMaxBytes;
    // Deep copies: the texts cross to the task's thread.
    std::future<TakeOverResult> task =
        std::async(std::launch::async,
                   [product = product.Clone(), key = m_sessionKey.Clone(), user = m_userId.Clone(),
                    folder = saveFolder.Clone(), maxBytes, get = m_get] {
                       return TakeOverSaveData(product, key, user, folder, maxBytes, get,
                                               [](TakeOverState) {});
                   });
    sr::WaitOptions wait;
    wait.title = wxString::FromUTF8("セーブデータをダウンロードします");
    wait.message =
        wxString::FromUTF8("現在セーブデータをダウンロード中です。\n\nしばらくお待ちください。");
    m_view.RunWait(wait, [&task] {
        // Polls with a zero timeout, so RunWait's check never blocks the GUI thread.
        return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // get() returns the worker's result, or rethrows any exception the worker threw.
    m_result = task.get();
    const TakeOverMessage message = TakeOverMessageOf(m_result);
    m_view.ShowMessage(message.caption, message.text, message.icon);
}
