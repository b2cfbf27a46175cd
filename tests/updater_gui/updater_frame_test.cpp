// The updater's window for real: its layout as the player first sees it, and
// the cancel question of its button while the run may still be stopped.
#include "common/app_error.h"
#include "tests/support/gui_helpers.h"
#include "updater/src/ui/updater_frame.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

template <class Control> Control* FindChild(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child)) {
            return control;
        }
    }
    return nullptr;
}

// The frame is built but never idles, so the run doesn't start and the
// button's question stays the one of a running update.
class UpdaterFrameTest : public testing::Test {
protected:
    void SetUp() override {
        sr::SetAppError(sr::kErrNone, wxString());
        m_frame = new UpdaterFrame(nullptr, "game.exe ", wxString());
        m_button = FindChild<wxButton>(m_frame);
        ASSERT_NE(m_button, nullptr);
    }
    void TearDown() override {
        if (!wxTheApp->IsScheduledForDestruction(m_frame)) {
            m_frame->Destroy();
        }
        wxTheApp->ProcessIdle();
    }

    void Click() {
        wxCommandEvent click(wxEVT_BUTTON, m_button->GetId());
        click.SetEventObject(m_button);
        m_button->GetEventHandler()->ProcessEvent(click);
    }

    UpdaterFrame* m_frame = nullptr;
    wxButton* m_button = nullptr;
};

const char kQuestion[] =
    "更新を中断しますか？\n※すべての更新が完了しなければゲームをプレイすることは"
    "できません。";

} // namespace

TEST_F(UpdaterFrameTest, FirstLookOfTheWindow) {
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Kestrelmark -Umbravale-のアップデート");
    EXPECT_EQ(m_frame->GetSize(), wxSize(500, 300));
    EXPECT_FALSE(m_frame->HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(m_frame->HasFlag(wxSYSTEM_MENU));
    auto* log = FindChild<wxTextCtrl>(m_frame);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->IsMultiLine());
    EXPECT_FALSE(log->IsEditable());
    EXPECT_EQ(log->GetValue(), "");
    auto* status = FindChild<wxStaticText>(m_frame);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetLabel().utf8_string(), "０００００００００００００００００００００００００"
                                                "００００００００００００００００００００");
    auto* gauge = FindChild<wxGauge>(m_frame);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 1000);
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(m_button->GetLabel().utf8_string(), "キャンセル");
}

TEST_F(UpdaterFrameTest, CancelAsksAndOnlyYesInterrupts) {
    wxTEST_DIALOG(Click(), sr_test::ExpectMessageBox(wxString::FromUTF8("更新のキャンセル"),
                                                     wxString::FromUTF8(kQuestion),
                                                     wxYES_NO | wxICON_WARNING, wxID_NO));
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(m_frame));

    wxTEST_DIALOG(Click(), sr_test::ExpectMessageBox(wxString::FromUTF8("更新のキャンセル"),
                                                     wxString::FromUTF8(kQuestion),
                                                     wxYES_NO | wxICON_WARNING, wxID_YES));
    EXPECT_EQ(sr::GetAppErrorCode(), 0x61);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(m_frame)) << "the window closes";
}
