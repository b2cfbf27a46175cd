#include "common/app_start.h"

#include "common/screen_reader.h"
#include "platform/runtime_dir.h"
#include "platform/toolkit_port.h"

#include <wx/debug.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

namespace sr {
namespace {

// The toolkit's catalog loader, told the one language that the locale names.
// The stock loader lists the languages of every folder that may hold
// catalogs (some 200 on a desktop, several milliseconds of every start) to
// pick the best of them; the locale has picked already. Finding the file
// stays the stock loader's (the language, then its base: ja_JP, then ja).
class LocaleLanguageLoader : public wxFileTranslationsLoader {
public:
    explicit LocaleLanguageLoader(const wxString& language) : m_language(language) {}

    wxArrayString GetAvailableTranslations(const wxString&) const override {
        wxArrayString languages;
        languages.push_back(m_language);
        return languages;
    }

private:
    wxString m_language;
};

} // namespace

void UseReleaseBehaviour(wxLocale& locale) {
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    wxLogNull quiet;
    locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_DONT_LOAD_DEFAULT);
    // The toolkit's own texts (its stock labels) in that language, when its
    // catalog is installed.
    if (wxTranslations* translations = wxTranslations::Get()) {
        if (!locale.GetCanonicalName().empty()) {
            translations->SetLoader(new LocaleLanguageLoader(locale.GetCanonicalName()));
        }
        translations->AddStdCatalog();
    }
}

void PrepareWindows(wxApp& app, const char* windowClass) {
    // The port takes WM_CLASS from the window class as it creates a window;
    // the toolkit sets the class part from the display name as it creates a
    // top-level window (the display name is not used for folders).
    platform::SetWindowClass(windowClass);
    app.SetAppDisplayName(windowClass);
    AnnounceMessageBoxesByCaption();
}

std::unique_ptr<wxSingleInstanceChecker> ClaimSingleInstance(const wxString& name) {
    std::string lockFolder;
    if (!platform::GetRuntimeFolder(lockFolder)) {
        lockFolder.clear();
    }
    auto checker = std::make_unique<wxSingleInstanceChecker>();
    checker->Create(name, wxString::FromUTF8(lockFolder));
    if (!checker->IsAnotherRunning()) {
        return checker;
    }
    checker.reset();
    wxMessageDialog message(nullptr, wxString::FromUTF8("多重起動は出来ません"),
                            wxString::FromUTF8("すでにクライアントは起動しています"),
                            wxOK | wxICON_ERROR | wxCENTRE);
    LabelButtonsInJapanese(message);
    message.ShowModal();
    return nullptr;
}

void LabelButtonsInJapanese(wxMessageDialog& dialog) {
    const long style = dialog.GetMessageDialogStyle();
    const wxString ok = "OK";
    const wxString cancel = wxString::FromUTF8("キャンセル");
    if (style & wxYES_NO) {
        if (style & wxCANCEL) {
            dialog.SetYesNoCancelLabels(wxString::FromUTF8("はい"), wxString::FromUTF8("いいえ"),
                                        cancel);
        } else {
            dialog.SetYesNoLabels(wxString::FromUTF8("はい"), wxString::FromUTF8("いいえ"));
        }
    } else if (style & wxCANCEL) {
        dialog.SetOKCancelLabels(ok, cancel);
    } else {
        dialog.SetOKLabel(ok);
    }
}

} // namespace sr
