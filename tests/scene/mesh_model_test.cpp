// The mesh model: loading materials and textures, the device copy, and which
// subsets each drawing pass takes.
#include <d3d8/live_objects.h>
#include <device_harness.h>
#include <gtest/gtest.h>
#include <scene/mesh_model.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// These tests check CMeshModel on a device that a harness opens, with shape files from the
// fixtures folder. The fixture moves the process into that folder before each test and afterwards
// moves it back, closes the device and compares the number of live objects. The tests load
// passes.x, which has three subsets, then make the device copy and draw. DrawCounts turns the
// drawn picture back into one count per subset, so a test can tell which pass took which subset.
const std::string kFixtures = std::string(VX_SOURCE_DIR) + "/tests/scene/fixtures";

class MeshModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the device is opened and compared after it is closed, so the device's own
    // objects are part of the check as well.
    liveBefore_ = vx::LiveObjectCount();
    vx::testsupport::DeviceSpec spec;
    spec.width = 48;
    spec.height = 16;
    ASSERT_EQ(harness_.Open(spec), S_OK);
    // Texture names in the shape are looked up from the current folder.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(::chdir(kFixtures.c_str()), 0);
  }
  void TearDown() override {
    // The current folder belongs to the whole process, so leaving it changed would affect whatever
    // test runs next.
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    harness_.Close();
    EXPECT_EQ(vx::LiveObjectCount(), liveBefore_) << "something was not released";
  }

  // Each subset drawn adds 64 to red, so the centre pixel of each third of
  // the target counts how often its subset was drawn.
  std::vector<int> DrawCounts(CMeshModel& model, BOOL opaque, BOOL translucent) {
    IDirect3DDevice8* d = harness_.device;
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Each channel of this ambient light is 0x40 = 64. Multiplied by a material whose ambient red
    // is 1, it gives the step of 64 for one draw.
    d->SetRenderState(D3DRS_AMBIENT, 0x00404040);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // ONE and ONE add every draw to what is already in the target, so a subset drawn twice leaves
    // 128 rather than 64. The depth test is off so that it cannot reject the second draw at the
    // same depth.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The stage passes on the lit colour alone, so the texture of the third subset cannot disturb
    // its count.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    D3DMATERIAL8 white{};
    white.Ambient = {1, 1, 1, 1};
    white.Diffuse = {1, 1, 1, 1};
    d->SetMaterial(&white);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    d->BeginScene();
    EXPECT_EQ(model.DrawSubsets(d, opaque, translucent), S_OK);
    d->EndScene();
    std::vector<std::uint32_t> pixels = harness_.ReadBackBuffer();
    std::vector<int> counts;
    for (int third = 0; third < 3; ++third) {
      // Row 8 is the middle of the 16 rows, and columns 8, 24 and 40 are the middles of the three
      // 16-pixel thirds.
      int red = (pixels[8 * 48 + 8 + 16 * third] >> 16) & 0xFF;
      // Adding half a step rounds to the nearest count: 64 gives 96 / 64 = 1, and 128 gives 160 /
      // 64 = 2.
      counts.push_back((red + 32) / 64);
    }
    return counts;
  }

  vx::testsupport::DeviceHarness harness_;
  std::string previous_;
  long liveBefore_ = 0;
};

TEST_F(MeshModelTest, LoadsOneMaterialPerSubsetWithAmbientFromDiffuse) {
  CMeshModel model("CD3DFile_Mesh");
  ASSERT_EQ(model.LoadFromFile(harness_.device, "passes.x"), S_OK);
  ASSERT_EQ(model.materialCount, 3u);
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(&model.subsetMaterials[i].Ambient, &model.subsetMaterials[i].Diffuse,
                          sizeof(D3DCOLORVALUE)),
              0)
        << "material " << i;
  }
  EXPECT_FLOAT_EQ(model.subsetMaterials[0].Diffuse.g, 0.5f);
  EXPECT_EQ(model.subsetTextures[0], nullptr) << "no texture named";
  EXPECT_EQ(model.subsetTextures[1], nullptr) << "a missing texture leaves the subset bare";
  EXPECT_NE(model.subsetTextures[2], nullptr) << "found in the current folder";
  EXPECT_EQ(model.ReleaseAll(), S_OK);
  EXPECT_EQ(model.materialCount, 0u);
  EXPECT_EQ(model.ReleaseAll(), S_OK) << "a second release finds nothing";
}

TEST_F(MeshModelTest, DrawingNeedsTheDeviceCopy) {
  CMeshModel model("m");
  ASSERT_EQ(model.LoadFromFile(harness_.device, "passes.x"), S_OK);
  // Loading fills only the system copy. Drawing fails until CreateDeviceMesh has run, and fails
  // again after ReleaseDeviceMesh.
  EXPECT_EQ(model.DrawSubsets(harness_.device, TRUE, TRUE), E_FAIL);
  ASSERT_EQ(model.CreateDeviceMesh(harness_.device), S_OK);
  EXPECT_EQ(model.ReleaseDeviceMesh(), S_OK);
  EXPECT_EQ(model.DrawSubsets(harness_.device, TRUE, TRUE), E_FAIL);
  EXPECT_EQ(CMeshModel("empty").CreateDeviceMesh(harness_.device), E_FAIL);
}

TEST_F(MeshModelTest, PassesTakeSubsetsByDiffuseAlpha) {
  CMeshModel model("m");
  // Nothing in this test calls ReleaseAll, so the count in TearDown also relies on the model's
  // destructor, which runs when the test body ends.
  ASSERT_EQ(model.LoadFromFile(harness_.device, "passes.x"), S_OK);
  ASSERT_EQ(model.CreateDeviceMesh(harness_.device), S_OK);
  // Alpha 1.0 opaque only, 0.5 translucent only, 1.5 in both passes.
  EXPECT_EQ(DrawCounts(model, TRUE, FALSE), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(DrawCounts(model, FALSE, TRUE), (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(DrawCounts(model, TRUE, TRUE), (std::vector<int>{1, 1, 2}));
  // Without materials every subset is drawn once, whatever its alpha.
  model.useMaterials = FALSE;
  EXPECT_EQ(DrawCounts(model, TRUE, TRUE), (std::vector<int>{1, 1, 1}));
}

TEST_F(MeshModelTest, AnUnreadableShapeReportsTheLoadersFailure) {
  CMeshModel model("m");
  // Failed HRESULTs are negative, so the test accepts whichever failure code the loader gives.
  EXPECT_LT(model.LoadFromFile(harness_.device, "no-such-shape.x"), 0);
  EXPECT_EQ(model.materialCount, 0u);
  EXPECT_EQ(model.systemMesh, nullptr);
}

}  // namespace
