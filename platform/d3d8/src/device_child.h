// Reference counting of the objects a device creates. The application's
// references (AddRef/Release) keep the device alive; the device's own
// references (a bound texture, a stream, the back buffer) keep only the object
// alive. So a texture still bound when everything is released cannot hold the
// device in a cycle: the device goes, unbinds it, and it goes too.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>

#include <memory>

namespace vx::d3d8 {

class DeviceCore;

// What a device type keeps beside a resource (the OpenGL device's texture or
// buffer object); it goes when the resource goes.
class DeviceCopy {
 public:
  virtual ~DeviceCopy() = default;
};

// Called by DeviceChild; implemented by DeviceCore.
void DeviceAddRef(DeviceCore* device);
void DeviceRelease(DeviceCore* device);
void DeviceNoteHeldDefault(DeviceCore* device, int delta);
IDirect3DDevice8* DeviceInterface(DeviceCore* device);

template <class Interface>
class DeviceChild : public Interface, public RefCounted {
 public:
  // `heldByApp`: the creator hands the first reference to the application;
  // otherwise the device holds it (implicit surfaces).
  DeviceChild(DeviceCore* device, D3DPOOL pool, bool heldByApp = true)
      : device_(device), pool_(pool), external_(heldByApp ? 1 : 0) {
    if (heldByApp) {
      DeviceAddRef(device_);
      if (pool_ == D3DPOOL_DEFAULT) DeviceNoteHeldDefault(device_, 1);
    }
  }

  ULONG AddRef() override {
    if (external_++ == 0) {
      DeviceAddRef(device_);
      if (pool_ == D3DPOOL_DEFAULT) DeviceNoteHeldDefault(device_, 1);
    }
    AddRefImpl();
    return external_;
  }

  ULONG Release() override {
    if (external_ == 0) return 0;  // a release too many: ignore rather than free twice
    ULONG left = --external_;
    DeviceCore* device = device_;
    if (left == 0 && pool_ == D3DPOOL_DEFAULT) DeviceNoteHeldDefault(device, -1);
    ReleaseImpl();  // may delete this
    if (left == 0) DeviceRelease(device);
    return left;
  }

  HRESULT GetDevice(IDirect3DDevice8** out) {
    if (!out) return D3DERR_INVALIDCALL;
    DeviceAddRef(device_);
    *out = DeviceInterface(device_);
    return D3D_OK;
  }

  // The device's own references.
  void Bind() { AddRefImpl(); }
  void Unbind() { ReleaseImpl(); }

  D3DPOOL Pool() const { return pool_; }
  DeviceCore* Owner() const { return device_; }

  DeviceCopy* Copy() const { return copy_.get(); }
  void SetCopy(std::unique_ptr<DeviceCopy> copy) { copy_ = std::move(copy); }

 private:
  std::unique_ptr<DeviceCopy> copy_;
  DeviceCore* device_;
  D3DPOOL pool_;
  ULONG external_;
};

}  // namespace vx::d3d8
