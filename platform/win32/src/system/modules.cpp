// Run-time binding of optional libraries. A name is looked up only in the
// program's own module folder (<folder of the executable>/modules/), lower-
// cased, and always handed to dlopen as an absolute path, so neither the
// current directory nor the loader's search path can supply a library.
#include "win32/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "file_io.h"
#include "handle_table.h"

namespace vx::win32 {
namespace {

HandleTable<void*>& LoadedModules() {
  static HandleTable<void*> table(0x4D);
  return table;
}

bool AcceptableName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  return name != ".";
}

}  // namespace

std::string ModuleFolder() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  std::string folder = FolderOf(exe);
  if (folder.empty() || folder[0] != '/') return {};
  return (folder == "/" ? "" : folder) + "/modules";
}

}  // namespace vx::win32

// The program's own module: any fixed value apart from loaded libraries.
HMODULE GetModuleHandleA(LPCSTR name) {
  if (name) return nullptr;
  return reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x400000));
}

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName) return nullptr;
  try {
    std::string name(fileName);
    if (!vx::win32::AcceptableName(name)) return nullptr;
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::string folder = vx::win32::ModuleFolder();
    if (folder.empty()) return nullptr;
    std::string path = folder + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    std::uintptr_t handle = vx::win32::LoadedModules().Add(library);
    if (!handle) {
      ::dlclose(library);
      return nullptr;
    }
    return reinterpret_cast<HMODULE>(handle);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!procName || IS_INTRESOURCE(procName)) return nullptr;  // no ordinals here
  std::optional<void*> library =
      vx::win32::LoadedModules().Get(reinterpret_cast<std::uintptr_t>(module));
  if (!library) return nullptr;
  void* symbol = ::dlsym(*library, procName);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  std::optional<void*> library =
      vx::win32::LoadedModules().Remove(reinterpret_cast<std::uintptr_t>(module));
  if (!library) return FALSE;
  return ::dlclose(*library) == 0 ? TRUE : FALSE;
}
