// A small scene for the framework's tests: it records every hook the
// framework calls, answers with scripted results, and can act on every frame.
#pragma once

#include <framework/render_app.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vx::fake {

class RecordingScene : public CRenderApp {
 public:
  // Hook calls in order, by name ("CreateDeviceResources", ...).
  std::vector<std::string> hooks;
  // Results the next calls of a hook return, by name; S_OK when none is left.
  std::map<std::string, std::deque<HRESULT>> results;
  // Messages that reached HandleMessage, in order.
  std::vector<UINT> messages;
  // Runs in DrawFrame with the number of the frame, from 1.
  std::function<void(int frame)> onFrame;
  int frames = 0;
  // Each frame's elapsedTime, as AdvanceFrame saw it.
  std::vector<float> elapsed;

  int Count(const std::string& hook) const {
    int n = 0;
    for (const std::string& h : hooks) n += h == hook ? 1 : 0;
    return n;
  }
  // The recorded hooks without the per-frame ones.
  std::vector<std::string> LifecycleHooks() const {
    std::vector<std::string> out;
    for (const std::string& h : hooks) {
      if (h != "AdvanceFrame" && h != "DrawFrame") out.push_back(h);
    }
    return out;
  }

  HRESULT SetupScene() override { return Record("SetupScene"); }
  HRESULT CreateDeviceResources() override { return Record("CreateDeviceResources"); }
  HRESULT RestoreDeviceResources() override { return Record("RestoreDeviceResources"); }
  HRESULT AdvanceFrame() override {
    elapsed.push_back(elapsedTime);
    return Record("AdvanceFrame");
  }
  HRESULT DrawFrame() override {
    const HRESULT hr = Record("DrawFrame");
    ++frames;
    if (onFrame) onFrame(frames);
    return hr;
  }
  HRESULT ReleaseVolatileResources() override { return Record("ReleaseVolatileResources"); }
  HRESULT DestroyDeviceResources() override { return Record("DestroyDeviceResources"); }
  HRESULT TeardownScene() override { return Record("TeardownScene"); }
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return CRenderApp::HandleMessage(hwnd, message, wParam, lParam);
  }

 private:
  HRESULT Record(const std::string& hook) {
    hooks.push_back(hook);
    auto it = results.find(hook);
    if (it == results.end() || it->second.empty()) return S_OK;
    const HRESULT hr = it->second.front();
    it->second.pop_front();
    return hr;
  }
};

}  // namespace vx::fake
