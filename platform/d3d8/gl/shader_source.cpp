// Writing the two shaders of a pipeline key. Matrices arrive as the device
// API stores them (row vectors, rows in memory order), which GLSL reads as
// the transpose, so `M * v` is the API's `v * M`.
#include "shader_source.h"

#include <sstream>

namespace vx::d3d8::gl {
namespace {

// Builds GLSL text for the two shaders by appending lines chosen from the key. The vertex shader
// computes position, the two colours and one coordinate pair per stage; the fragment shader runs
// the stages in order over `current`, then adds specular, tests alpha and dithers. The helpers
// return expressions, not statements, and these refer to variables by name, so the main functions
// must declare such a variable before they append an expression that uses it. Names and
// interpolation of the values passed between the shaders must agree in both.
const char* kVecType[5] = {"float", "float", "vec2", "vec3", "vec4"};

// The camera-space normal source is left out because it reads only `normal`.
bool NeedsCamera(const PipelineKey& key) {
  for (int s = 0; s < key.stageCount; ++s) {
    const TexSource src = key.stages[s].source;
    if (src == TexSource::CameraPosition || src == TexSource::CameraReflection) return true;
  }
  return false;
}

// True for any generated source, the same condition under which ResolvePipeline sets `normalize`,
// so that the normalizing line has a `normal` to work on.
bool NeedsNormal(const PipelineKey& key) {
  for (int s = 0; s < key.stageCount; ++s) {
    if (key.stages[s].source != TexSource::Passthru) return true;
  }
  return false;
}

// The 4-vector a stage's coordinates start from, before any transform.
std::string TexInput(const StageKey& st, int s) {
  std::ostringstream o;
  switch (st.source) {
    case TexSource::CameraNormal:
      return "vec4(normal, 1.0)";
    case TexSource::CameraPosition:
      return "vec4(camera.xyz, 1.0)";
    case TexSource::CameraReflection:
      o << "reflected" << s;
      return o.str();
    default:
      break;
  }
  // Passed through: a 1 follows the last coordinate.
  const std::string a = "aTex" + std::to_string(st.set);
  // A two-float set (u, v) becomes (u, v, 1, 0), so the third row of the texture matrix acts as
  // the translation. A missing set gives the same form with u and v at zero.
  switch (st.setDims) {
    case 1:
      return "vec4(" + a + ", 1.0, 0.0, 0.0)";
    case 2:
      return "vec4(" + a + ", 1.0, 0.0)";
    case 3:
      return "vec4(" + a + ", 1.0)";
    case 4:
      return a;
    default:
      return "vec4(0.0, 0.0, 1.0, 0.0)";
  }
}

std::string MaterialColor(int from, const char* material) {
  if (from == 1) return "vc0";
  if (from == 2) return "vc1";
  return material;
}

// A stage argument: the register it selects, with its modifiers.
std::string Arg(DWORD arg, bool alphaOnly) {
  std::string src;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      src = "diffuse";
      break;
    case D3DTA_CURRENT:
      src = "current";
      break;
    case D3DTA_TEXTURE:
      src = "tex";
      break;
    case D3DTA_TFACTOR:
      src = "uTextureFactor";
      break;
    case D3DTA_SPECULAR:
      src = "specular";
      break;
    default:
      src = "vec4(0.0)";  // the temporary register is not kept
      break;
  }
  // Replication comes before the complement: texture with both modifiers gives (vec4(1.0) -
  // (tex).aaaa). For alpha arguments it is dropped, since the caller takes only .a, which
  // replication leaves as it was.
  if (!alphaOnly && (arg & D3DTA_ALPHAREPLICATE)) src = "(" + src + ").aaaa";
  if (arg & D3DTA_COMPLEMENT) src = "(vec4(1.0) - " + src + ")";
  return src;
}

// op(x, y) for vectors (colour: .rgb, alpha: .a).
std::string Op(DWORD op, const std::string& x, const std::string& y) {
  // The operands are pasted in without parentheses, so callers must pass simple terms such as
  // c1.rgb; a sum would break the products.
  switch (op) {
    case D3DTOP_SELECTARG1:
      return x;
    case D3DTOP_SELECTARG2:
      return y;
    case D3DTOP_MODULATE:
      // A product of two values from 0 to 1 stays in that range, so only the scaled forms clamp: 2
      // * 0.8 * 0.9 is 1.44 and becomes 1.
      return x + " * " + y;
    case D3DTOP_MODULATE2X:
      return "clamp(2.0 * " + x + " * " + y + ", 0.0, 1.0)";
    case D3DTOP_MODULATE4X:
      return "clamp(4.0 * " + x + " * " + y + ", 0.0, 1.0)";
    case D3DTOP_ADD:
      return "clamp(" + x + " + " + y + ", 0.0, 1.0)";
    case D3DTOP_ADDSIGNED:
      // The 0.5 bias lets the second argument darken as well as brighten: 0.6 with 0.3 gives 0.4,
      // and 0.6 with 0.7 gives 0.8.
      return "clamp(" + x + " + " + y + " - 0.5, 0.0, 1.0)";
    case D3DTOP_ADDSIGNED2X:
      return "clamp(2.0 * (" + x + " + " + y + " - 0.5), 0.0, 1.0)";
    case D3DTOP_SUBTRACT:
      return "clamp(" + x + " - " + y + ", 0.0, 1.0)";
    case D3DTOP_ADDSMOOTH:
      return "clamp(" + x + " + " + y + " - " + x + " * " + y + ", 0.0, 1.0)";
    default:  // operations we do not offer pass the first argument on
      return x;
  }
}

const char* Compare(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER:
      return "false";
    case D3DCMP_LESS:
      return "alpha < uAlphaRef";
    case D3DCMP_EQUAL:
      return "alpha == uAlphaRef";
    case D3DCMP_LESSEQUAL:
      return "alpha <= uAlphaRef";
    case D3DCMP_GREATER:
      return "alpha > uAlphaRef";
    case D3DCMP_NOTEQUAL:
      return "alpha != uAlphaRef";
    case D3DCMP_GREATEREQUAL:
      return "alpha >= uAlphaRef";
    // D3DCMP_ALWAYS lands here, as does any unknown value, so the pixel is kept.
    default:
      return "true";
  }
}

}  // namespace

std::string VertexShaderSource(const PipelineKey& key) {
  std::ostringstream o;
  // With flat shading both shaders need this qualifier on the colours; texture coordinates are
  // interpolated either way.
  const char* interp = key.flat ? "flat " : "";
  o << "#version 330 core\n";
  o << "layout(location = " << kAttrPosition << ") in vec4 aPosition;\n";
  if (key.hasNormal) o << "layout(location = " << kAttrNormal << ") in vec3 aNormal;\n";
  if (key.hasDiffuse) o << "layout(location = " << kAttrDiffuse << ") in vec4 aDiffuse;\n";
  if (key.hasSpecular) o << "layout(location = " << kAttrSpecular << ") in vec4 aSpecular;\n";
  // Two stages may read the same set, and declaring its attribute twice would not compile.
  bool declared[8] = {};
  for (int s = 0; s < key.stageCount; ++s) {
    const StageKey& st = key.stages[s];
    // The setDims test stands before the lookup in `declared`, which has room only for sets 0 to
    // 7, while a stage may carry set 8 for one that does not exist.
    if (st.source != TexSource::Passthru || st.setDims == 0 || declared[st.set]) continue;
    declared[st.set] = true;
    // The braces turn the byte into an int; streamed as it is, it would print as a character.
    o << "layout(location = " << kAttrTex0 + st.set << ") in " << kVecType[st.setDims] << " aTex"
      << int{st.set} << ";\n";
  }
  // Declared for each key, used or not; the unused ones get location -1 and Program::Load passes
  // over them. The size of uTexMatrix must equal kStages, because Load sends that many matrices.
  o << "uniform mat4 uWorldViewProj;\n"
       "uniform mat4 uWorldView;\n"
       "uniform mat3 uNormalMatrix;\n"
       "uniform mat4 uTexMatrix[2];\n"
       "uniform vec4 uMatDiffuse;\n"
       "uniform vec4 uMatAmbient;\n"
       "uniform vec4 uMatEmissive;\n"
       "uniform vec4 uAmbientLevel;\n"
       "uniform vec4 uViewport;\n"  // x, y, half width, half height
       "uniform vec2 uDepthRange;\n"
       "uniform vec2 uPixelShift;\n";
  o << interp << "out vec4 vDiffuse;\n" << interp << "out vec4 vSpecular;\n";
  for (int s = 0; s < key.stageCount; ++s) o << "out vec2 vTex" << s << ";\n";
  o << "void main() {\n";
  // A vertex without colours counts as white diffuse and black specular.
  o << "  vec4 vc0 = " << (key.hasDiffuse ? "aDiffuse" : "vec4(1.0)") << ";\n";
  o << "  vec4 vc1 = " << (key.hasSpecular ? "aSpecular" : "vec4(0.0)") << ";\n";
  o << "  vec4 clip;\n";
  if (key.transformed) {
    // Undoes the viewport mapping. With x origin 0 and half width 320, pixel 480 gives 480 / 320 -
    // 1 = 0.5; y is flipped because it grows downward. The position's w holds the reciprocal, so
    // multiplying by its inverse cancels the later divide and keeps interpolation
    // perspective-correct. An empty depth range leaves z as it is.
    o << "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 0.0;\n"
         "  float zr = uDepthRange.y - uDepthRange.x;\n"
         "  float nz = zr != 0.0 ? (aPosition.z - uDepthRange.x) / zr : aPosition.z;\n"
         "  clip = vec4(((aPosition.x - uViewport.x) / uViewport.z - 1.0) * w,\n"
         "              (1.0 - (aPosition.y - uViewport.y) / uViewport.w) * w, nz * w, w);\n"
         "  vDiffuse = vc0;\n"
         "  vSpecular = vc1;\n";
  } else {
    o << "  vec4 p = vec4(aPosition.xyz, 1.0);\n"
         "  clip = uWorldViewProj * p;\n";
    // Alpha comes from the diffuse source alone, and vertex specular is dropped while lit.
    // Emissive 0.1, ambient level 0.5 and ambient colour 0.6 give 0.4.
    if (key.lighting) {
      // No lights: emissive plus the ambient level times the ambient colour.
      o << "  vec4 dm = " << MaterialColor(key.diffuseFrom, "uMatDiffuse") << ";\n"
        << "  vec4 am = " << MaterialColor(key.ambientFrom, "uMatAmbient") << ";\n"
        << "  vec4 em = " << MaterialColor(key.emissiveFrom, "uMatEmissive") << ";\n"
        << "  vDiffuse = vec4(clamp(em.rgb + uAmbientLevel.rgb * am.rgb, 0.0, 1.0),\n"
           "                  clamp(dm.a, 0.0, 1.0));\n"
           "  vSpecular = vec4(0.0);\n";
    } else {
      o << "  vDiffuse = vc0;\n  vSpecular = vc1;\n";
    }
    if (NeedsCamera(key)) o << "  vec4 camera = uWorldView * p;\n";
    if (NeedsNormal(key)) {
      o << "  vec3 normal = " << (key.hasNormal ? "uNormalMatrix * aNormal" : "vec3(0.0)") << ";\n";
      // Normalizing a zero vector is undefined in GLSL, and a vertex without normals has exactly
      // that.
      if (key.normalize) o << "  if (length(normal) > 0.0) normal = normalize(normal);\n";
    }
  }
  for (int s = 0; s < key.stageCount; ++s) {
    const StageKey& st = key.stages[s];
    if (st.source == TexSource::CameraReflection) {
      // The view direction reflected about the normal.
      o << "  vec3 e" << s << " = vec3(0.0, 0.0, 1.0);\n";
      // Without a local viewer the view direction is the constant (0, 0, 1). A normal of (0, 0,
      // -1) then reflects it to (0, 0, -1), straight back at the viewer.
      if (key.localViewer) {
        o << "  if (length(camera.xyz) > 0.0) e" << s << " = normalize(camera.xyz);\n";
      }
      o << "  vec4 reflected" << s << " = vec4(e" << s << " - 2.0 * dot(e" << s
        << ", normal) * normal, 1.0);\n";
    }
    o << "  vec4 t" << s << " = " << TexInput(st, s) << ";\n";
    if (st.transform) {
      o << "  t" << s << " = uTexMatrix[" << s << "] * t" << s << ";\n";
      // The last counted coordinate is the divisor, so at least two are needed. With count 3, (4,
      // 2, 2) becomes x = 2, y = 1; with count 2 only x is divided, as y is the divisor itself. A
      // zero divisor leaves the coordinates undivided.
      if (st.projected && st.count >= 2) {
        const char* q = st.count == 2 ? "y" : (st.count == 3 ? "z" : "w");
        o << "  if (t" << s << "." << q << " != 0.0) {\n"
          << "    t" << s << ".x /= t" << s << "." << q << ";\n";
        if (st.count > 2) o << "    t" << s << ".y /= t" << s << "." << q << ";\n";
        o << "  }\n";
      }
    }
    o << "  vTex" << s << " = t" << s << ".xy;\n";
  }
  // Pixel centres of the device API lie on integer coordinates, half a pixel
  // up and left of OpenGL's; the shift falls short by a sub-pixel step so an
  // edge through a centre belongs to its triangle's top or left side, as the
  // device API's fill rule has it, whatever rule the driver uses for ties.
  o << "  gl_Position = clip + vec4(clip.w * uPixelShift.x, -clip.w * uPixelShift.y, 0.0, 0.0);\n";
  o << "}\n";
  return o.str();
}

std::string FragmentShaderSource(const PipelineKey& key) {
  std::ostringstream o;
  const char* interp = key.flat ? "flat " : "";
  o << "#version 330 core\n";
  o << interp << "in vec4 vDiffuse;\n" << interp << "in vec4 vSpecular;\n";
  for (int s = 0; s < key.stageCount; ++s) {
    o << "in vec2 vTex" << s << ";\n";
    if (key.stages[s].textured) o << "uniform sampler2D uTexture" << s << ";\n";
  }
  o << "uniform vec4 uTextureFactor;\n"
       "uniform int uAlphaRef;\n"
       "layout(location = 0) out vec4 oColor;\n";
  // `current` starts as the diffuse colour, so with no stages that colour is the result.
  o << "void main() {\n"
       "  vec4 diffuse = vDiffuse;\n"
       "  vec4 specular = vSpecular;\n"
       "  vec4 current = diffuse;\n"
       "  vec4 tex = vec4(0.0);\n";
  for (int s = 0; s < key.stageCount; ++s) {
    const StageKey& st = key.stages[s];
    // Each stage gets its own block, so the names c1, c2, rgb and a can be declared again.
    o << "  {\n";
    if (st.textured) o << "    tex = texture(uTexture" << s << ", vTex" << s << ");\n";
    o << "    vec4 c1 = " << Arg(st.colorArg1, false) << ";\n"
      << "    vec4 c2 = " << Arg(st.colorArg2, false) << ";\n"
      << "    vec3 rgb = " << Op(st.colorOp, "c1.rgb", "c2.rgb") << ";\n";
    if (st.alphaOp == D3DTOP_DISABLE) {
      o << "    float a = current.a;\n";
    } else {
      o << "    vec4 a1 = " << Arg(st.alphaArg1, true) << ";\n"
        << "    vec4 a2 = " << Arg(st.alphaArg2, true) << ";\n"
        << "    float a = " << Op(st.alphaOp, "a1.a", "a2.a") << ";\n";
    }
    // Assigned only after both parts are computed, because the alpha arguments may still read the
    // previous `current`.
    o << "    current = vec4(rgb, a);\n  }\n";
  }
  // Comes after the last stage and leaves alpha alone, so the alpha test below sees the stages'
  // own alpha.
  if (key.specularAdd) {
    o << "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  }
  if (key.alphaTest) {
    // Rounds to the 0 to 255 scale of uAlphaRef so that equality is exact: 0.25 gives floor(63.75
    // + 0.5) = 64.
    o << "  int alpha = int(floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5));\n"
      << "  if (!(" << Compare(key.alphaFunc) << ")) discard;\n";
  }
  if (key.quantize != Quantize::None) {
    // Ordered dither to the target's precision, the same 4x4 pattern as the
    // reference device; the stored value is then exact.
    const char* levels =
        key.quantize == Quantize::R5G6B5 ? "vec3(31.0, 63.0, 31.0)" : "vec3(31.0, 31.0, 31.0)";
    // The offsets run from 0.03125 to 0.96875 and repeat every 4 pixels. Red 0.5 scales to 15.5 of
    // 31: the eight entries from 8 up push it to 16 and the other eight leave 15, so the block
    // averages 15.5.
    o << "  const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,\n"
         "                                   3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);\n"
         "  ivec2 pix = ivec2(gl_FragCoord.xy);\n"
         "  float off = (bayer[(pix.y & 3) * 4 + (pix.x & 3)] + 0.5) / 16.0;\n"
      << "  vec3 levels = " << levels << ";\n"
      << "  current.rgb = min(floor(clamp(current.rgb, 0.0, 1.0) * levels + off), levels) / "
         "levels;\n";
  }
  o << "  oColor = current;\n}\n";
  return o.str();
}

}  // namespace vx::d3d8::gl
