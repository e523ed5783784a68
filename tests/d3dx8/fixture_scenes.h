// The scenes behind the committed .x fixtures, written through XWriter so
// that every form of a fixture comes from the same token stream.
#pragma once

#include <string>
#include <vector>

#include "xwriter.h"

namespace vx::testing {

// A cube in a frame moved +2 in z: quads with one normal per side, texture
// coordinates, vertex colours, one referenced and one inline material, plus a
// declared template, a header and an animation that the loader skips.
void WriteCubeScene(XWriter& w);

// One quad without normals or materials.
void WritePlainScene(XWriter& w);

struct Fixture {
  std::string fileName;
  std::string bytes;
};
// Every fixture in every form, as committed under tests/d3dx8/fixtures/.
std::vector<Fixture> AllFixtures();

}  // namespace vx::testing
