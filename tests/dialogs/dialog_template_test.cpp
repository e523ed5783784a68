// Reading dialog templates: every field is checked, the configuration
// dialog's table holds its controls where they belong, and dialog units
// become pixels through the font's base units.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/config_dialog.h"
#include "win32/dialogs.h"
#include "win32/messagebox.h"
#include "win32/windows.h"

namespace {

using vx::win32::DialogControlClass;
using vx::win32::DialogControlTemplate;
using vx::win32::DialogTemplate;
using vx::win32::ParsedDialog;
using vx::win32::ParseDialogTemplate;

// Returns the first match or null. The pointer leads into dialog.controls, so it holds only while
// that list is unchanged. The id -1 is shared, so it would find only the first group box.
const vx::win32::ParsedDialogControl* ById(const ParsedDialog& dialog, int id) {
  for (const auto& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Checks the order as well as the contents: it is the tab order, and the placement test below
// relies on the group boxes being at 6 and 7.
TEST(ConfigDialogTemplate, HoldsTheControlsInTemplateOrder) {
  ParsedDialog dialog;
  ASSERT_EQ(ParseDialogTemplate(vx::resources::kConfigDialogTemplate, dialog), S_OK);
  EXPECT_EQ(dialog.caption, "Vexarel Screensaver");
  EXPECT_EQ(dialog.fontFace, "MS Sans Serif");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.cx, 327);
  constexpr DWORD kFrame = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                           DS_MODALFRAME | DS_3DLOOK | DS_CENTER;
  // Asks that all these bits are set and lets the template have others, such as those for the
  // font.
  EXPECT_EQ(dialog.style & kFrame, kFrame);

  // There is no y here; the vertical positions are checked relative to each other in the next
  // test.
  struct Expected {
    int id;
    DialogControlClass kind;
    DWORD type;  // button type, or the edit's scrolling bit
    const char* text;
    int x, cx, cy;
  };
  const Expected expected[] = {
      {IDOK, DialogControlClass::Button, BS_DEFPUSHBUTTON, "OK (save and exit)", 200, 65, 20},
      {IDCANCEL, DialogControlClass::Button, BS_PUSHBUTTON, "Cancel", 270, 50, 20},
      {1032, DialogControlClass::Edit, ES_AUTOHSCROLL, "", 15, 241, 14},
      {1034, DialogControlClass::Button, BS_PUSHBUTTON, "Browse...", 259, 39, 14},
      {1033, DialogControlClass::Edit, ES_AUTOHSCROLL, "", 15, 242, 14},
      {1035, DialogControlClass::Button, BS_PUSHBUTTON, "Browse...", 260, 39, 14},
      {-1, DialogControlClass::Button, BS_GROUPBOX,
       "Yo can change the mirror shape by click on Browse button.", 7, 300, 32},
      {-1, DialogControlClass::Button, BS_GROUPBOX,
       "You can change mirror reflection image to any *.jpg , *.bmp, or *.tga files.", 5, 300, 37},
  };
  // An ASSERT, because the loop indexes both lists and a shorter one would be read past its end.
  ASSERT_EQ(dialog.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const auto& c = dialog.controls[i];
    const Expected& e = expected[i];
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.text, e.text);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
    if (e.kind == DialogControlClass::Button) {
      // Button types are numbers within the masked bits, not separate flags, so they are compared
      // as a whole.
      EXPECT_EQ(c.style & BS_TYPEMASK, e.type);
    } else {
      EXPECT_EQ(c.style & ES_AUTOHSCROLL, e.type);
      EXPECT_NE(c.style & WS_BORDER, 0u);
    }
    // Everything but the group boxes is a tab stop; the group boxes start groups.
    bool groupBox = e.kind == DialogControlClass::Button && e.type == BS_GROUPBOX;
    EXPECT_EQ((c.style & WS_TABSTOP) != 0, !groupBox);
    EXPECT_EQ((c.style & WS_GROUP) != 0, groupBox);
  }
}

TEST(ConfigDialogTemplate, PlacesTheGroupsAndTheirRows) {
  ParsedDialog dialog;
  ASSERT_EQ(ParseDialogTemplate(vx::resources::kConfigDialogTemplate, dialog), S_OK);
  // Both group boxes have the id -1, so they are taken by index rather than through ById.
  const auto& shapeGroup = dialog.controls[6];
  const auto& pictureGroup = dialog.controls[7];
  EXPECT_EQ(ById(dialog, IDOK)->y, 5);
  EXPECT_EQ(ById(dialog, IDCANCEL)->y, 5);
  // Below the buttons, the mirror-shape group, then the picture group 1 unit under it.
  EXPECT_GE(shapeGroup.y, 5 + 20);
  EXPECT_EQ(pictureGroup.y, shapeGroup.y + shapeGroup.cy + 1);
  // A row 13 units down and 14 high ends at 27, inside the shape group's 32. In the picture group
  // 17 + 14 = 31 stays inside 37.
  EXPECT_EQ(ById(dialog, 1033)->y, shapeGroup.y + 13);
  EXPECT_EQ(ById(dialog, 1035)->y, shapeGroup.y + 13);
  EXPECT_EQ(ById(dialog, 1032)->y, pictureGroup.y + 17);
  EXPECT_EQ(ById(dialog, 1034)->y, pictureGroup.y + 17);
  // Each row lies inside its frame, and everything inside the dialog.
  for (auto [id, group] : {std::pair{1033, &shapeGroup}, std::pair{1035, &shapeGroup},
                           std::pair{1032, &pictureGroup}, std::pair{1034, &pictureGroup}}) {
    const auto* c = ById(dialog, id);
    EXPECT_GT(c->x, group->x) << id;
    EXPECT_LT(c->x + c->cx, group->x + group->cx) << id;
    EXPECT_LT(c->y + c->cy, group->y + group->cy) << id;
  }
  for (const auto& c : dialog.controls) {
    EXPECT_LE(c.x + c.cx, dialog.cx) << c.text;
    EXPECT_LE(c.y + c.cy, dialog.cy) << c.text;
  }
}

// One valid template that each case below breaks in one field.
struct Fixture {
  // One control of each class, which the cases address by index: 0 the button, 1 the edit, 2 the
  // static. The missing text of the static is valid.
  std::vector<DialogControlTemplate> controls{
      {IDOK, DialogControlClass::Button, "OK", 1, 2, 30, 10, WS_TABSTOP | BS_DEFPUSHBUTTON},
      {7, DialogControlClass::Edit, "", 1, 20, 50, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {-1, DialogControlClass::Static, nullptr, 1, 40, 50, 8, SS_LEFT},
  };
  DialogTemplate dialog{WS_POPUP | WS_CAPTION, "Caption", "MS Sans Serif", 8, 0, 0, 100, 60, {}};
  // Attaches the controls last, so that changes to the list reach the template, even when a case
  // replaces the whole list. Parse only what Build returns: until then the template has no
  // controls.
  DialogTemplate Build() {
    dialog.controls = controls;
    return dialog;
  }
};

TEST(DialogTemplate, AValidTemplateReadsWhole) {
  Fixture f;
  ParsedDialog parsed;
  ASSERT_EQ(ParseDialogTemplate(f.Build(), parsed), S_OK);
  ASSERT_EQ(parsed.controls.size(), 3u);
  EXPECT_EQ(parsed.controls[2].text, "");  // a missing text is an empty one
  EXPECT_EQ(parsed.controls[1].id, 7);
}

// Each case starts from the valid template and changes one field, so a refusal can be traced to
// that field.
TEST(DialogTemplate, RefusesEveryBrokenField) {
  // Static, so that the lambdas can use it without capturing it. All but the last byte are filled,
  // which gives a terminated text of kMaxDialogText + 7 characters.
  static char longText[vx::win32::kMaxDialogText + 8];
  std::memset(longText, 'a', sizeof(longText) - 1);
  // One control more than the limit allows.
  static std::vector<DialogControlTemplate> many(vx::win32::kMaxDialogControls + 1);

  struct Case {
    const char* name;
    std::function<void(Fixture&)> breakIt;
  };
  // The ids are tried just outside their range: 0x10000 no longer fits the 16 bits in which
  // WM_COMMAND carries an id, and -2 is one below the permitted -1. The style cases show that a
  // bit valid for one class is refused on another.
  const Case cases[] = {
      {"no caption", [](Fixture& f) { f.dialog.caption = nullptr; }},
      {"caption too long", [](Fixture& f) { f.dialog.caption = longText; }},
      {"no font", [](Fixture& f) { f.dialog.fontFace = nullptr; }},
      {"empty font", [](Fixture& f) { f.dialog.fontFace = ""; }},
      {"font name too long", [](Fixture& f) { f.dialog.fontFace = longText; }},
      {"point size 0", [](Fixture& f) { f.dialog.pointSize = 0; }},
      {"point size huge", [](Fixture& f) { f.dialog.pointSize = 500; }},
      {"negative width", [](Fixture& f) { f.dialog.cx = -1; }},
      {"huge height", [](Fixture& f) { f.dialog.cy = 1 << 20; }},
      {"far position", [](Fixture& f) { f.dialog.x = -(1 << 20); }},
      {"unknown dialog style", [](Fixture& f) { f.dialog.style |= WS_THICKFRAME; }},
      {"control id too large", [](Fixture& f) { f.controls[0].id = 0x10000; }},
      {"control id below -1", [](Fixture& f) { f.controls[0].id = -2; }},
      {"unknown control class",
       [](Fixture& f) { f.controls[0].kind = static_cast<DialogControlClass>(9); }},
      {"control text too long", [](Fixture& f) { f.controls[0].text = longText; }},
      {"control width negative", [](Fixture& f) { f.controls[1].cx = -5; }},
      {"control far away", [](Fixture& f) { f.controls[1].y = 1 << 24; }},
      {"unknown button type", [](Fixture& f) { f.controls[0].style = BS_TYPEMASK; }},
      {"edit with a button style", [](Fixture& f) { f.controls[1].style |= BS_GROUPBOX; }},
      {"static with an edit style", [](Fixture& f) { f.controls[2].style |= ES_AUTOHSCROLL; }},
      {"too many controls", [](Fixture& f) { f.controls = many; }},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.breakIt(f);
    ParsedDialog parsed;
    // Old contents in the output show that a failed parse also clears it, so a caller cannot
    // mistake them for a result.
    parsed.caption = "stale";
    EXPECT_EQ(ParseDialogTemplate(f.Build(), parsed), E_INVALIDARG) << c.name;
    EXPECT_TRUE(parsed.controls.empty() && parsed.caption.empty()) << c.name;
  }
}

TEST(DialogUnits, BecomePixelsThroughTheFontsBaseUnits) {
  // 8-point sans-serif: 52 letters in 312 pixels, lines 13 high give 6 x 13.
  vx::win32::DialogBaseUnits base = vx::win32::BaseUnitsFromFont(312, 13);
  EXPECT_EQ(base.x, 6);
  EXPECT_EQ(base.y, 13);
  // Rounded from the average, not truncated: 338 / 26 = 13 halves to 7.
  EXPECT_EQ(vx::win32::BaseUnitsFromFont(338, 16).x, 7);
  // A measurement out of range gives 0 for its own direction: no width at all here, and an absurd
  // line height next.
  EXPECT_EQ(vx::win32::BaseUnitsFromFont(0, 13).x, 0);
  EXPECT_EQ(vx::win32::BaseUnitsFromFont(312, 1 << 30).y, 0);

  // Takes a position and a size and returns edges. Horizontal units are quarters of the base
  // width, vertical ones eighths of the base height, and fractions are dropped: 65 * 6 / 4 = 97.5
  // counts as 97, and 20 * 13 / 8 = 32.5 as 32.
  RECT r = vx::win32::DialogUnitsToPixels(base, 200, 5, 65, 20);
  EXPECT_EQ(r.left, 300);   // 200 * 6 / 4
  EXPECT_EQ(r.top, 8);      // 5 * 13 / 8
  EXPECT_EQ(r.right, 397);  // 300 + 65 * 6 / 4
  EXPECT_EQ(r.bottom, 40);  // 8 + 20 * 13 / 8
}

}  // namespace
