// Chooses the dialog backend when the first dialog is wanted, so a program that
// never shows one never starts GTK.
#include "backend/gtk_dialogs.h"

namespace vx::backend::gtk {
namespace {

// Forwards dialog calls to a backend that is chosen when the first of them arrives. Name answers
// by itself, so asking for it starts nothing. DesktopDialogs hands out one shared object, so the
// choice made in Pick holds for the whole program.
class Desktop final : public DialogBackend {
 public:
  const char* Name() const override { return "desktop"; }
  bool MeasureFont(const std::string& face, int pointSize, FontMeasure& measure) override {
    return Pick().MeasureFont(face, pointSize, measure);
  }
  DialogHandle OpenDialog(const DialogDesc& desc) override { return Pick().OpenDialog(desc); }
  void CloseDialog(DialogHandle dialog) override { Pick().CloseDialog(dialog); }
  void SetControlText(DialogHandle dialog, int control, const std::string& text) override {
    Pick().SetControlText(dialog, control, text);
  }
  void FocusControl(DialogHandle dialog, int control) override {
    Pick().FocusControl(dialog, control);
  }
  bool WaitDialogEvent(DialogHandle dialog, DialogEvent& event, int timeoutMs) override {
    return Pick().WaitDialogEvent(dialog, event, timeoutMs);
  }
  bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path) override {
    return Pick().ChooseFileToOpen(request, path);
  }

 private:
  DialogBackend& Pick() {
    // A null answer from GtkDialogs selects the fallback, so picked_ is set after the first pass
    // and the choice is not repeated.
    if (!picked_) {
      picked_ = GtkDialogs();
      if (!picked_) picked_ = &NoDisplayDialogs();
    }
    return *picked_;
  }
  // Not owned: GtkDialogs keeps its backend in a static of its own.
  DialogBackend* picked_ = nullptr;
};

}  // namespace

DialogBackend& DesktopDialogs() {
  static Desktop desktop;
  return desktop;
}

}  // namespace vx::backend::gtk
