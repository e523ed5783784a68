// The GTK dialog backend: a dialog is a GtkWindow whose controls sit in a
// GtkFixed at the template's pixel positions; signals become dialog events.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/dialogs.h"

namespace vx::backend::gtk {

class GtkDialogBackend final : public DialogBackend {
 public:
  // Call only after gtk_init_check succeeded.
  GtkDialogBackend();
  ~GtkDialogBackend() override;

  const char* Name() const override { return "gtk"; }
  bool MeasureFont(const std::string& face, int pointSize, FontMeasure& measure) override;
  DialogHandle OpenDialog(const DialogDesc& desc) override;
  void CloseDialog(DialogHandle dialog) override;
  void SetControlText(DialogHandle dialog, int control, const std::string& text) override;
  void FocusControl(DialogHandle dialog, int control) override;
  bool WaitDialogEvent(DialogHandle dialog, DialogEvent& event, int timeoutMs) override;
  bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path) override;

 private:
  struct Window;
  // What a control's signal handler needs to report.
  struct ControlLink {
    Window* window = nullptr;
    int index = -1;
  };
  struct Window {
    GtkWidget* widget = nullptr;
    std::vector<GtkWidget*> controls;
    std::vector<DialogControlKind> kinds;
    std::vector<std::unique_ptr<ControlLink>> links;
    std::deque<DialogEvent> events;
  };

  static void OnClicked(GtkButton* button, gpointer link);
  static void OnChanged(GtkEditable* editable, gpointer link);
  static void OnActivate(GtkEntry* entry, gpointer link);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer window);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer window);

  Window* Find(DialogHandle dialog);
  void UseFontStyle(int pointSize);

  std::map<DialogHandle, std::unique_ptr<Window>> windows_;
  DialogHandle next_ = 1;
  std::map<int, GtkCssProvider*> fontStyles_;
};

// The chooser, shared by the backend (gtk_file_chooser.cpp).
bool RunFileChooser(GtkWindow* parent, const FileChooserRequest& request, std::string& path);

}  // namespace vx::backend::gtk
