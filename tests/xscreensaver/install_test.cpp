// The install target: the programs, the sample media and its registration,
// and the daemons' configuration files land in their standard places.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Install, PutsProgramsMediaAndDaemonFilesInTheirPlaces) {
  char folder[] = "/tmp/vexarel-install-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const fs::path root = folder;
  const std::string command = "DESTDIR=" + root.string() + " \"" CMAKE_COMMAND "\" --install \"" +
                              std::string(VX_BINARY_DIR) + "\" >" + (root / "log").string() +
                              " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read(root / "log");

  // Absolute destinations, as the build names them, below DESTDIR.
  auto installed = [&](const std::string& path) { return root / fs::path(path).relative_path(); };
  const std::string bin = INSTALL_BINDIR, data = INSTALL_DATADIR;
  for (const char* program : {"vexarel", "mirrorsaver", "saverinstall"}) {
    SCOPED_TRACE(program);
    const fs::path path = installed(bin + "/" + program);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
  }
  for (const char* medium : {"oval.x", "sphere.x", "lake.jpg", "tiles.tga", "bands.bmp"}) {
    EXPECT_TRUE(fs::exists(installed(data + "/vexarel/Media/" + medium))) << medium;
  }
  // The machine-wide registry names the installed media folder.
  const std::string registry = Read(installed(INSTALL_SYSCONFDIR "/xdg/vexarel/registry"));
  EXPECT_NE(registry.find(data + "/vexarel"), std::string::npos) << registry;

  // XScreenSaver's settings: one XML file, with file choosers for both files.
  const std::string xml = Read(installed(data + "/xscreensaver/config/vexarel.xml"));
  EXPECT_NE(xml.find("<screensaver name=\"vexarel\""), std::string::npos);
  EXPECT_NE(xml.find("<file id=\"shape\""), std::string::npos);
  EXPECT_NE(xml.find("arg=\"--shape %\""), std::string::npos);
  EXPECT_NE(xml.find("<file id=\"picture\""), std::string::npos);
  EXPECT_NE(xml.find("arg=\"--picture %\""), std::string::npos);

  // The savers that read desktop entries: the installed program, on the root window.
  const std::string entry = Read(installed(data + "/applications/screensavers/vexarel.desktop"));
  EXPECT_NE(entry.find("Categories=Screensaver;"), std::string::npos);
  EXPECT_NE(entry.find("Exec=" + bin + "/vexarel --root"), std::string::npos) << entry;
  const std::string settings = Read(installed(data + "/applications/vexarel-settings.desktop"));
  EXPECT_NE(settings.find("Exec=" + bin + "/mirrorsaver /c"), std::string::npos) << settings;

  std::error_code error;
  fs::remove_all(root, error);
}

}  // namespace
