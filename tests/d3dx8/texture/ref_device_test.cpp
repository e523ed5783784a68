// Texture creation on the reference device: the scene's call on real media,
// the device's own format list and the levels read back through its locks.
#include <backend/headless.h>
#include <d3d8/live_objects.h>
#include <d3dx8/errors.h>
#include <d3dx8/texture.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "device_harness.h"
#include "test_support.h"
#include "texture_prefetch.h"

namespace vx::d3dx::testing {
namespace {

const std::string kFixtures = VX_FIXTURE_DIR;
const std::string kMedia = VX_SOURCE_DIR "/media";

class RefDeviceTexture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(harness_.Open({}), D3D_OK); }
  void TearDown() override {
    if (texture_) texture_->Release();
    harness_.Close();
    backend::Headless().Reset();
    EXPECT_EQ(LiveObjectCount(), before_) << "objects leaked";
  }

  HRESULT SceneLoad(const std::string& path, D3DFORMAT format = D3DFMT_UNKNOWN) {
    return D3DXCreateTextureFromFileExA(harness_.device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                        D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, 0x70004, 0x70004,
                                        0, &info_, nullptr, &texture_);
  }

  // A level's bytes, row after row without the pitch's padding.
  std::vector<std::uint8_t> Level(UINT level, unsigned bytesPerPixel) {
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture_->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    std::vector<std::uint8_t> bytes(std::size_t{desc.Width} * desc.Height * bytesPerPixel);
    if (FAILED(texture_->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return {};
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(bytes.data() + std::size_t{y} * desc.Width * bytesPerPixel,
                  static_cast<const std::uint8_t*>(locked.pBits) + std::ptrdiff_t{y} * locked.Pitch,
                  std::size_t{desc.Width} * bytesPerPixel);
    texture_->UnlockRect(level);
    return bytes;
  }

  long before_ = LiveObjectCount();
  testsupport::DeviceHarness harness_;
  IDirect3DTexture8* texture_ = nullptr;
  D3DXIMAGE_INFO info_{};
};

TEST_F(RefDeviceTexture, SceneCallOnThePhotographGivesAFullManagedChain) {
  ASSERT_EQ(SceneLoad(kMedia + "/lake.jpg"), D3D_OK);
  EXPECT_EQ(info_.ImageFileFormat, D3DXIFF_JPG);
  D3DSURFACE_DESC top{};
  ASSERT_EQ(texture_->GetLevelDesc(0, &top), D3D_OK);
  EXPECT_EQ(top.Width, info_.Width);
  EXPECT_EQ(top.Height, info_.Height);
  EXPECT_EQ(top.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(top.Pool, D3DPOOL_MANAGED);
  UINT full = 1;
  for (UINT w = top.Width, h = top.Height; w > 1 || h > 1;
       w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
    ++full;
  EXPECT_EQ(texture_->GetLevelCount(), full);
  // Level 0 holds the decoded picture itself.
  Image picture;
  ASSERT_EQ(DecodeFile(kMedia + "/lake.jpg", picture), S_OK);
  std::vector<std::uint8_t> level0 = Level(0, 4);
  ASSERT_EQ(level0.size(), picture.bgra.size());
  for (std::size_t i = 0; i < level0.size(); i += 4)
    ASSERT_EQ(std::memcmp(&level0[i], &picture.bgra[i], 3), 0) << "pixel " << i / 4;
}

TEST_F(RefDeviceTexture, EachFormatTheDeviceHasIsKept) {
  struct Case {
    const char* file;
    D3DFORMAT format;
    unsigned bytes;
    std::uint32_t texel01;  // pixel (0, 1): colour 5 or grey 70
  };
  const Case cases[] = {
      {"rgb565.bmp", D3DFMT_R5G6B5, 2, (16u << 11) | (16u << 5) | 4u},
      {"grey.pgm", D3DFMT_L8, 1, 70},
      {"argb1555.tga", D3DFMT_A1R5G5B5, 2, 0x8000u | (16u << 10) | (8u << 5) | 4u},
      {"argb32v5.bmp", D3DFMT_A8R8G8B8, 4, 0xFF844121u},
      {"pal8.bmp", D3DFMT_X8R8G8B8, 4, 0xFF844121u},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SceneLoad(kFixtures + "/" + c.file), D3D_OK) << c.file;
    D3DSURFACE_DESC desc{};
    texture_->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format) << c.file;
    std::vector<std::uint8_t> level = Level(0, c.bytes);
    std::uint32_t texel = 0;
    for (unsigned i = 0; i < c.bytes; ++i)
      texel |= std::uint32_t{level[5 * c.bytes + i]} << (8 * i);
    EXPECT_EQ(texel, c.texel01) << c.file;
    texture_->Release();
    texture_ = nullptr;
  }
}

// Levels that a prefetch hands to the device's texture (32-bit formats of
// opaque pictures) or that are written from its chain read back exactly as
// those of a texture made without it.
TEST_F(RefDeviceTexture, APrefetchedPictureGivesTheSameLevels) {
  struct Case {
    std::string path;
    D3DFORMAT format;
    unsigned bytes;
  };
  const Case cases[] = {
      {kMedia + "/lake.jpg", D3DFMT_UNKNOWN, 4},             // X8R8G8B8, taken over
      {kMedia + "/lake.jpg", D3DFMT_A8R8G8B8, 4},            // taken over
      {kMedia + "/lake.jpg", D3DFMT_R5G6B5, 2},              // written
      {kFixtures + "/rgba16.png", D3DFMT_X8R8G8B8, 4},       // not opaque: written
      {kFixtures + "/flat_huffman.jpg", D3DFMT_UNKNOWN, 1},  // grey, decoded in two halves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " format " + std::to_string(c.format));
    std::vector<std::vector<std::uint8_t>> alone, prefetched;
    for (int pass = 0; pass < 2; ++pass) {
      const unsigned takenBefore = PrefetchesTaken();
      if (pass == 1)
        PrefetchTextureFromFile(harness_.device, c.path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                D3DX_DEFAULT, 0, c.format, D3DPOOL_MANAGED, 0x70004, 0x70004, 0);
      ASSERT_EQ(SceneLoad(c.path, c.format), D3D_OK);
      EXPECT_EQ(PrefetchesTaken() - takenBefore, unsigned(pass));
      auto& levels = pass == 0 ? alone : prefetched;
      for (UINT l = 0; l < texture_->GetLevelCount(); ++l) levels.push_back(Level(l, c.bytes));
      texture_->Release();
      texture_ = nullptr;
    }
    ASSERT_EQ(alone.size(), prefetched.size());
    for (std::size_t l = 0; l < alone.size(); ++l) EXPECT_TRUE(alone[l] == prefetched[l]) << l;
  }
}

// A prefetched texture's lower levels are still to be filtered when the
// call returns (the worker leaves them for a while): whichever level is used
// first, whatever is written to level 0 meanwhile, and whether the worker
// got round to them first, they come out as those of a texture made without it.
TEST_F(RefDeviceTexture, APrefetchedTexturesLowerLevelsAreTheSameWhateverIsUsedFirst) {
  const std::string path = kMedia + "/lake.jpg";
  ASSERT_EQ(SceneLoad(path), D3D_OK);
  std::vector<std::vector<std::uint8_t>> alone;
  for (UINT l = 0; l < texture_->GetLevelCount(); ++l) alone.push_back(Level(l, 4));
  texture_->Release();
  texture_ = nullptr;
  enum class First { LastLevel, WriteLevel0, Nothing, AWhile };
  for (First first : {First::LastLevel, First::WriteLevel0, First::Nothing, First::AWhile}) {
    SCOPED_TRACE(static_cast<int>(first));
    const unsigned takenBefore = PrefetchesTaken();
    PrefetchTextureFromFile(harness_.device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x70004, 0x70004, 0);
    ASSERT_EQ(SceneLoad(path), D3D_OK);
    ASSERT_EQ(PrefetchesTaken() - takenBefore, 1u);
    const UINT levels = texture_->GetLevelCount();
    ASSERT_EQ(levels, alone.size());
    if (first == First::Nothing) {  // let go while the worker may still be filtering
      texture_->Release();
      texture_ = nullptr;
      continue;
    }
    if (first == First::AWhile) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (first == First::WriteLevel0) {
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
      std::memset(locked.pBits, 0x5A, std::size_t(locked.Pitch) * 16);
      texture_->UnlockRect(0);
    }
    for (UINT l = levels; l-- > 1;) EXPECT_TRUE(Level(l, 4) == alone[l]) << l;
    if (first == First::LastLevel || first == First::AWhile) {
      EXPECT_TRUE(Level(0, 4) == alone[0]);
    }
    texture_->Release();
    texture_ = nullptr;
  }
}

TEST_F(RefDeviceTexture, CompressedFilesAreDecodedForTheReferenceDevice) {
  ASSERT_EQ(SceneLoad(kFixtures + "/dxt5.dds"), D3D_OK);
  D3DSURFACE_DESC desc{};
  texture_->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info_.Format, D3DFMT_DXT5);
  EXPECT_EQ(Level(0, 4)[3], 255);  // pixel 0 takes the first alpha end
}

}  // namespace
}  // namespace vx::d3dx::testing
