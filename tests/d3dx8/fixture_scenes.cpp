// Fixture scenes; the text form of each separator is written exactly as the
// format wants it, the binary form drops what lists do not carry.
#include "fixture_scenes.h"

namespace vx::testing {
namespace {

// Builds two mesh scenes as token streams and turns each into five files' worth of bytes. A scene
// function emits its tokens through the XWriter it is given, so the same calls serve the text form
// and both binary forms. AllFixtures runs each scene once per writer, then compresses two of the
// finished results. The order of calls is the file layout itself: a count goes before its
// elements, and each Open needs its Close.
constexpr const char* kTaggedGuid = "9A1B2C3D-1111-4222-8333-444455556666";

// Each component ends with its own semicolon; the caller adds the comma or semicolon that parts or
// ends the vector as a whole.
void Vec3(XWriter& w, double x, double y, double z) {
  w.Float(x).Semi().Float(y).Semi().Float(z).Semi();
}

// template Tagged { <guid> DWORD tag; array FLOAT values[tag]; }
void TaggedTemplate(XWriter& w, XWriter::Form form) {
  if (form == XWriter::Form::Text) {
    w.Raw("template Tagged {\n <")
        .Raw(kTaggedGuid)
        .Raw(">\n DWORD tag;\n array FLOAT values[tag];\n}\n");
    return;
  }
  w.TemplateKeyword().Name("Tagged").Open().Guid(kTaggedGuid);
  // These tokens must declare the same members in the same order as the raw text above, so change
  // both together.
  w.TypeToken(41).Name("tag").TypeToken(20);
  w.TypeToken(52).TypeToken(42).Name("values").TypeToken(14).Name("tag").TypeToken(15).TypeToken(
      20);
  w.Close();
}

// The count sizes the values array, so exactly that many floats must follow. A count of 2 writes
// 0.5 and 1.5 with one comma between them; the two closing semicolons end the last value and the
// array.
void Tagged(XWriter& w, int count) {
  w.Name("Tagged").Open().Int(static_cast<std::uint32_t>(count)).Semi();
  for (int i = 0; i < count; ++i) {
    w.Float(0.5 + i);
    if (i + 1 < count) w.Comma();
  }
  w.Semi().Semi().Close();
}

constexpr double kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Indices into kCorners, ordered so that the cross product of successive edges points out of the
// cube. For 0, 3, 2, 1 the edges (0, 2, 0) and (2, 0, 0) give (0, 0, -4), the direction of the
// first normal.
constexpr int kQuads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                              {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
// Entry f belongs to quad f, so reordering one table means reordering the other.
constexpr double kNormals[6][3] = {{0, 0, -1}, {0, 0, 1},  {0, -1, 0},
                                   {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};

}  // namespace

void WriteCubeScene(XWriter& w) {
  const XWriter::Form form = w.form();
  w.Comment("cube fixture: frame +2 in z, six quads, two materials");
  w.Name("Header").Open().Int(1).Semi().Int(0).Semi().Int(1).Semi().Close();
  TaggedTemplate(w, form);
  // Named and placed at the top level so that the mesh's material list can refer to it.
  w.Name("Material").Name("Shiny").Open();
  // Four components end with a semicolon each, and one more ends the colour; the Semi after each
  // Vec3 below does the same.
  w.Float(1).Semi().Float(0).Semi().Float(0).Semi().Float(1).Semi().Semi();
  w.Float(10).Semi();
  Vec3(w, 1, 1, 1);
  w.Semi();
  Vec3(w, 0, 0, 0);
  w.Semi();
  w.Name("TextureFilename").Open().String("shiny.bmp").Semi().Close();
  w.Close();
  Tagged(w, 2);

  w.Name("Frame").Name("Root").Open();
  w.Name("FrameTransformMatrix").Open();
  // The translation is in the fourth row, as row vectors need, so element 14 moves the frame by 2
  // in z.
  const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1};
  for (int i = 0; i < 16; ++i) {
    w.Float(m[i]);
    if (i < 15) w.Comma();
  }
  w.Semi().Semi().Close();

  w.Name("Mesh").Name("Cube").Open();
  w.Int(8).Semi();
  for (int i = 0; i < 8; ++i) {
    Vec3(w, kCorners[i][0], kCorners[i][1], kCorners[i][2]);
    i < 7 ? w.Comma() : w.Semi();
  }
  w.Int(6).Semi();
  for (int f = 0; f < 6; ++f) {
    w.Int(4).Semi();
    for (int c = 0; c < 4; ++c) {
      w.Int(static_cast<std::uint32_t>(kQuads[f][c]));
      c < 3 ? w.Comma() : w.Semi();
    }
    f < 5 ? w.Comma() : w.Semi();
  }

  w.Name("MeshNormals").Open().Int(6).Semi();
  for (int i = 0; i < 6; ++i) {
    Vec3(w, kNormals[i][0], kNormals[i][1], kNormals[i][2]);
    i < 5 ? w.Comma() : w.Semi();
  }
  w.Int(6).Semi();
  // This list has to mirror the faces above, quad for quad and corner for corner. All four corners
  // take the side's one normal: quad 2 gets 2, 2, 2, 2.
  for (int f = 0; f < 6; ++f) {
    w.Int(4).Semi();
    for (int c = 0; c < 4; ++c) {
      w.Int(static_cast<std::uint32_t>(f));
      c < 3 ? w.Comma() : w.Semi();
    }
    f < 5 ? w.Comma() : w.Semi();
  }
  w.Close();

  w.Name("MeshTextureCoords").Open().Int(8).Semi();
  for (int i = 0; i < 8; ++i) {
    // Eighths are exact in binary, so no float width rounds them, and each vertex gets its own
    // pair: vertex 3 has 0.375 and 0.625.
    w.Float(i / 8.0).Semi().Float(1 - i / 8.0).Semi();
    i < 7 ? w.Comma() : w.Semi();
  }
  w.Close();

  w.Name("MeshVertexColors").Open().Int(8).Semi();
  for (int i = 0; i < 8; ++i) {
    // Each colour names its vertex. The third component climbs from 0 at vertex 0 to 1 at vertex
    // 7.
    w.Int(static_cast<std::uint32_t>(i)).Semi();
    w.Float(0.1).Semi().Float(0.3).Semi().Float(i / 7.0).Semi().Float(1).Semi().Semi();
    i < 7 ? w.Comma() : w.Semi();
  }
  w.Close();

  w.Name("MeshMaterialList").Open().Int(2).Semi().Int(6).Semi();
  for (int f = 0; f < 6; ++f) {
    // Quads 0 to 2 use the first material below and quads 3 to 5 the second, so the order of those
    // two matters.
    w.Int(f < 3 ? 0 : 1);
    f < 5 ? w.Comma() : w.Semi();
  }
  w.Semi();
  // A bare name in braces refers to an existing object instead of defining one.
  w.Open().Name("Shiny").Close();
  w.Name("Material").Open();
  w.Float(0).Semi().Float(0).Semi().Float(1).Semi().Float(0.5).Semi().Semi();
  w.Float(5).Semi();
  Vec3(w, 0.25, 0.25, 0.25);
  w.Semi();
  Vec3(w, 0.125, 0.125, 0.125);
  w.Semi();
  w.Close();
  w.Close();  // material list

  // A second object of the declared template, this time nested in the mesh, so a loader has to
  // skip it there as well.
  Tagged(w, 1);
  w.Close();  // mesh
  w.Close();  // frame

  w.Name("AnimationSet").Open().Name("Animation").Open();
  w.Open().Name("Cube").Close();
  w.Name("AnimationKey").Open().Int(0).Semi().Int(1).Semi();
  w.Int(0).Semi().Int(4).Semi();
  w.Float(1).Comma().Float(0).Comma().Float(0).Comma().Float(0).Semi().Semi().Semi();
  w.Close().Close().Close();
}

// The mesh has neither a name nor a frame around it, unlike the cube.
void WritePlainScene(XWriter& w) {
  w.Name("Mesh").Open().Int(4).Semi();
  Vec3(w, 0, 0, 0);
  w.Comma();
  Vec3(w, 1, 0, 0);
  w.Comma();
  Vec3(w, 1, 1, 0);
  w.Comma();
  Vec3(w, 0, 1, 0);
  w.Semi();
  w.Int(1).Semi().Int(4).Semi();
  w.Int(0).Comma().Int(1).Comma().Int(2).Comma().Int(3).Semi().Semi();
  w.Close();
}

std::vector<Fixture> AllFixtures() {
  std::vector<Fixture> out;
  const struct {
    const char* name;
    void (*scene)(XWriter&);
  } scenes[] = {{"cube", WriteCubeScene}, {"plain", WritePlainScene}};
  for (const auto& s : scenes) {
    XWriter text(XWriter::Form::Text), bin32(XWriter::Form::Binary32),
        bin64(XWriter::Form::Binary64);
    s.scene(text);
    s.scene(bin32);
    s.scene(bin64);
    const std::string base = s.name;
    // Finish is called again below on the text and bin32 writers, which relies on the first call
    // leaving their content intact.
    out.push_back({base + "_text.x", text.Finish()});
    out.push_back({base + "_bin32.x", bin32.Finish()});
    out.push_back({base + "_bin64.x", bin64.Finish()});
    // Small blocks, so the history across blocks matters.
    out.push_back({base + "_tzip.x", CompressXFile(text.Finish(), 512)});
    out.push_back({base + "_bzip.x", CompressXFile(bin32.Finish(), 512)});
  }
  return out;
}

}  // namespace vx::testing
