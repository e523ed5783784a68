// The configuration dialog: OK and Cancel at the top, then the mirror-shape
// group and the picture group, each with an edit field and a Browse button.
#include "resources/config_dialog.h"

#include "win32/dialogs.h"
#include "win32/messagebox.h"
#include "win32/windows.h"

namespace vx::resources {
namespace {

using vx::win32::DialogControlClass;
using vx::win32::DialogControlTemplate;

// Lays out the configuration dialog entirely as constant data. The control list goes into the
// template, and the resource entry holds the template's address. The vertical positions build on
// the group constants, so a change to the shape group's height also moves the picture group and
// resizes the dialog.
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Group boxes carry no WS_TABSTOP, so the Tab key passes them by.
constexpr DWORD kGroupStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;

// The two groups: the mirror shape's 30 units down, the picture's 1 unit below it.
constexpr int kShapeGroupTop = 30;
constexpr int kShapeGroupHeight = 32;
// 30 + 32 + 1 = 63.
constexpr int kPictureGroupTop = kShapeGroupTop + kShapeGroupHeight + 1;
constexpr int kPictureGroupHeight = 37;
// 63 + 37 + 7 = 107, which leaves 7 units below the picture group.
constexpr int kDialogHeight = kPictureGroupTop + kPictureGroupHeight + 7;

// Rows inside a group are offsets from its top: the shape row is at 30 + 13 = 43, the picture row
// at 63 + 17 = 80. Both group boxes use the identifier -1, so they cannot be told apart by it.
constexpr DialogControlTemplate kControls[] = {
    {IDOK, DialogControlClass::Button, "OK (save and exit)", 200, 5, 65, 20,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, DialogControlClass::Button, "Cancel", 270, 5, 50, 20, kButtonStyle},
    {IDC_PICTURE_EDIT, DialogControlClass::Edit, "", 15, kPictureGroupTop + 17, 241, 14,
     kEditStyle},
    {IDC_PICTURE_BROWSE, DialogControlClass::Button, "Browse...", 259, kPictureGroupTop + 17, 39,
     14, kButtonStyle},
    {IDC_SHAPE_EDIT, DialogControlClass::Edit, "", 15, kShapeGroupTop + 13, 242, 14, kEditStyle},
    {IDC_SHAPE_BROWSE, DialogControlClass::Button, "Browse...", 260, kShapeGroupTop + 13, 39, 14,
     kButtonStyle},
    {-1, DialogControlClass::Button, "Yo can change the mirror shape by click on Browse button.", 7,
     kShapeGroupTop, 300, kShapeGroupHeight, kGroupStyle},
    {-1, DialogControlClass::Button,
     "You can change mirror reflection image to any *.jpg , *.bmp, or *.tga files.", 5,
     kPictureGroupTop, 300, kPictureGroupHeight, kGroupStyle},
};

}  // namespace

// DS_CENTER has the dialog centred, so the position stays 0, 0. The width of 327 leaves 7 units to
// the right of Cancel, which ends at 270 + 50 = 320.
const vx::win32::DialogTemplate kConfigDialogTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME |
        DS_3DLOOK | DS_CENTER | DS_SETFONT,
    "Vexarel Screensaver",
    "MS Sans Serif",
    8,
    0,
    0,
    327,
    kDialogHeight,
    kControls,
};

const vx::win32::DialogResource kConfigDialogResource = {IDD_CONFIGURE, &kConfigDialogTemplate};

}  // namespace vx::resources
