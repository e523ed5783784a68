// Linked shader programs, one per pipeline key, made on first use and kept
// for the context's life, with their uniform locations and the values last
// given to them (so an unchanged uniform costs no call).
#pragma once

#include <memory>
#include <unordered_map>

#include "gl_api.h"
#include "pipeline_key.h"

namespace vx::d3d8::gl {

// The values every program may read, in one block compared as memory.
struct Uniforms {
  float worldViewProj[16];
  float worldView[16];
  float normalMatrix[9];
  float texMatrix[kStages][16];
  float matDiffuse[4], matAmbient[4], matEmissive[4], ambientLevel[4];
  float viewport[4];
  float depthRange[2];
  float pixelShift[2];
  float textureFactor[4];
  int alphaRef;
};

struct Program {
  GLuint name = 0;
  GLint worldViewProj = -1, worldView = -1, normalMatrix = -1, texMatrix = -1;
  GLint matDiffuse = -1, matAmbient = -1, matEmissive = -1, ambientLevel = -1;
  GLint viewport = -1, depthRange = -1, pixelShift = -1, textureFactor = -1, alphaRef = -1;
  Uniforms last{};
  bool loaded = false;  // `last` holds what the program has

  // Sends what differs from `last`. The program must be in use.
  void Load(const Uniforms& values);
};

class ProgramCache {
 public:
  ProgramCache() = default;
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;
  ~ProgramCache();  // the context must be current

  // The program for `key`; null when it does not compile or link (a driver
  // fault: the draw is then skipped).
  Program* Get(const PipelineKey& key);
  std::size_t Size() const { return programs_.size(); }

 private:
  std::unordered_map<PipelineKey, std::unique_ptr<Program>, PipelineKeyHash> programs_;
};

}  // namespace vx::d3d8::gl
