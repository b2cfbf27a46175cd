// Key and pad capture of the settings dialog for real: X key events made by
// the toolkit's UI action simulator (XTest under Xvfb) and an SDL virtual
// joystick plugged in while the dialog is open.
#include "common/registry_store.h"
#include "input/key_table.h"
#include "launcher/src/ui/config_dialog.h"
#include "tests/input/virtual_pad.h"
#include "tests/support/gui_helpers.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

namespace {

class CaptureProbe : public ConfigDialog {
public:
    CaptureProbe() : ConfigDialog(nullptr) {
        // Counts the capture ticks (this handler runs before the dialog's own).
        Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
            ++ticks;
            event.Skip();
        });
        m_notebook->SetSelection(3);
        Show();
    }
    wxTextCtrl* KeyCell(int row) const { return m_textKeys[row]; }
    wxTextCtrl* PadCell(int row) const { return m_textPads[row]; }
    wxNotebook* Pages() const { return m_notebook; }
    wxButton* SaveButton() const { return m_buttonSave; }
    bool Focus(wxTextCtrl* cell) {
        cell->SetFocus();
        return sr_test::RunEventsUntil([cell] { return wxWindow::FindFocus() == cell; }, 10);
    }
    // Lets `count` capture ticks pass.
    bool LetTicksPass(int count) {
        const int until = ticks + count;
        return sr_test::RunEventsUntil([&] { return ticks >= until; }, 20);
    }
    int ticks = 0;
};

bool Shows(wxTextCtrl* cell, const char* text) {
    return sr_test::RunEventsUntil([&] { return cell->GetValue().utf8_string() == text; }, 10);
}

// Closes the dialog, declining to save what was captured.
void CloseWithoutSaving(wxDialog& dialog) {
    wxTEST_DIALOG(dialog.Close(true),
                  sr_test::ExpectMessageBox(
                      wxString::FromUTF8("設定が変更されています"),
                      wxString::FromUTF8("設定が変更されていますが設定を保存しますか？"),
                      wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION, wxID_NO));
}

bool FocusIs(wxWindow* window) {
    return sr_test::RunEventsUntil([&] { return wxWindow::FindFocus() == window; }, 10);
}

std::string FocusName() {
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus) {
        return "nothing";
    }
    return wxString(focus->GetClassInfo()->GetClassName()).utf8_string() + " " +
           focus->GetLabel().utf8_string();
}

bool HasFocus(wxTextCtrl* cell) {
    return sr_test::RunEventsUntil([&] { return wxWindow::FindFocus() == cell; }, 10);
}

} // namespace

TEST(ConfigCaptureTest, KeysFillTheFocusedCellAndMoveDown) {
    WriteRegValue("LastSignInUser", "abc");
    CaptureProbe dialog;
    ASSERT_TRUE(dialog.Focus(dialog.KeyCell(0)));
    struct Row {
        int key;
        const char* name;
    };
    const Row rows[] = {
        {'z', "Z"},
        {WXK_SPACE, "Space"},
        {WXK_UP, "Up"},
        {WXK_SHIFT, "LeftShift"},
        {WXK_NUMPAD5, "NumPad5"},
    };
    wxUIActionSimulator keyboard;
    int row = 0;
    for (const Row& key : rows) {
        SCOPED_TRACE(key.name);
        keyboard.Char(key.key);
        EXPECT_TRUE(Shows(dialog.KeyCell(row), key.name)) << dialog.KeyCell(row)->GetValue();
        ++row;
        EXPECT_TRUE(HasFocus(dialog.KeyCell(row))) << "focus moved down";
    }

    // A held key fills one cell only.
    keyboard.KeyDown('a');
    EXPECT_TRUE(Shows(dialog.KeyCell(row), "A"));
    const wxString next = dialog.KeyCell(row + 1)->GetValue();
    EXPECT_TRUE(dialog.LetTicksPass(20));
    keyboard.KeyUp('a');
    EXPECT_TRUE(dialog.LetTicksPass(2));
    EXPECT_EQ(dialog.KeyCell(row + 1)->GetValue(), next) << "held, so not captured again";
    EXPECT_TRUE(HasFocus(dialog.KeyCell(row + 1)));

    // The last row keeps the focus.
    ASSERT_TRUE(dialog.Focus(dialog.KeyCell(13)));
    keyboard.Char('q');
    EXPECT_TRUE(Shows(dialog.KeyCell(13), "Q"));
    EXPECT_TRUE(dialog.LetTicksPass(2));
    EXPECT_EQ(wxWindow::FindFocus(), dialog.KeyCell(13));
    CloseWithoutSaving(dialog);
}

TEST(ConfigCaptureTest, PadPluggedInWhileOpenFillsPadCells) {
    WriteRegValue("LastSignInUser", "abc");
    CaptureProbe dialog;
    sr_test::VirtualPad stick;
    ASSERT_TRUE(stick.Attached()) << SDL_GetError();
    ASSERT_TRUE(dialog.Focus(dialog.PadCell(0)));
    ASSERT_TRUE(dialog.LetTicksPass(2)); // the pad is taken in

    stick.Button(3, true);
    EXPECT_TRUE(Shows(dialog.PadCell(0), "Pad 4"));
    EXPECT_TRUE(HasFocus(dialog.PadCell(1)));
    stick.Button(3, false);

    stick.Axis(1, -32768);
    EXPECT_TRUE(Shows(dialog.PadCell(1), "Pad -YAxis"));
    EXPECT_TRUE(HasFocus(dialog.PadCell(2)));
    stick.Axis(1, 0);

    // Keys don't reach pad cells.
    const wxString before = dialog.PadCell(2)->GetValue();
    wxUIActionSimulator().Char('z');
    EXPECT_TRUE(dialog.LetTicksPass(3));
    EXPECT_EQ(dialog.PadCell(2)->GetValue(), before);
    CloseWithoutSaving(dialog);
}

// A keyboard user goes into the grid, binds a key, and leaves it with Tab and
// Shift+Tab: those two are never captured and leave the grid as a whole from
// any cell, every other key still binds.
TEST(ConfigCaptureTest, TabAndShiftTabLeaveTheGridWithoutBindingAnything) {
    WriteRegValue("LastSignInUser", "abc");
    CaptureProbe dialog;
    wxUIActionSimulator keyboard;
    ASSERT_TRUE(dialog.Focus(dialog.KeyCell(0)));
    keyboard.Char('z');
    EXPECT_TRUE(Shows(dialog.KeyCell(0), "Z"));
    ASSERT_TRUE(HasFocus(dialog.KeyCell(1)));
    const wxString before = dialog.KeyCell(1)->GetValue();

    keyboard.Char(WXK_TAB);
    EXPECT_TRUE(FocusIs(dialog.SaveButton()))
        << "Tab leaves the grid for the next control, not " << FocusName();
    ASSERT_TRUE(dialog.LetTicksPass(3));
    EXPECT_EQ(dialog.KeyCell(1)->GetValue(), before) << "Tab was captured";

    ASSERT_TRUE(dialog.Focus(dialog.PadCell(2)));
    const wxString padBefore = dialog.PadCell(2)->GetValue();
    keyboard.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(FocusIs(dialog.Pages()))
        << "Shift+Tab leaves the grid for the page tabs, not " << FocusName();
    ASSERT_TRUE(dialog.LetTicksPass(3));
    EXPECT_EQ(dialog.PadCell(2)->GetValue(), padBefore);

    // Outside the grid Escape is the close box: the question about the
    // changed settings comes up.
    wxTEST_DIALOG(
        {
            keyboard.Char(WXK_ESCAPE);
            sr_test::RunEventsUntil([&] { return !dialog.IsShown(); }, 10);
        },
        sr_test::ExpectMessageBox(
            wxString::FromUTF8("設定が変更されています"),
            wxString::FromUTF8("設定が変更されていますが設定を保存しますか？"),
            wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION, wxID_NO));
}

// The keyboard alone, from the page tabs: Ctrl+PageDown to the input page,
// Tab into the grid (which binds nothing: Tab is navigation on its way in as
// well), a key bound, Tab out to "保存", and Return there saves what was
// bound and closes the dialog.
TEST(ConfigCaptureTest, KeyboardAloneGoesThroughTheInputPageAndOut) {
    WriteRegValue("LastSignInUser", "abc");
    CaptureProbe dialog;
    dialog.Pages()->SetSelection(0);
    dialog.Pages()->SetFocus();
    ASSERT_TRUE(FocusIs(dialog.Pages()));
    wxUIActionSimulator keyboard;
    for (int page = 0; page < 3; ++page) {
        keyboard.Char(WXK_PAGEDOWN, wxMOD_CONTROL);
    }
    ASSERT_TRUE(sr_test::RunEventsUntil([&] { return dialog.Pages()->GetSelection() == 3; }, 10))
        << "on page " << dialog.Pages()->GetSelection();
    const wxString first = dialog.KeyCell(0)->GetValue();
    keyboard.Char(WXK_TAB);
    ASSERT_TRUE(HasFocus(dialog.KeyCell(0)))
        << "Tab enters the grid, not " << FocusName() << "; the first cell shows "
        << dialog.KeyCell(0)->GetValue() << " (was " << first << ")";
    ASSERT_TRUE(dialog.LetTicksPass(3));
    EXPECT_EQ(dialog.KeyCell(0)->GetValue(), first) << "Tab was bound on its way in";
    EXPECT_EQ(wxWindow::FindFocus(), dialog.KeyCell(0));
    keyboard.Char('x');
    EXPECT_TRUE(Shows(dialog.KeyCell(0), "X"));
    ASSERT_TRUE(HasFocus(dialog.KeyCell(1)));
    keyboard.Char(WXK_TAB);
    ASSERT_TRUE(FocusIs(dialog.SaveButton())) << FocusName();
    keyboard.Char(WXK_RETURN);
    EXPECT_TRUE(sr_test::RunEventsUntil([&] { return !dialog.IsShown(); }, 10));
    EXPECT_EQ(Velox::InputSystem::KeyDisplayName(dialog.Model().keyCode[0]), "X")
        << "saved with X bound to the first row";
}
