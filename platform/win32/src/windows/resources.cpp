// The per-program resource tables and the calls that find and load them.
#include "win32/resources.h"

#include <cstdlib>
#include <vector>

#include "internal.h"

namespace vx::win32 {
namespace {

// The table is not owned, so it has to outlive its registration. A module has at most one entry.
struct Registration {
  HMODULE module;
  const ResourceTable* table;
};

// Built on first use, so registering works even while other static objects are still being set up.
std::vector<Registration>& Registrations() {
  static std::vector<Registration> all;
  return all;
}

// A resource FindResourceA has handed out: which table, which list, which entry.
struct FoundResource {
  const ResourceTable* table;
  ResourceKind kind;
  // Position in the list that `kind` selects.
  std::size_t index;
};

// Entries are never removed or reordered, because handles carry their positions.
std::vector<FoundResource>& Found() {
  static std::vector<FoundResource> found;
  return found;
}

// A handle holds its kind in the top byte and the position in Found() plus one in the low 24 bits.
// The two tags keep a found resource from passing for a loaded one.
constexpr std::uint32_t kFoundTag = static_cast<std::uint32_t>(HandleKind::FoundResource) << 24;
constexpr std::uint32_t kLoadedTag = static_cast<std::uint32_t>(HandleKind::LoadedResource) << 24;

// Compares addresses only, so it can be asked about a table that no longer exists.
bool StillRegistered(const ResourceTable* table) {
  for (const Registration& r : Registrations()) {
    if (r.table == table) return true;
  }
  return false;
}

// Low bits of 3 mean Found()[2], and 0 is refused. A handle also stops working once its table is
// unregistered. The pointer is good only until Found() grows.
const FoundResource* FoundFrom(std::uint32_t value, std::uint32_t tag) {
  if ((value & 0xFF000000u) != tag) return nullptr;
  std::uint32_t index = value & 0x00FFFFFFu;
  if (index == 0 || index > Found().size()) return nullptr;
  const FoundResource& f = Found()[index - 1];
  return StillRegistered(f.table) ? &f : nullptr;
}

template <class Entry>
std::ptrdiff_t IndexOf(std::span<const Entry> entries, LPCSTR name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (NameMatches(entries[i].id, name)) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// `list` picks the member of ResourceTable to search, so one body serves every kind of resource
// that has an id.
template <class Entry>
const Entry* Lookup(HMODULE module, LPCSTR name, std::span<const Entry> ResourceTable::*list) {
  const ResourceTable* table = TableFor(module);
  if (!table) return nullptr;
  std::ptrdiff_t i = IndexOf(table->*list, name);
  return i < 0 ? nullptr : &(table->*list)[i];
}

}  // namespace

bool NameMatches(const ResourceId& id, LPCSTR name) {
  if (!name) return false;
  // Such a name is a number in pointer form, not an address, so this test must come before any
  // character is read.
  if (IS_INTRESOURCE(name)) {
    return !id.name && id.number == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  }
  if (name[0] == '#') {
    char* end = nullptr;
    unsigned long n = std::strtoul(name + 1, &end, 10);
    // "#123" matches the number 123, while "#", "#12x" and "#70000" match nothing; they are not
    // tried as text names.
    return end && *end == '\0' && end != name + 1 && n <= 0xFFFF && !id.name && id.number == n;
  }
  return id.name && SameName(id.name, name);
}

const ResourceTable* TableFor(HMODULE module) {
  auto& all = Registrations();
  for (const Registration& r : all) {
    if (r.module == module) return r.table;
  }
  // A null module means the earliest registration still in the list, while an unknown module gets
  // nothing. Registering a module again moves it to the end, which can change which table comes
  // first.
  return !module && !all.empty() ? all.front().table : nullptr;
}

const MenuResource* FindMenuResource(HMODULE module, LPCSTR name) {
  return Lookup(module, name, &ResourceTable::menus);
}

const AcceleratorResource* FindAcceleratorResource(HMODULE module, LPCSTR name) {
  return Lookup(module, name, &ResourceTable::accelerators);
}

const IconResource* FindIconResource(HMODULE module, LPCSTR name) {
  return Lookup(module, name, &ResourceTable::icons);
}

// A null table only removes the module's registration.
void RegisterResources(HMODULE module, const ResourceTable* table) {
  auto& all = Registrations();
  std::erase_if(all, [module](const Registration& r) { return r.module == module; });
  if (table) all.push_back({module, table});
  // Shared objects are remembered by the address of their resource, which means nothing once the
  // tables have changed.
  ForgetSharedResources();
}

const DialogTemplate* FindDialogTemplate(HMODULE module, LPCSTR name) {
  const DialogResource* d = Lookup(module, name, &ResourceTable::dialogs);
  return d ? d->dialog : nullptr;
}

}  // namespace vx::win32

using namespace vx::win32;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  const ResourceTable* table = TableFor(module);
  if (!table || !name || !type) return nullptr;
  ResourceKind kind = ResourceKind::Data;
  std::ptrdiff_t index = -1;
  // The predefined types are numbers in pointer form, so comparing the pointers is enough.
  if (type == RT_MENU) {
    kind = ResourceKind::Menu;
    index = IndexOf(table->menus, name);
  } else if (type == RT_ACCELERATOR) {
    kind = ResourceKind::Accelerators;
    index = IndexOf(table->accelerators, name);
  } else if (type == RT_DIALOG) {
    kind = ResourceKind::Dialog;
    index = IndexOf(table->dialogs, name);
  } else if (type == RT_GROUP_ICON || type == RT_ICON) {
    kind = ResourceKind::Icon;
    index = IndexOf(table->icons, name);
  } else {
    // Data entries must match in both type and name; the loop stops at the first that does.
    for (std::size_t i = 0; i < table->data.size() && index < 0; ++i) {
      const DataResource& d = table->data[i];
      if (NameMatches(d.type, type) && NameMatches(d.id, name))
        index = static_cast<std::ptrdiff_t>(i);
    }
  }
  if (index < 0) return nullptr;
  auto& found = Found();
  std::size_t slot = 0;
  // Finding the same resource again reuses its slot, so the handle is the same and the list grows
  // only with new resources.
  while (slot < found.size() && !(found[slot].table == table && found[slot].kind == kind &&
                                  found[slot].index == static_cast<std::size_t>(index))) {
    ++slot;
  }
  if (slot == found.size()) {
    // One more entry would need 0x01000000 as its number, which spills into the tag byte.
    if (found.size() >= 0x00FFFFFF) return nullptr;
    found.push_back({table, kind, static_cast<std::size_t>(index)});
  }
  return MakeHandle<HRSRC>(kFoundTag | static_cast<std::uint32_t>(slot + 1));
}

HGLOBAL LoadResource(HMODULE /*module*/, HRSRC resource) {
  std::uint32_t value = HandleValue(resource);
  if (!FoundFrom(value, kFoundTag)) return nullptr;
  // Nothing is copied or read: the position stays and only the tag changes.
  return MakeHandle<HGLOBAL>(kLoadedTag | (value & 0x00FFFFFFu));
}

// Gives a pointer into the registered table itself, to be treated as read-only despite the cast.
// For kinds other than Data it points to the resource structure, not to raw bytes.
LPVOID LockResource(HGLOBAL loaded) {
  const FoundResource* f = FoundFrom(HandleValue(loaded), kLoadedTag);
  if (!f) return nullptr;
  static const std::uint8_t kEmpty = 0;
  const ResourceTable& t = *f->table;
  switch (f->kind) {
    case ResourceKind::Menu:
      return const_cast<MenuResource*>(&t.menus[f->index]);
    case ResourceKind::Accelerators:
      return const_cast<AcceleratorResource*>(&t.accelerators[f->index]);
    case ResourceKind::Dialog:
      return const_cast<DialogResource*>(&t.dialogs[f->index]);
    case ResourceKind::Icon:
      return const_cast<IconResource*>(&t.icons[f->index]);
    case ResourceKind::Data: {
      const auto& bytes = t.data[f->index].bytes;
      // An empty resource still gets a real address, so that null means failure only.
      return const_cast<std::uint8_t*>(bytes.empty() ? &kEmpty : bytes.data());
    }
  }
  return nullptr;
}

DWORD SizeofResource(HMODULE /*module*/, HRSRC resource) {
  const FoundResource* f = FoundFrom(HandleValue(resource), kFoundTag);
  // Only Data resources have a byte size; the structured kinds report 0.
  if (!f || f->kind != ResourceKind::Data) return 0;
  return static_cast<DWORD>(f->table->data[f->index].bytes.size());
}

BOOL FreeResource(HGLOBAL /*loaded*/) {
  return FALSE;  // loaded resources live as long as their module
}
