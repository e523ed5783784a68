// The platform's default values of device state.
#include "device_state.h"

#include <cstring>

namespace vx::d3d8 {

// Brings a DeviceState to its starting condition. SetDefaultStates clears each state table before
// writing the named defaults over the zeros, then sets the transforms, material, viewport and
// vertex format. IdentityMatrix supplies every transform, and FloatBits packs a float state into
// its DWORD slot. The texture, stream and index fields are neither read nor written, so references
// held through them survive the call.
D3DMATRIX IdentityMatrix() {
  D3DMATRIX m;
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

namespace {

// Copies the bit pattern, because float states travel in DWORD slots. A plain cast would convert
// the value instead: 1.0f would become 1 rather than 0x3F800000.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

void SetDefaultStates(DeviceState& state, bool autoDepth, UINT targetWidth, UINT targetHeight) {
  DWORD* rs = state.renderStates;
  // The size comes from the array member; sizeof rs would be the size of a pointer and clear only
  // the first entries.
  std::memset(rs, 0, sizeof state.renderStates);
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_ALPHATESTENABLE] = FALSE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAREF] = 0;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_DITHERENABLE] = FALSE;
  rs[D3DRS_ALPHABLENDENABLE] = FALSE;
  rs[D3DRS_FOGENABLE] = FALSE;
  rs[D3DRS_SPECULARENABLE] = FALSE;
  rs[D3DRS_FOGCOLOR] = 0;
  rs[D3DRS_STENCILENABLE] = FALSE;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_AMBIENT] = 0;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_NORMALIZENORMALS] = FALSE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;

  for (DWORD s = 0; s < VX_TEXTURE_STAGES; ++s) {
    DWORD* ts = state.stageStates[s];
    std::memset(ts, 0, sizeof state.stageStates[s]);
    // Only stage 0 is on, multiplying the texture by the current colour, which at the first stage
    // is the diffuse colour. The disabled stage 1 ends the chain.
    ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    // Alpha at stage 0 comes from the texture alone, unlike the colour above.
    ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the coordinate set of its own number, so stage 3 uses set 3.
    ts[D3DTSS_TEXCOORDINDEX] = s;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_BORDERCOLOR] = 0;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MIPMAPLODBIAS] = FloatBits(0.0f);
    ts[D3DTSS_MAXMIPLEVEL] = 0;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    state.textureTransforms[s] = IdentityMatrix();
  }

  state.world = IdentityMatrix();
  state.view = IdentityMatrix();
  state.projection = IdentityMatrix();
  std::memset(&state.material, 0, sizeof state.material);
  // The viewport covers the whole target and the full depth range from 0 to 1.
  state.viewport = D3DVIEWPORT8{0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
  state.fvf = 0;
}

}  // namespace vx::d3d8
