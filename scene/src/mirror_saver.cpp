// The mirror scene's hooks.
#include "scene/mirror_saver.h"

#include <d3dx8/d3dx8.h>
#include <shell/settings.h>
#include <win32/windows.h>

#include <cstdint>

#include "scene/cursor_rotation.h"
#include "scene/media_lookup.h"

// Spins a mesh and maps a picture onto it by its normals. CreateDeviceResources loads the mesh and
// picture, RestoreDeviceResources clones the mesh and sets the fixed render states, AdvanceFrame
// sets the view and world transforms, and DrawFrame draws with them. ReleaseVolatileResources
// undoes the clone and DestroyDeviceResources the loading. TeardownScene deletes the mesh model,
// so the hooks that use it must not run afterwards.
float spinAngles[3] = {0.0f, 0.0f, 0.0f};

namespace {
std::uint32_t randomState = 1;
}

int SceneRandom() {
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 1 the next
  // state is 2745024, and its bits 16 to 30 give 41.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

CMirrorSaver::CMirrorSaver() {
  windowTitle = "Vexarel";
  useDepthBuffer = 1;
  showCursorWhenFullscreen = 1;
  mirrorMesh = new CMeshModel("CD3DFile_Mesh");
  pictureTexture = nullptr;
}

CMirrorSaver::~CMirrorSaver() {
  delete mirrorMesh;
  if (pictureTexture) pictureTexture->Release();
}

HRESULT CMirrorSaver::SetupScene() {
  SetClassLongA(window, GCL_HCURSOR,
                static_cast<LONG>(reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, IDC_SIZEALL))));
  return S_OK;
}

HRESULT CMirrorSaver::CreateDeviceResources() {
  // The picture decodes on a worker while the mesh loads.
  PrefetchTextureFile(device, SaverSettings::PictureFileName, D3DFMT_UNKNOWN);
  if (FAILED(mirrorMesh->LoadFromFile(device, SaverSettings::MirrorShapeName))) {
    return MediaLoadFailed;
  }
  // Name and format must match the prefetch above for this call to take the worker's result.
  if (FAILED(LoadTextureFile(device, SaverSettings::PictureFileName, &pictureTexture,
                             D3DFMT_UNKNOWN))) {
    return MediaLoadFailed;
  }
  return S_OK;
}

HRESULT CMirrorSaver::RestoreDeviceResources() {
  // If cloning fails, deviceMesh stays null and DrawSubsets returns early, so frames show just the
  // clear colour.
  mirrorMesh->CreateDeviceMesh(device);

  // A device reset puts these states back to their defaults, so they are set here and not once at
  // creation.
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  }
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  // White ambient light on the white ambient material below gives full brightness under the
  // default lighting states, so modulating by the diffuse colour leaves the picture's colours
  // unchanged.
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  // The mesh turns freely, so triangles facing away from the camera are drawn too.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  D3DXMATRIX projection;
  const float aspect =
      static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
  // The vertical field of view is 45 degrees; the mesh centre, 250 units away, lies well within
  // the depth range of 1 to 9000.
  D3DXMatrixPerspectiveFovLH(&projection, 0.7853982f, aspect, 1.0f, 9000.0f);
  device->SetTransform(D3DTS_PROJECTION, &projection);

  D3DMATERIAL8 material = {};
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  device->SetMaterial(&material);
  return S_OK;
}

HRESULT CMirrorSaver::AdvanceFrame() {
  for (float& angle : spinAngles) {
    const int k = SceneRandom() / 32767;  // 1 only for the rare draw of 32767
    // With an elapsedTime of 0.02 an angle grows by 0.01, or by 0.51 when k is 1.
    angle = static_cast<float>(angle + (k + static_cast<double>(elapsedTime)) * 0.5);
  }

  const D3DXQUATERNION tilt = CursorRotation(window, 1.0f);
  D3DXMATRIX rotation, translation, view;
  D3DXMatrixRotationQuaternion(&rotation, &tilt);
  D3DXMatrixTranslation(&translation, 0.0f, 0.0f, 250.0f);
  // Rotation comes first, so the mesh tilts about its own origin and then moves 250 units ahead;
  // the other order would swing it around the camera.
  D3DXMatrixMultiply(&view, &rotation, &translation);
  device->SetTransform(D3DTS_VIEW, &view);

  D3DXMATRIX world;
  D3DXMatrixRotationYawPitchRoll(&world, spinAngles[0], spinAngles[1], spinAngles[2]);
  device->SetTransform(D3DTS_WORLD, &world);
  return S_OK;
}

HRESULT CMirrorSaver::DrawFrame() {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  if (FAILED(device->BeginScene())) return S_OK;

  // Set here because DrawSubsets leaves the texture alone while useMaterials is FALSE.
  device->SetTexture(0, pictureTexture);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  // Camera-space normal (nx, ny, nz, 1) to (0.5 nx + 0.5, 0.5 - 0.5 ny): the
  // view axis reads the picture's centre, right reads right, up reads up.
  D3DXMATRIX sphereMap;
  sphereMap._11 = 0.5f, sphereMap._12 = 0.0f, sphereMap._13 = 0.0f, sphereMap._14 = 0.0f;
  sphereMap._21 = 0.0f, sphereMap._22 = -0.5f, sphereMap._23 = 0.0f, sphereMap._24 = 0.0f;
  sphereMap._31 = 0.0f, sphereMap._32 = 0.0f, sphereMap._33 = 1.0f, sphereMap._34 = 0.0f;
  // This row is added in full because the generated coordinate has w = 1. A normal of (0, 0, -1)
  // gives (0.5, 0.5), and (0, 1, 0) gives (0.5, 0), the top edge.
  sphereMap._41 = 0.5f, sphereMap._42 = 0.5f, sphereMap._43 = 0.0f, sphereMap._44 = 1.0f;
  device->SetTransform(D3DTS_TEXTURE0, &sphereMap);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // Coordinates come from the normals after the world and view transforms, so the picture slides
  // over the mesh as it turns.
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);

  mirrorMesh->useMaterials = FALSE;
  mirrorMesh->DrawSubsets(device, TRUE, TRUE);

  device->EndScene();
  return S_OK;
}

HRESULT CMirrorSaver::ReleaseVolatileResources() {
  // Only the default-pool clone has to go; the system-memory mesh and the managed texture survive
  // a reset.
  mirrorMesh->ReleaseDeviceMesh();
  return S_OK;
}

HRESULT CMirrorSaver::DestroyDeviceResources() {
  if (pictureTexture) {
    pictureTexture->Release();
    pictureTexture = nullptr;
  }
  // The model object itself stays, so CreateDeviceResources can load into it again.
  mirrorMesh->ReleaseAll();
  return S_OK;
}

HRESULT CMirrorSaver::TeardownScene() {
  delete mirrorMesh;
  // Nulled so that the destructor's delete has no effect.
  mirrorMesh = nullptr;
  if (pictureTexture) {
    pictureTexture->Release();
    pictureTexture = nullptr;
  }
  return S_OK;
}

LRESULT CMirrorSaver::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CONTEXTMENU) return 0;
  return CRenderApp::HandleMessage(window, message, wParam, lParam);
}
