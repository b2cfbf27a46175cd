#include "launcher/src/ui/dialog_snapshot_list.h"

#include "common/screen_reader.h"

#include <wx/arrstr.h>
#include <wx/choicdlg.h>

bool ChooseSnapshotInList(wxWindow* parent, const std::vector<wxString>& entries, int& chosen) {
    wxArrayString lines;
    for (const wxString& entry : entries) {
        lines.Add(entry);
    }
    wxSingleChoiceDialog dialog(parent,
                                wxString::FromUTF8("復元するバックアップを選んでください。"),
                                wxString::FromUTF8("バックアップから復元"), lines);
    dialog.SetName("snapshotList");
    dialog.SetSelection(0);
    // The list is announced by the question above it. Escape is "キャンセル".
    sr::LinkLabelsToTheirControls(&dialog);
    // The stock buttons would speak the system's language beside the
    // Japanese texts.
    if (wxWindow* ok = dialog.FindWindow(wxID_OK)) {
        ok->SetLabel("OK");
    }
    if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL)) {
        cancel->SetLabel(wxString::FromUTF8("キャンセル"));
    }
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    chosen = dialog.GetSelection();
    return true;
}
