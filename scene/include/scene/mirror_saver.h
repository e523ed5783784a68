// CMirrorSaver: the screensaver's scene. A mirror-shaped mesh spins in front
// of the camera and reflects a picture through a sphere map; the pointer's
// position tilts it.
#pragma once

#include <framework/render_app.h>

#include "scene/mesh_model.h"

class CMirrorSaver : public CRenderApp {
 public:
  CMirrorSaver();
  // Frees what TeardownScene did not get to: in the modes that never start
  // the saver, or after a failed start, the mesh model is still there.
  ~CMirrorSaver();

  HRESULT SetupScene() override;
  HRESULT CreateDeviceResources() override;
  HRESULT RestoreDeviceResources() override;
  HRESULT AdvanceFrame() override;
  HRESULT DrawFrame() override;
  HRESULT ReleaseVolatileResources() override;
  HRESULT DestroyDeviceResources() override;
  HRESULT TeardownScene() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  CMeshModel* mirrorMesh = nullptr;
  IDirect3DTexture8* pictureTexture = nullptr;
};

// Yaw, pitch and roll of the spin in radians; they only ever grow, across
// device resets too.
extern float spinAngles[3];

// The scene's own pseudo-random generator: 0..32767, starting from state 1.
int SceneRandom();
