// The registry calls: checked key handles over the registry files.
#include "win32/registry.h"

#include <cstring>

#include "handle_table.h"
#include "registry_store.h"
#include "registry_tree.h"

namespace vx::win32::registry {

namespace {

// Serves the registry calls through handles that hold just a path and the access asked for, never
// a key's contents. Open, create, query and set first turn their handle into an OpenKey with
// Resolve, which knows the predefined roots and looks up the rest in one shared handle table.
// Reads then load the merged files afresh and writes go through ChangeUserFile, so an open handle
// sees later changes. Access is recorded on open or create and checked when a value is read or set
// or a missing subkey is made.
struct OpenKey {
  std::string path;
  REGSAM access = 0;
};

HandleTable<OpenKey>& OpenKeys() {
  static HandleTable<OpenKey> table(0x4B);
  return table;
}

const char* RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return nullptr;
}

// Roots are matched before the table because they are fixed values that are never added to it;
// they carry full access. `out` is left alone when the handle is unknown.
LONG Resolve(HKEY key, OpenKey& out) {
  if (const char* root = RootName(key)) {
    out = {root, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  std::optional<OpenKey> open = OpenKeys().Get(reinterpret_cast<std::uintptr_t>(key));
  if (!open) return ERROR_INVALID_HANDLE;
  out = *open;
  return ERROR_SUCCESS;
}

// The full path of `subKey` below `base`.
std::optional<std::string> Below(const std::string& base, LPCSTR subKey) {
  if (!subKey || !subKey[0]) return base;
  return NormalizePath(base + "\\" + subKey);
}

// Paths start with a root name, so one without a separator is a root itself. Open and create treat
// roots as existing even when no file lists them.
bool IsRoot(const std::string& path) {
  return path.find('\\') == std::string::npos;
}

LONG Publish(const std::string& path, REGSAM access, HKEY* result) {
  std::uintptr_t handle = OpenKeys().Add({path, access});
  // A zero handle means that the entry was not added; `*result` then keeps the null its caller
  // stored first.
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

}  // namespace

// Handles hold paths, so one opened before UseFolder would otherwise name the same path in the new
// folder's files.
void ForgetOpenKeys() {
  OpenKeys().RemoveAll();
}

}  // namespace vx::win32::registry

using namespace vx::win32::registry;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  try {
    OpenKey base;
    if (LONG r = Resolve(key, base); r != ERROR_SUCCESS) return r;
    std::optional<std::string> path = Below(base.path, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    if (!IsRoot(*path) && !LoadMerged().KeyExists(*path)) return ERROR_FILE_NOT_FOUND;
    return Publish(*path, access, result);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access, void*,
                     HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  try {
    OpenKey base;
    if (LONG r = Resolve(key, base); r != ERROR_SUCCESS) return r;
    std::optional<std::string> path = Below(base.path, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (!IsRoot(*path)) {
      // The existence test runs under the file lock, so two programs creating the same key do not
      // both report it as new. A key found in the machine-wide files is just opened, and nothing
      // is written.
      LONG r = ChangeUserFile([&](Tree& user, const Tree& merged, bool& changed) -> LONG {
        if (merged.KeyExists(*path)) return ERROR_SUCCESS;
        if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        user.EnsureKey(*path);
        changed = true;
        outcome = REG_CREATED_NEW_KEY;
        return ERROR_SUCCESS;
      });
      if (r != ERROR_SUCCESS) return r;
    }
    if (LONG r = Publish(*path, access, result); r != ERROR_SUCCESS) return r;
    if (disposition) *disposition = outcome;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  try {
    OpenKey open;
    if (LONG r = Resolve(key, open); r != ERROR_SUCCESS) return r;
    if (!(open.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    Tree tree = LoadMerged();
    // FindKey wants a listed key. One that exists only as the ancestor of another can be opened,
    // but has no values to find here.
    const Key* found = tree.FindKey(open.path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    // A null name and an empty one both mean the value stored under the empty name.
    auto it = found->values.find(Fold(valueName ? valueName : ""));
    if (it == found->values.end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = it->second;
    if (type) *type = value.type;
    // Without a buffer the call reports just type and size. For a 4-byte value and a 3-byte
    // buffer, `*size` becomes 4 and the type is already set when ERROR_MORE_DATA is returned.
    const DWORD needed = static_cast<DWORD>(value.data.size());
    if (data) {
      // Too small a buffer is left as it was.
      if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
      }
      std::memcpy(data, value.data.data(), needed);
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  // This limit and the one on the name match what ParseText accepts, so what is stored here can be
  // read back.
  if ((!data && size) || size > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
  std::string name = valueName ? valueName : "";
  if (name.size() > kMaxNameBytes) return ERROR_INVALID_PARAMETER;
  try {
    OpenKey open;
    if (LONG r = Resolve(key, open); r != ERROR_SUCCESS) return r;
    if (!(open.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    Value value{name, type, data ? std::string(reinterpret_cast<const char*>(data), size) : ""};
    return ChangeUserFile([&](Tree& user, const Tree&, bool& changed) -> LONG {
      // This adds the key to the user tree if needed, so a value set on a machine-wide key lands
      // in the per-user file and wins in the merged view.
      user.SetValue(open.path, value);
      changed = true;
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG RegCloseKey(HKEY key) {
  if (RootName(key)) return ERROR_SUCCESS;
  return OpenKeys().Remove(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                                  : ERROR_INVALID_HANDLE;
}
