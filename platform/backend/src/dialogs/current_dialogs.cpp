// Which dialog backend is current, and the one for a program without a display.
#include <cstdio>

#include "backend/dialogs.h"
#include "backend/headless_dialogs.h"

namespace vx::backend {
namespace {

// Holds the program's choice of dialog backend as a pointer it does not own: whoever sets it keeps
// the object alive until another, or null, is set. Null means the in-memory headless backend; the
// one that complains on stderr is never the fallback and has to be chosen.
DialogBackend* current = nullptr;

class NoDisplay final : public DialogBackend {
 public:
  const char* Name() const override { return "none"; }
  bool MeasureFont(const std::string&, int, FontMeasure&) override {
    Complain();
    return false;
  }
  DialogHandle OpenDialog(const DialogDesc&) override {
    // No dialog exists behind the 0, so closing, text and focus calls do nothing and a wait
    // returns false at once.
    Complain();
    return 0;
  }
  void CloseDialog(DialogHandle) override {}
  void SetControlText(DialogHandle, int, const std::string&) override {}
  void FocusControl(DialogHandle, int) override {}
  bool WaitDialogEvent(DialogHandle, DialogEvent&, int) override { return false; }
  bool ChooseFileToOpen(const FileChooserRequest&, std::string&) override {
    Complain();
    return false;
  }

 private:
  void Complain() {
    // One message per object, however many calls fail.
    if (told_) return;
    told_ = true;
    std::fputs(
        "mirrorsaver: the configuration dialog needs a graphical display, and none could be "
        "reached (is DISPLAY set?)\n",
        stderr);
  }
  bool told_ = false;
};

}  // namespace

DialogBackend& CurrentDialogs() {
  return current ? *current : HeadlessDialogBackend();
}

void SetCurrentDialogs(DialogBackend* dialogs) {
  current = dialogs;
}

DialogBackend& NoDisplayDialogs() {
  static NoDisplay dialogs;
  return dialogs;
}

HeadlessDialogs& HeadlessDialogBackend() {
  static HeadlessDialogs dialogs;
  return dialogs;
}

}  // namespace vx::backend
