// Device enumeration: the adapters, the hardware and reference device types
// and their usable full-screen modes, and the start choice. Works in fixed
// tables and working lists only; what does not fit is left out.
#include <algorithm>
#include <array>
#include <span>

#include "framework/app_fault.h"
#include "framework/render_app.h"

namespace {

// Bounds of the survey's lists. With at most 100 distinct modes per adapter, a device's table of
// MaxModesPerDevice (150) cannot fill up before the survey does.
constexpr UINT MaxDistinctModes = 100;
constexpr UINT MaxDistinctFormats = 20;

constexpr UINT MinModeWidth = 640;
constexpr UINT MinModeHeight = 400;

struct DistinctMode {
  UINT width;
  UINT height;
  D3DFORMAT format;
};

// The distinct modes and formats of one adapter, and per format what the
// device type under test makes of it.
struct AdapterSurvey {
  // The arrays start uninitialised; only entries below modeCount and formatCount may be read.
  std::array<DistinctMode, MaxDistinctModes> modes;
  UINT modeCount = 0;
  std::array<D3DFORMAT, MaxDistinctFormats> formats;
  // This array and the next two run parallel to formats: index f means the same format in each.
  // They are rewritten for each device type, and behaviorFlags[f] holds a value for the current
  // type only where accepted[f] is true.
  std::array<bool, MaxDistinctFormats> accepted;
  std::array<DWORD, MaxDistinctFormats> behaviorFlags;
  std::array<D3DFORMAT, MaxDistinctFormats> depthStencilFormats;
  UINT formatCount = 0;

  int FindFormat(D3DFORMAT format) const {
    for (UINT i = 0; i < formatCount; ++i) {
      if (formats[i] == format) return static_cast<int>(i);
    }
    return -1;
  }

  bool HasMode(const D3DDISPLAYMODE& mode) const {
    for (UINT i = 0; i < modeCount; ++i) {
      if (modes[i].width == mode.Width && modes[i].height == mode.Height &&
          modes[i].format == mode.Format) {
        return true;
      }
    }
    return false;
  }
};

void CollectModes(IDirect3D8* direct3d, UINT adapter, D3DFORMAT desktopFormat,
                  AdapterSurvey& survey) {
  // The desktop format takes slot 0 even if no listed mode uses it, because EnumerateDevices reads
  // accepted[0] to decide on windowed rendering.
  survey.formats[0] = desktopFormat;
  survey.formatCount = 1;
  survey.modeCount = 0;
  const UINT count = direct3d->GetAdapterModeCount(adapter);
  for (UINT m = 0; m < count && survey.modeCount < MaxDistinctModes; ++m) {
    D3DDISPLAYMODE mode{};
    direct3d->EnumAdapterModes(adapter, m, &mode);
    if (mode.Width < MinModeWidth || mode.Height < MinModeHeight) continue;
    if (survey.HasMode(mode)) continue;  // differs only in refresh rate
    if (survey.FindFormat(mode.Format) < 0) {
      // A mode whose format finds no room is dropped, so each stored mode has its format in the
      // list and can be judged through it later.
      if (survey.formatCount == MaxDistinctFormats) continue;
      survey.formats[survey.formatCount++] = mode.Format;
    }
    survey.modes[survey.modeCount++] = {mode.Width, mode.Height, mode.Format};
  }
  // Larger format values first, which puts the 16-bit formats ahead of the
  // 32- and 24-bit ones; then by size.
  std::sort(survey.modes.begin(), survey.modes.begin() + survey.modeCount,
            [](const DistinctMode& a, const DistinctMode& b) {
              // For example D3DFMT_X1R5G5B5 (24) comes before D3DFMT_R5G6B5 (23), and both before
              // D3DFMT_X8R8G8B8 (22). DefaultModePosition depends on this order when it takes the
              // first 16-bit match.
              if (a.format != b.format) return a.format > b.format;
              if (a.width != b.width) return a.width < b.width;
              return a.height < b.height;
            });
}

// Vertex-processing candidates, best first, for the device's capabilities.
std::span<const DWORD> BehaviorCandidates(DWORD devCaps) {
  static constexpr DWORD pure[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                   D3DCREATE_MIXED_VERTEXPROCESSING,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING};
  static constexpr DWORD hardware[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                       D3DCREATE_MIXED_VERTEXPROCESSING,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING};
  static constexpr DWORD software[] = {D3DCREATE_SOFTWARE_VERTEXPROCESSING};
  // Tested first, so a pure-device bit counts only together with hardware transform and lighting.
  // The returned spans stay valid because the arrays are static.
  if ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) return software;
  if ((devCaps & D3DDEVCAPS_PUREDEVICE) != 0) return pure;
  return hardware;
}

bool Is16BitFormat(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The first 640 by 480 mode in a 16-bit format; else the last 640 by 480
// one; else the first mode.
UINT DefaultModePosition(const DeviceEntry& device) {
  UINT position = 0;
  for (UINT i = 0; i < device.modeCount; ++i) {
    const ModeEntry& mode = device.modes[i];
    if (mode.width == 640 && mode.height == 480) {
      // Without a break the search goes on, so a later 640 by 480 mode replaces this one until a
      // 16-bit format ends it. An empty table yields 0.
      position = i;
      if (Is16BitFormat(mode.format)) break;
    }
  }
  return position;
}

}  // namespace

// Takes the first candidate with enough bits that the device supports and can pair with the
// format. On FALSE the output is left untouched, so the caller's preset value stands.
BOOL CRenderApp::PickDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType,
                                        D3DFORMAT adapterFormat, D3DFORMAT* depthStencilFormat) {
  struct Candidate {
    D3DFORMAT format;
    UINT depthBits;
    UINT stencilBits;
  };
  static constexpr Candidate candidates[] = {
      {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
      {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
  };
  for (const Candidate& candidate : candidates) {
    // With the defaults of 16 depth and 0 stencil bits, D16 is tried first and D15S1 is passed
    // over. Asking for 1 stencil bit as well leaves D24S8 as the first one tried.
    if (minDepthBits > candidate.depthBits || minStencilBits > candidate.stencilBits) continue;
    if (FAILED(direct3d->CheckDeviceFormat(adapter, deviceType, adapterFormat,
                                           D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                           candidate.format))) {
      continue;
    }
    // The adapter format is passed twice because the back buffer is taken to have the display's
    // format.
    if (FAILED(direct3d->CheckDepthStencilMatch(adapter, deviceType, adapterFormat, adapterFormat,
                                                candidate.format))) {
      continue;
    }
    *depthStencilFormat = candidate.format;
    return TRUE;
  }
  return FALSE;
}

HRESULT CRenderApp::EnumerateDevices() {
  static constexpr D3DDEVTYPE deviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  AdapterSurvey survey;
  for (UINT a = 0; a < direct3d->GetAdapterCount() && adapterCount < MaxAdapters; ++a) {
    // The table index can differ from the ordinal: if adapter 0 yields no device, adapter 1 lands
    // in adapters[0]. Direct3D calls therefore need the ordinal a, not the index.
    AdapterEntry& adapter = adapters[adapterCount];
    direct3d->GetAdapterDisplayMode(a, &adapter.desktopMode);
    adapter.deviceCount = 0;
    adapter.currentDevice = 0;
    CollectModes(direct3d, a, adapter.desktopMode.Format, survey);

    for (D3DDEVTYPE type : deviceTypes) {
      // Filled in place but counted only at the end of the loop body, so a type without modes
      // leaves its slot to be overwritten by the next type.
      DeviceEntry& entry = adapter.devices[adapter.deviceCount];
      entry.deviceType = type;
      direct3d->GetDeviceCaps(a, type, &entry.caps);
      entry.modeCount = 0;
      entry.currentMode = 0;
      entry.windowed = 0;
      entry.multiSampleType = D3DMULTISAMPLE_NONE;

      for (UINT f = 0; f < survey.formatCount; ++f) {
        const D3DFORMAT format = survey.formats[f];
        survey.accepted[f] = false;
        survey.depthStencilFormats[f] = D3DFMT_UNKNOWN;
        if (FAILED(direct3d->CheckDeviceType(a, type, format, format, FALSE))) continue;
        bool found = false;
        for (DWORD flags : BehaviorCandidates(entry.caps.DevCaps)) {
          // The scene's hook has the last word on each combination; as candidates run best first,
          // the first one it accepts is kept.
          if (SUCCEEDED(AcceptDevice(entry.caps, flags, format))) {
            survey.behaviorFlags[f] = flags;
            found = true;
            break;
          }
        }
        if (!found) continue;
        if (useDepthBuffer &&
            !PickDepthStencilFormat(a, type, format, &survey.depthStencilFormats[f])) {
          // With a depth buffer required, a format that has no matching depth format is left
          // unaccepted, and its modes are skipped below.
          continue;
        }
        survey.accepted[f] = true;
      }

      // Copies in sorted order, which DefaultModePosition needs afterwards.
      for (UINT m = 0; m < survey.modeCount && entry.modeCount < MaxModesPerDevice; ++m) {
        const DistinctMode& mode = survey.modes[m];
        const int f = survey.FindFormat(mode.format);
        if (f < 0 || !survey.accepted[f]) continue;
        entry.modes[entry.modeCount++] = {mode.width, mode.height, mode.format,
                                          survey.behaviorFlags[f], survey.depthStencilFormats[f]};
      }
      entry.currentMode = DefaultModePosition(entry);
      if (survey.accepted[0] && (entry.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0) {
        entry.windowed = 1;
      }
      // A device needs at least one full-screen mode to be kept, even if it could render in a
      // window.
      if (entry.modeCount > 0) ++adapter.deviceCount;
    }
    if (adapter.deviceCount > 0) ++adapterCount;
  }

  if (adapterCount == 0) return NoUsableDevice;
  // Adapter order outranks device type: a windowed reference device on the first adapter wins over
  // a hardware device on the second. Within one adapter, hardware comes first.
  for (UINT a = 0; a < adapterCount; ++a) {
    for (UINT d = 0; d < adapters[a].deviceCount; ++d) {
      if (adapters[a].devices[d].windowed) {
        currentAdapter = a;
        adapters[a].currentDevice = d;
        windowed = 1;
        return S_OK;
      }
    }
  }
  // Devices were found, but none can render in a window; the tables stay filled and the current
  // choice is unchanged.
  return DesktopModeUnsupported;
}
