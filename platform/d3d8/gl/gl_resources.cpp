// Uploads of textures and buffers.
#include "gl_resources.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vx::d3d8::gl {

// Keeps OpenGL copies of the device's textures and buffers in step with their memory. Each
// resource owns its copy, which the first Upload creates and later ones reuse, sending data only
// where the stored version differs from the resource's. Bindings go through the shared StateCache,
// and the destructors tell it about names they delete. Upload needs the context current already,
// while the destructors make it current themselves. IndexRange keeps its results on the buffer
// copy, and Upload drops them when the contents change.
GlTexture::~GlTexture() {
  if (shared_->MakeCurrent()) {
    shared_->State().ForgetTexture(name_);
    glDeleteTextures(1, &name_);
  }
}

GlBuffer::~GlBuffer() {
  if (shared_->MakeCurrent()) {
    // OpenGL may hand a deleted name out again. If the cache still remembered it as bound, the
    // bind of a new buffer could be skipped.
    shared_->State().ForgetBuffer(name_);
    glDeleteBuffers(1, &name_);
  }
}

// Returns the texture name, or 0 when none could be made. The texture stays bound for upload only;
// the caller binds it to its stage.
GLuint Upload(const std::shared_ptr<GlShared>& shared, Texture& texture, GLint baseLevel) {
  auto* copy = static_cast<GlTexture*>(texture.Copy());
  StateCache& state = shared->State();
  const UINT levels = texture.LevelCount();
  if (!copy) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    std::unique_ptr<GlTexture> made;
    try {
      made = std::make_unique<GlTexture>(shared, name);
      // Starts every level at version 0, so any level with another version is sent in the loop
      // below.
      made->levelVersions.assign(levels, 0);
    } catch (const std::bad_alloc&) {
      glDeleteTextures(1, &name);
      return 0;
    }
    state.BindTextureForUpload(name);
    // Every texel is 8-bit ARGB here: the device decodes each format to it,
    // as the reference device samples it.
    for (UINT l = 0; l < levels; ++l) {
      const SurfaceStorage& s = texture.Level(l).Storage();
      // Null data only reserves storage; the texels follow level by level.
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), GL_RGBA8, static_cast<GLsizei>(s.Width()),
                   static_cast<GLsizei>(s.Height()), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The default maximum level is far higher, and a chain that stops before 1x1 would count as
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
    copy = made.get();
    texture.SetCopy(std::move(made));
  } else {
    state.BindTextureForUpload(copy->Name());
  }
  for (UINT l = 0; l < levels; ++l) {
    TextureLevel& level = texture.Level(l);
    // Only changed levels are sent again, so an edit to one mipmap does not cost the whole chain.
    if (copy->levelVersions[l] == level.Storage().Version()) continue;
    const std::uint32_t* texels = level.Texels();
    glTexSubImage2D(
        GL_TEXTURE_2D, static_cast<GLint>(l), 0, 0, static_cast<GLsizei>(level.Storage().Width()),
        static_cast<GLsizei>(level.Storage().Height()), GL_BGRA, GL_UNSIGNED_BYTE, texels);
    copy->levelVersions[l] = level.Storage().Version();
  }
  // The base level belongs to the texture object, not the sampler, so it is set here while the
  // texture is bound, and only when it changes.
  if (copy->baseLevel != baseLevel) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel);
    copy->baseLevel = baseLevel;
  }
  return copy->Name();
}

// Returns the copy, still owned by the buffer, or null when it could not be made. It is left bound
// to target, also when nothing needed sending, and both draw paths rely on that.
template <class B>
GlBuffer* Upload(const std::shared_ptr<GlShared>& shared, B& buffer, GLenum target) {
  auto* copy = static_cast<GlBuffer*>(buffer.Copy());
  StateCache& state = shared->State();
  auto bind = [&](GLuint name) {
    if (target == GL_ARRAY_BUFFER) {
      state.BindArrayBuffer(name);
    } else {
      state.BindElementBuffer(name);
    }
  };
  if (!copy) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (!name) return nullptr;
    std::unique_ptr<GlBuffer> made;
    try {
      made = std::make_unique<GlBuffer>(shared, name);
    } catch (const std::bad_alloc&) {
      glDeleteBuffers(1, &name);
      return nullptr;
    }
    copy = made.get();
    buffer.SetCopy(std::move(made));
  }
  bind(copy->Name());
  if (copy->version != buffer.Version()) {
    // Any change sends the whole buffer again. The pool only picks the usage hint.
    glBufferData(target, static_cast<GLsizeiptr>(buffer.Length()), buffer.Data(),
                 (buffer.Pool() == D3DPOOL_DEFAULT) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    copy->version = buffer.Version();
    // The cached index ranges were measured on the old contents.
    copy->ranges.clear();
  }
  return copy;
}

// The template's body is visible only here, so the types that callers use are instantiated by
// hand.
template GlBuffer* Upload(const std::shared_ptr<GlShared>&, VertexBuffer&, GLenum);
template GlBuffer* Upload(const std::shared_ptr<GlShared>&, IndexBuffer&, GLenum);

// Finds the smallest and largest index of a run, before any base vertex: 5, 2, 9 gives 2 and 9. A
// run seen before is answered from the cache. The key is only start and count, so a buffer must be
// read at one index width while its ranges last. A count of 0 leaves min above max.
void IndexRange(GlBuffer& copy, const std::uint8_t* indices, bool wide, UINT first, UINT count,
                std::uint32_t& min, std::uint32_t& max) {
  for (const GlBuffer::Range& r : copy.ranges) {
    if (r.first == first && r.count == count) {
      min = r.min;
      max = r.max;
      return;
    }
  }
  min = 0xFFFFFFFFu;
  max = 0;
  const std::uint8_t* p = indices + static_cast<std::size_t>(first) * (wide ? 4 : 2);
  for (UINT i = 0; i < count; ++i) {
    std::uint32_t v;
    if (wide) {
      std::memcpy(&v, p + 4 * static_cast<std::size_t>(i), 4);
    } else {
      std::uint16_t s;
      std::memcpy(&s, p + 2 * static_cast<std::size_t>(i), 2);
      v = s;
    }
    min = std::min(min, v);
    max = std::max(max, v);
  }
  // A mesh draws the same few ranges every frame; keep a handful.
  if (copy.ranges.size() >= 64) copy.ranges.erase(copy.ranges.begin());
  // The answer is already in min and max, so running out of memory only means this range is
  // measured again next time.
  try {
    copy.ranges.push_back({first, count, min, max});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vx::d3d8::gl
