// The committed fixtures in every form (text, binary with 32- and 64-bit
// floats, both compressed forms) load to the same mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fixture_scenes.h"
#include "mesh_test_util.h"

namespace vx::testing {
namespace {

// Loads the fixture files and checks that the way a scene is stored does not change the mesh that
// comes out. The text form is the reference, and the other four forms are compared with it field
// by field. The cube's actual content is checked on one compressed form, and the equality test
// carries that result over to the rest. A last test goes through the public file call with a drive
// letter and backslashes.
void ExpectSameMesh(const Loaded& a, const Loaded& b, const std::string& what) {
  // The loop below indexes both lists, so unequal sizes must stop here. ASSERT leaves just this
  // helper; the calling test goes on to the next form.
  ASSERT_EQ(a.vertices.size(), b.vertices.size()) << what;
  // The comparison is bit for bit, with no tolerance: even 0.0 against -0.0 would count as a
  // difference, and 64-bit floats must narrow to the same 32-bit values.
  for (std::size_t i = 0; i < a.vertices.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(Vertex)), 0)
        << what << ": vertex " << i;
  EXPECT_EQ(a.fvf, b.fvf) << what;
  EXPECT_EQ(a.indices, b.indices) << what;
  EXPECT_EQ(a.attributes, b.attributes) << what;
  ASSERT_EQ(a.materials.size(), b.materials.size()) << what;
  for (std::size_t i = 0; i < a.materials.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a.materials[i].material, &b.materials[i].material, sizeof(D3DMATERIAL8)),
              0)
        << what << ": material " << i;
    EXPECT_EQ(a.materials[i].texture, b.materials[i].texture) << what;
  }
}

TEST(XFileForms, CommittedFixturesAreWhatTheGeneratorWrites) {
  for (const Fixture& f : AllFixtures())
    EXPECT_EQ(ReadFileBytes(FixturePath(f.fileName)), f.bytes)
        << f.fileName << " is stale: run fixturegen tests/d3dx8/fixtures";
}

TEST(XFileForms, EveryFormLoadsToTheSameMesh) {
  for (const char* scene : {"cube", "plain"}) {
    const std::string base = scene;
    const Loaded text = LoadX(ReadFileBytes(FixturePath(base + "_text.x")));
    ASSERT_EQ(text.hr, S_OK) << scene;
    for (const char* form : {"_bin32.x", "_bin64.x", "_tzip.x", "_bzip.x"}) {
      const Loaded other = LoadX(ReadFileBytes(FixturePath(base + form)));
      ASSERT_EQ(other.hr, S_OK) << base + form;
      ExpectSameMesh(text, other, base + form);
    }
  }
}

TEST(XFileForms, CubeFixtureContent) {
  const Loaded m = LoadX(ReadFileBytes(FixturePath("cube_bzip.x")));
  ASSERT_EQ(m.hr, S_OK);
  EXPECT_EQ(m.fvf, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // Every corner of the cube meets three sides with three normals.
  EXPECT_EQ(m.vertices.size(), 24u);
  // Six sides of two triangles with three corners each.
  EXPECT_EQ(m.indices.size(), 36u);
  EXPECT_EQ(m.options & D3DXMESH_32BIT, 0u);
  for (const Vertex& v : m.vertices) {
    EXPECT_TRUE(v.position[2] == 1.0f || v.position[2] == 3.0f);  // moved +2 in z
    // For a unit normal this sum is 1 just when it lies along an axis; a diagonal one such as
    // (0.707, 0.707, 0) would give 1.414.
    EXPECT_FLOAT_EQ(std::fabs(v.normal[0]) + std::fabs(v.normal[1]) + std::fabs(v.normal[2]), 1);
  }
  // Colour floats round to the nearest byte: 0.1 -> 0x1a, 0.3 -> 0x4d.
  EXPECT_EQ(m.vertices[0].color, 0xFF1A4D00u);
  EXPECT_EQ(m.vertices[7].color, 0xFF1A4DFFu);
  EXPECT_FLOAT_EQ(m.vertices[4].uv[0], 0.5f);
  EXPECT_FLOAT_EQ(m.vertices[4].uv[1], 0.5f);
  // One entry per triangle: the first six use material 0, the last six material 1.
  const std::vector<DWORD> attributes = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(m.attributes, attributes);

  ASSERT_EQ(m.materials.size(), 2u);
  const D3DMATERIAL8& shiny = m.materials[0].material;
  EXPECT_EQ(m.materials[0].texture, "shiny.bmp");
  EXPECT_FLOAT_EQ(shiny.Diffuse.r, 1);
  EXPECT_FLOAT_EQ(shiny.Diffuse.a, 1);
  EXPECT_FLOAT_EQ(shiny.Power, 10);
  // A .x material stores specular and emissive colours without alpha and has no ambient colour, so
  // these values are supplied by the loader.
  EXPECT_FLOAT_EQ(shiny.Specular.a, 1);
  EXPECT_FLOAT_EQ(shiny.Emissive.a, 1);
  EXPECT_FLOAT_EQ(shiny.Ambient.a, 1);
  EXPECT_FLOAT_EQ(shiny.Ambient.r, 0);
  const D3DMATERIAL8& blue = m.materials[1].material;
  EXPECT_FALSE(m.materials[1].hasTexture);
  EXPECT_FLOAT_EQ(blue.Diffuse.b, 1);
  EXPECT_FLOAT_EQ(blue.Diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(blue.Specular.r, 0.25f);
  EXPECT_FLOAT_EQ(blue.Emissive.g, 0.125f);
}

TEST(XFileForms, LoadsFromAFileWithAWindowsStylePath) {
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  std::string path = FixturePath("plain_text.x");
  for (char& c : path)
    if (c == '/') c = '\\';
  path = "C:" + path;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, &materials,
                              &count, &mesh),
            S_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  EXPECT_EQ(count, 1u);
  materials->Release();
  mesh->Release();
  // The pointer still holds the released mesh here, so finding it null afterwards shows that a
  // failed load clears it.
  EXPECT_LT(D3DXLoadMeshFromX("/nonexistent/shape.x", D3DXMESH_SYSTEMMEM, nullptr, nullptr,
                              &materials, &count, &mesh),
            0);
  EXPECT_EQ(mesh, nullptr);
}

}  // namespace
}  // namespace vx::testing
