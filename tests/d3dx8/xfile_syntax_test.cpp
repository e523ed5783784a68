// The file's own rules: header, separators, comments, number spellings,
// declared templates (members, sized arrays, restrictions) and skipping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh_test_util.h"
#include "xwriter.h"

namespace vx::testing {
namespace {

// A well-formed body that the cases put after the header or declaration under test, so that a
// refused load points to what comes before it. The tests wrap such bodies with TextX, or build
// tokens with XWriter, and judge LoadX mainly by its result code, looking into the mesh only where
// a value proves how the input was read.
const char kTriangle[] = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

// The header is sixteen characters: the magic, a version of 0302 or 0303, the format, and a float
// size of 0032 or 0064. Letter case counts in both magic and format. In the 003 case the header is
// one character short, so the newline falls into the sixteenth place.
TEST(XFileSyntax, Headers) {
  const struct {
    const char* header;
    bool ok;
  } cases[] = {
      {"xof 0302txt 0032", true},  {"xof 0303txt 0064", true},  {"XOF 0303txt 0032", false},
      {"xof 0304txt 0032", false}, {"xof 0303TXT 0032", false}, {"xof 0303txt 0016", false},
      {"xof 0303txt 003", false},  {"xof 0303bun 0032", false},
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(std::string(c.header) + "\n" + kTriangle);
    EXPECT_EQ(SUCCEEDED(m.hr), c.ok) << c.header;
    // A refusal must also carry the invalid-data code, not just any failure.
    if (!c.ok) {
      EXPECT_EQ(m.hr, D3DXERR_INVALIDDATA) << c.header;
    }
  }
  EXPECT_EQ(LoadX("xof 0303txt 0032\n").hr, D3DXERR_INVALIDDATA);  // a header and no mesh
}

// After an item's last member, the next item follows a comma or a further semicolon. Surplus
// semicolons are tolerated, but a surplus comma is not, and a blank never replaces a separator.
// The vertices are placed between the count and the face array, so a missing final separator shows
// up where the face count begins.
TEST(XFileSyntax, Separators) {
  const struct {
    const char* name;
    const char* vertices;  // of a three-vertex mesh
    bool ok;
  } cases[] = {
      {"plain", "0;0;0;, 1;0;0;, 0;1;0;;", true},
      {"several semicolons in a row", "0;0;0;;, 1;0;0;;;, 0;1;0;;;;", true},
      {"semicolon items", "0;0;0;; 1;0;0;; 0;1;0;;", true},
      {"comments", "0;0;0;, // one\n 1;0;0;, # two\n 0;1;0;;", true},
      {"double comma", "0;0;0;,, 1;0;0;, 0;1;0;;", false},
      {"blank separated items", "0;0;0; 1;0;0; 0;1;0;;", false},
      {"missing member separator", "0;0 0;, 1;0;0;, 0;1;0;;", false},
      {"missing final separator", "0;0;0;, 1;0;0;, 0;1;0", false},
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(TextX(std::string("Mesh { 3; ") + c.vertices + " 1; 3;0,1,2;; }"));
    EXPECT_EQ(SUCCEEDED(m.hr), c.ok) << c.name;
  }
  // Inside an index list the order of separators matters: a semicolon followed by a comma passes
  // between items, while a comma followed by a semicolon is refused.
  const struct {
    const char* name;
    const char* faces;
    bool ok;
  } faceCases[] = {
      {"comma then semicolon in a list", "1; 3;0,;1,2;;", false},
      {"double comma in a list", "1; 3;0,,1,2;;", false},
      {"blank separated list", "1; 3;0 1 2;;", false},
      {"semicolon then comma between items", "1; 3;0;,1;,2;;", true},
  };
  for (const auto& c : faceCases) {
    const Loaded m =
        LoadX(TextX(std::string("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; ") + c.faces + " }"));
    EXPECT_EQ(SUCCEEDED(m.hr), c.ok) << c.name;
  }
}

TEST(XFileSyntax, ExporterSpellings) {
  // Empty arrays as "0; ; ;", ";;" after a material's face list, NaN normals.
  const Loaded m =
      LoadX(TextX("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n"
                  " MeshVertexColors { 0; ; ; }\n"
                  " MeshNormals { 2; 1.#QNAN0;-1.#IND00;1.#INF00;, 0;0;1;; 1; 3;0,1,1;; }\n"
                  " MeshMaterialList { 1; 1; 0;;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"));
  // The load has to succeed although the first normal holds a NaN, a negative indefinite and an
  // infinity. Corner 0 uses that normal; corners 1 and 2 use the valid one.
  ASSERT_EQ(m.hr, S_OK);
  // A normal that is not a number carries no direction.
  EXPECT_EQ(m.vertices[0].normal[0], 0);
  EXPECT_EQ(m.vertices[0].normal[2], 0);
  // The bad normal affects only the corner that refers to it.
  EXPECT_EQ(m.vertices[1].normal[2], 1);
  // The same spellings in a position are refused.
  EXPECT_EQ(LoadX(TextX("Mesh { 3; 1.#QNAN0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }")).hr,
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(LoadX(TextX("Mesh { 3; 1.#BOGUS;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }")).hr,
            D3DXERR_INVALIDDATA);
}

// Declarations in the file itself decide how later objects are read and which children they
// accept. The undeclared object holds a closing brace inside a string as well as nested braces, so
// skipping has to follow strings and nesting to find the real end. The restricted frame lists only
// Mesh, so even an identity transform in it is refused.
TEST(XFileSyntax, DeclaredTemplatesAreHonoured) {
  // Both arrays are sized by n, the second with 2*n items. With n=1 that is one float and two grid
  // values (2.5 and 7,8), with n=2 two floats and four grid values, and with n=0 nothing but
  // separators. The failing case says n=2 but gives a single float.
  const std::string tagged =
      "template Tagged { <9A1B2C3D-1111-4222-8333-444455556666> DWORD n; array FLOAT v[n]; "
      "array DWORD grid[2][n]; }\n";
  const struct {
    const char* name;
    std::string body;
    HRESULT hr;
  } cases[] = {
      {"declared object at the top, in a frame and in a mesh",
       tagged + "Tagged { 1; 2.5;; 7,8;; }\nFrame { Tagged { 0;;; } " +
           "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; Tagged { 2; 1,2; 1,2,3,4;; } } }",
       S_OK},
      {"array sized by an earlier member: too few items",
       tagged + "Tagged { 2; 2.5;; 1,2,3,4;; }" + kTriangle, D3DXERR_INVALIDDATA},
      {"undeclared template is skipped whole",
       std::string("Unknown { 1; \"}\"; { nested } Deeper { } }\n") + kTriangle, S_OK},
      {"redeclared standard template with the standard members",
       std::string("template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; "
                   "FLOAT z; }\n") +
           kTriangle,
       S_OK},
      {"redeclared mesh template with other members",
       std::string("template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; [...] "
                   "}\nMesh { 3; }"),
       D3DXERR_INVALIDDATA},
      {"restricted frame refuses other children",
       std::string("template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [Mesh] }\n"
                   "Frame { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } ") +
           kTriangle + "}",
       D3DXERR_INVALIDDATA},
      {"restricted frame takes the listed child",
       std::string("template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [Mesh] }\nFrame { ") +
           kTriangle + "}",
       S_OK},
      {"closed template takes no child",
       std::string("Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; ") +
           "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"t\"; { Ref } } } } }",
       D3DXERR_INVALIDDATA},
      {"type names are case-sensitive",
       std::string("template Bad { <9A1B2C3D-1111-4222-8333-444455556667> dword n; }\n") +
           kTriangle,
       D3DXERR_INVALIDDATA},
      {"template names are case-sensitive", "mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",
       D3DXERR_INVALIDDATA},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadX(TextX(c.body)).hr, c.hr) << c.name;
}

// The material stands before the mesh and has both a name and a guid. An unknown name or an empty
// pair of braces fails the whole load instead of falling back to a default material.
TEST(XFileSyntax, ReferencesResolveByNameAndGuid) {
  const std::string material =
      "Material Blue { <0A0B0C0D-0000-1111-2222-333344445555> 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
  const struct {
    const char* name;
    const char* reference;
    HRESULT hr;
  } cases[] = {
      {"name", "{ Blue }", S_OK},
      {"name and guid", "{ Blue <0A0B0C0D-0000-1111-2222-333344445555> }", S_OK},
      {"unknown name", "{ Green }", D3DXERR_INVALIDDATA},
      {"empty reference", "{ }", D3DXERR_INVALIDDATA},
  };
  for (const auto& c : cases) {
    const Loaded m = LoadX(TextX(material +
                                 "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
                                 "MeshMaterialList { 1; 1; 0;; " +
                                 c.reference + " } }"));
    EXPECT_EQ(m.hr, c.hr) << c.name;
    // Guards the access below: the refused cases are not expected to return a material to index.
    if (SUCCEEDED(m.hr)) {
      EXPECT_FLOAT_EQ(m.materials[0].material.Diffuse.b, 1) << c.name;
    }
  }
}

// The material is declared with a name only, while the reference gives the name and a guid; it
// must still resolve to Blue.
TEST(XFileSyntax, BinaryReferenceWithGuid) {
  XWriter w(XWriter::Form::Binary32);
  w.Name("Material").Name("Blue").Open();
  // Eleven floats in one list: four for diffuse, one for power, three each for specular and
  // emissive. No separators are written, so the reader must divide them by the template's members.
  for (float f : {0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}) w.Float(f);
  w.Close();
  w.Name("Mesh").Open().Int(3);
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) w.Float(f);
  // One face, three corners, then the corner indices. The writer gathers all five into a single
  // integer list that spans several members.
  for (std::uint32_t i : {1u, 3u, 0u, 1u, 2u}) w.Int(i);
  w.Name("MeshMaterialList").Open().Int(1).Int(1).Int(0);
  w.Open().Name("Blue").Guid("0A0B0C0D-0000-1111-2222-333344445555").Close();
  w.Close().Close();
  const Loaded m = LoadX(w.Finish());
  ASSERT_EQ(m.hr, S_OK);
  EXPECT_FLOAT_EQ(m.materials[0].material.Diffuse.b, 1);
}

TEST(XFileSyntax, BinarySingleIntegersAndSeparatorTokens) {
  // Counts as lone INTEGER tokens with separator tokens after them, as some
  // writers emit, between lists that carry no separators.
  const auto integer = [](std::uint32_t v) {
    // Token 3 in two bytes, low byte first, to be followed by the four bytes of the value. The
    // braces matter here and in the return below: they list the bytes themselves, whereas
    // parentheses around 20, 0 would make twenty zero characters.
    std::string t = {3, 0};
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return t + std::string{20, 0};
  };
  XWriter w(XWriter::Form::Binary32);
  w.Name("Mesh").Open().Raw(integer(3));
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) w.Float(f);
  // Raw closes the float list first, so these two counts land behind the vertices and in front of
  // the index list.
  w.Raw(integer(1)).Raw(integer(3));
  for (std::uint32_t i : {0u, 1u, 2u}) w.Int(i);
  // Separator tokens 20 and 19 trail the last index list, just before the closing brace, and have
  // to be accepted there too.
  w.Raw(std::string{20, 0, 19, 0}).Close();
  const Loaded m = LoadX(w.Finish());
  ASSERT_EQ(m.hr, S_OK);
  EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_FLOAT_EQ(m.vertices[2].position[1], 1);
}

}  // namespace
}  // namespace vx::testing
