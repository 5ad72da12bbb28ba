#pragma once
// Status texts of readers at work ("Opening %s..." for each member of a list), for the caller
// of the generic frame input. The readers' interface has no message callback, so the frame
// input lends its own to the thread for the time of each reader call.

#include <string>

namespace media {

// Receives each text told while it is in force; the previous receiver comes back when it ends.
class StatusReceiver {
 public:
  using Tell = void (*)(void* context, const std::string& text);
  StatusReceiver(Tell tell, void* context);
  ~StatusReceiver();
  StatusReceiver(const StatusReceiver&) = delete;
  StatusReceiver& operator=(const StatusReceiver&) = delete;

 private:
  Tell tell_;
  void* context_;
  const StatusReceiver* previous_;
  friend void TellStatus(const std::string& text);
};

// Hands `text` to the receiver in force on this thread, if any.
void TellStatus(const std::string& text);

}  // namespace media
