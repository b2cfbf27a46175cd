/*
 * Runs the take-over from the GUI thread. It asks the player to confirm, then builds a
 * TakeOverRequest from the session, the user id, the save folder and the archive size setting.
 * RunBehindWait starts a TakeOverThread through m_job behind a wait box that can't be aborted.
 * Only when the wait ends done does it read the job's last notice: it records the application
 * error, stores the outcome in m_result and shows the matching message with a cause line.
 */
#include "launcher/src/core/savedata/take_over_flow.h"

#include "common/app_error.h"
#include "common/settings.h"
#include "common/worker/run_behind_wait.h"
#include "launcher/src/core/savedata/disk_full_message.h"
#include "launcher/src/core/user_folders.h"

#include <memory>
#include <utility>

TakeOverFlow::TakeOverFlow(SaveDataPrompts& view, const wxString& sessionKey,
                           const wxString& userId, TakeOverGet get)
    : m_view(view), m_sessionKey(sessionKey), m_userId(userId), m_get(std::move(get)) {}

void TakeOverFlow::Run(const wxString& product) {
    // When the player declines, it returns before any request, and m_result is left as it was.
    if (!m_view.AskYesNo(wxString::FromUTF8("ダウンロードの確認"),
                         wxString::FromUTF8("ネットワークからKestrelmark3のセーブデータをダウンロー"
                                            "ドします。\n注意：ローカルのセーブデータは上書きされ"
                                            "ます！"))) {
        return;
    }
    // The registry belongs to the GUI thread: the job gets the folder.
    TakeOverRequest request;
    request.product = product;
    request.sessionKey = m_sessionKey;
    request.userId = m_userId;
    GetSaveFolder(request.saveFolder);
    // This bound is what FindGameSave applies to "g00.sav" on the job's thread.
    request.maxEntryBytes = sr::Settings::Get().saveArchiveMaxBytes;

    sr::WaitOptions wait; // no abort: the take-over runs to its end
    wait.title = wxString::FromUTF8("セーブデータをダウンロードします");
    wait.message =
        wxString::FromUTF8("現在セーブデータをダウンロード中です。\n\nしばらくお待ちください。");
    const sr::WaitEnd end = sr::RunBehindWait(
        m_job, m_view, wait, [this, &request](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<TakeOverThread>(std::move(link), request, m_get);
        });
    if (end != sr::WaitEnd::kDone) {
        return; // not started (85 and its error record), given up, or no window left to tell
    }
    // The last notice is read only after a wait that ended done, so it holds the job's final
    // result.
    const TakeOverJob::Result& result = m_job.Last().result;
    // The error record is set only for a nonzero code; a plain success leaves it as it was.
    if (result.appError != 0) {
        sr::SetAppError(result.appError, wxString());
    }
    m_result = result.outcome;
    const TakeOverMessage message = TakeOverMessageOf(m_result);
    // A full disk names the save folder's volume as the cause; every other result shows the
    // transport's cause line, which can be empty.
    m_view.ShowMessageWithCause(message.caption, message.text, message.icon,
                                m_result == TakeOverResult::kDiskFull
                                    ? SaveFolderDiskFullCause(request.saveFolder)
                                    : sr::http::CauseLine(result.networkCause));
}
