// The mesh and buffer objects without a device: counts, cloning into other
// vertex formats with faces sorted by attribute, adjacency, reference counts.
#include <d3d8/live_objects.h>
#include <gtest/gtest.h>

#include "mesh_test_util.h"
#include "xwriter.h"

namespace vx::testing {
namespace {

// Four triangles over six positions, materials 1, 0, 1, 0.
const char kStrip[] =
    "Mesh { 6; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;, 2;0;0;, 2;1;0;;\n"
    " 4; 3;0,1,2;, 3;1,3,2;, 3;1,4,3;, 3;4,5,3;;\n"
    " MeshMaterialList { 2; 4; 1,0,1,0;;\n"
    "  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
    "  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"g.bmp\"; } } } }";

// Loads a mesh with no device and holds one reference to each of the three objects until the end
// of the scope. The result is kept in hr because a constructor cannot use the fatal assertions, so
// tests check it before touching the pointers.
struct Objects {
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  DWORD count = 0;
  HRESULT hr = E_FAIL;
  explicit Objects(const std::string& bytes) {
    hr = D3DXLoadMeshFromXInMemory(reinterpret_cast<const BYTE*>(bytes.data()),
                                   static_cast<DWORD>(bytes.size()), D3DXMESH_SYSTEMMEM, nullptr,
                                   &adjacency, &materials, &count, &mesh);
  }
  // A failed load can leave pointers null, so each is tested before its release.
  ~Objects() {
    if (mesh) mesh->Release();
    if (materials) materials->Release();
    if (adjacency) adjacency->Release();
  }
};

TEST(MeshObject, SystemMemoryMeshWithoutDevice) {
  // The inner block ends the life of the loaded objects before the count is compared again;
  // without it they would still be alive at the last check.
  const long before = vx::LiveObjectCount();
  {
    Objects o(TextX(kStrip));
    ASSERT_EQ(o.hr, S_OK);
    // One mesh, one material buffer and one adjacency buffer.
    EXPECT_EQ(vx::LiveObjectCount() - before, 3);
    EXPECT_EQ(o.mesh->GetNumVertices(), 6u);
    EXPECT_EQ(o.mesh->GetNumFaces(), 4u);
    EXPECT_EQ(o.mesh->GetOptions(), D3DXMESH_SYSTEMMEM);
    EXPECT_EQ(o.mesh->GetFVF(), D3DFVF_XYZ);
    // A deliberately wrong non-null value: it shows that the failing call writes null rather than
    // leaving the output alone.
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
    EXPECT_LT(o.mesh->GetDevice(&device), 0);
    EXPECT_EQ(device, nullptr);
    // Geometry in plain memory draws nothing: only a device clone can.
    EXPECT_EQ(o.mesh->DrawSubset(0), D3DERR_INVALIDCALL);
    // The texture name lives in the material buffer itself.
    ASSERT_EQ(o.count, 2u);
    auto* records = static_cast<D3DXMATERIAL*>(o.materials->GetBufferPointer());
    const char* begin = static_cast<const char*>(o.materials->GetBufferPointer());
    EXPECT_EQ(records[0].pTextureFilename, nullptr);
    ASSERT_NE(records[1].pTextureFilename, nullptr);
    EXPECT_STREQ(records[1].pTextureFilename, "g.bmp");
    // The name has to start after the two material records and end, with its terminator, inside
    // the buffer: "g.bmp" takes 6 bytes. It is therefore valid only until the buffer is released.
    EXPECT_GE(records[1].pTextureFilename, begin + 2 * sizeof(D3DXMATERIAL));
    EXPECT_LE(records[1].pTextureFilename + 6, begin + o.materials->GetBufferSize());
    // Neighbours across shared edges, none across open ones.
    ASSERT_EQ(o.adjacency->GetBufferSize(), 4 * 3 * sizeof(DWORD));
    // Three entries per face, one for each edge from a corner to the next. Face 0 is 0, 1, 2: edge
    // 0-1 is open, edge 1-2 is shared with face 1, and edge 2-0 is open, giving none, 1, none.
    const auto* adj = static_cast<const DWORD*>(o.adjacency->GetBufferPointer());
    const std::vector<DWORD> expected = {0xFFFFFFFFu, 1, 0xFFFFFFFFu, 2,           0xFFFFFFFFu, 0,
                                         0xFFFFFFFFu, 3, 1,           0xFFFFFFFFu, 0xFFFFFFFFu, 2};
    EXPECT_EQ(std::vector<DWORD>(adj, adj + 12), expected);
  }
  EXPECT_EQ(vx::LiveObjectCount(), before);
}

TEST(MeshObject, CloneSortsFacesIntoContiguousSubsets) {
  Objects o(TextX(kStrip));
  ASSERT_EQ(o.hr, S_OK);
  // A start value the call has to overwrite, so the 0 expected below cannot be left over.
  DWORD ranges = 99;
  EXPECT_EQ(o.mesh->GetAttributeTable(nullptr, &ranges), S_OK);
  EXPECT_EQ(ranges, 0u);  // the loaded mesh keeps the file's face order

  ID3DXMesh* clone = nullptr;
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  ASSERT_EQ(o.mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, fvf, nullptr, &clone), S_OK);
  Loaded c;
  ReadMesh(clone, &c);
  EXPECT_EQ(c.fvf, fvf);
  EXPECT_NE(c.options & D3DXMESH_32BIT, 0u);
  const std::vector<DWORD> attributes = {0, 0, 1, 1};
  EXPECT_EQ(c.attributes, attributes);
  // The sort is stable: attributes 1, 0, 1, 0 put faces 1 and 3 first, then 0 and 2, each with its
  // corners in the old order. The indices keep their values because the vertices are not moved.
  const std::vector<std::uint32_t> indices = {1, 3, 2, 4, 5, 3, 0, 1, 2, 1, 4, 3};
  EXPECT_EQ(c.indices, indices);
  EXPECT_FLOAT_EQ(c.vertices[5].position[0], 2);
  EXPECT_EQ(c.vertices[5].normal[2], 0);  // components the source lacks start at zero

  D3DXATTRIBUTERANGE table[2];
  // The count still holds 0 from the earlier query, so it works as an output here and not as the
  // capacity of the table.
  ASSERT_EQ(clone->GetAttributeTable(table, &ranges), S_OK);
  ASSERT_EQ(ranges, 2u);
  EXPECT_EQ(table[0].AttribId, 0u);
  EXPECT_EQ(table[0].FaceStart, 0u);
  EXPECT_EQ(table[0].FaceCount, 2u);
  // A vertex range spans the lowest to the highest index used. Subset 0 uses 1 to 5, so it starts
  // at 1 and counts 5; subset 1 uses 0 to 4. The two ranges overlap, since the subsets share
  // vertices.
  EXPECT_EQ(table[0].VertexStart, 1u);
  EXPECT_EQ(table[0].VertexCount, 5u);
  EXPECT_EQ(table[1].AttribId, 1u);
  EXPECT_EQ(table[1].FaceStart, 2u);
  EXPECT_EQ(table[1].VertexStart, 0u);
  EXPECT_EQ(table[1].VertexCount, 5u);
  clone->Release();

  // The refused format must also clear the output, which still holds the address of the clone
  // released above.
  EXPECT_EQ(o.mesh->CloneMeshFVF(0, D3DFVF_XYZRHW, nullptr, &clone), D3DERR_INVALIDCALL);
  EXPECT_EQ(clone, nullptr);
}

TEST(MeshObject, BufferCreation) {
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateBuffer(10, &buffer), S_OK);
  EXPECT_EQ(buffer->GetBufferSize(), 10u);
  const auto* p = static_cast<const unsigned char*>(buffer->GetBufferPointer());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  // AddRef and Release return the new count, so the creation reference plus this one make 2, and
  // the second release below destroys the buffer.
  EXPECT_EQ(buffer->AddRef(), 2u);
  EXPECT_EQ(buffer->Release(), 1u);
  EXPECT_EQ(buffer->Release(), 0u);
  EXPECT_EQ(D3DXCreateBuffer(1, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace vx::testing
