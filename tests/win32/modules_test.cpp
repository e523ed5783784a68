// Run-time binding: names resolve only inside the program's modules/ folder.
#include "win32/modules.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace {

using ProbeProc = int (*)();

// Finds ProbeAnswer through the handle under test and calls it. A failed lookup gives -1, so a
// caller expecting 42 sees a plain mismatch instead of a call through a null pointer.
int CallProbe(HMODULE module) {
  FARPROC address = GetProcAddress(module, "ProbeAnswer");
  if (!address) return -1;
  return reinterpret_cast<ProbeProc>(reinterpret_cast<void (*)()>(address))();
}

TEST(Modules, NamesResolveInTheProgramsModuleFolderWhateverTheirCase) {
  std::string folder = vx::win32::ModuleFolder();
  EXPECT_EQ(std::filesystem::path(VX_PROBE_MODULE).parent_path().string(), folder);

  for (const char* name : {"probe.dll", "PROBE.DLL", "Probe.Dll"}) {
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr) << name;
    EXPECT_EQ(CallProbe(module), 42);
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(FreeLibrary(module), TRUE);
  }
  // RTLD_NOLOAD returns a handle only for a library already in memory, so null shows that the
  // FreeLibrary calls gave up every reference.
  EXPECT_EQ(::dlopen(VX_PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
}

TEST(Modules, NamesWithPathsAndOtherFoldersAreRefused) {
  const std::string absolute = VX_PROBE_MODULE;
  // Several of these point at the real probe library, so they must fail for their form, not
  // because the file is absent; "missing.dll" covers plain absence.
  for (const std::string& name :
       {absolute, std::string("modules/probe.dll"), std::string("..\\modules\\probe.dll"),
        std::string("./probe.dll"), std::string(".."), std::string("probe..dll"),
        std::string("C:\\probe.dll"), std::string(""), std::string("missing.dll")}) {
    EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

  // A library in the current directory (or on the loader's path) is never found.
  vx::test::TempFolder here;
  // The copy is a loadable library, so a refusal below is due to where it lies and not to its
  // contents.
  std::filesystem::copy_file(absolute, here / "elsewhere.dll");
  char previous[4096];
  // The working directory belongs to the whole process, so it is saved here and restored before
  // other tests run.
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(here.path().c_str()), 0);
  ::setenv("LD_LIBRARY_PATH", here.path().c_str(), 1);
  EXPECT_EQ(LoadLibraryA("elsewhere.dll"), nullptr);
  ::unsetenv("LD_LIBRARY_PATH");
  ASSERT_EQ(::chdir(previous), 0);
}

TEST(Modules, StaleAndForeignHandlesAreRefused) {
  HMODULE module = LoadLibraryA("probe.dll");
  ASSERT_NE(module, nullptr);
  HMODULE second = LoadLibraryA("probe.dll");
  ASSERT_NE(second, nullptr);
  // Each load has its own handle, which is how freeing one can make it stale while the other still
  // works.
  EXPECT_NE(second, module);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  EXPECT_EQ(FreeLibrary(module), FALSE);
  EXPECT_EQ(GetProcAddress(module, "ProbeAnswer"), nullptr);
  EXPECT_EQ(CallProbe(second), 42) << "the other reference keeps the library";
  EXPECT_EQ(FreeLibrary(second), TRUE);

  // Null, a made-up value and the program's own module handle: none of them came from
  // LoadLibraryA.
  for (HMODULE foreign : {static_cast<HMODULE>(nullptr), reinterpret_cast<HMODULE>(0x1234),
                          GetModuleHandleA(nullptr)}) {
    EXPECT_EQ(GetProcAddress(foreign, "ProbeAnswer"), nullptr);
    EXPECT_EQ(FreeLibrary(foreign), FALSE);
  }
}

}  // namespace
