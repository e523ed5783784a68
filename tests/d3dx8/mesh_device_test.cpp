// The mesh on the reference device: a system-memory mesh cloned into the
// device's default pool, and DrawSubset drawing exactly its subset's faces.
#include <d3d8/live_objects.h>
#include <gtest/gtest.h>

#include "device_harness.h"
#include "mesh_test_util.h"
#include "xwriter.h"

namespace vx::testing {
namespace {

// Two white quads at z = 5: the right one (material 1) comes first in the
// file, the left one (material 0) second, so the clone has to sort them.
const char kTwoQuads[] =
    "Mesh { 8; 0.5;-1;5;, 2;-1;5;, 2;1;5;, 0.5;1;5;, -2;-1;5;, -0.5;-1;5;, -0.5;1;5;, -2;1;5;;\n"
    " 2; 4;0,1,2,3;, 4;4,5,6,7;;\n"
    " MeshVertexColors { 8; 0;1;1;1;1;;, 1;1;1;1;1;;, 2;1;1;1;1;;, 3;1;1;1;1;;, 4;1;1;1;1;;,\n"
    "   5;1;1;1;1;;, 6;1;1;1;1;;, 7;1;1;1;1;;; }\n"
    " MeshMaterialList { 2; 2; 1,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n"
    "   Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }";

// The fixture opens a device, loads the quads once into system memory with no adjacency wanted,
// and leaves each test to clone or reload them. The device pointer is borrowed from the harness,
// which is a member and so outlives the releases in TearDown.
class MeshDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::DeviceSpec spec;
    // No depth buffer is asked for, so the clear in Draw touches the colour target alone and the
    // quads need no depth state.
    spec.depthFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(harness_.Open(spec), S_OK);
    device_ = harness_.device;
    const std::string bytes = TextX(kTwoQuads);
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM,
                                        device_, nullptr, &materials_, &count_, &system_),
              S_OK);
  }
  // Runs even when an assertion in SetUp failed, so either pointer may still be null here.
  void TearDown() override {
    if (system_) system_->Release();
    if (materials_) materials_->Release();
  }

  // Which of the 16 columns of the middle row are lit after drawing.
  std::string Draw(ID3DXMesh* mesh, std::initializer_list<DWORD> subsets) {
    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    D3DXMATRIX projection;
    // A 90 degree field of view with aspect 1 makes the projected x simply x / z, so a column is
    // (x / 5 + 1) * 8 on the 16-pixel row. The left quad, -2 to -0.5, covers 4.8 to 7.2 and lights
    // columns 5 to 7; the right one, 0.5 to 2, covers 8.8 to 11.2 and lights 9 to 11.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1, 1, 100);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    // Without lighting the white vertex colours reach the first texture stage unchanged, and that
    // stage passes them on without needing a texture.
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device_->BeginScene();
    for (DWORD s : subsets) EXPECT_EQ(mesh->DrawSubset(s), S_OK) << "subset " << s;
    device_->EndScene();
    const std::vector<std::uint32_t> pixels = harness_.ReadBackBuffer();
    std::string row;
    // Row 8 lies inside both quads, which span 6.4 to 9.6 vertically. The mask drops alpha,
    // because the clear colour is opaque black and would otherwise count as lit.
    for (int x = 0; x < 16; ++x) row += (pixels[8 * 16 + x] & 0xFFFFFF) ? '#' : '.';
    return row;
  }

  testsupport::DeviceHarness harness_;
  IDirect3DDevice8* device_ = nullptr;
  ID3DXMesh* system_ = nullptr;
  ID3DXBuffer* materials_ = nullptr;
  DWORD count_ = 0;
};

TEST_F(MeshDeviceTest, CloneLivesInTheDefaultPoolAndDrawsOneSubsetAtATime) {
  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(system_->GetDevice(&owner), S_OK);
  EXPECT_EQ(owner, device_);
  // GetDevice adds a reference for the caller, so it is given back at once.
  owner->Release();
  EXPECT_EQ(system_->DrawSubset(0), D3DERR_INVALIDCALL);  // plain memory draws nothing

  ID3DXMesh* clone = nullptr;
  // Options of 0 ask for neither system memory, the managed pool nor 32-bit indices, which is what
  // the pool and index format checks below rely on.
  ASSERT_EQ(system_->CloneMeshFVF(0, system_->GetFVF(), device_, &clone), S_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(clone->GetVertexBuffer(&vb), S_OK);
  D3DVERTEXBUFFER_DESC vd{};
  vb->GetDesc(&vd);
  EXPECT_EQ(vd.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(vd.FVF, D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Eight vertices of 16 bytes: 12 for the position and 4 for the diffuse colour.
  EXPECT_EQ(vd.Size, 8u * 16u);
  vb->Release();
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(clone->GetIndexBuffer(&ib), S_OK);
  D3DINDEXBUFFER_DESC id{};
  ib->GetDesc(&id);
  EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  ib->Release();

  EXPECT_EQ(Draw(clone, {0}), ".....###........");
  EXPECT_EQ(Draw(clone, {1}), ".........###....");
  EXPECT_EQ(Draw(clone, {0, 1}), ".....###.###....");
  EXPECT_EQ(Draw(clone, {7}), "................");  // no faces carry it
  clone->Release();
}

TEST_F(MeshDeviceTest, ManagedLoadGoesStraightIntoDeviceBuffers) {
  const std::string bytes = TextX(kTwoQuads);
  ID3DXMesh* mesh = nullptr;
  // The adjacency, material and count outputs are all null here, so this also covers a caller that
  // wants nothing but the mesh.
  ASSERT_EQ(D3DXLoadMeshFromXInMemory(reinterpret_cast<const BYTE*>(bytes.data()),
                                      static_cast<DWORD>(bytes.size()), D3DXMESH_MANAGED, device_,
                                      nullptr, nullptr, nullptr, &mesh),
            S_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
  D3DVERTEXBUFFER_DESC vd{};
  vb->GetDesc(&vd);
  EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);
  vb->Release();
  // A clone of a device mesh reads its geometry back from the buffers.
  ID3DXMesh* copy = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &copy), S_OK);
  Loaded read;
  ReadMesh(copy, &read);
  // Fatal, because the next line indexes the vertices. Sorting moves faces only: vertex 1 is still
  // the file's second one, at x = 2, while the attributes go from 1, 1, 0, 0 to 0, 0, 1, 1.
  ASSERT_EQ(read.vertices.size(), 8u);
  EXPECT_FLOAT_EQ(read.vertices[1].position[0], 2);
  EXPECT_EQ(read.attributes, (std::vector<DWORD>{0, 0, 1, 1}));  // sorted by the clone
  copy->Release();
  mesh->Release();
}

}  // namespace
}  // namespace vx::testing
