// The picture of a texture that is about to be made from a file, read and
// decoded ahead on a worker thread (see PrefetchTextureFromFile).
#pragma once

#include <d3d8/d3d8.h>
#include <d3dx8/texture.h>

#include "create_texture.h"

namespace vx::d3dx {

// Makes the texture from the prefetched picture when one was made for this
// path and request, still matches the file and the device's limits, and
// decoded; `hr` is then the call's result. False: nothing was done, the call
// goes its usual way.
bool CreateFromPrefetch(IDirect3DDevice8* device, const char* path, const TextureRequest& request,
                        D3DXIMAGE_INFO* info, IDirect3DTexture8** out, HRESULT& hr);

// For tests: how many creations have taken a prefetched picture so far, and
// waiting until the worker is done (its result stays for the call).
unsigned PrefetchesTaken();
void WaitForPrefetch();

}  // namespace vx::d3dx
