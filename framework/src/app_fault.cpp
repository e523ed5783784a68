// Texts of the fault codes and the error report that shows them.
#include "framework/app_fault.h"

#include <d3d8/d3d8.h>
#include <shell/run_mode.h>
#include <win32/messagebox.h>
#include <win32/system.h>
#include <win32/windows.h>

#include <array>
#include <cstddef>

#include "framework/render_app.h"

namespace {

// Joins string literals at compile time, so that the texts ending in the
// download address are single constants whose length can be checked.
template <std::size_t... N>
constexpr auto Join(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
  std::size_t at = 0;
  auto append = [&](const char* part, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) joined[at++] = part[i];
  };
  (append(parts, N), ...);
  return joined;
}

constexpr auto direct3DUnavailableText = Join(
    "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX 8.0 "
    "or later version is correctly installed on your\nsystem.\nYou can download DirectX 8.0 at ",
    GraphicsDriverHelpAddress);

constexpr auto noUsableDeviceText = Join(
    "Could not find any compatible Direct3D\nDevice. This screensaver requires fast 3D graphics "
    "card.\nlike: NVIDIA GeForce series, ATI Radeon and Matrox G400 and etc...\nYou can download "
    "DirectX 8.0 at ",
    GraphicsDriverHelpAddress);

constexpr char desktopModeUnsupportedText[] =
    "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change "
    "your desktop settings to a\n16, 24 or 32-bit display mode and re-run this\nscreensaver. If "
    "that doesn't work lower the resolution.";

constexpr char mediaLoadFailedText[] =
    "Could not load required picture or *.x files. Please re install and try again.";
constexpr char outOfMemoryText[] = "Not enough memory.";
constexpr char outOfVideoMemoryText[] = "Not enough video memory.";
constexpr char genericText[] = "Generic application error.\nDirectX8.0 Error.";

// Sizes include the terminators, so one of the two is counted twice.
constexpr std::size_t ComposedSize(std::size_t textSize) {
  return textSize + sizeof(FaultReportSuffix) - 1;
}
static_assert(ComposedSize(direct3DUnavailableText.size()) <= FaultReportCapacity);
static_assert(ComposedSize(noUsableDeviceText.size()) <= FaultReportCapacity);
static_assert(ComposedSize(sizeof(desktopModeUnsupportedText)) <= FaultReportCapacity);
static_assert(ComposedSize(sizeof(mediaLoadFailedText)) <= FaultReportCapacity);
static_assert(ComposedSize(sizeof(genericText)) <= FaultReportCapacity);

// Appends `text` at the end of the terminated `buffer`, cutting it short
// rather than running past the capacity.
void AppendText(char (&buffer)[FaultReportCapacity], const char* text) {
  std::size_t at = 0;
  while (at + 1 < FaultReportCapacity && buffer[at] != '\0') ++at;
  while (at + 1 < FaultReportCapacity && *text != '\0') buffer[at++] = *text++;
  buffer[at] = '\0';
}

}  // namespace

const char* FaultMessage(HRESULT code) {
  switch (code) {
    case Direct3DUnavailable:
      return direct3DUnavailableText.data();
    case NoUsableDevice:
      return noUsableDeviceText.data();
    case DesktopModeUnsupported:
      return desktopModeUnsupportedText;
    case MediaLoadFailed:
      return mediaLoadFailedText;
    case E_OUTOFMEMORY:
      return outOfMemoryText;
    case D3DERR_OUTOFVIDEOMEMORY:
      return outOfVideoMemoryText;
    default:
      return genericText;
  }
}

HRESULT CRenderApp::ReportError(HRESULT code) {
  char text[FaultReportCapacity] = {};
  AppendText(text, FaultMessage(code));
  // The system must know the screensaver has stopped before the box appears.
  if (CurrentRunMode == RunMode::Saver) {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, FALSE, &previous, 0);
  }
  AppendText(text, FaultReportSuffix);
  MessageBoxA(nullptr, text, windowTitle, MB_ICONERROR | MB_OK);
  if (window != nullptr) SendMessageA(window, WM_CLOSE, 0, 0);
  return code;
}
