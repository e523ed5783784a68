// The headless dialog backend: tests script the user (click a control, type
// into an edit field, press Enter or Escape, close the dialog, answer the file
// chooser) and inspect what was shown. Scripted steps run, in order, whenever
// a dialog waits for the user.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/dialogs.h"

namespace vx::backend {

// A dialog as it is (or was, once closed) on the virtual screen.
struct HeadlessDialog {
  DialogDesc desc;                 // as opened: geometry in pixels, first texts
  std::vector<std::string> texts;  // the controls' texts now
  int focused = -1;                // index of the focused control
  bool open = true;
};

struct FileChooserRecord {
  FileChooserRequest request;
  bool chosen = false;
  std::string path;
  std::vector<std::string> refused;  // answers refused because the file did not exist
};

class HeadlessDialogs final : public DialogBackend {
 public:
  // Runs when a dialog waits and no step is queued; it may queue steps and
  // returns true. False (or no hook) closes the dialog through its close
  // button, so a forgotten script cannot hang a test; StarvedWaits counts it.
  using IdleHook = std::function<bool(DialogHandle dialog)>;

  HeadlessDialogs();

  // No dialogs, steps, answers, records or hook; counters cleared.
  void Reset();

  // --- scripting: steps act on the dialog that waits, controls by identifier ---
  void QueueClick(int id);
  void QueueType(int id, const std::string& text);     // appends at the end
  void QueueReplace(int id, const std::string& text);  // selects all, then types
  void QueueEnter();
  void QueueEscape();
  void QueueClose();
  void QueueCall(std::function<void()> step);  // e.g. a look at the texts mid-dialog
  // Answers for the file chooser, in order; without one it is cancelled.
  void QueueFileAnswer(const std::string& path);
  void QueueFileCancel();
  void SetIdleHook(IdleHook hook);

  // --- inspection ---
  const HeadlessDialog* Dialog(DialogHandle dialog) const;
  const HeadlessDialog* LastDialog() const;  // the one opened last, nullptr before any
  // The text of the first control with `id` in the last dialog ("" when none).
  std::string LastText(int id) const;
  const std::vector<FileChooserRecord>& FileChoosers() const { return choosers_; }
  std::size_t PendingSteps() const { return steps_.size(); }
  std::uint64_t StarvedWaits() const { return starvedWaits_; }
  std::uint64_t UnansweredChoosers() const { return unansweredChoosers_; }

  // Metrics of the virtual font: 8 points give the base units 6 x 13.
  static FontMeasure MeasureOf(int pointSize);

  // --- DialogBackend ---
  const char* Name() const override { return "headless"; }
  bool MeasureFont(const std::string& face, int pointSize, FontMeasure& measure) override;
  DialogHandle OpenDialog(const DialogDesc& desc) override;
  void CloseDialog(DialogHandle dialog) override;
  void SetControlText(DialogHandle dialog, int control, const std::string& text) override;
  void FocusControl(DialogHandle dialog, int control) override;
  bool WaitDialogEvent(DialogHandle dialog, DialogEvent& event, int timeoutMs) override;
  bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path) override;

 private:
  enum class StepKind { Click, Type, Replace, Enter, Escape, Close, Call };
  struct Step {
    StepKind kind = StepKind::Call;
    int id = 0;
    std::string text;
    std::function<void()> call;
  };
  struct Answer {
    bool choose = false;
    std::string path;
  };

  HeadlessDialog* Find(DialogHandle dialog);
  // Turns one step into an event; false when the step produces none.
  bool Perform(HeadlessDialog& dialog, const Step& step, DialogEvent& event);

  std::map<DialogHandle, HeadlessDialog> dialogs_;
  DialogHandle nextDialog_ = 1;
  DialogHandle lastDialog_ = 0;
  std::deque<Step> steps_;
  std::deque<Answer> answers_;
  std::vector<FileChooserRecord> choosers_;
  IdleHook idleHook_;
  std::uint64_t starvedWaits_ = 0;
  std::uint64_t unansweredChoosers_ = 0;
};

// The process's headless dialog backend (current while no other is set).
HeadlessDialogs& HeadlessDialogBackend();

}  // namespace vx::backend
