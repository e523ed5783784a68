// The mirror's frame drawn through Mesa's OpenGL (EGL without a window, so
// llvmpipe on a machine without a GPU), as the peer that mirrorshot --bench is
// compared with. Same mesh (read by our .x loader), same picture (our image
// readers, uploaded at the size our texture creation keeps), same matrices and
// spin, same states: camera-space-normal sphere map, bilinear filtering, depth
// test, no culling, a white material under white ambient light. A frame is
// clear, draw and read-back of the finished image into memory.
//
//   llvmpipe_bench --shape FILE.x --picture FILE [--size WxH] [--frames N] [--out FILE.ppm]
//
// --out writes the last frame, to check by eye that both draw the same.
// LP_NUM_THREADS sets llvmpipe's threads. Prints "key: value" lines like
// mirrorshot --bench; exits 77 when no OpenGL ES 3 context can be had.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <d3dx8/d3dx8.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "readers/readers.h"

namespace {

// Draws one mesh with a sphere-mapped picture into an off-screen OpenGL ES framebuffer and reports
// the median time of a frame, read-back included. LoadShape and LoadPicture fill plain memory and
// need no OpenGL; OpenContext has to succeed before Compile, SetMatrix or any other gl call,
// because those act on the current context. main then uploads geometry and picture once, and the
// frame loop changes only the matrices, so a timed frame holds matrix work, clear, draws and
// glReadPixels. Bad usage ends with 2, a failed load or OpenGL step with 1, a missing context with
// kSkip.
constexpr int kSkip = 77;

struct Options {
  std::string shape, picture, out;
  int width = 1920, height = 1080, frames = 100;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const char* v = argv[i + 1];
    if (k == "--shape") {
      o.shape = v;
    } else if (k == "--picture") {
      o.picture = v;
    } else if (k == "--size") {
      // "640x480" converts both numbers; "640" converts one and is refused. Zero or negative sizes
      // pass here and fail in the final test.
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2) return false;
    } else if (k == "--out") {
      o.out = v;
    } else if (k == "--frames") {
      // atoi gives 0 for text that is no number, which the frames > 0 test below rejects.
      o.frames = std::atoi(v);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !o.shape.empty() && !o.picture.empty() && o.width > 0 && o.height > 0 &&
         o.frames > 0;
}

struct Geometry {
  std::vector<float> vertices;  // position and normal
  std::vector<std::uint32_t> indices;
  // Ranges counted in triangles, not indices; the frame loop issues one draw call for each.
  std::vector<D3DXATTRIBUTERANGE> subsets;
};

// Brings any loaded mesh to one fixed layout through a clone, so that the buffers can be copied
// whole and main can use constant strides. g is touched only after both the load and the clone
// have succeeded.
bool LoadShape(const std::string& path, Geometry& g) {
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  if (FAILED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, &materials,
                               &count, &mesh))) {
    return false;
  }
  // The materials of the file play no part: every subset is drawn with the white uniforms set in
  // main.
  materials->Release();
  ID3DXMesh* plain = nullptr;
  // The flags fix what the copies below and the draw calls rely on: 24 bytes per vertex (position,
  // then normal) and 4-byte indices, even for a mesh small enough for 16-bit ones.
  const HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT,
                                        D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, &plain);
  mesh->Release();
  if (FAILED(hr)) return false;
  BYTE* p = nullptr;
  // Six floats per vertex and three indices per face, widened before multiplying. The byte counts
  // of both copies come from these sizes, so 4 vertices make 24 floats and 96 bytes.
  g.vertices.resize(std::size_t{plain->GetNumVertices()} * 6);
  g.indices.resize(std::size_t{plain->GetNumFaces()} * 3);
  plain->LockVertexBuffer(0, &p);
  std::memcpy(g.vertices.data(), p, g.vertices.size() * sizeof(float));
  plain->UnlockVertexBuffer();
  plain->LockIndexBuffer(0, &p);
  std::memcpy(g.indices.data(), p, g.indices.size() * sizeof(std::uint32_t));
  plain->UnlockIndexBuffer();
  DWORD subsets = 0;
  // Asked twice: with a null table the call only tells the number of ranges, then it fills the
  // array sized from that number. With no ranges the frame loop would draw nothing.
  plain->GetAttributeTable(nullptr, &subsets);
  g.subsets.resize(subsets);
  plain->GetAttributeTable(g.subsets.data(), &subsets);
  plain->Release();
  return true;
}

bool LoadPicture(const std::string& path, vx::d3dx::Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // A file that cannot be opened also ends up here, since reading from it yields no bytes.
  if (bytes.empty()) return false;
  if (FAILED(vx::d3dx::DecodeImage(bytes.data(), bytes.size(), {}, image))) return false;
  // Swaps blue and red in place, so from here on the field named bgra holds RGBA, the order main
  // hands to glTexImage2D. A pixel 10 20 30 FF becomes 30 20 10 FF.
  for (std::size_t i = 0; i + 3 < image.bgra.size(); i += 4)
    std::swap(image.bgra[i], image.bgra[i + 2]);
  return true;
}

// Locations 0 and 1 must match the attribute pointers in main. Direct3D clip depth runs from 0 to
// w and OpenGL's from -w to w, hence 2z - w: with w = 250, depth 0 becomes -250, 125 becomes 0 and
// 250 stays 250. The texture coordinates come from the rotated normal alone, never from the
// position.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 worldViewProj;
uniform mat3 normalMatrix;
uniform mat4 textureMatrix;
uniform vec4 emissive, ambient, ambientLevel, diffuse;
out vec2 uv;
out vec4 color;
void main() {
  vec4 p = worldViewProj * vec4(position, 1.0);
  gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);  // depth 0..w to -w..w
  vec3 n = normalMatrix * normal;
  uv = (textureMatrix * vec4(n, 1.0)).xy;
  color = vec4(clamp(emissive.rgb + ambientLevel.rgb * ambient.rgb, 0.0, 1.0),
               clamp(diffuse.a, 0.0, 1.0));
}
)";

// Multiplies the texel by the vertex colour. With the uniforms main sets, that colour is 0 + 1 * 1
// = 1 in each channel, so the picture's own colours come through.
const char* kFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D picture;
in vec2 uv;
in vec4 color;
out vec4 fragment;
void main() { fragment = texture(picture, uv) * color; }
)";

// A compile error is only printed here and the shader is returned all the same; it then makes the
// link fail, and main stops at that test.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "llvmpipe_bench: shader: %s\n", log);
  }
  return s;
}

// Uploads a row-vector matrix so that the shader's column-vector product
// gives what the row-vector product gives.
void SetMatrix(GLuint program, const char* name, const D3DXMATRIX& m) {
  // No transpose is asked for: the rows in memory are taken as columns, which is already the
  // transposed matrix. The program must be in use, as glUniform acts on the current one.
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, &m.m[0][0]);
}

// Makes a context current without window, surface or config. This leaves no default framebuffer,
// so nothing can be drawn until main has bound its own.
bool OpenContext() {
  // An extension function, so it is looked up at run time instead of being linked.
  auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getDisplay) return false;
  EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return false;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  return context != EGL_NO_CONTEXT &&
         eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

// Rows come bottom first from OpenGL.
void WritePpm(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  // Starts from the last row in memory, which is the top of the picture, and writes three of the
  // four bytes, dropping alpha. In a 2x2 image the first pixel written lies at byte (1 * 2 + 0) *
  // 4 = 8.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x)
      out.write(reinterpret_cast<const char*>(&rgba[(std::size_t(y) * width + x) * 4]), 3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: llvmpipe_bench --shape FILE.x --picture FILE [--size WxH] [--frames N]"
                 " [--out FILE.ppm]\n");
    return 2;
  }
  // Both inputs are read before the context is opened, so a bad file gives exit code 1 even on a
  // machine that would otherwise skip.
  Geometry g;
  if (!LoadShape(o.shape, g)) {
    std::fprintf(stderr, "llvmpipe_bench: cannot load %s\n", o.shape.c_str());
    return 1;
  }
  vx::d3dx::Image picture;
  if (!LoadPicture(o.picture, picture)) {
    std::fprintf(stderr, "llvmpipe_bench: cannot read %s\n", o.picture.c_str());
    return 1;
  }
  if (!OpenContext()) {
    std::fprintf(stderr, "llvmpipe_bench: no OpenGL ES 3 context (EGL surfaceless)\n");
    return kSkip;
  }

  // The render target: colour and 24-bit depth, as the device's back buffer.
  GLuint fbo, colour, depth;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, o.width, o.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, o.width, o.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "llvmpipe_bench: incomplete framebuffer\n");
    return 1;
  }
  // There is no window to take a size from, so the viewport has to be set to cover the target.
  glViewport(0, 0, o.width, o.height);

  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexShader));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::fprintf(stderr, "llvmpipe_bench: the shaders do not link\n");
    return 1;
  }
  // Must come before the uniform calls below, which write into the program in use.
  glUseProgram(program);

  GLuint buffers[2];
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(float)), g.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * 4), g.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Stride 24 is six floats; the normal starts at byte 12, behind the three position floats.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));

  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(picture.width), GLsizei(picture.height), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, picture.bgra.data());
  // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this line
  // the texture would be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glUniform1i(glGetUniformLocation(program, "picture"), 0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 0);
  glClearDepthf(1.0f);

  // The scene's fixed values: projection, camera 250 units back, the sphere map.
  D3DXMATRIX projection, view, textureMatrix;
  D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, float(o.width) / float(o.height), 1.0f,
                             9000.0f);
  D3DXMatrixTranslation(&view, 0, 0, 250.0f);
  // Maps a normal from -1..1 to 0..1 with v flipped: u = 0.5 * x + 0.5, v = 0.5 - 0.5 * y. A
  // normal facing the camera, (0, 0, -1), hits the centre (0.5, 0.5); one pointing up hits (0.5,
  // 0). The offsets sit in the last row because the matrix is meant for row vectors.
  textureMatrix = D3DXMATRIX(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1);
  SetMatrix(program, "textureMatrix", textureMatrix);
  glUniform4f(glGetUniformLocation(program, "emissive"), 0, 0, 0, 0);
  glUniform4f(glGetUniformLocation(program, "ambient"), 1, 1, 1, 1);
  glUniform4f(glGetUniformLocation(program, "ambientLevel"), 1, 1, 1, 1);
  glUniform4f(glGetUniformLocation(program, "diffuse"), 1, 1, 1, 1);
  const GLint normalLocation = glGetUniformLocation(program, "normalMatrix");

  // Four bytes per pixel keep each row a multiple of 4, so glReadPixels adds no padding at its
  // default alignment. At 1920x1080 this is 8,294,400 bytes.
  std::vector<std::uint8_t> frame(std::size_t(o.width) * o.height * 4);
  std::vector<double> ms;
  float angle = 0;
  for (int i = -3; i < o.frames; ++i) {  // three frames to warm up (shader compilation)
    angle += 0.5f / 60.0f;               // the scene's spin at 60 frames per second
    const auto start = std::chrono::steady_clock::now();
    D3DXMATRIX world, worldView, worldViewProj;
    D3DXMatrixRotationYawPitchRoll(&world, angle, angle, angle);
    // Row vectors are multiplied from the left, so the order is world, view, projection. worldView
    // is kept because the normals need it without the projection.
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&worldViewProj, &worldView, &projection);
    SetMatrix(program, "worldViewProj", worldViewProj);
    // A rotation: its inverse transpose is itself.
    const float normal[9] = {worldView._11, worldView._12, worldView._13,
                             worldView._21, worldView._22, worldView._23,
                             worldView._31, worldView._32, worldView._33};
    // Passed row by row without transposing, for the same reason as in SetMatrix. The camera only
    // translates, and that part lies outside these nine values.
    glUniformMatrix3fv(normalLocation, 1, GL_FALSE, normal);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const D3DXATTRIBUTERANGE& s : g.subsets) {
      // The last argument is a byte offset into the bound index buffer: three indices of 4 bytes
      // per face, so a range starting at face 10 begins at byte 120.
      glDrawElements(GL_TRIANGLES, GLsizei(s.FaceCount * 3), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(std::uintptr_t{s.FaceStart} * 12));
    }
    // Reading back waits for the drawing to finish. Without it the clock could stop while commands
    // were still queued.
    glReadPixels(0, 0, o.width, o.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    const auto end = std::chrono::steady_clock::now();
    if (i >= 0) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  // An OpenGL error flag stays set until it is read, so this one test also catches errors from the
  // setup, and no figures are printed then.
  if (glGetError() != GL_NO_ERROR) {
    std::fprintf(stderr, "llvmpipe_bench: OpenGL reported an error\n");
    return 1;
  }
  if (!o.out.empty()) WritePpm(o.out, o.width, o.height, frame);
  // Only the middle element has to be in place. With 100 frames it is the 51st smallest time;
  // Parse guarantees at least one.
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  const double median = ms[ms.size() / 2];
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf(
      "renderer: %s\nsize: %dx%d\npicture: %ux%u\nthreads: %s\nframes: %d\n"
      "ms_per_frame: %.3f\nfps: %.1f\n",
      reinterpret_cast<const char*>(glGetString(GL_RENDERER)), o.width, o.height, picture.width,
      picture.height, threads ? threads : "default", o.frames, median, 1000.0 / median);
  return 0;
}
