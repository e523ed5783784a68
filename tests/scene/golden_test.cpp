// What the screensaver shows, through mirrorshot, against golden pictures.
// Tolerance: a pixel differs when a channel is off by more than 24; at most
// 0.5% of the pixels may differ. VX_UPDATE_GOLDEN=1 rewrites the goldens
// (look at them before committing).
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

// Renders scenes by running the mirrorshot tool in a shell and judges the PNG files and the text
// it prints. One table of scenes feeds two parameterized suites: one compares each picture with a
// stored golden, the other compares the pictures of two devices with each other. Both write into a
// temporary folder and read the results back as packed RGB. Two plain tests at the end check the
// tool's error text and its benchmark report.
const std::string kSource = VX_SOURCE_DIR;
const std::string kMirrorshot = VX_MIRRORSHOT;

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The format must be set between the two libpng calls: the first fills in the header, the second
// converts the pixels to that format. The result is three bytes a pixel without row padding, so
// 320x240 gives 230400 bytes. False means that the file could not be opened or decoded.
bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// The status stays -1 when the tool could not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string out;  // standard output and error together
};

ToolRun Mirrorshot(const std::string& arguments) {
  ToolRun run;
  std::string command = kMirrorshot + " " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) run.out += buffer;
  // Releasing the pointer first keeps its deleter from closing the pipe a second time; the
  // explicit close is needed to get the exit status.
  int raw = ::pclose(pipe.release());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

struct GoldenCase {
  const char* name;
  const char* arguments;  // shape, picture and view
};

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesTheGoldenPicture) {
  const GoldenCase& c = GetParam();
  vx::test::TempFolder folder;
  const std::string actualPath = folder / "actual.png";
  std::string media = kSource + "/media/";
  std::string arguments = c.arguments;
  // Each @ becomes the media folder, so "@oval.x" turns into the full path of media/oval.x.
  for (std::string::size_type at; (at = arguments.find("@")) != std::string::npos;)
    arguments.replace(at, 1, media);
  ToolRun run = Mirrorshot(arguments + " --size 320x240 --threads 2 --out " + actualPath);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "device: ref");

  const std::string goldenPath = kSource + "/tests/scene/golden/" + c.name + ".png";
  // In update mode the new picture replaces the golden before the comparison, which then reads two
  // identical files. The check for lit pixels below still applies.
  if (const char* update = std::getenv("VX_UPDATE_GOLDEN"); update && *update == '1') {
    std::string copy = "cp " + actualPath + " " + goldenPath;
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  Picture actual, golden;
  ASSERT_TRUE(ReadPng(actualPath, actual));
  ASSERT_TRUE(ReadPng(goldenPath, golden)) << "no golden " << goldenPath;
  ASSERT_EQ(actual.width, golden.width);
  ASSERT_EQ(actual.height, golden.height);

  std::size_t differing = 0, first = 0;
  // A pixel counts once, however many of its channels are off. A channel difference of 24 passes,
  // 25 does not.
  for (std::size_t i = 0; i < actual.rgb.size() / 3; ++i) {
    bool differs = false;
    for (int ch = 0; ch < 3; ++ch)
      differs |= std::abs(int(actual.rgb[i * 3 + ch]) - int(golden.rgb[i * 3 + ch])) > 24;
    // The postfix increment makes the test true only for the first differing pixel, whose index is
    // kept for the message.
    if (differs && differing++ == 0) first = i;
  }
  const std::size_t pixels = actual.rgb.size() / 3;
  // Integer form of the 0.5% limit: of 76800 pixels, 384 may differ (384 * 200 = 76800, not
  // greater), while 385 fail.
  if (differing * 200 > pixels) {
    std::string kept = std::string(VX_BINARY_DIR) + "/" + c.name + ".actual.png";
    // The temporary folder belongs to this test, so the failing picture is copied to the build
    // folder for inspection.
    std::system(("cp " + actualPath + " " + kept).c_str());
    auto px = [&](const Picture& p) {
      char text[32];
      std::snprintf(text, sizeof text, "#%02x%02x%02x", p.rgb[first * 3], p.rgb[first * 3 + 1],
                    p.rgb[first * 3 + 2]);
      return std::string(text);
    };
    // The index turns back into column and row: at width 320, index 1000 is (40, 3). The failure
    // is not fatal, so the brightness check still runs.
    ADD_FAILURE() << differing << " of " << pixels << " pixels differ; the first at ("
                  << first % actual.width << ", " << first / actual.width << "): actual "
                  << px(actual) << ", golden " << px(golden) << "; actual kept as " << kept;
  }
  // The picture is a mirror, not an empty screen: the reflection has colour.
  std::size_t lit = 0;
  // The three channels are summed before comparing with 60, and more than a tenth of the pixels
  // must pass: over 7680 at 320x240. This also catches a golden that was itself stored black.
  for (std::size_t i = 0; i < pixels; ++i)
    lit += actual.rgb[i * 3] + actual.rgb[i * 3 + 1] + actual.rgb[i * 3 + 2] > 60;
  EXPECT_GT(lit, pixels / 10);
}

// The name serves as the test's suffix and as the golden's file name, so it must be unique and
// hold only letters, digits and underscores. A new entry needs a golden picture and also joins the
// device comparison.
const GoldenCase kScenes[] = {
    {"oval_lake", "--shape @oval.x --picture @lake.jpg --time 1"},
    {"ripple_tiles", "--shape @ripple.x --picture @tiles.tga --time 2 --cursor 220,90"},
    {"wobble_lake", "--shape @wobble.x --picture @lake.jpg --time 3"},
    {"sphere_bands", "--shape @sphere.x --picture @bands.bmp --time 0.5 --cursor 40,200"}};

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenTest, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// The hardware device shows the same scenes as the reference device: a peak
// signal-to-noise ratio of at least 35 dB between the two pictures.
class DeviceAgreementTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DeviceAgreementTest, HardwareAndReferenceDevicesAgree) {
  const GoldenCase& c = GetParam();
  vx::test::TempFolder folder;
  std::string arguments = c.arguments;
  for (std::string::size_type at; (at = arguments.find("@")) != std::string::npos;)
    arguments.replace(at, 1, kSource + "/media/");
  Picture pictures[2];
  const char* devices[2] = {"ref", "hal"};
  for (int i = 0; i < 2; ++i) {
    const std::string path = folder / (std::string(devices[i]) + ".png");
    ToolRun run =
        Mirrorshot(arguments + " --size 320x240 --device " + devices[i] + " --out " + path);
    // Only the second run, on "hal", may skip the test, and only with this message; any other
    // failure of either device fails at the assertion below.
    if (i == 1 && run.status != 0 &&
        run.out.find("hardware device is not available") != std::string::npos) {
      GTEST_SKIP() << "no OpenGL here";
    }
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("device: ") + devices[i]);
    ASSERT_TRUE(ReadPng(path, pictures[i]));
  }
  // Equal sizes are required before the loop, which indexes both buffers with one counter.
  ASSERT_EQ(pictures[0].rgb.size(), pictures[1].rgb.size());
  double squared = 0;
  for (std::size_t i = 0; i < pictures[0].rgb.size(); ++i) {
    const double d = double(pictures[0].rgb[i]) - double(pictures[1].rgb[i]);
    squared += d * d;
  }
  const double mse = squared / double(pictures[0].rgb.size());
  // Identical pictures have a zero error and would divide by zero, so they get 99. The 35 dB limit
  // corresponds to a mean squared error of about 20.6, or roughly 4.5 levels a channel.
  const double psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
  EXPECT_GE(psnr, 35.0) << c.name;
  RecordProperty("psnr_db", std::to_string(psnr));
}

INSTANTIATE_TEST_SUITE_P(Scenes, DeviceAgreementTest, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture is an existing one, so the shape alone causes the failure.
TEST(MirrorshotTest, AShapeThatCannotBeLoadedGivesTheFaultText) {
  ToolRun run = Mirrorshot("--shape /nonexistent/shape.x --picture " + kSource +
                           "/media/lake.jpg --out /dev/null");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Could not load required picture or *.x files."), std::string::npos)
      << run.out;
}

TEST(MirrorshotTest, BenchReportsItsFigures) {
  ToolRun run = Mirrorshot("--bench 3 --shape " + kSource + "/media/oval.x --picture " + kSource +
                           "/media/tiles.tga --size 160x120 --threads 1");
  ASSERT_EQ(run.status, 0) << run.out;
  // The line end in the first four keys pins the whole value: "frames: 30" would not match. The
  // last two are timings that vary between runs, so only their labels are checked.
  for (const char* key : {"device: ref\n", "size: 160x120\n", "threads: 1\n", "frames: 3\n",
                          "ms_per_frame: ", "fps: "}) {
    EXPECT_NE(run.out.find(key), std::string::npos) << key << " missing in\n" << run.out;
  }
}

}  // namespace
