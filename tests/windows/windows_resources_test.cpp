// The program's resource tables: finding, loading and locking raw data, and
// the names resources go by.
#include <cstring>

#include "message_log.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

using Resources = WindowTest;

// The zero byte sits before the end, so the size and memcmp checks below must count bytes and
// cannot stop as for a string.
const std::uint8_t kProgram[] = {'M', 'Z', 0x90, 0x00, 0x03};
// Type comes first, then name, then bytes. The entries mix both kinds of key: a text type with a
// numeric name, and type 10, which is RT_RCDATA, with a text name.
const win32::DataResource kData[] = {{"DATA", 11, kProgram}, {WORD{10}, "BLOB", {}}};

TEST_F(Resources, FindsDataByTypeNameAndNumber) {
  win32::ResourceTable table;
  table.data = kData;
  HMODULE module = reinterpret_cast<HMODULE>(0x10000);
  win32::RegisterResources(module, &table);

  struct Case {
    LPCSTR name;
    LPCSTR type;
    bool found;
  };
  // Text matches in either case, and "#11" equals the number 11, while "#11x" is no number and
  // finds nothing. Number 11 exists under "DATA" only, so asking for it as RT_RCDATA fails.
  const Case cases[] = {
      {MAKEINTRESOURCEA(11), "DATA", true},
      {MAKEINTRESOURCEA(11), "data", true},
      {"#11", "DATA", true},
      {MAKEINTRESOURCEA(12), "DATA", false},
      {MAKEINTRESOURCEA(11), "DATB", false},
      {"#11x", "DATA", false},
      {"blob", RT_RCDATA, true},
      {MAKEINTRESOURCEA(11), RT_RCDATA, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindResourceA(module, c.name, c.type) != nullptr, c.found)
        << (IS_INTRESOURCE(c.name) ? "#" : c.name) << " " << c.type;
  }
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(11), "DATA");
  HGLOBAL loaded = LoadResource(module, found);
  ASSERT_NE(loaded, nullptr);
  const void* bytes = LockResource(loaded);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(SizeofResource(module, found), sizeof kProgram);
  EXPECT_EQ(std::memcmp(bytes, kProgram, sizeof kProgram), 0);
  // FreeResource reports success as FALSE.
  EXPECT_FALSE(FreeResource(loaded));

  // An empty resource still locks to an address, of no bytes.
  HRSRC empty = FindResourceA(module, "BLOB", RT_RCDATA);
  EXPECT_NE(LockResource(LoadResource(module, empty)), nullptr);
  EXPECT_EQ(SizeofResource(module, empty), 0u);

  // Handles of one kind are no handles of the other, and unregistering ends them.
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(found)), nullptr);
  EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(loaded)), nullptr);
  // A module without a table finds nothing; it does not fall back to the registered one.
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(0x20000), MAKEINTRESOURCEA(11), "DATA"),
            nullptr);
  // A null table unregisters the module, after which the old `found` handle gives no data and size
  // 0.
  win32::RegisterResources(module, nullptr);
  EXPECT_EQ(LoadResource(module, found), nullptr);
  EXPECT_EQ(SizeofResource(module, found), 0u);
}

TEST_F(Resources, NullModuleMeansTheFirstRegisteredTable) {
  static const win32::MenuItemResource items[] = {{"E&xit\tESC", 40006}};
  static const win32::PopupResource popups[] = {{"&File", items}};
  static const win32::MenuResource menus[] = {{141, popups}};
  win32::ResourceTable program;
  program.menus = menus;
  win32::ResourceTable other;
  HMODULE instance = reinterpret_cast<HMODULE>(0x400000);
  win32::RegisterResources(instance, &program);
  // The second table is empty and registered later, so a null module that meant the latest one
  // would make `b` null.
  win32::RegisterResources(reinterpret_cast<HMODULE>(0x500000), &other);
  HMENU a = LoadMenuA(instance, MAKEINTRESOURCEA(141));
  HMENU b = LoadMenuA(nullptr, MAKEINTRESOURCEA(141));
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(a, b);  // menus are the caller's own
  // Only null falls back to the first table; a named module is searched alone.
  EXPECT_EQ(LoadMenuA(reinterpret_cast<HMODULE>(0x500000), MAKEINTRESOURCEA(141)), nullptr);
  // Menus can be found as resources too, although this table's `data` was never filled.
  EXPECT_NE(FindResourceA(instance, MAKEINTRESOURCEA(141), RT_MENU), nullptr);
  // No window owns these menus, so each load needs its own DestroyMenu before the live count can
  // be zero.
  DestroyMenu(a);
  DestroyMenu(b);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
  win32::RegisterResources(instance, nullptr);
  win32::RegisterResources(reinterpret_cast<HMODULE>(0x500000), nullptr);
}

}  // namespace
}  // namespace vx::test
