// The key-list and answer-list parsers take text from the command line. The first input byte
// picks the parser; a parsed key list is also delivered through an event source, with its
// DELAY items taken, to check that delivery always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  if ((data[0] & 1) != 0) {
    std::vector<platform::MessageAnswer> answers;
    const bool ok = platform::ParseAnswerList(text, answers, error);
    if (ok == answers.empty() || ok == !error.empty()) {
      std::abort();
    }
    return 0;
  }
  std::vector<platform::InputEvent> events;
  const bool ok = platform::ParseKeyList(text, events, error);
  if (ok == events.empty() || ok == !error.empty()) {
    std::abort();
  }
  platform::EventSource source;
  source.Inject(events);
  size_t delivered = 0;
  platform::InputEvent event;
  while (!source.InputExhausted()) {
    while (source.Poll(event)) {
      if (event.type == platform::EventType::Timeout) {
        std::abort();  // DELAY is taken, never delivered
      }
      ++delivered;
    }
    if (!source.TakeTimeout() && !source.InputExhausted()) {
      std::abort();  // neither deliverable nor a DELAY: delivery would hang
    }
  }
  if (delivered > events.size()) {
    std::abort();
  }
  return 0;
}
