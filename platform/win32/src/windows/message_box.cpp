// Message boxes, shown by the backend.
#include "internal.h"
#include "win32/messagebox.h"

using namespace vx::win32;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (owner && !LookupWindow(owner)) return 0;
  return vx::backend::Current().ShowMessageBox(text ? text : "", caption ? caption : "Error", type);
}
