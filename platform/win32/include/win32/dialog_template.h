// Dialog templates: the C++ tables a program's resources carry for its dialogs,
// the styles they use, and the checked reading of a template into pixels.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "win32/types.h"

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_CENTER = 0x0800;

// Button styles (the low four bits are the button's type).
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_TYPEMASK = 0x000F;

// Edit and static styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD SS_LEFT = 0x0000;

namespace vx::win32 {

enum class DialogControlClass : BYTE { Button, Edit, Static };

// One control of a template. Positions and sizes are dialog units.
struct DialogControlTemplate {
  int id = -1;  // -1 for a control the program never names
  DialogControlClass kind = DialogControlClass::Static;
  const char* text = nullptr;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  DWORD style = 0;  // WS_TABSTOP, WS_GROUP, WS_BORDER and the class's own bits
};

struct DialogTemplate {
  DWORD style = 0;
  const char* caption = nullptr;
  const char* fontFace = nullptr;
  int pointSize = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::span<const DialogControlTemplate> controls;  // template order is the tab order
};

// Bounds every template must keep.
constexpr int kMaxDialogControls = 255;
constexpr int kMaxDialogUnits = 4096;   // a coordinate or size, either sign
constexpr int kMaxDialogText = 1024;    // characters of a caption or a control text
constexpr int kMaxDialogFontFace = 31;  // characters of a font name
constexpr int kMaxDialogPointSize = 72;

// A template after checking, still in dialog units, texts copied.
struct ParsedDialogControl {
  int id = -1;
  DialogControlClass kind = DialogControlClass::Static;
  std::string text;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  DWORD style = 0;
};

struct ParsedDialog {
  DWORD style = 0;
  std::string caption;
  std::string fontFace;
  int pointSize = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::vector<ParsedDialogControl> controls;
};

// Checks every field of `source` before it is used: text pointers and their
// lengths, coordinates, sizes, point size, control kinds and styles. A template
// that breaks a bound gives E_INVALIDARG and leaves `out` empty.
HRESULT ParseDialogTemplate(const DialogTemplate& source, ParsedDialog& out);

// The dialog font's base units: the average character width (from the width
// of the 52 letters) and the line height, in pixels.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int lineHeight);

// Dialog units to pixels: horizontal x * base.x / 4, vertical y * base.y / 8.
RECT DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy);

}  // namespace vx::win32
