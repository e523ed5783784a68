// Checked reading of dialog templates and the dialog-unit arithmetic.
#include "win32/dialog_template.h"

#include <cstring>
#include <new>

#include "win32/windows.h"

namespace vx::win32 {
namespace {

// Length of a text of at most `limit` characters; -1 when it is longer or absent.
int BoundedLength(const char* text, int limit) {
  if (!text) return -1;
  // The extra byte is for the terminator: with a limit of 3, "abc" gives 3 and "abcd" gives -1.
  // The search stops at the terminator, so a short text is not read past its end.
  const void* end = std::memchr(text, '\0', static_cast<std::size_t>(limit) + 1);
  return end ? static_cast<int>(static_cast<const char*>(end) - text) : -1;
}

// Positions may be negative, sizes may not (see IsSize); both limits bound the products
// DialogUnitsToPixels forms.
bool InUnits(int v) {
  return v >= -kMaxDialogUnits && v <= kMaxDialogUnits;
}

bool IsSize(int v) {
  return v >= 0 && v <= kMaxDialogUnits;
}

// Styles a control may carry: the generic ones every control shares, plus its class's own.
constexpr DWORD kGenericControlStyles =
    WS_VISIBLE | WS_DISABLED | WS_BORDER | WS_GROUP | WS_TABSTOP | WS_CHILD;

// Once the shared bits are removed, the class must account for everything left. For a button,
// comparing `own` with `type` refuses bits outside BS_TYPEMASK, and the type must be one of the
// three that KindOf tells apart.
bool ControlStyleIsKnown(DialogControlClass kind, DWORD style) {
  DWORD own = style & ~kGenericControlStyles;
  switch (kind) {
    case DialogControlClass::Button: {
      DWORD type = own & BS_TYPEMASK;
      return own == type &&
             (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX);
    }
    case DialogControlClass::Edit:
      return (own & ~ES_AUTOHSCROLL) == 0;
    case DialogControlClass::Static:
      return own == SS_LEFT;
  }
  return false;
}

constexpr DWORD kKnownDialogStyles = WS_POPUP | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CAPTION |
                                     WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT |
                                     DS_MODALFRAME | DS_3DLOOK | DS_CENTER;

// Checks the header before copying it, then checks and copies one control at a time. A bad control
// therefore leaves `out` partly filled, which ParseDialogTemplate clears.
HRESULT Parse(const DialogTemplate& source, ParsedDialog& out) {
  if ((source.style & ~kKnownDialogStyles) != 0) return E_INVALIDARG;
  int captionLength = BoundedLength(source.caption, kMaxDialogText);
  int faceLength = BoundedLength(source.fontFace, kMaxDialogFontFace);
  // An empty caption passes with length 0, but the font face needs at least one character; -1
  // fails both tests.
  if (captionLength < 0 || faceLength <= 0) return E_INVALIDARG;
  if (source.pointSize < 1 || source.pointSize > kMaxDialogPointSize) return E_INVALIDARG;
  if (!InUnits(source.x) || !InUnits(source.y) || !IsSize(source.cx) || !IsSize(source.cy)) {
    return E_INVALIDARG;
  }
  if (source.controls.size() > static_cast<std::size_t>(kMaxDialogControls)) return E_INVALIDARG;
  if (!source.controls.empty() && source.controls.data() == nullptr) return E_INVALIDARG;

  out.style = source.style;
  out.caption.assign(source.caption, static_cast<std::size_t>(captionLength));
  out.fontFace.assign(source.fontFace, static_cast<std::size_t>(faceLength));
  out.pointSize = source.pointSize;
  out.x = source.x;
  out.y = source.y;
  out.cx = source.cx;
  out.cy = source.cy;
  out.controls.reserve(source.controls.size());
  for (const DialogControlTemplate& control : source.controls) {
    // Apart from -1, identifiers must fit 16 bits, because WM_COMMAND carries them in the low word
    // of wParam.
    if (control.id < -1 || control.id > 0xFFFF) return E_INVALIDARG;
    // An enum can hold a number outside its names; unchecked, ClassOf and KindOf would turn it
    // into a static label.
    if (control.kind != DialogControlClass::Button && control.kind != DialogControlClass::Edit &&
        control.kind != DialogControlClass::Static) {
      return E_INVALIDARG;
    }
    // A missing text is an empty one; a text without its end within bounds is refused.
    int textLength = control.text ? BoundedLength(control.text, kMaxDialogText) : 0;
    if (textLength < 0) return E_INVALIDARG;
    if (!InUnits(control.x) || !InUnits(control.y) || !IsSize(control.cx) || !IsSize(control.cy)) {
      return E_INVALIDARG;
    }
    if (!ControlStyleIsKnown(control.kind, control.style)) return E_INVALIDARG;
    ParsedDialogControl& parsed = out.controls.emplace_back();
    parsed.id = control.id;
    parsed.kind = control.kind;
    if (control.text) parsed.text.assign(control.text, static_cast<std::size_t>(textLength));
    parsed.x = control.x;
    parsed.y = control.y;
    parsed.cx = control.cx;
    parsed.cy = control.cy;
    parsed.style = control.style;
  }
  return S_OK;
}

}  // namespace

// The caller gets either a complete result or an empty one: old contents go first, and any
// failure, running out of memory included, clears what was copied.
HRESULT ParseDialogTemplate(const DialogTemplate& source, ParsedDialog& out) {
  out = ParsedDialog{};
  HRESULT hr;
  try {
    hr = Parse(source, out);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) out = ParsedDialog{};
  return hr;
}

DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int lineHeight) {
  // The average width is rounded from the 52 letters' run, as the platform does.
  // A font that measures absurdly gives no units rather than overflowing pixels.
  constexpr int kMaxMeasure = 100000;
  DialogBaseUnits base;
  if (alphabetWidth <= 0 || alphabetWidth > kMaxMeasure || lineHeight <= 0 ||
      lineHeight > kMaxMeasure / 26) {
    return base;
  }
  // Divides by 26 and then by 2, rounding the half up: a run of 390 gives 15, then (15 + 1) / 2 =
  // 8.
  base.x = (alphabetWidth / 26 + 1) / 2;
  base.y = lineHeight;
  return base;
}

// A horizontal unit is a quarter of base.x, a vertical one an eighth of base.y. The size is
// converted apart from the position, so equal sizes stay equal in pixels wherever they stand: with
// base.x 7, x = 1 and cx = 1 give 1 and 1, so right is 2, where converting 2 units at once would
// give 3.
RECT DialogUnitsToPixels(const DialogBaseUnits& base, int x, int y, int cx, int cy) {
  RECT r;
  r.left = x * base.x / 4;
  r.top = y * base.y / 8;
  r.right = r.left + cx * base.x / 4;
  r.bottom = r.top + cy * base.y / 8;
  return r;
}

}  // namespace vx::win32
