// Which device types the Direct3D object offers, for tools and tests. The
// hardware (OpenGL) device is offered wherever an OpenGL context can be made,
// unless the environment variable VEXAREL_DEVICE is "ref" or it is turned
// off here; the framework then falls back to the reference device.
#pragma once

namespace vx::d3d8 {

// Turns the hardware device on or off for Direct3D objects made from now on
// (and for the checks of existing ones).
void SetHardwareDeviceEnabled(bool enabled);
// Back to the environment's choice.
void ResetHardwareDeviceChoice();
bool HardwareDeviceEnabled();
// Enabled, and an OpenGL context with what the device needs can be made.
bool HardwareDeviceAvailable();

}  // namespace vx::d3d8
