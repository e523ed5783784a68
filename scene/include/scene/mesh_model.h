// A .x mesh with one material and one texture per subset: a master copy in
// system memory, read once from the file, and a drawable copy in the device's
// default pool that is rebuilt after every device creation or reset.
#pragma once

#include <d3d8/d3d8.h>
#include <d3dx8/mesh.h>

class CMeshModel {
 public:
  explicit CMeshModel(const char* name);
  CMeshModel(const CMeshModel&) = delete;
  CMeshModel& operator=(const CMeshModel&) = delete;
  virtual ~CMeshModel();

  HRESULT LoadFromFile(IDirect3DDevice8* device, const char* fileName);
  HRESULT CreateDeviceMesh(IDirect3DDevice8* device);
  HRESULT ReleaseDeviceMesh();
  HRESULT ReleaseAll();
  HRESULT DrawSubsets(IDirect3DDevice8* device, BOOL drawOpaque, BOOL drawTranslucent);

  char modelName[512];
  ID3DXMesh* systemMesh = nullptr;
  ID3DXMesh* deviceMesh = nullptr;
  DWORD materialCount = 0;
  D3DMATERIAL8* subsetMaterials = nullptr;
  IDirect3DTexture8** subsetTextures = nullptr;
  BOOL useMaterials = TRUE;
};
