// Compiling, linking and feeding the generated programs.
#include "program_cache.h"

#include <cstring>
#include <string>

#include "shader_source.h"

namespace vx::d3d8::gl {
namespace {

// Turns a pipeline key into a linked program and keeps it with its uniform state.
// ProgramCache::Get looks the key up and, on a miss, has Link generate and compile both shaders,
// then records the uniform locations and fixes the sampler units. Program::Load later sends the
// values that changed since its last call. These steps issue OpenGL calls, so the context must be
// current, and a shader or program name of 0 stands for failure throughout.
GLuint Compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const PipelineKey& key) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
  // The fragment shader is not attempted once the vertex shader has failed, so only `vs` can need
  // deleting in the failure branch.
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key)) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // A linked program keeps its own executable, so the shader objects can go whether or not linking
  // succeeded. Detaching matters because a deleted shader lives on while it is attached.
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

template <std::size_t N>
bool Differs(const float (&a)[N], const float (&b)[N], bool loaded) {
  // The array references keep their size, so `sizeof a` covers the whole array and not a pointer.
  // Before the first load `last` holds only zeros the program was not given, so everything counts
  // as different.
  return !loaded || std::memcmp(a, b, sizeof a) != 0;
}

}  // namespace

void Program::Load(const Uniforms& v) {
  if (loaded && std::memcmp(&v, &last, sizeof v) == 0) return;
  // A location of -1 means the linked program does not use that uniform, and the call is skipped.
  if (Differs(v.worldViewProj, last.worldViewProj, loaded) && worldViewProj >= 0)
    glUniformMatrix4fv(worldViewProj, 1, GL_FALSE, v.worldViewProj);
  if (Differs(v.worldView, last.worldView, loaded) && worldView >= 0)
    glUniformMatrix4fv(worldView, 1, GL_FALSE, v.worldView);
  if (Differs(v.normalMatrix, last.normalMatrix, loaded) && normalMatrix >= 0)
    glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, v.normalMatrix);
  // An array of matrices does not fit Differs, so it is compared whole; a change in one stage's
  // matrix resends both.
  if ((!loaded || std::memcmp(v.texMatrix, last.texMatrix, sizeof v.texMatrix) != 0) &&
      texMatrix >= 0)
    glUniformMatrix4fv(texMatrix, kStages, GL_FALSE, &v.texMatrix[0][0]);
  if (Differs(v.matDiffuse, last.matDiffuse, loaded) && matDiffuse >= 0)
    glUniform4fv(matDiffuse, 1, v.matDiffuse);
  if (Differs(v.matAmbient, last.matAmbient, loaded) && matAmbient >= 0)
    glUniform4fv(matAmbient, 1, v.matAmbient);
  if (Differs(v.matEmissive, last.matEmissive, loaded) && matEmissive >= 0)
    glUniform4fv(matEmissive, 1, v.matEmissive);
  if (Differs(v.ambientLevel, last.ambientLevel, loaded) && ambientLevel >= 0)
    glUniform4fv(ambientLevel, 1, v.ambientLevel);
  if (Differs(v.viewport, last.viewport, loaded) && viewport >= 0)
    glUniform4fv(viewport, 1, v.viewport);
  if (Differs(v.depthRange, last.depthRange, loaded) && depthRange >= 0)
    glUniform2fv(depthRange, 1, v.depthRange);
  if (Differs(v.pixelShift, last.pixelShift, loaded) && pixelShift >= 0)
    glUniform2fv(pixelShift, 1, v.pixelShift);
  if (Differs(v.textureFactor, last.textureFactor, loaded) && textureFactor >= 0)
    glUniform4fv(textureFactor, 1, v.textureFactor);
  if ((!loaded || v.alphaRef != last.alphaRef) && alphaRef >= 0) glUniform1i(alphaRef, v.alphaRef);
  // Must follow the comparisons above, which need the previous values.
  last = v;
  loaded = true;
}

ProgramCache::~ProgramCache() {
  for (auto& [key, program] : programs_) {
    if (program->name) glDeleteProgram(program->name);
  }
}

Program* ProgramCache::Get(const PipelineKey& key) {
  auto it = programs_.find(key);
  // A key that failed before is found with name 0 and gives null at once, without compiling again.
  if (it != programs_.end()) return it->second->name ? it->second.get() : nullptr;
  auto program = std::make_unique<Program>();
  program->name = Link(key);
  // Taken before the move below empties `program`. Entries are not erased, so the pointer holds
  // for the cache's life.
  Program* p = program.get();
  programs_.emplace(key, std::move(program));  // a failed key is remembered too
  if (!p->name) return nullptr;
  const GLuint n = p->name;
  p->worldViewProj = glGetUniformLocation(n, "uWorldViewProj");
  p->worldView = glGetUniformLocation(n, "uWorldView");
  p->normalMatrix = glGetUniformLocation(n, "uNormalMatrix");
  p->texMatrix = glGetUniformLocation(n, "uTexMatrix");
  p->matDiffuse = glGetUniformLocation(n, "uMatDiffuse");
  p->matAmbient = glGetUniformLocation(n, "uMatAmbient");
  p->matEmissive = glGetUniformLocation(n, "uMatEmissive");
  p->ambientLevel = glGetUniformLocation(n, "uAmbientLevel");
  p->viewport = glGetUniformLocation(n, "uViewport");
  p->depthRange = glGetUniformLocation(n, "uDepthRange");
  p->pixelShift = glGetUniformLocation(n, "uPixelShift");
  p->textureFactor = glGetUniformLocation(n, "uTextureFactor");
  p->alphaRef = glGetUniformLocation(n, "uAlphaRef");
  // Samplers read fixed units: stage s from unit s.
  glUseProgram(n);
  for (int s = 0; s < kStages; ++s) {
    const std::string name = "uTexture" + std::to_string(s);
    // glUniform1i acts on the program in use, hence the glUseProgram above. The unit stays stored
    // in the program, so setting it once is enough; a stage that samples nothing has no such
    // uniform and gives -1.
    const GLint loc = glGetUniformLocation(n, name.c_str());
    if (loc >= 0) glUniform1i(loc, s);
  }
  return p;
}

}  // namespace vx::d3d8::gl
