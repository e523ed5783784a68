// Test seam moving the registry files and the Windows directory into a folder.
#include "win32/testing.h"

#include "locations.h"
#include "registry_store.h"

void vx::win32::testing::UseFolder(const std::string& folder) {
  SetLocationsFolder(folder);
  registry::ForgetOpenKeys();
}
