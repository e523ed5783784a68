// Loading, copying to the device, drawing and releasing a mesh model.
#include "scene/mesh_model.h"

#include <d3dx8/d3dx8.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "scene/media_lookup.h"

namespace {

// Loads a mesh with its materials and textures, clones it for the device, draws it and frees it.
// LoadFromFile has to come first, because CreateDeviceMesh clones systemMesh, and DrawSubsets in
// turn needs that clone. ReleaseDeviceMesh drops just the clone, so it can be rebuilt without
// reading the file again, while ReleaseAll drops everything. Both subset arrays share
// materialCount as their length.
constexpr DWORD kPathSize = MAX_PATH;

// Bit pattern of the 32-bit float 1.0.
constexpr std::uint32_t kOneBits = 0x3F800000u;

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Clears the caller's pointer as well, so releasing the same field twice does nothing the second
// time.
template <typename T>
void Release(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

}  // namespace

CMeshModel::CMeshModel(const char* name) {
  // Names longer than the field are cut: the name only identifies the model.
  modelName[0] = '\0';
  if (name) {
    std::strncpy(modelName, name, sizeof modelName - 1);
    modelName[sizeof modelName - 1] = '\0';
  }
}

CMeshModel::~CMeshModel() {
  ReleaseAll();
}

HRESULT CMeshModel::LoadFromFile(IDirect3DDevice8* device, const char* fileName) {
  char found[kPathSize];
  // The result is not needed: when a name is not found the buffer still holds it, or an empty
  // string, and the load below reports the failure.
  LocateMediaFile(found, fileName);
  char path[kPathSize];
  std::memcpy(path, found, kPathSize);

  ID3DXBuffer* materials = nullptr;
  HRESULT hr = D3DXLoadMeshFromX(path, D3DXMESH_SYSTEMMEM, device, nullptr, &materials,
                                 &materialCount, &systemMesh);
  if (FAILED(hr)) return hr;

  // A mesh without materials still counts as loaded; with a count of 0, DrawSubsets succeeds but
  // draws nothing.
  if (!materials || materialCount == 0) {
    Release(materials);
    materialCount = 0;
    return S_OK;
  }

  subsetMaterials = new (std::nothrow) D3DMATERIAL8[materialCount];
  subsetTextures = new (std::nothrow) IDirect3DTexture8*[materialCount];
  if (!subsetMaterials || !subsetTextures) {
    Release(materials);
    ReleaseAll();
    return E_OUTOFMEMORY;
  }

  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < materialCount; ++i) {
    subsetMaterials[i] = records[i].MatD3D;
    subsetMaterials[i].Ambient = subsetMaterials[i].Diffuse;
    subsetTextures[i] = nullptr;
    const char* textureName = records[i].pTextureFilename;
    // A name too long for the path buffer is skipped, never shortened.
    if (textureName && std::strlen(textureName) < kPathSize) {
      char texturePath[kPathSize];
      std::strcpy(texturePath, textureName);
      char foundTexture[kPathSize];
      LocateMediaFile(foundTexture, texturePath);
      // A missing texture does not fail the load; the subset keeps a null texture and is drawn
      // without one.
      if (FAILED(D3DXCreateTextureFromFileA(device, foundTexture, &subsetTextures[i]))) {
        subsetTextures[i] = nullptr;
      }
    }
  }
  Release(materials);
  return S_OK;
}

HRESULT CMeshModel::CreateDeviceMesh(IDirect3DDevice8* device) {
  if (!systemMesh) return E_FAIL;
  // Option 0 asks for neither system memory nor the managed pool, so the clone must be released
  // before a device reset.
  if (FAILED(systemMesh->CloneMeshFVF(0, systemMesh->GetFVF(), device, &deviceMesh))) {
    deviceMesh = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CMeshModel::ReleaseDeviceMesh() {
  Release(deviceMesh);
  return S_OK;
}

HRESULT CMeshModel::ReleaseAll() {
  ReleaseDeviceMesh();
  if (subsetTextures) {
    // The loop needs the old materialCount, which is why it is zeroed only at the end.
    for (DWORD i = 0; i < materialCount; ++i) Release(subsetTextures[i]);
  }
  delete[] subsetTextures;
  subsetTextures = nullptr;
  delete[] subsetMaterials;
  subsetMaterials = nullptr;
  Release(systemMesh);
  materialCount = 0;
  return S_OK;
}

HRESULT CMeshModel::DrawSubsets(IDirect3DDevice8* device, BOOL drawOpaque, BOOL drawTranslucent) {
  if (!deviceMesh) return E_FAIL;
  if (drawOpaque) {
    for (DWORD i = 0; i < materialCount; ++i) {
      // Without useMaterials this pass draws each subset with the material and texture the caller
      // has set, and the second pass is skipped so that nothing is drawn twice.
      if (useMaterials) {
        if (!(subsetMaterials[i].Diffuse.a >= 1.0f)) continue;  // NaN counts as below
        device->SetMaterial(&subsetMaterials[i]);
        device->SetTexture(0, subsetTextures[i]);
      }
      deviceMesh->DrawSubset(i);
    }
  }
  if (drawTranslucent && useMaterials) {
    for (DWORD i = 0; i < materialCount; ++i) {
      // Alpha 1.0 belongs to the opaque pass and is skipped; 0.5 is drawn here, and so is a NaN.
      if (Bits(subsetMaterials[i].Diffuse.a) == kOneBits) continue;
      device->SetMaterial(&subsetMaterials[i]);
      device->SetTexture(0, subsetTextures[i]);
      deviceMesh->DrawSubset(i);
    }
  }
  return S_OK;
}
