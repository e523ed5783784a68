// Hostile and broken .x input: every case fails with a result code, without
// crashing, recursing without bound or allocating what the input cannot hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "fixture_scenes.h"
#include "mesh_test_util.h"
#include "xwriter.h"

namespace vx::testing {
namespace {

// Feeds damaged .x files, built in memory as text, binary tokens or compressed blocks, to the
// loader and requires a refusal with one of two result codes. The case builders return named byte
// strings, and one shared loop loads each and reports the name of a case that gets through.
// Separate tests show that the undamaged compressed file loads, that the compressed fixture really
// needs history between blocks, and that an oversized file on disk is refused.
const char kFaces[] = " 1; 3;0,1,2;; ";
// Three vertices, so the valid indices are 0 to 2. The text opens right after "Mesh {" and is
// followed by a face list.
const char kVertices[] = "3; 0;0;0;, 1;0;0;, 0;1;0;;";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Lowest byte first, as binary .x files store numbers: 0x0102 becomes 02 01 00 00.
std::string Le32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::string Le16(std::uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Builds a name token (1) with its length and text, an open brace (10), the list and a close brace
// (11). Whatever count is declared, just one four-byte value follows, so a count above 1 claims
// more than the list holds.
std::string BinaryMeshWithList(std::uint16_t listToken, std::uint32_t count) {
  return "xof 0303bin 0032" + Le16(1) + Le32(4) + "Mesh" + Le16(10) + Le16(listToken) +
         Le32(count) + Le32(0) + Le16(11);
}

struct Case {
  std::string name;
  std::string bytes;
};

std::vector<Case> TextCases() {
  // The mesh is left open here. Each case adds its own child object or nothing, and then the
  // closing brace; on its own this string is the missing-brace case.
  const std::string m = std::string("Mesh { ") + kVertices + kFaces;
  // Each entry should break one rule and keep the rest valid, or it may be refused for another
  // reason. Some values sit just past a limit: index 3 with three vertices, or 4294967296, which
  // is 2^32 and one more than a DWORD holds. In the infinite case each input is finite, but the
  // frame scales x by 1e38, so the vertex at x = 10 lands on 1e39, above the float maximum of
  // about 3.4e38.
  return {
      {"counts larger than the data (178 million vertices)", TextX("Mesh { 178000000; 0;0;0;; }")},
      {"face count larger than the data",
       TextX(std::string("Mesh { ") + kVertices + " 90000000; 3;0,1,2;; }")},
      {"corner count larger than the data",
       TextX(std::string("Mesh { ") + kVertices + " 1; 4000000000;0,1,2;; }")},
      {"face index equal to the vertex count",
       TextX(std::string("Mesh { ") + kVertices + " 1; 3;0,1,3;; }")},
      {"normal index past the normals", TextX(m + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }")},
      {"normal faces fewer than the faces", TextX(m + "MeshNormals { 1; 0;0;1;; 0;; } }")},
      {"normal face with other corners", TextX(m + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }")},
      {"colour index past the vertices", TextX(m + "MeshVertexColors { 1; 3; 1;1;1;1;;; } }")},
      {"fewer texture coordinates than vertices",
       TextX(m + "MeshTextureCoords { 2; 0;0;, 1;1;; } }")},
      {"material index equal to the material count",
       TextX(m + "MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }")},
      {"fewer materials than the list declares",
       TextX(m + "MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }")},
      {"unbalanced: missing close brace", TextX(m)},
      {"unbalanced: missing close brace in a skipped object", TextX("Unknown { { } " + m + "}")},
      {"unbalanced: stray close brace", TextX(m + "} }")},
      {"deep nesting of frames", TextX(Repeat("Frame { ", 20000) + m + "}" + Repeat("} ", 20000))},
      {"deep nesting in a skipped object",
       TextX(Repeat("Unknown { ", 20000) + Repeat("} ", 20000) + m + "}")},
      {"deep nesting of templates",
       TextX("template T0 { <00000000-0000-0000-0000-000000000000> DWORD a; }\n" +
             [] {
               std::string s;
               // Each template has one member of the type before it, so T299 reaches the DWORD in
               // T0 through 299 steps. The nesting lies in the types, while the data itself opens
               // a single brace.
               for (int i = 1; i < 300; ++i)
                 s += "template T" + std::to_string(i) +
                      " { <00000000-0000-0000-0000-000000000000> T" + std::to_string(i - 1) +
                      " a; }\n";
               return s;
             }() +
             "T299 { 1;" + Repeat(";", 300) + "}\n" + m + "}")},
      {"unterminated string",
       TextX(m + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                 "TextureFilename { \"abc; } } } }")},
      {"unterminated guid",
       TextX("Material M { <0A0B0C0D-0000 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }" + m + "}")},
      {"NaN coordinates", TextX("Mesh { 3; nan;0;0;, 1;0;0;, 0;1;0;;" + std::string(kFaces) + "}")},
      {"infinite coordinates after the frame",
       TextX("Frame { FrameTransformMatrix { 1e38,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
             "Mesh { 3; 0;0;0;, 10;0;0;, 0;1;0;;" +
             std::string(kFaces) + "} }")},
      {"number too large",
       TextX("Mesh { 3; 1e999;0;0;, 1;0;0;, 0;1;0;;" + std::string(kFaces) + "}")},
      {"negative count", TextX("Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;;" + std::string(kFaces) + "}")},
      {"integer too large", TextX("Mesh { 4294967296; 0;0;0;;" + std::string(kFaces) + "}")},
      {"garbage at the top level", TextX(m + "} ;; 123")},
      {"template array of empty values",
       TextX("template E { <00000000-0000-0000-0000-000000000000> }\n"
             "template A { <00000000-0000-0000-0000-000000000001> DWORD n; array E e[n]; }\n" +
             m + "}")},
      {"template dimension naming a later member",
       TextX("template A { <00000000-0000-0000-0000-000000000001> array DWORD e[n]; DWORD n; }\n" +
             m + "}")},
      {"only an empty mesh", TextX("Mesh { 0;; 0;; }")},
      {"header only", TextX("")},
      {"shorter than a header", "xof 0303txt"},
  };
}

std::vector<Case> BinaryCases() {
  // The wrapping counts are chosen to look right in 32-bit arithmetic: 0x40000001 * 4 is
  // 0x100000004, which wraps to 4, exactly the bytes of the one value present. A size check has to
  // work in a wider type or divide instead.
  std::vector<Case> cases = {
      {"integer list count past the end", BinaryMeshWithList(6, 0xFFFFFFF0u)},
      {"integer list whose byte size wraps 32 bits", BinaryMeshWithList(6, 0x40000001u)},
      {"float list whose byte size wraps 32 bits", BinaryMeshWithList(7, 0x40000001u)},
      {"name length past the end", "xof 0303bin 0032" + Le16(1) + Le32(0xFFFFFFFFu) + "Mesh"},
      {"string length past the end", "xof 0303bin 0032" + Le16(1) + Le32(15) + "TextureFilename" +
                                         Le16(10) + Le16(2) + Le32(0x7FFFFFFFu) + "abc"},
      {"unknown token",
       "xof 0303bin 0032" + Le16(1) + Le32(7) + "Unknown" + Le16(10) + Le16(99) + Le16(11)},
      {"deep nesting", "xof 0303bin 0032" +
                           [] {
                             std::string s;
                             // The frames are opened and never closed, so the reader meets the
                             // full depth before it can notice the missing braces.
                             for (int i = 0; i < 20000; ++i)
                               s += Le16(1) + Le32(5) + "Frame" + Le16(10);
                             return s;
                           }()},
  };
  // Every truncation of a binary mesh.
  XWriter w(XWriter::Form::Binary32);
  WritePlainScene(w);
  const std::string whole = w.Finish();
  // Starts at the bare 16-byte header and stops short of the whole file. The odd step of 3 makes
  // cuts fall at differing places within the two- and four-byte fields.
  for (std::size_t cut = 16; cut < whole.size(); cut += 3)
    cases.push_back({"binary cut at " + std::to_string(cut), whole.substr(0, cut)});
  XWriter t(XWriter::Form::Text);
  WritePlainScene(t);
  const std::string text = t.Finish();
  // The bound drops at least the last two characters, because a text that lacks just its final
  // character could still be a complete file.
  for (std::size_t cut = 17; cut + 1 < text.size(); cut += 5)
    cases.push_back({"text cut at " + std::to_string(cut), text.substr(0, cut)});
  return cases;
}

std::vector<Case> CompressedCases() {
  XWriter w(XWriter::Form::Text);
  WriteCubeScene(w);
  // The layout the offsets below rely on: 16 header bytes, the total size at 16, then the first
  // block with its inflated size at 20, its packed size at 22 and its signature at 24.
  const std::string good = CompressXFile(w.Finish(), 512);
  std::vector<Case> cases;
  // Works on a fresh copy each time, so a case differs from the loading file in a single byte.
  const auto tamper = [&](const std::string& name, std::size_t at, int delta) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] + delta);
    cases.push_back({name, bad});
  };
  tamper("total size one larger", 16, 1);
  tamper("total size one smaller", 16, -1);
  tamper("block inflates to more than stated", 20, -1);
  tamper("block inflates to less than stated", 20, 1);
  // Byte 23 is the high byte of the packed size, so adding 0x7F there shifts that size by 0x7F00,
  // or 32512 bytes.
  tamper("block runs past the end", 23, 0x7F);
  tamper("bad block signature", 24, 1);
  cases.push_back({"compressed data cut short", good.substr(0, good.size() / 2)});
  cases.push_back(
      {"total size of 4 GiB", good.substr(0, 16) + Le32(0xFFFFFFFFu) + good.substr(20)});
  // A total of 8 is less than the 16 header bytes alone.
  cases.push_back({"total size below the header", good.substr(0, 16) + Le32(8) + good.substr(20)});
  return cases;
}

void ExpectAllRejected(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Loaded m = LoadX(c.bytes);
    // Success fails the test, and so does any other error code. EXPECT rather than ASSERT lets one
    // run name all the cases that get through.
    EXPECT_TRUE(m.hr == D3DXERR_INVALIDDATA || m.hr == E_OUTOFMEMORY)
        << c.name << ": result 0x" << std::hex << static_cast<std::uint32_t>(m.hr);
  }
}

TEST(XFileBadInput, TextCasesAreRejected) {
  ExpectAllRejected(TextCases());
}
TEST(XFileBadInput, BinaryCasesAreRejected) {
  ExpectAllRejected(BinaryCases());
}
TEST(XFileBadInput, CompressedCasesAreRejected) {
  ExpectAllRejected(CompressedCases());
}

TEST(XFileBadInput, TheGoodCompressedFileLoads) {
  // The tampering above starts from a file that loads.
  XWriter w(XWriter::Form::Text);
  WriteCubeScene(w);
  EXPECT_EQ(LoadX(CompressXFile(w.Finish(), 512)).hr, S_OK);
}

TEST(XFileBadInput, CompressedFixtureNeedsTheHistoryAcrossBlocks) {
  // Inflating the blocks one by one without the output before them fails, so
  // the loading of the compressed fixtures shows that the history is used.
  const std::string file = ReadFileBytes(FixturePath("cube_tzip.x"));
  int failed = 0, blocks = 0;
  // Six bytes are the two sizes and the signature, the least a block needs before its data can be
  // read.
  for (std::size_t at = 20; at + 6 <= file.size(); ++blocks) {
    const std::size_t size =
        static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
    const std::size_t packed =
        static_cast<unsigned char>(file[at + 2]) | static_cast<unsigned char>(file[at + 3]) << 8;
    z_stream z{};
    // Negative window bits select raw deflate without a zlib header. A new stream for each block
    // starts with an empty window, which is what cuts off the history.
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out(size, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at + 6));
    // The packed size counts the two signature bytes: a value of 100 means 98 bytes of deflate
    // data, and the next block starts 104 bytes further on.
    z.avail_in = static_cast<uInt>(packed - 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(size);
    // A back-reference to output of an earlier block reaches before the start of this window, so
    // inflate reports an error instead of the stream's end.
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) ++failed;
    inflateEnd(&z);
    at += 4 + packed;
  }
  EXPECT_GT(blocks, 2);
  EXPECT_GT(failed, 0);
}

TEST(XFileBadInput, FilesAboveTheSizeBoundAreRefusedBeforeReading) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array.
  char path[] = "/tmp/vx_huge_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Sparse: no disk is used.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(vx::kMaxXFileBytes) + 1), 0);
  close(fd);
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3DXLoadMeshFromX(path, D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(mesh, nullptr);
  std::remove(path);
}

}  // namespace
}  // namespace vx::testing
