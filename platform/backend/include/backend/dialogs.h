// Dialog boxes and the file-open chooser as the outside world shows them. The
// win32 dialog manager owns the dialog's state and messages; a dialog backend
// only puts the controls on the screen and reports what the user did.
// The headless backend scripts the user; the GTK backend shows real widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::backend {

using DialogHandle = std::uint64_t;  // 0 means none

enum class DialogControlKind { PushButton, DefaultPushButton, Edit, GroupBox, Label };

// One control, in pixels of the dialog's client area.
struct DialogControlDesc {
  int id = -1;  // the program's control identifier, -1 for none
  DialogControlKind kind = DialogControlKind::Label;
  std::string text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool tabStop = false;
  bool border = false;
};

struct DialogDesc {
  std::string caption;
  std::string fontFace;  // as the template names it; backends may map it
  int pointSize = 8;
  int width = 0;  // client area in pixels
  int height = 0;
  bool centered = true;
  bool minimizeBox = false;
  bool maximizeBox = false;
  std::vector<DialogControlDesc> controls;  // template order, which is the tab order
};

// What a font measures: the width of the 52 letters "A".."Z" "a".."z" set in
// one line, and its line height, both in pixels.
struct FontMeasure {
  int alphabetWidth = 0;
  int height = 0;
};

enum class DialogEventType {
  None,
  Clicked,         // a push button, `control` is its index
  TextChanged,     // an edit field's whole new text in `text`
  Enter,           // Enter where no button takes it: the default button
  Escape,          // Escape: cancel
  CloseRequested,  // the caption's close button
};

struct DialogEvent {
  DialogEventType type = DialogEventType::None;
  int control = -1;  // index into DialogDesc::controls
  std::string text;
};

struct FileFilter {
  std::string description;
  std::string pattern;  // one or more globs separated by ';'
};

struct FileChooserRequest {
  DialogHandle owner = 0;  // the dialog it is modal to, 0 for none
  std::string title;       // empty: the chooser's own title
  std::vector<FileFilter> filters;
  int selectedFilter = 0;  // index into filters
  std::string folder;      // a path of this system, empty for the chooser's choice
  bool mustExist = false;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;

  virtual const char* Name() const = 0;  // "headless", "gtk", ...

  // False when the font cannot be measured (the dialog manager then refuses).
  virtual bool MeasureFont(const std::string& face, int pointSize, FontMeasure& measure) = 0;

  // Shows the dialog modally; 0 when it cannot be shown.
  virtual DialogHandle OpenDialog(const DialogDesc& desc) = 0;
  virtual void CloseDialog(DialogHandle dialog) = 0;
  // Changes a control's text without reporting it back as an edit.
  virtual void SetControlText(DialogHandle dialog, int control, const std::string& text) = 0;
  virtual void FocusControl(DialogHandle dialog, int control) = 0;

  // Waits up to timeoutMs for the user; false when nothing happened.
  virtual bool WaitDialogEvent(DialogHandle dialog, DialogEvent& event, int timeoutMs) = 0;

  // Runs the file-open chooser modally. True with a full path when the user
  // chose a file; false when the chooser was cancelled or cannot be shown.
  virtual bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path) = 0;
};

// The current dialog backend. Until one is set, the headless one is current.
DialogBackend& CurrentDialogs();
void SetCurrentDialogs(DialogBackend* dialogs);  // nullptr restores the headless one

// For a program that found no display: every dialog fails, and the first
// attempt says on standard error that a display is needed.
DialogBackend& NoDisplayDialogs();

}  // namespace vx::backend
