// Building the merged mesh: frame transforms, normal splitting,
// triangulation, vertex formats, materials and the default material.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mesh_test_util.h"
#include "xwriter.h"

namespace vx::testing {
namespace {

// A triangle at the origin in the xy plane.
const char kTriangle[] = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

// The offsets sit in the last four numbers of the matrix, as row-vector maths needs: a point
// (0,0,0) comes out as (x,y,z). The trailing newline lets callers join the result straight to a
// mesh or to another frame.
std::string Translate(float x, float y, float z) {
  return "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," +
         std::to_string(y) + "," + std::to_string(z) + ",1;; }\n";
}

// Takes one z per triangle by stepping three vertices at a time. That works because each kTriangle
// lies flat and adds exactly three vertices, so all corners of a triangle share one z and the list
// follows merge order.
std::vector<float> Zs(const Loaded& m) {
  std::vector<float> zs;
  for (std::size_t i = 0; i < m.vertices.size(); i += 3) zs.push_back(m.vertices[i].position[2]);
  return zs;
}

// A matrix acts on the meshes after it in its frame, not on those before, and a second matrix adds
// to the first: the three meshes of the first case land at 0, 0+2=2 and 2+3=5. In the nested case
// the inner mesh gets 1+2=3, and the mesh after the inner frame closes is back to 1.
TEST(XFileMerge, FrameTransformsApplyToWhatFollowsThem) {
  const struct {
    const char* name;
    std::string body;
    std::vector<float> zs;
  } cases[] = {
      {"mesh, +2, mesh, +3, mesh",
       "Frame {" + std::string(kTriangle) + Translate(0, 0, 2) + kTriangle + Translate(0, 0, 3) +
           kTriangle + "}",
       {0, 2, 5}},
      {"nested frames add up",
       "Frame {" + Translate(0, 0, 1) + "Frame {" + Translate(0, 0, 2) + kTriangle + "} " +
           kTriangle + "}",
       {3, 1}},
      {"top-level meshes are untransformed", std::string(kTriangle) + kTriangle, {0, 0}},
      {"meshes merge in file order",
       "Frame {" + Translate(0, 0, 7) + kTriangle + "}" + kTriangle,
       {7, 0}},
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(TextX(c.body));
    ASSERT_EQ(m.hr, S_OK) << c.name;
    EXPECT_EQ(Zs(m), c.zs) << c.name;
    // Three indices per mesh, since each one holds a single triangle; the first case therefore
    // expects nine.
    EXPECT_EQ(m.indices.size(), c.zs.size() * 3) << c.name;
  }
}

TEST(XFileMerge, ChildTransformAppliesBeforeTheParents) {
  // p * M_child * M_parent: translate +1 in x, then scale by 2.
  const std::string body =
      "Frame { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
      "Frame { " +
      Translate(1, 0, 0) + kTriangle + "} }";
  const Loaded m = LoadX(TextX(body));
  ASSERT_EQ(m.hr, S_OK);
  // Corner 0 starts at x=0 and becomes (0+1)*2=2. In the opposite order it would be 0*2+1=1, so
  // this value alone tells the two orders apart.
  EXPECT_FLOAT_EQ(m.vertices[0].position[0], 2);
  // (1+1)*2=4, where the opposite order would give 3.
  EXPECT_FLOAT_EQ(m.vertices[1].position[0], 4);
  EXPECT_FLOAT_EQ(m.vertices[2].position[1], 2);
}

// One normal along x is used at all three corners. The first matrix stretches it to (2,0,0), which
// must be brought back to length 1, and its offset of 5,5,5 must not reach the normal, or y and z
// would stop being 0. The second matrix has (0,1,0) as its first row, so x turns into y.
TEST(XFileMerge, NormalsTurnWithTheFrameAndStayUnitLength) {
  const char* mesh =
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
      " MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; } }";
  const struct {
    const char* matrix;
    float nx, ny;
  } cases[] = {
      {"2,0,0,0, 0,1,0,0, 0,0,1,0, 5,5,5,1", 1, 0},   // scaled: renormalised
      {"0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1", 0, 1},  // quarter turn about z
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(
        TextX(std::string("Frame { FrameTransformMatrix { ") + c.matrix + ";; }\n" + mesh + "}"));
    ASSERT_EQ(m.hr, S_OK) << c.matrix;
    for (const Vertex& v : m.vertices) {
      EXPECT_NEAR(v.normal[0], c.nx, 1e-6f) << c.matrix;
      EXPECT_NEAR(v.normal[1], c.ny, 1e-6f) << c.matrix;
      EXPECT_NEAR(v.normal[2], 0, 1e-6f) << c.matrix;
    }
  }
}

// A position keeps its own slot for the first normal that reaches it, and a later, different
// normal gets a copy appended after the four originals. In the second case face 0 claims slots 0,
// 1 and 2 with +z; face 1 then needs -z at positions 0 and 2, which become copies 4 and 5, while
// position 3 is still unclaimed and takes -z in place. That gives 4,5,3.
TEST(XFileMerge, VerticesSplitWhereNormalsDiffer) {
  // Triangles over four positions; the normals' own faces pick the normals.
  const char* positions = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;";
  const char* twoFaces = "2; 3;0,1,2;, 3;0,2,3;;";
  // The third face returns to position 0 with the normal index that already made copy 4, so its
  // corners 0,3,1 resolve to 4,3,1 and the vertex count stays at six.
  const char* threeFaces = "3; 3;0,1,2;, 3;0,2,3;, 3;0,3,1;;";
  const struct {
    const char* name;
    const char* faces;
    const char* normals;
    std::vector<std::uint32_t> indices;
    std::vector<float> vertexNz;  // z of each vertex's normal, in slot order
  } cases[] = {
      {"shared normals keep four vertices",
       twoFaces,
       "1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;;",
       {0, 1, 2, 0, 2, 3},
       {1, 1, 1, 1}},
      {"a different normal copies the position, in face-then-corner order",
       twoFaces,
       "2; 0;0;1;, 0;0;-1;; 2; 3;0,0,0;, 3;1,1,1;;",
       {0, 1, 2, 4, 5, 3},
       {1, 1, 1, -1, -1, -1}},
      {"equal normal values under different indices do not split",
       twoFaces,
       "2; 0;0;1;, 0;0;1;; 2; 3;0,0,0;, 3;1,1,1;;",
       {0, 1, 2, 0, 2, 3},
       {1, 1, 1, 1}},
      {"corners with the same position and normal share one copy",
       threeFaces,
       "2; 0;0;1;, 0;0;-1;; 3; 3;0,0,0;, 3;1,1,1;, 3;1,1,0;;",
       {0, 1, 2, 4, 5, 3, 4, 3, 1},
       {1, 1, 1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    const Loaded m =
        LoadX(TextX(std::string("Mesh { ") + positions + c.faces + " MeshNormals { " + c.normals +
                    " }\n" + "MeshTextureCoords { 4; 0;0;, 0.25;0;, 0.5;0;, 0.75;0;; } }"));
    ASSERT_EQ(m.hr, S_OK) << c.name;
    EXPECT_EQ(m.indices, c.indices) << c.name;
    // Must stop the test on a mismatch, because the loop below indexes vertexNz by vertex number.
    ASSERT_EQ(m.vertices.size(), c.vertexNz.size()) << c.name;
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
      EXPECT_EQ(m.vertices[i].normal[2], c.vertexNz[i]) << c.name << ": vertex " << i;
    // A copy keeps its position's coordinates.
    for (std::size_t i = 4; i < m.vertices.size(); ++i) {
      const Vertex& copy = m.vertices[i];
      bool matched = false;
      // Position and u have to match the same original j. Each of the four originals has its own u
      // (0, 0.25, 0.5, 0.75), so a copy that took its coordinates from another vertex finds no
      // match.
      for (std::size_t j = 0; j < 4; ++j)
        matched |= copy.position[0] == m.vertices[j].position[0] &&
                   copy.position[1] == m.vertices[j].position[1] &&
                   copy.uv[0] == m.vertices[j].uv[0];
      EXPECT_TRUE(matched) << c.name << ": copy " << i;
    }
  }
}

// A face of n corners gives n-2 triangles fanned from its first corner: 0,1,2,3,4 becomes (0,1,2),
// (0,2,3), (0,3,4). All three carry the face's material 1. The two-corner face uses up its own
// entry in the material list although it yields no triangle, and the last face keeps its corner
// order 5,0,1.
TEST(XFileMerge, PolygonsBecomeFansKeepingOrderAndMaterial) {
  const Loaded m =
      LoadX(TextX("Mesh { 6; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;, 5;5;5;;\n"
                  " 3; 5;0,1,2,3,4;, 2;0,5;, 3;5,0,1;;\n"
                  " MeshMaterialList { 2; 3; 1,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n"
                  "   Material { 0;0;0;1;; 0; 0;0;0;; 0;0;0;; } } }"));
  ASSERT_EQ(m.hr, S_OK);
  // The two-corner face adds nothing.
  const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 0, 1};
  EXPECT_EQ(m.indices, indices);
  const std::vector<DWORD> attributes = {1, 1, 1, 0};
  EXPECT_EQ(m.attributes, attributes);
}

TEST(XFileMerge, VertexFormatFollowsTheData) {
  const struct {
    const char* children;
    DWORD fvf;
  } cases[] = {
      {"", D3DFVF_XYZ},
      {"MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }", D3DFVF_XYZ | D3DFVF_NORMAL},
      {"MeshVertexColors { 1; 2; 1;0;0;1;;; }", D3DFVF_XYZ | D3DFVF_DIFFUSE},
      {"MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }", D3DFVF_XYZ | D3DFVF_TEX1},
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(
        TextX(std::string("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ") + c.children + " }"));
    ASSERT_EQ(m.hr, S_OK) << c.children;
    // The whole format word is compared, so a flag for data the mesh does not have fails as well
    // as a missing one.
    EXPECT_EQ(m.fvf, c.fvf) << c.children;
  }
  // Listed colours land on their vertex; the others stay white.
  const Loaded m = LoadX(TextX(
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshVertexColors { 1; 2; 1;0;0;1;;; } }"));
  ASSERT_EQ(m.hr, S_OK);
  // The file lists red, green, blue, alpha as 1;0;0;1 for vertex 2, while the packed colour has
  // alpha in the top byte: FF, FF, 00, 00.
  EXPECT_EQ(m.vertices[2].color, 0xFFFF0000u);
  EXPECT_EQ(m.vertices[0].color, 0xFFFFFFFFu);
}

// The switch depends on the vertex count, not on the largest index. With 65536 vertices the
// highest index is 65535, which would still fit in sixteen bits, yet 32-bit indices are expected;
// 65535 vertices must stay at sixteen.
TEST(XFileMerge, IndicesWidenPastSixteenBits) {
  for (const std::uint32_t count : {65535u, 65536u}) {
    std::string body = "Mesh { " + std::to_string(count) + ";";
    // The last vertex needs a second semicolon to close the array; the others end in a comma.
    for (std::uint32_t i = 0; i < count; ++i) body += i + 1 < count ? "0;0;0;," : "0;0;0;;";
    body += " 1; 3;0,1," + std::to_string(count - 1) + ";; }";
    const Loaded m = LoadX(TextX(body));
    ASSERT_EQ(m.hr, S_OK) << count;
    EXPECT_EQ((m.options & D3DXMESH_32BIT) != 0, count > 65535) << count;
    // The third corner names the last vertex, so an index cut short on the way would show here.
    EXPECT_EQ(m.indices[2], count - 1) << count;
  }
}

// Members of a material without its braces, so that callers can name it or append children:
// diffuse with alpha, power 8, specular, emissive.
const char kRed[] = "1;0;0;1;; 8; 0.5;0.5;0.5;; 0.25;0.25;0.25;;";

// The mesh reaches its three materials by name, by guid and inline. Each is told apart by a value
// the other two lack: the texture name, an alpha of 0.25 and a power of 2.
TEST(XFileMerge, MaterialsFollowTheListOrderAndResolveReferences) {
  const std::string body = std::string("Material Red { ") + kRed +
                           " TextureFilename { \"red.png\"; } }\n"
                           "Material Unused { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }\n"
                           "Material Tagged { <11111111-2222-3333-4444-555566667777> 0;0;1;0.25;; "
                           "0; 0;0;0;; 0;0;0;; }\n"
                           "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;2,1,0;;\n"
                           " MeshMaterialList { 3; 1; 2;;\n"
                           "  { Red } { <11111111-2222-3333-4444-555566667777> }\n"
                           "  Material { 0.5;0.5;0.5;1;; 2; 1;1;1;; 0;0;0;; } } }";
  const Loaded m = LoadX(TextX(body));
  ASSERT_EQ(m.hr, S_OK);
  ASSERT_EQ(m.materials.size(), 3u);  // the unreferenced one is not returned
  EXPECT_EQ(m.materials[0].texture, "red.png");
  EXPECT_FLOAT_EQ(m.materials[0].material.Diffuse.r, 1);
  EXPECT_FLOAT_EQ(m.materials[0].material.Specular.r, 0.5f);
  EXPECT_FLOAT_EQ(m.materials[0].material.Emissive.r, 0.25f);
  EXPECT_FLOAT_EQ(m.materials[1].material.Diffuse.a, 0.25f);
  EXPECT_FLOAT_EQ(m.materials[2].material.Power, 2);
  // A face list shorter than the faces repeats its last entry.
  const std::vector<DWORD> attributes = {2, 2};
  EXPECT_EQ(m.attributes, attributes);
}

// The default is grey diffuse and specular with alpha 0, the other fields zero. Comparing bytes
// covers all four components at once, alpha included, which the next material test relies on to
// recognise this record.
TEST(XFileMerge, DefaultMaterialWithoutAnyMaterials) {
  const Loaded m = LoadX(TextX(kTriangle));
  ASSERT_EQ(m.hr, S_OK);
  ASSERT_EQ(m.materials.size(), 1u);
  const D3DMATERIAL8& d = m.materials[0].material;
  EXPECT_FALSE(m.materials[0].hasTexture);
  const D3DCOLORVALUE grey = {0.5f, 0.5f, 0.5f, 0}, none = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&d.Diffuse, &grey, sizeof grey), 0);
  EXPECT_EQ(std::memcmp(&d.Specular, &grey, sizeof grey), 0);
  EXPECT_EQ(std::memcmp(&d.Ambient, &none, sizeof none), 0);
  EXPECT_EQ(std::memcmp(&d.Emissive, &none, sizeof none), 0);
  EXPECT_EQ(d.Power, 0);
  EXPECT_EQ(m.attributes, std::vector<DWORD>{0});
}

// Each list is appended, and its face entries shift by the number of records before it. The first
// mesh's local 0 stays 0, the second takes the default at 1, the third's local 0 becomes 2, and
// the fourth goes back to the default at 1 instead of adding another.
TEST(XFileMerge, MaterialListsOfMergedMeshesFollowEachOther) {
  const std::string withList = std::string(
                                   "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                                   " MeshMaterialList { 1; 1; 0;; Material { ") +
                               kRed + " } } }\n";
  const Loaded m = LoadX(TextX(withList + kTriangle + withList + kTriangle));
  ASSERT_EQ(m.hr, S_OK);
  // Red, the one default record shared by meshes without a list, red again.
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_FLOAT_EQ(m.materials[0].material.Diffuse.r, 1);
  // Alpha 0 marks the default record, because kRed has a diffuse alpha of 1.
  EXPECT_FLOAT_EQ(m.materials[1].material.Diffuse.a, 0);
  EXPECT_FLOAT_EQ(m.materials[2].material.Diffuse.r, 1);
  const std::vector<DWORD> attributes = {0, 1, 2, 1};
  EXPECT_EQ(m.attributes, attributes);
}

// Zero counts followed by empty arrays are valid input, and the triangle after them must still
// load with its three vertices and a single default material.
TEST(XFileMerge, EmptyMeshAddsNothing) {
  const Loaded m = LoadX(TextX(std::string("Mesh { 0;; 0;; }\n") + kTriangle));
  ASSERT_EQ(m.hr, S_OK);
  EXPECT_EQ(m.vertices.size(), 3u);
  EXPECT_EQ(m.materials.size(), 1u);
}

}  // namespace
}  // namespace vx::testing
