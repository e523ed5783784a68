// Live-object accounting for reference-counted objects. In a build with
// VX_COUNT_LIVE_OBJECTS every such object counts itself from construction to
// destruction, so a test can assert that a scenario left nothing alive.
#pragma once

namespace vx {

// Objects constructed and not yet destroyed; -1 when counting is compiled out.
long LiveObjectCount();

// Called by the constructor and destructor of every reference-counted object.
void NoteObjectCreated();
void NoteObjectDestroyed();

// Base for reference-counted implementations: starts at one reference and
// deletes itself when the last one goes.
class RefCounted {
 public:
  RefCounted() { NoteObjectCreated(); }
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  unsigned long AddRefImpl() { return ++refs_; }
  unsigned long ReleaseImpl() {
    unsigned long left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  unsigned long RefCount() const { return refs_; }

 protected:
  virtual ~RefCounted() { NoteObjectDestroyed(); }

 private:
  unsigned long refs_ = 1;
};

}  // namespace vx
