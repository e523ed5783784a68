// What a device and the resources it uploaded share: the context with its
// state and program caches. Resources can outlive the device's own body
// (the device unbinds them last), so they hold this too; the context goes
// with the last holder.
#pragma once

#include <memory>

#include "gl_context.h"
#include "program_cache.h"
#include "state_cache.h"

namespace vx::d3d8::gl {

class GlShared {
 public:
  explicit GlShared(std::shared_ptr<GlContext> context) : context_(std::move(context)) {}
  GlShared(const GlShared&) = delete;
  GlShared& operator=(const GlShared&) = delete;
  ~GlShared() { context_->MakeCurrent(); }  // the caches below delete their objects

  bool MakeCurrent() { return context_->MakeCurrent(); }
  GlContext& Context() { return *context_; }
  StateCache& State() { return state_; }
  ProgramCache& Programs() { return programs_; }

 private:
  std::shared_ptr<GlContext> context_;  // first in, last out
  StateCache state_;
  ProgramCache programs_;
};

}  // namespace vx::d3d8::gl
