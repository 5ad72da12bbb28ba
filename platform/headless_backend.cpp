// The headless back end: the window is a picture in memory, input comes only from the queue of
// scripted events, and message boxes are written to standard error.
#include <memory>

#include "platform/backend.h"

namespace platform {
namespace {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() : Backend(nullptr) {}
  DisplayBackend Kind() const override { return DisplayBackend::Headless; }

 protected:
  std::unique_ptr<Display> MakeDisplay(EventSource& events) override {
    return CreateHeadlessDisplay(&events);
  }
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform
