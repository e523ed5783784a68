// The framework's own failure codes and the texts the error report shows.
#pragma once

#include <win32/types.h>

enum AppFault : HRESULT {
  Direct3DUnavailable = static_cast<HRESULT>(0x82000001u),
  NoUsableDevice = static_cast<HRESULT>(0x82000003u),
  DesktopModeUnsupported = static_cast<HRESULT>(0x82000004u),
  MediaLoadFailed = static_cast<HRESULT>(0x8200000Bu),
};

// The report's text for `code` without the closing sentence; codes without a
// text of their own get the generic one.
const char* FaultMessage(HRESULT code);

// The sentence every report ends with.
inline constexpr char FaultReportSuffix[] = "\n\nThis sample will now exit.";

// Where a user without working 3D drivers can read how to get them; it ends
// the two texts about a missing or unusable 3D device.
inline constexpr char GraphicsDriverHelpAddress[] = "https://wiki.debian.org/GraphicsCard";

// The report's buffer: every message with the suffix fits in it.
inline constexpr unsigned FaultReportCapacity = 512;
