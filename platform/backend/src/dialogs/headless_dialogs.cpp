// The headless dialog backend: dialogs in memory, the user played by a script.
#include "backend/headless_dialogs.h"

#include <sys/stat.h>

#include <utility>

namespace vx::backend {
namespace {

// Plays both the dialogs and their user in memory: a test queues steps and file answers, and the
// program under test draws them out by waiting for events or asking for a file. Each wait turns
// the front step into a change of the stored dialog and, mostly, an event about it. File answers
// sit in a queue of their own, so their order against the steps does not matter. Script steps name
// controls by id, while events and the backend calls use the control's index.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsButton(DialogControlKind kind) {
  return kind == DialogControlKind::PushButton || kind == DialogControlKind::DefaultPushButton;
}

int IndexOf(const HeadlessDialog& dialog, int id) {
  for (std::size_t i = 0; i < dialog.desc.controls.size(); ++i) {
    if (dialog.desc.controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

HeadlessDialogs::HeadlessDialogs() = default;

// Handles start again at 1, so one kept from before a reset can come to name a new dialog. No
// dialog gets handle 0, which makes LastDialog null until one is opened.
void HeadlessDialogs::Reset() {
  dialogs_.clear();
  nextDialog_ = 1;
  lastDialog_ = 0;
  steps_.clear();
  answers_.clear();
  choosers_.clear();
  idleHook_ = nullptr;
  starvedWaits_ = 0;
  unansweredChoosers_ = 0;
}

// The id is looked up when the step is performed, not here, so steps can be queued before the
// dialog is opened.
void HeadlessDialogs::QueueClick(int id) {
  steps_.push_back({StepKind::Click, id, {}, nullptr});
}
void HeadlessDialogs::QueueType(int id, const std::string& text) {
  steps_.push_back({StepKind::Type, id, text, nullptr});
}
void HeadlessDialogs::QueueReplace(int id, const std::string& text) {
  steps_.push_back({StepKind::Replace, id, text, nullptr});
}
void HeadlessDialogs::QueueEnter() {
  steps_.push_back({StepKind::Enter, 0, {}, nullptr});
}
void HeadlessDialogs::QueueEscape() {
  steps_.push_back({StepKind::Escape, 0, {}, nullptr});
}
void HeadlessDialogs::QueueClose() {
  steps_.push_back({StepKind::Close, 0, {}, nullptr});
}
void HeadlessDialogs::QueueCall(std::function<void()> step) {
  steps_.push_back({StepKind::Call, 0, {}, std::move(step)});
}
void HeadlessDialogs::QueueFileAnswer(const std::string& path) {
  answers_.push_back({true, path});
}
void HeadlessDialogs::QueueFileCancel() {
  answers_.push_back({false, {}});
}
void HeadlessDialogs::SetIdleHook(IdleHook hook) {
  idleHook_ = std::move(hook);
}

const HeadlessDialog* HeadlessDialogs::Dialog(DialogHandle dialog) const {
  auto it = dialogs_.find(dialog);
  return it == dialogs_.end() ? nullptr : &it->second;
}

const HeadlessDialog* HeadlessDialogs::LastDialog() const {
  return Dialog(lastDialog_);
}

// An empty string stands for no dialog and for an unknown id as well as for an empty text;
// LastDialog tells the first case apart.
std::string HeadlessDialogs::LastText(int id) const {
  const HeadlessDialog* dialog = LastDialog();
  if (!dialog) return {};
  int index = IndexOf(*dialog, id);
  return index < 0 ? std::string() : dialog->texts[static_cast<std::size_t>(index)];
}

HeadlessDialog* HeadlessDialogs::Find(DialogHandle dialog) {
  auto it = dialogs_.find(dialog);
  return it == dialogs_.end() ? nullptr : &it->second;
}

// Scales from the 8-point base in whole numbers; the + 4 rounds the height to the nearest pixel
// while the width is cut off. At 9 points the width is 312 * 9 / 8 = 351 and the height (117 + 4)
// / 8 = 15, where 117 / 8 alone would give 14.
FontMeasure HeadlessDialogs::MeasureOf(int pointSize) {
  // 8 points: an average letter 6 pixels wide, lines 13 pixels high.
  return {312 * pointSize / 8, (13 * pointSize + 4) / 8};
}

bool HeadlessDialogs::MeasureFont(const std::string&, int pointSize, FontMeasure& measure) {
  if (pointSize <= 0) return false;
  measure = MeasureOf(pointSize);
  return true;
}

DialogHandle HeadlessDialogs::OpenDialog(const DialogDesc& desc) {
  DialogHandle handle = nextDialog_++;
  HeadlessDialog& dialog = dialogs_[handle];
  dialog.desc = desc;
  // texts is filled in step with desc.controls, so one index serves both; Perform and LastText
  // rely on that.
  for (const DialogControlDesc& control : desc.controls) dialog.texts.push_back(control.text);
  lastDialog_ = handle;
  return handle;
}

// Only marks the dialog closed: it stays in the map so that a test can still read its texts and
// focus, until Reset drops it.
void HeadlessDialogs::CloseDialog(DialogHandle dialog) {
  if (HeadlessDialog* found = Find(dialog)) found->open = false;
}

void HeadlessDialogs::SetControlText(DialogHandle dialog, int control, const std::string& text) {
  HeadlessDialog* found = Find(dialog);
  if (!found || control < 0 || static_cast<std::size_t>(control) >= found->texts.size()) return;
  found->texts[static_cast<std::size_t>(control)] = text;
}

void HeadlessDialogs::FocusControl(DialogHandle dialog, int control) {
  HeadlessDialog* found = Find(dialog);
  if (!found || control < 0 || static_cast<std::size_t>(control) >= found->texts.size()) return;
  found->focused = control;
}

// Returns true when the step produced an event for the program, false when it had none to report;
// the step is used up either way.
bool HeadlessDialogs::Perform(HeadlessDialog& dialog, const Step& step, DialogEvent& event) {
  // Enter, Escape, Close and Call carry id 0 and ignore this index. For the others -1 means the
  // dialog has no such control, and the step passes without effect.
  int index = IndexOf(dialog, step.id);
  switch (step.kind) {
    case StepKind::Call:
      // The callback may queue further steps, as this one has already left the queue.
      if (step.call) step.call();
      return false;
    case StepKind::Enter:
      event.type = DialogEventType::Enter;
      return true;
    case StepKind::Escape:
      event.type = DialogEventType::Escape;
      return true;
    case StepKind::Close:
      event.type = DialogEventType::CloseRequested;
      return true;
    case StepKind::Click:
      if (index < 0) return false;
      // Focus moves to whatever control was clicked, but only a button goes on to report a click.
      dialog.focused = index;
      if (!IsButton(dialog.desc.controls[static_cast<std::size_t>(index)].kind)) return false;
      event.type = DialogEventType::Clicked;
      event.control = index;
      return true;
    case StepKind::Type:
    case StepKind::Replace: {
      if (index < 0) return false;
      if (dialog.desc.controls[static_cast<std::size_t>(index)].kind != DialogControlKind::Edit) {
        return false;
      }
      dialog.focused = index;
      std::string& text = dialog.texts[static_cast<std::size_t>(index)];
      // With "ab" in the field, typing "c" leaves "abc" and replacing with "c" leaves "c". The
      // event carries the whole resulting text, not just what was typed.
      text = step.kind == StepKind::Replace ? step.text : text + step.text;
      event.type = DialogEventType::TextChanged;
      event.control = index;
      event.text = text;
      return true;
    }
  }
  return false;
}

// The timeout is ignored, since nothing here takes real time. False means an unknown handle or a
// step without an event, so a caller that wants the next event has to wait again.
bool HeadlessDialogs::WaitDialogEvent(DialogHandle handle, DialogEvent& event, int) {
  HeadlessDialog* dialog = Find(handle);
  if (!dialog) return false;
  event = DialogEvent{};
  if (steps_.empty()) {
    // The hook may close the dialog or queue nothing: both end the wait.
    if (!idleHook_ || !idleHook_(handle) || steps_.empty()) {
      // A script that has run dry is counted and answered with a close request, which lets the
      // program's dialog loop end instead of waiting forever.
      ++starvedWaits_;
      event.type = DialogEventType::CloseRequested;
      return true;
    }
  }
  // One step per wait, so what a step posts is delivered before the next one.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  return Perform(*dialog, step, event);
}

// Takes answers until one is accepted or the user cancels. With mustExist set and a missing file
// queued before a real one, the first lands in refused and the second is chosen, all in one
// record. An empty queue acts as a cancel but is counted, and path is written only when a file was
// chosen.
bool HeadlessDialogs::ChooseFileToOpen(const FileChooserRequest& request, std::string& path) {
  FileChooserRecord record;
  record.request = request;
  for (;;) {
    if (answers_.empty()) {
      ++unansweredChoosers_;
      break;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (!answer.choose) break;
    // The chooser itself refuses a missing file and keeps asking.
    if (request.mustExist && !IsRegularFile(answer.path)) {
      record.refused.push_back(answer.path);
      continue;
    }
    record.chosen = true;
    record.path = answer.path;
    break;
  }
  choosers_.push_back(record);
  if (record.chosen) path = record.path;
  return record.chosen;
}

}  // namespace vx::backend
