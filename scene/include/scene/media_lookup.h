// Finding the files the scene reads (as named, or in the media folder that the
// DirectX registry key names) and making a texture from a picture file.
#pragma once

#include <d3d8/d3d8.h>

// The media folder ending in "\Media\", or "" when the registry names none (or
// names one too long to hold with its suffix). Valid until the next call.
const char* SdkMediaPath();

// Finds `name` as given, then inside SdkMediaPath(). `path` is a 260-byte
// buffer. 0: found, `path` holds what opened; E_FAIL: not found, `path` holds
// the name (or "" when the name itself does not fit); E_INVALIDARG: an
// argument is missing and `path` is untouched.
HRESULT LocateMediaFile(char* path, const char* name);

// Finds `name` and makes a managed texture with a full mip chain from it.
HRESULT LoadTextureFile(IDirect3DDevice8* device, const char* name, IDirect3DTexture8** texture,
                        D3DFORMAT format);

// Starts decoding what LoadTextureFile with the same arguments will load,
// on a worker thread; that call then takes the result (same outcome either way).
void PrefetchTextureFile(IDirect3DDevice8* device, const char* name, D3DFORMAT format);
