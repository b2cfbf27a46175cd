#include "platform/accessibility.h"

#include <gtk/gtk.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace platform {
namespace {

void NameWidget(GtkWidget* widget, const char* name) {
    if (widget != nullptr) {
        if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
            atk_object_set_name(accessible, name);
        }
    }
}

// The GTK label that the toolkit links for `window`: a text's own label, the
// caption of a group box or a radio box; null for any other window.
GtkLabel* LabelOf(wxWindow* window) {
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget == nullptr) {
        return nullptr;
    }
    if (wxDynamicCast(window, wxStaticText) && GTK_IS_LABEL(widget)) {
        return GTK_LABEL(widget);
    }
    if ((wxDynamicCast(window, wxStaticBox) || wxDynamicCast(window, wxRadioBox)) &&
        GTK_IS_FRAME(widget)) {
        GtkWidget* caption = gtk_frame_get_label_widget(GTK_FRAME(widget));
        return caption != nullptr && GTK_IS_LABEL(caption) ? GTK_LABEL(caption) : nullptr;
    }
    return nullptr;
}

// Points `label` at `target` (or at nothing), on the label and on the ATK
// relations too: those that a screen reader has already asked for stay on
// the ATK objects, whatever the label points at later.
void Relink(GtkLabel* label, GtkWidget* target) {
    AtkObject* labelObject = gtk_widget_get_accessible(GTK_WIDGET(label));
    if (GtkWidget* old = gtk_label_get_mnemonic_widget(label)) {
        AtkObject* oldObject = gtk_widget_get_accessible(old);
        atk_object_remove_relationship(oldObject, ATK_RELATION_LABELLED_BY, labelObject);
        atk_object_remove_relationship(labelObject, ATK_RELATION_LABEL_FOR, oldObject);
    }
    gtk_label_set_mnemonic_widget(label, target);
    if (target != nullptr) {
        AtkObject* targetObject = gtk_widget_get_accessible(target);
        atk_object_add_relationship(targetObject, ATK_RELATION_LABELLED_BY, labelObject);
        atk_object_add_relationship(labelObject, ATK_RELATION_LABEL_FOR, targetObject);
    }
}

// The control a label is meant to name, kept on the label. The toolkit points
// each label at the next focusable window again whenever it rebuilds a
// parent's Tab chain (at idle time, after the window is built and whenever
// its children change), so the label is pointed back each time. The target is
// held weakly: a control that goes first leaves no dangling pointer.
struct IntendedTarget {
    GtkWidget* target = nullptr;
};

const char kIntendedTarget[] = "sr-intended-mnemonic-widget";

void ForgetIntendedTarget(gpointer data) {
    auto* intended = static_cast<IntendedTarget*>(data);
    if (intended->target != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(intended->target),
                                     reinterpret_cast<gpointer*>(&intended->target));
    }
    delete intended;
}

void KeepIntendedTarget(GObject* object, GParamSpec*, gpointer) {
    GtkLabel* label = GTK_LABEL(object);
    auto* intended = static_cast<IntendedTarget*>(g_object_get_data(object, kIntendedTarget));
    GtkWidget* now = gtk_label_get_mnemonic_widget(label);
    // A label cleared because its control went stays cleared; one pointed
    // elsewhere goes back (setting it again notifies once more, now equal).
    if (intended != nullptr && now != nullptr && now != intended->target) {
        Relink(label, intended->target);
    }
}

void KeepLink(GtkLabel* label, GtkWidget* target) {
    GObject* object = G_OBJECT(label);
    const bool guarded = g_object_get_data(object, kIntendedTarget) != nullptr;
    auto* intended = new IntendedTarget;
    intended->target = target;
    if (target != nullptr) {
        g_object_add_weak_pointer(G_OBJECT(target), reinterpret_cast<gpointer*>(&intended->target));
    }
    g_object_set_data_full(object, kIntendedTarget, intended, ForgetIntendedTarget);
    if (!guarded) {
        g_signal_connect(object, "notify::mnemonic-widget", G_CALLBACK(KeepIntendedTarget),
                         nullptr);
    }
    Relink(label, target);
}

gboolean NameMappedMessageBox(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0])) {
        GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (object != nullptr && GTK_IS_MESSAGE_DIALOG(object)) {
            const char* caption = gtk_window_get_title(GTK_WINDOW(object));
            if (caption != nullptr && *caption != '\0') {
                NameWidget(GTK_WIDGET(object), caption);
            }
        }
    }
    return TRUE; // stays for every later box
}

} // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    const wxScopedCharBuffer text = name.utf8_str();
    GtkWidget* outer = static_cast<GtkWidget*>(window->GetHandle());
    GtkWidget* inner = window->GetConnectWidget();
    NameWidget(outer, text.data());
    if (inner != outer) {
        NameWidget(inner, text.data());
    }
}

bool HasLinkableLabel(wxWindow* window) {
    return LabelOf(window) != nullptr;
}

void KeepLabelLinkedTo(wxWindow* labelWindow, wxWindow* control) {
    if (GtkLabel* label = LabelOf(labelWindow)) {
        KeepLink(label, control ? control->GetConnectWidget() : nullptr);
    }
}

void AnnounceMessageBoxesByCaption() {
    // The toolkit builds a box's GTK dialog only inside ShowModal, so the name
    // is given as the dialog appears ("map"), before it takes the focus.
    const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(map, 0, NameMappedMessageBox, nullptr, nullptr);
}

} // namespace platform
