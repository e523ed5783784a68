// Format choice for new textures; see format_choice.h.
#include "format_choice.h"

#include <initializer_list>
#include <span>

#include "pixel_formats.h"
#include "readers/dxt.h"

namespace vx::d3dx {
namespace {

// Whether the library can fill the format itself, by EncodeDxt or WriteRow. A palette format such
// as D3DFMT_P8 fails here even when the device supports it, and a substitute is chosen.
bool Usable(D3DFORMAT f) {
  return IsDxtFormat(f) || WritableBytesPerPixel(f) != 0;
}

}  // namespace

D3DFORMAT ChooseTextureFormat(const FormatRequest& r,
                              const std::function<bool(D3DFORMAT)>& deviceHas) {
  D3DFORMAT wanted = r.requested != D3DFMT_UNKNOWN ? r.requested : r.fileFormat;
  if (Usable(wanted) && deviceHas(wanted)) return wanted;

  // An explicit request decides by its own format whether alpha must survive, whatever the picture
  // holds; without one the picture decides. An opaque palette picture therefore goes to kOpaque,
  // one with transparency to kAlpha.
  bool alpha = r.requested != D3DFMT_UNKNOWN ? FormatHasAlpha(r.requested) : r.pictureHasAlpha;
  bool grey = FormatIsLuminance(wanted);
  static constexpr D3DFORMAT kAlphaOnly[] = {D3DFMT_A8, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4,
                                             D3DFMT_A8L8};
  static constexpr D3DFORMAT kGreyAlpha[] = {D3DFMT_A8L8, D3DFMT_A8R8G8B8, D3DFMT_A4L4,
                                             D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5};
  static constexpr D3DFORMAT kGrey[] = {D3DFMT_L8,   D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                        D3DFMT_A8L8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5};
  static constexpr D3DFORMAT kAlpha[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5,
                                         D3DFMT_A8R3G3B2};
  static constexpr D3DFORMAT kOpaque[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R8G8B8,
                                          D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                                          D3DFMT_X4R4G4B4, D3DFMT_A4R4G4B4};
  // D3DFMT_A8 is tested first because it also counts as having alpha and would otherwise fall to
  // kAlpha, which lacks A8 itself.
  std::span<const D3DFORMAT> candidates = wanted == D3DFMT_A8
                                              ? std::span<const D3DFORMAT>(kAlphaOnly)
                                          : grey && alpha ? std::span<const D3DFORMAT>(kGreyAlpha)
                                          : grey          ? std::span<const D3DFORMAT>(kGrey)
                                          : alpha         ? std::span<const D3DFORMAT>(kAlpha)
                                                          : std::span<const D3DFORMAT>(kOpaque);
  // The first hit wins, so the order within a list is the order of preference. The lists hold just
  // formats WriteRow can produce, which is why Usable is not asked again; keep that true when
  // adding one.
  for (D3DFORMAT f : candidates)
    if (deviceHas(f)) return f;
  // Last resort: anything the device takes, opaque or not.
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4})
    if (deviceHas(f)) return f;
  return D3DFMT_UNKNOWN;
}

// GetDirect3D hands over a reference that this object owns. If the caps or the display mode can't
// be read, the reference is dropped and d3d_ cleared, so Has uses its fixed answer instead of
// half-filled fields.
DeviceTextureFormats::DeviceTextureFormats(IDirect3DDevice8* device, DWORD usage) : usage_(usage) {
  if (FAILED(device->GetDirect3D(&d3d_))) d3d_ = nullptr;
  if (d3d_ && (FAILED(device->GetDeviceCaps(&caps_)) || FAILED(device->GetDisplayMode(&mode_)))) {
    d3d_->Release();
    d3d_ = nullptr;
  }
}

DeviceTextureFormats::~DeviceTextureFormats() {
  if (d3d_) d3d_->Release();
}

// Asks for the adapter, device type and display mode recorded at construction, so a later mode
// change is not seen by an existing object.
bool DeviceTextureFormats::Has(D3DFORMAT f) const {
  if (!d3d_) return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
  return SUCCEEDED(d3d_->CheckDeviceFormat(caps_.AdapterOrdinal, caps_.DeviceType, mode_.Format,
                                           usage_, D3DRTYPE_TEXTURE, f));
}

}  // namespace vx::d3dx
