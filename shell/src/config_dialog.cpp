// The configuration dialog procedure. It works on the settings buffers
// directly; only OK writes the registry, and it takes both names from the
// edit fields again, so a name typed after browsing wins.
#include "shell/config_dialog.h"

#include <cstring>

#include "resources/config_dialog.h"
#include "shell/run_mode.h"
#include "shell/settings.h"
#include "win32/messagebox.h"
#include "win32/system.h"
#include "win32/windows.h"

namespace {

constexpr char kPictureFilter[] =
    "Picture files JPEG(*.jpg)\0*.jpg\0"
    "Bitmap(*.bmp)\0*.bmp\0"
    "Targa(*.TGA)\0*.tga\0"
    "All files (*.*)\0*.*\0";
constexpr char kShapeFilter[] = "Mirror files  (*.x)\0*.x\0";

constexpr DWORD kOldOpenFileNameSize = 76;

// Runs the file-open dialog; on a choice the path goes into `setting` and the edit.
void Browse(HWND dialog, const char* filter, const char* title, char* setting, int editId) {
  char file[SaverSettings::kBufferSize] = "";
  OPENFILENAMEA request;
  std::memset(&request, 0, sizeof(request));
  request.lStructSize = kOldOpenFileNameSize;
  request.hwndOwner = dialog;
  request.hInstance = ProgramInstance;
  request.lpstrFilter = filter;
  request.nFilterIndex = 0;
  request.lpstrFile = file;
  request.nMaxFile = sizeof(file);
  request.lpstrInitialDir = SaverSettings::MediaPath;
  request.lpstrTitle = title;
  request.Flags = OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&request)) return;
  lstrcpynA(setting, file, SaverSettings::kBufferSize);
  SetDlgItemTextA(dialog, editId, setting);
}

}  // namespace

INT_PTR CALLBACK ConfigDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDC_PICTURE_EDIT, SaverSettings::PictureFileName);
      SetDlgItemTextA(dialog, IDC_SHAPE_EDIT, SaverSettings::MirrorShapeName);
      return 1;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_PICTURE_BROWSE:
          Browse(dialog, kPictureFilter, "Open picture file for reflection.",
                 SaverSettings::PictureFileName, IDC_PICTURE_EDIT);
          break;
        case IDC_SHAPE_BROWSE:
          Browse(dialog, kShapeFilter, "Open Mirror Shape", SaverSettings::MirrorShapeName,
                 IDC_SHAPE_EDIT);
          break;
        case IDOK:
          GetDlgItemTextA(dialog, IDC_SHAPE_EDIT, SaverSettings::MirrorShapeName, 255);
          GetDlgItemTextA(dialog, IDC_PICTURE_EDIT, SaverSettings::PictureFileName, 255);
          SaveSettings();
          EndDialog(dialog, 1);
          break;
        case IDCANCEL:
          EndDialog(dialog, 2);
          break;
        default:
          break;
      }
      return 0;
    default:
      return 0;
  }
}
