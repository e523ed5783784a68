// Writes the benchmark grid directly in the text or binary form.
#include "large_mesh.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vx::bench {
namespace {

// Generates a wavy square grid and writes it out as text, as binary tokens, or as text cut into
// deflate blocks. LargeGridX builds one Grid and passes it to Text or Binary; Compress works on
// the finished output of Text. One index serves positions, normals and uvs alike, so the
// constructor must add one entry to each per vertex, row by row. The writers only append to a
// string, so the order of their calls is the layout of the file.
struct Grid {
  int side;
  std::vector<float> positions, normals, uvs;
  std::vector<std::uint32_t> quads;
  explicit Grid(int s) : side(s) {
    for (int y = 0; y <= s; ++y) {
      for (int x = 0; x <= s; ++x) {
        const float fx = static_cast<float>(x) / s - 0.5f, fy = static_cast<float>(y) / s - 0.5f;
        const float z = 0.1f * std::sin(fx * 9.0f) * std::cos(fy * 7.0f);
        positions.insert(positions.end(), {fx * 100, fy * 100, z * 100});
        // The slopes of z = 0.1 sin(9 fx) cos(7 fy), negated, with 1 for z: 0.1 * 9 gives the 0.9
        // and 0.1 * 7 the 0.7. Scaling all positions by 100 does not change the direction.
        const float n[3] = {-0.9f * std::cos(fx * 9.0f) * std::cos(fy * 7.0f),
                            0.7f * std::sin(fx * 9.0f) * std::sin(fy * 7.0f), 1.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        normals.insert(normals.end(), {n[0] / len, n[1] / len, n[2] / len});
        uvs.insert(uvs.end(), {fx + 0.5f, fy + 0.5f});
      }
    }
    for (int y = 0; y < s; ++y) {
      for (int x = 0; x < s; ++x) {
        // A row holds s + 1 vertices. With s = 250 the first quad of row 1 has a = 251 and corners
        // 251, 252, 503, 502, going round the edge.
        const std::uint32_t a = static_cast<std::uint32_t>(y * (s + 1) + x);
        quads.insert(quads.end(), {a, a + 1, a + 1 + static_cast<std::uint32_t>(s + 1),
                                   a + static_cast<std::uint32_t>(s + 1)});
      }
    }
  }
  std::size_t Vertices() const { return positions.size() / 3; }
  std::size_t Quads() const { return quads.size() / 4; }
};

// Each number carries its own semicolon, elements are parted by a comma and the last one gets end
// instead. v.size() must be a multiple of per, or the inner loop would read past the end.
void AppendFloats(std::string& out, const std::vector<float>& v, int per, const char* end) {
  char buf[48];
  for (std::size_t i = 0; i < v.size(); i += per) {
    for (int k = 0; k < per; ++k) {
      std::snprintf(buf, sizeof buf, "%.6f;", static_cast<double>(v[i + k]));
      out += buf;
    }
    out += i + per < v.size() ? ",\n" : end;
  }
}

void AppendQuads(std::string& out, const std::vector<std::uint32_t>& q) {
  char buf[80];
  for (std::size_t i = 0; i < q.size(); i += 4) {
    std::snprintf(buf, sizeof buf, "4;%u,%u,%u,%u;%s", q[i], q[i + 1], q[i + 2], q[i + 3],
                  i + 4 < q.size() ? ",\n" : ";\n");
    out += buf;
  }
}

std::string Text(const Grid& g) {
  std::string out = "xof 0303txt 0032\nMesh grid {\n" + std::to_string(g.Vertices()) + ";\n";
  AppendFloats(out, g.positions, 3, ";\n");
  out += std::to_string(g.Quads()) + ";\n";
  AppendQuads(out, g.quads);
  out += "MeshNormals {\n" + std::to_string(g.Vertices()) + ";\n";
  AppendFloats(out, g.normals, 3, ";\n");
  out += std::to_string(g.Quads()) + ";\n";
  AppendQuads(out, g.quads);
  out += "}\nMeshTextureCoords {\n" + std::to_string(g.Vertices()) + ";\n";
  AppendFloats(out, g.uvs, 2, ";\n");
  out += "}\n}\n";
  return out;
}

// Copies the bytes as they lie in memory, so the output is little-endian on a little-endian
// machine; U32, Ints and Floats do the same.
void Token(std::string& out, std::uint16_t t) {
  out.append(reinterpret_cast<const char*>(&t), 2);
}
void U32(std::string& out, std::uint32_t v) {
  out.append(reinterpret_cast<const char*>(&v), 4);
}
void Name(std::string& out, const char* n) {
  Token(out, 1);
  U32(out, static_cast<std::uint32_t>(std::strlen(n)));
  out += n;
}
void Ints(std::string& out, const std::vector<std::uint32_t>& v) {
  Token(out, 6);
  U32(out, static_cast<std::uint32_t>(v.size()));
  out.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}
void Floats(std::string& out, const std::vector<float>& v) {
  Token(out, 7);
  U32(out, static_cast<std::uint32_t>(v.size()));
  out.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}
// The quad count, then a 4 and four indices per quad: side 250 has 62,500 quads and gives 312,501
// values, all written as one list.
std::vector<std::uint32_t> FaceList(const Grid& g) {
  std::vector<std::uint32_t> f = {static_cast<std::uint32_t>(g.Quads())};
  for (std::size_t i = 0; i < g.quads.size(); i += 4)
    f.insert(f.end(), {4, g.quads[i], g.quads[i + 1], g.quads[i + 2], g.quads[i + 3]});
  return f;
}

std::string Binary(const Grid& g) {
  std::string out = "xof 0303bin 0032";
  const std::uint32_t n = static_cast<std::uint32_t>(g.Vertices());
  Name(out, "Mesh");
  Name(out, "grid");
  // Tokens 10 and 11 stand where Text writes the opening and closing brace, and must pair up in
  // the same way.
  Token(out, 10);
  Ints(out, {n});
  Floats(out, g.positions);
  Ints(out, FaceList(g));
  Name(out, "MeshNormals");
  Token(out, 10);
  Ints(out, {n});
  Floats(out, g.normals);
  Ints(out, FaceList(g));
  Token(out, 11);
  Name(out, "MeshTextureCoords");
  Token(out, 10);
  Ints(out, {n});
  Floats(out, g.uvs);
  Token(out, 11);
  Token(out, 11);
  return out;
}

// Keeps the 16-byte header with the form changed at byte 8, then stores the full unpacked size,
// header included. After that come blocks of at most 32768 unpacked bytes, each with its two sizes
// in front.
std::string Compress(const std::string& file) {
  std::string out = file.substr(0, 16);
  out.replace(8, 4, "tzip");
  U32(out, static_cast<std::uint32_t>(file.size()));
  const auto* data = reinterpret_cast<const Bytef*>(file.data());
  for (std::size_t at = 16; at < file.size(); at += 32768) {
    const std::size_t n = std::min<std::size_t>(32768, file.size() - at);
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header and checksum.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (at > 16) {
      // Each block is a stream of its own, but matches may reach back into the preceding 32768
      // bytes. A reader therefore has to supply its earlier output as the dictionary; the first
      // block has none.
      const std::size_t dict = std::min<std::size_t>(32768, at - 16);
      deflateSetDictionary(&z, data + at - dict, static_cast<uInt>(dict));
    }
    // Room for the worst case, so that a single deflate call with Z_FINISH completes the block.
    std::string packed(deflateBound(&z, n), '\0');
    z.next_in = const_cast<Bytef*>(data + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::uint16_t size = static_cast<std::uint16_t>(n);
    // The packed size counts the two bytes "CK" as well.
    const std::uint16_t packedSize = static_cast<std::uint16_t>(packed.size() + 2);
    out.append(reinterpret_cast<const char*>(&size), 2);
    out.append(reinterpret_cast<const char*>(&packedSize), 2);
    out += "CK" + packed;
  }
  return out;
}

}  // namespace

std::string LargeGridX(int side, XForm form) {
  const Grid g(side);
  switch (form) {
    case XForm::Text:
      return Text(g);
    case XForm::Binary:
      return Binary(g);
    case XForm::CompressedText:
      return Compress(Text(g));
  }
  return {};
}

}  // namespace vx::bench
