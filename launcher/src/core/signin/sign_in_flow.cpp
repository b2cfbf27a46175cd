#include "launcher/src/core/signin/sign_in_flow.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/log/log_mask.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/worker/run_behind_wait.h"
#include "launcher/src/core/user_folders.h"
#include "launcher/src/core/wait_outcome.h"
#include "platform/folder_move.h"
#include "platform/machine_identity.h"

#include <ctime>
#include <memory>
#include <utility>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The service's return codes of a sign-in.
constexpr long kSignInAccepted = 0;
constexpr long kNoSuchUser = 3;
constexpr long kWrongPassword = 4;

using Icon = LauncherView::Icon;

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

// "LastSignIn" as local time; a value that isn't a number counts as 0.
wxString FormatLastSignIn(const wxString& stored) {
    wxLongLong_t seconds = 0;
    if (!stored.ToLongLong(&seconds)) {
        seconds = 0;
    }
    return wxDateTime(static_cast<time_t>(seconds)).Format("%Y-%m-%d %H:%M:%S");
}

} // namespace

SignInFlow::SignInFlow(LauncherView& view, const LauncherServices& services,
                       const wxString& caBundlePath, const wxString& baseTitle)
    : m_view(view), m_services(services), m_caBundlePath(caBundlePath), m_baseTitle(baseTitle) {
    m_attempt.OnNotice([this](const SignInNotice& notice) { OnAccountCheckEvent(notice); });
}

bool SignInFlow::SignIn(bool automatic) {
    if (m_viewGone) {
        return false;
    }
    wxString previousUser;
    wxString email;
    wxString storedPassword;
    wxString currentUser;
    ReadRegValue("LastSignInUser", previousUser);
    ReadRegValue("Email", email);
    ReadRegValue("Password", storedPassword);
    ReadRegValue("UserName", currentUser);
    // Whatever a line of the log may come to name, it names them masked.
    for (const wxString& name : {previousUser, email, currentUser}) {
        sr::ProcessLogMask().AddName(name);
    }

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
            const LauncherView::SignInAnswer answer = m_view.RunSignInDialog(email, password);
            if (!answer.proceed) {
                break; // offline, by choice or by closing the dialog
            }
            remember = answer.remember;
            email = answer.email;
            password = answer.password;
            sr::ProcessLogMask().AddName(email);
        }

        signedIn = StartAccountCheck(email, password);
        // Only a read reply changes the member, so after a failure it still
        // holds the name of this run's last reply.
        currentUser = m_userName;
        if (signedIn) {
            m_services.registry.writeAll(
                SignedInValues(remember, email, password, currentUser, std::time(nullptr)));
            break;
        }
        // A failure to connect says nothing about the account; anything else
        // ends what the last sign-in stood for.
        if (m_state != SignInState::kFailed) {
            m_services.registry.write("LastSignIn", wxString());
        }
        if (m_viewGone) {
            return false; // nobody left to ask or to show the outcome to
        }
        // Round again: the dialog opens with what was just tried.
    }

    wxString lastSignIn;
    if (ReadRegValue("LastSignIn", lastSignIn)) {
        wxLogStatus(wxString::FromUTF8("最終サインイン日(%s:%s):%s"),
                    sr::MaskedName(currentUser.utf8_string()),
                    sr::LogMask::MaskEmailAddresses(email.utf8_string()),
                    FormatLastSignIn(lastSignIn));
        WarnAboutLetterCase(previousUser, currentUser);
    } else {
        wxLogStatus(wxString::FromUTF8("認証済みアカウントによる最終サインイン情報なし"));
    }

    UpdateSignInState(signedIn, currentUser);
    return signedIn;
}

void SignInFlow::WarnAboutLetterCase(const wxString& previousUser, const wxString& currentUser) {
    if (!DiffersOnlyInLetterCase(previousUser, currentUser)) {
        return;
    }
    m_view.ShowMessage(
        wxString::FromUTF8("前回とは大文字小文字が一致しないユーザ名でのサインインです"),
        wxString::Format(wxString::FromUTF8("現在のサインインユーザー名(%s) "
                                            "前回のサインインユーザー名(%s)\n\n"),
                         currentUser, previousUser) +
            wxString::FromUTF8("現在サインインでは大文字小文字を区別しませんがユーザーディレクトリ"
                               "は区別されます。\nこのままゲームを実行してしまうと一見セーブデー"
                               "タ消失のような現象の原因になります。\n\n※セーブデータ自体は消え"
                               "ていませんので、データ管理の\n\u3000\"別ユーザーデータの移動\"に"
                               "よるセーブデータ移動が可能です。"),
        Icon::kWarning);
    if (!UserFolderExists(currentUser) && UserFolderExists(previousUser)) {
        m_view.ShowMessage(
            wxString::FromUTF8("現在のユーザに割り当てられたセーブデータがありません"),
            wxString::Format(wxString::FromUTF8("現在のユーザー名(%s)のセーブデータが見つかりませ"
                                                "んでした。\n\n"),
                             currentUser) +
                wxString::FromUTF8("もし以前サインインしたユーザーデータで継続してプレイを行いた"
                                   "いのであれば\nデータ管理から\"別ユーザーデータの移動\"を**必"
                                   "ず**行ってください。"),
            Icon::kWarning);
    }
}

bool SignInFlow::StartAccountCheck(const wxString& email, const wxString& password) {
    if (m_viewGone) {
        return false;
    }
    m_state = SignInState::kStarted;
    m_appError = 0;
    sr::ProcessLogMask().AddSecret(password);
    sr::WaitOptions wait;
    wait.title = wxString::FromUTF8("サインイン中です");
    wait.message = wxString::FromUTF8("現在サインイン中です。\n\nしばらくお待ちください。");
    wait.canAbort = true;
    const wxString machineName = platform::ComputerName();
    const sr::WaitEnd end =
        sr::RunBehindWait(m_attempt, m_view, wait, [&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<AccountCheckThread>(
                std::move(link), email, password, machineName, m_caBundlePath, m_services.signIn,
                m_services.timings.workerMinimumMs);
        });
    TakeOutcome(end);
    const bool signedIn = m_state == SignInState::kResult && m_resultCode == kSignInAccepted;
    wxLogStatus("sign-in: state %d, return code %ld, error 0x%x", static_cast<int>(m_state),
                m_resultCode, m_appError);
    if (!m_viewGone) {
        TellOutcome();
    }
    return signedIn;
}

void SignInFlow::OnAccountCheckEvent(const SignInNotice& notice) {
    switch (notice.state) {
    case SignInState::kStarted:
        m_state = notice.state;
        break;
    case SignInState::kReplyRead:
        m_state = notice.state;
        m_userName = notice.result.userName;
        sr::ProcessLogMask().AddName(m_userName);
        break;
    case SignInState::kFailed:
    case SignInState::kResult:
        // The result counts only once the wait has ended by itself (see
        // TakeOutcome): a stop that crosses it wins.
    case SignInState::kNotStarted:
    case SignInState::kCancelled:
        break;
    }
}

void SignInFlow::TakeOutcome(sr::WaitEnd end) {
    if (end == sr::WaitEnd::kViewGone) {
        m_viewGone = true; // for good: nothing of the view may be used again
    }
    // Without a thread (0x55 recorded and logged) the attempt stays
    // kNotStarted: a failed attempt that says nothing about the connection.
    const SignInNotice outcome = WaitOutcome(end, m_attempt);
    const SignInJob::Result& result = outcome.result;
    m_state = outcome.state;
    switch (outcome.state) {
    case SignInState::kFailed:
        m_appError = result.appError;
        m_failure = result.networkCause;
        sr::SetAppError(m_appError, wxString());
        break;
    case SignInState::kResult:
        m_resultCode = result.returnCode;
        m_sessionKey = result.sessionKey;
        sr::ProcessLogMask().AddSecret(m_sessionKey);
        break;
    case SignInState::kNotStarted:
    case SignInState::kStarted:
    case SignInState::kReplyRead:
    case SignInState::kCancelled:
        break;
    }
}

void SignInFlow::TellOutcome() {
    const wxString caption = wxString::FromUTF8("サインインに失敗しました");
    switch (m_state) {
    case SignInState::kFailed:
        m_view.ShowMessageWithCause(
            caption,
            wxString::Format(wxString::FromUTF8("マシンがネットワークに接続されていないか\nサーバー"
                                                "がダウンしています。\n時間をおいて再び試してくださ"
                                                "い\nERROR : 0x%x"),
                             m_appError),
            Icon::kWarning, sr::http::CauseLine(m_failure));
        break;
    case SignInState::kResult:
        if (m_resultCode == kNoSuchUser || m_resultCode == kWrongPassword) {
            m_view.ShowMessage(
                caption,
                wxString::FromUTF8("存在しないユーザー名か、パスワードが間違っています。\n"),
                Icon::kWarning);
        }
        break;
    case SignInState::kNotStarted:
    case SignInState::kStarted:
    case SignInState::kReplyRead:
    case SignInState::kCancelled:
        break; // nothing to tell: the player stopped waiting, or no thread
    }
}

RegValueList SignInFlow::SignInInfoValues(bool remember, const wxString& email,
                                          const wxString& password, const wxString& userName) {
    if (!remember) {
        // Empty texts remove the values.
        return {{"Email", wxString()}, {"UserName", wxString()}, {"Password", wxString()}};
    }
    wxString encrypted;
    if (!CryptPBKDF1(password, encrypted, sr::Settings::Get().passwordPassPhrase)) {
        encrypted.clear(); // not storable: the password is asked for next time
    }
    return {{"Email", email}, {"UserName", userName}, {"Password", encrypted}};
}

RegValueList SignInFlow::SignedInValues(bool remember, const wxString& email,
                                        const wxString& password, const wxString& userName,
                                        std::time_t signedInAt) {
    RegValueList values = {
        {"LastSignIn", wxString::Format("%lld", static_cast<long long>(signedInAt))},
        {"LastSignInUser", userName}};
    for (auto& value : SignInInfoValues(remember, email, password, userName)) {
        values.push_back(std::move(value));
    }
    return values;
}

void SignInFlow::StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                                 const wxString& userName) {
    m_services.registry.writeAll(SignInInfoValues(remember, email, password, userName));
}

void SignInFlow::UpdateSignInState(bool signedIn, const wxString& userName) {
    if (signedIn) {
        m_view.SetTitle(m_baseTitle +
                        wxString::Format(wxString::FromUTF8(" (%sでサインイン)"), userName));
        m_view.SetSignInCaption(wxString::FromUTF8("サインアウト"));
        m_view.ShowOnlineNotice();
        CheckAnonymousSaveData();
    } else {
        m_view.SetTitle(m_baseTitle + wxString::FromUTF8(" (オフライン)"));
        m_view.SetSignInCaption(wxString::FromUTF8("サインイン"));
        m_view.ShowLocalNotice();
    }

    // The buttons that work on a user's data need a user, signed in now or
    // before (offline play uses the last user's data).
    wxString lastUser;
    m_view.EnableUserButtons(ReadRegValue("LastSignInUser", lastUser) && !lastUser.empty());
}

void SignInFlow::CheckAnonymousSaveData() {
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
    if (!m_view.AskYesNo(wxString::FromUTF8("不明ユーザーのセーブデータが見つかりました"),
                         wxString::FromUTF8("セーブデータを現在のサインインユーザーに紐付けますか？"
                                            "\n不明ユーザーのままではランチャーの各機能が機能しま"
                                            "せん。"),
                         Icon::kWarning, false)) {
        return; // asked again at the next sign-in
    }
    switch (platform::MoveFolderNoReplace(platform::PathFromWx(anonymous),
                                          platform::PathFromWx(userFolder))) {
    case platform::FolderMoveResult::kMoved:
        wxLogStatus("Anonymous save data moved to %s", userFolder);
        break;
    case platform::FolderMoveResult::kTargetExists:
        // Appeared since the check: the user's own data is never replaced.
        wxLogStatus("Anonymous save data kept: %s exists", userFolder);
        break;
    case platform::FolderMoveResult::kFailed:
        wxLogStatus("Anonymous save data not moved to %s: %s", userFolder, wxSysErrorMsgStr());
        break;
    }
}
