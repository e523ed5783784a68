// Texture creation from image files: JPEG, PNG, BMP and bare DIB, Targa, DDS,
// PPM/PGM. The texture is sized to what the device accepts, filled with a
// filtered mip chain and converted to a format the device has.
#pragma once

#include <d3d8/d3d8.h>

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

// Filters: the low byte picks the kernel, the high bits add addressing and dithering.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x00010000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x00020000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x00040000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x00070000;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
};

// What the file held, before any sizing or conversion.
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

#ifndef VX_PALETTEENTRY_DECLARED
#define VX_PALETTEENTRY_DECLARED
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
#endif

// width/height/mipLevels 0 or D3DX_DEFAULT: from the file (full chain for mips).
// format D3DFMT_UNKNOWN: the file's own format, or the nearest the device has.
// colorKey: an A8R8G8B8 value whose pixels become transparent black (0: none).
// Textures are never palettised, so the palette out is left untouched.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture);

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, LPCSTR path,
                                   IDirect3DTexture8** texture);

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID data, UINT size,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, LPCVOID data, UINT size,
                                          IDirect3DTexture8** texture);

namespace vx::d3dx {

// Starts reading and decoding the picture at `path` on a worker thread for
// the D3DXCreateTextureFromFileExA call with the same path and arguments
// that this thread makes later, so that decoding overlaps other work (the
// screensaver loads its mesh meanwhile). That call takes the result while
// the file and the device's limits are unchanged, and otherwise works as
// without it; a picture that fails here is read again there, so every
// result and failure is the call's own. One prefetch is kept at a time.
void PrefetchTextureFromFile(IDirect3DDevice8* device, LPCSTR path, UINT width, UINT height,
                             UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             DWORD filter, DWORD mipFilter, D3DCOLOR colorKey);

}  // namespace vx::d3dx
