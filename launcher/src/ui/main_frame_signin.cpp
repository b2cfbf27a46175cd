// The sign-in flow of the main window: the sign-in loop with its dialog, the
// wait for the sign-in worker, what is stored afterwards, the signed-in or
// offline presentation and the two checks that follow a sign-in (letter case
// of the user name, save data of no user).
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/worker/owner_link.h"
#include "launcher/src/core/account_check_thread.h"
#include "launcher/src/core/user_folders.h"
#include "launcher/src/ui/dialog_login_ex.h"
#include "launcher/src/ui/folder_move.h"
#include "launcher/src/ui/main_frame.h"
#include "launcher/src/ui/worker_calls.h"
#include "launcher/src/ui/worker_wait.h"
#include "platform/machine_identity.h"

#include <ctime>
#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

namespace {

// The service's return codes of a sign-in.
constexpr long kSignInAccepted = 0;
constexpr long kNoSuchUser = 3;
constexpr long kWrongPassword = 4;

// Our sign-in state when the user gave up waiting.
constexpr int kSignInCancelled = 5;

// Same length, same letters, different letter case: the service takes such a
// name as the same account, but the user folder (named by the exact name) is
// another one.
bool DiffersOnlyInLetterCase(const wxString& a, const wxString& b) {
    return a != b && a.length() == b.length() && a.Lower() == b.Lower();
}

bool UserFolderExists(const wxString& userName) {
    wxString folder;
    return GetUserFolder(userName, folder) && wxFileName::DirExists(folder);
}

void ShowWarning(wxWindow* parent, const wxString& caption, const wxString& message) {
    wxMessageDialog dialog(parent, message, caption, wxOK | wxICON_EXCLAMATION);
    dialog.ShowModal();
}

// "LastSignIn" as local time; a value that isn't a number counts as 0.
wxString FormatLastSignIn(const wxString& stored) {
    wxLongLong_t seconds = 0;
    if (!stored.ToLongLong(&seconds)) {
        seconds = 0;
    }
    return wxDateTime(static_cast<time_t>(seconds)).Format("%Y-%m-%d %H:%M:%S");
}

} // namespace

bool MainFrame::SignIn(bool automatic) {
    wxString previousUser;
    wxString email;
    wxString storedPassword;
    wxString currentUser;
    ReadRegValue("LastSignInUser", previousUser);
    ReadRegValue("Email", email);
    ReadRegValue("Password", storedPassword);
    ReadRegValue("UserName", currentUser);

    // A stored password that no longer decrypts counts as missing.
    wxString password;
    if (!storedPassword.empty() &&
        !DecryptPBKDF1(storedPassword, password, sr::Settings::Get().passwordPassPhrase)) {
        password.clear();
    }
    const bool dialogNeeded = email.empty() || password.empty();

    bool signedIn = false;
    for (bool firstRound = true;; firstRound = false) {
        m_sessionKey.clear();
        bool remember = true;
        if (!automatic || !firstRound || dialogNeeded) {
            dialogLoginEx dialog(this, email, password);
            if (dialog.ShowModal() != dialogLoginEx::kSignInProceed || dialog.GetOffline()) {
                break; // offline, by choice or by closing the dialog
            }
            remember = dialog.GetRemember();
            email = dialog.GetEmail();
            password = dialog.GetPassword();
        }

        signedIn = StartAccountCheck(email, password);
        // Only a read reply changes the member, so after a failure it still
        // holds the name of this run's last reply.
        currentUser = m_userName;
        // A failure to connect says nothing about the account; anything else
        // ends what the last sign-in stood for.
        if (m_signInState != kAccountCheckFailed) {
            WriteRegValue("LastSignIn", wxString());
        }
        if (signedIn) {
            WriteRegValue("LastSignIn",
                          wxString::Format("%lld", static_cast<long long>(std::time(nullptr))));
            WriteRegValue("LastSignInUser", currentUser);
            StoreSignInInfo(remember, email, password, currentUser);
            break;
        }
        // Round again: the dialog opens with what was just tried.
    }

    wxString lastSignIn;
    if (ReadRegValue("LastSignIn", lastSignIn)) {
        wxLogStatus(wxString::FromUTF8("最終サインイン日(%s:%s):%s"), currentUser, email,
                    FormatLastSignIn(lastSignIn));
        if (DiffersOnlyInLetterCase(previousUser, currentUser)) {
            ShowWarning(
                this,
                wxString::FromUTF8("前回とは大文字小文字が一致しないユーザ名でのサインインです"),
                wxString::Format(wxString::FromUTF8("現在のサインインユーザー名(%s) "
                                                    "前回のサインインユーザー名(%s)\n\n"),
                                 currentUser, previousUser) +
                    wxString::FromUTF8(
                        "現在サインインでは大文字小文字を区別しませんがユーザーディレクトリは区別"
                        "されます。\nこのままゲームを実行してしまうと一見セーブデータ消失のような"
                        "現象の原因になります。\n\n※セーブデータ自体は消えていませんので、データ"
                        "管理の\n\u3000\"別ユーザーデータの移動\"によるセーブデータ移動が可能で"
                        "す。"));
            if (!UserFolderExists(currentUser) && UserFolderExists(previousUser)) {
                ShowWarning(
                    this,
                    wxString::FromUTF8("現在のユーザに割り当てられたセーブデータがありません"),
                    wxString::Format(wxString::FromUTF8("現在のユーザー名(%s)のセーブデータが見つ"
                                                        "かりませんでした。\n\n"),
                                     currentUser) +
                        wxString::FromUTF8("もし以前サインインしたユーザーデータで継続してプレイを"
                                           "行いたいのであれば\nデータ管理から\"別ユーザーデータの"
                                           "移動\"を**必ず**行ってください。"));
            }
        }
    } else {
        wxLogStatus(wxString::FromUTF8("認証済みアカウントによる最終サインイン情報なし"));
    }

    UpdateSignInState(signedIn, currentUser);
    return signedIn;
}

bool MainFrame::StartAccountCheck(const wxString& email, const wxString& password) {
    // A link of this attempt only: once the wait ends it is cut, so a worker
    // whose wait the user cancelled can't answer into a later attempt.
    const auto link = sr::OwnerLink::Create(this);
    m_signInState = kAccountCheckStarted;
    if (!StartWorker(new AccountCheckThread(link, email, password, platform::ComputerName(),
                                            m_caBundlePath, SignInCallForWorkers()))) {
        return false;
    }

    bool signedIn = false;
    {
        wxProgressDialog wait(
            wxString::FromUTF8("サインイン中です"),
            wxString::FromUTF8("現在サインイン中です。\n\nしばらくお待ちください。"), 100, this,
            wxPD_APP_MODAL | wxPD_SMOOTH | wxPD_CAN_ABORT);
        for (;;) {
            bool done = false;
            if (m_signInState == kAccountCheckFailed) {
                done = true;
            } else if (m_signInState == kAccountCheckResult) {
                done = true;
                signedIn = m_signInResultCode == kSignInAccepted;
            }
            if (!wait.Pulse()) {
                m_signInState = kSignInCancelled;
                signedIn = false;
                break;
            }
            if (done) {
                break;
            }
            PauseBetweenPolls();
        }
    }
    // The outcome is decided. What the worker queued before the cut is applied
    // now rather than in the middle of the next attempt, but it can't change
    // the outcome (a late result after an abort, say).
    const int outcome = m_signInState;
    link->Detach();
    wxTheApp->ProcessPendingEvents();
    m_signInState = outcome;
    Enable();
    wxLogStatus("sign-in: state %d, return code %ld, error 0x%x", m_signInState, m_signInResultCode,
                sr::GetAppErrorCode());

    const wxString caption = wxString::FromUTF8("サインインに失敗しました");
    if (m_signInState == kAccountCheckFailed) {
        ShowWarning(this, caption,
                    wxString::Format(wxString::FromUTF8("マシンがネットワークに接続されていないか\n"
                                                        "サーバーがダウンしています。\n時間をおいて"
                                                        "再び試してください\nERROR : 0x%x"),
                                     sr::GetAppErrorCode()));
    } else if (m_signInState == kAccountCheckResult &&
               (m_signInResultCode == kNoSuchUser || m_signInResultCode == kWrongPassword)) {
        ShowWarning(this, caption,
                    wxString::FromUTF8("存在しないユーザー名か、パスワードが間違っています。\n"));
    }
    return signedIn;
}

void MainFrame::OnAccountCheckEvent(wxThreadEvent& event) {
    m_signInState = event.GetInt();
    if (m_signInState == kAccountCheckReplyRead) {
        m_userName = event.GetString();
    } else if (m_signInState == kAccountCheckResult) {
        m_signInResultCode = event.GetExtraLong();
        m_sessionKey = event.GetString();
    }
}

void MainFrame::StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                                const wxString& userName) {
    if (!remember) {
        // Empty texts remove the values.
        WriteRegValue("Email", wxString());
        WriteRegValue("UserName", wxString());
        WriteRegValue("Password", wxString());
        return;
    }
    wxString encrypted;
    if (!CryptPBKDF1(password, encrypted, sr::Settings::Get().passwordPassPhrase)) {
        encrypted.clear(); // not storable: the password is asked for next time
    }
    WriteRegValue("Email", email);
    WriteRegValue("UserName", userName);
    WriteRegValue("Password", encrypted);
}

void MainFrame::UpdateSignInState(bool signedIn, const wxString& userName) {
    if (signedIn) {
        SetTitle(m_baseTitle + wxString::Format(wxString::FromUTF8(" (%sでサインイン)"), userName));
        m_buttonSignIn->SetLabel(wxString::FromUTF8("サインアウト"));
        ShowNoticeUrl();
    } else {
        SetTitle(m_baseTitle + wxString::FromUTF8(" (オフライン)"));
        m_buttonSignIn->SetLabel(wxString::FromUTF8("サインイン"));
        ShowLocalNoticePage(); // keeps what the view shows when there is none
    }
    // The caption's width changes with its text.
    Layout();
    if (signedIn) {
        CheckAnonymousSaveData();
    }

    // The buttons that work on a user's data need a user, signed in now or
    // before (offline play uses the last user's data).
    wxString lastUser;
    const bool haveUser = ReadRegValue("LastSignInUser", lastUser) && !lastUser.empty();
    m_buttonGameStart->Enable(haveUser);
    m_buttonConfig->Enable(haveUser);
    m_buttonDataManage->Enable(haveUser);
    m_buttonExit->Enable();
    m_buttonSignIn->Enable();
}

void MainFrame::CheckAnonymousSaveData() {
    wxString user;
    wxString userFolder;
    ReadRegValue("LastSignInUser", user);
    // A name without a folder (none, or not writable in the code page) has
    // nowhere to take the data to.
    if (!GetUserFolder(user, userFolder)) {
        return;
    }
    const wxString anonymous = GetAnonymousFolder();
    if (!wxFileName::DirExists(anonymous) || wxFileName::DirExists(userFolder)) {
        return;
    }
    wxMessageDialog question(nullptr,
                             wxString::FromUTF8("セーブデータを現在のサインインユーザーに紐付けま"
                                                "すか？\n不明ユーザーのままではランチャーの各機能"
                                                "が機能しません。"),
                             wxString::FromUTF8("不明ユーザーのセーブデータが見つかりました"),
                             wxYES_NO | wxICON_EXCLAMATION);
    if (question.ShowModal() != wxID_YES) {
        return; // asked again at the next sign-in
    }
    switch (MoveFolderNoReplace(anonymous, userFolder)) {
    case FolderMoveResult::kMoved:
        wxLogStatus("Anonymous save data moved to %s", userFolder);
        break;
    case FolderMoveResult::kTargetExists:
        // Appeared since the check: the user's own data is never replaced.
        wxLogStatus("Anonymous save data kept: %s exists", userFolder);
        break;
    case FolderMoveResult::kFailed:
        wxLogStatus("Anonymous save data not moved to %s: %s", userFolder, wxSysErrorMsgStr());
        break;
    }
}

void MainFrame::OnSignInButton(wxCommandEvent& event) {
    SignIn(false);
    event.Skip();
}
