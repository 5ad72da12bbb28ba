/*
 * Tests the scripted input layer. ParseKeyList turns a comma-separated key list into InputEvents,
 * or refuses the whole list with an error naming the bad item. EventSource queues such lists,
 * single injected events, and events from an optional EventBackend, all in order. Describe renders
 * events compactly so each expectation is one string; a capital A, for example, becomes "key65s
 * chr65s". A DELAY item holds back scripted input after it until TakeTimeout is called, while
 * window-system input keeps flowing. InputExhausted turns true once scripted input has drained but
 * stays false while a window-system backend is attached.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/events.h"

namespace platform {
namespace {

// Compact text form of an event list, so each case reads as one line.
std::string Describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const InputEvent& e : events) {
    if (!out.empty()) {
      out += ' ';
    }
    // Modifier letters always follow the order s, c, a, so expected strings compare exactly.
    std::string mods;
    if (e.modifiers & kModShift) mods += 's';
    if (e.modifiers & kModControl) mods += 'c';
    if (e.modifiers & kModAlt) mods += 'a';
    switch (e.type) {
      case EventType::KeyDown:
        // A system key down, as from ALT F4, prints as "sys" instead of "key".
        out += (e.system ? "sys" : "key") + std::to_string(e.virtualKey) + mods;
        break;
      case EventType::Char:
        out += "chr" + std::to_string(e.character) + mods;
        break;
      case EventType::MouseMove:
        out += "move" + std::to_string(e.x) + ":" + std::to_string(e.y);
        break;
      case EventType::MouseLeave:
        out += "leave";
        break;
      case EventType::ButtonDown:
      case EventType::ButtonUp:
        // Every button other than Left prints as R; the parser here produces only left and right
        // clicks.
        out += std::string(e.type == EventType::ButtonDown ? "down" : "up") +
               (e.button == MouseButton::Left ? "L" : "R");
        break;
      case EventType::Focus:
        out += e.focused ? "focus" : "blur";
        break;
      case EventType::Close:
        out += "close";
        break;
      case EventType::Quit:
        out += "quit";
        break;
      case EventType::Timeout:
        out += "delay";
        break;
    }
  }
  return out;
}

struct KeyListCase {
  const char* list;
  const char* events;  // nullptr: the list is refused
};

TEST(KeyList, ParsesEveryKindOfItem) {
  // Named keys such as ENTER give a key and a char, while navigation and function keys give only a
  // key; punctuation such as $ and #n codes give only a char, and "a" gives virtual key 65 with
  // character 97.
  const KeyListCase cases[] = {
      {"ENTER", "key13 chr13"},
      {"enter ,  Escape", "key13 chr13 key27 chr27"},
      {"a", "key65 chr97"},
      {"A", "key65s chr65s"},
      {"7", "key55 chr55"},
      {"$", "chr36"},  // no key of its own, so it cannot pass for HOME
      {"#44", "chr44"},
      {"#", "chr35"},
      {"#255", "chr255"},
      {"BACKSPACE,TAB,BACKTAB,SPACE", "key8 chr8 key9 chr9 key9s chr9s key32 chr32"},
      {"PAGEUP,PAGEDOWN,END,HOME", "key33 key34 key35 key36"},
      {"LEFT,UP,RIGHT,DOWN,INSERT,DELETE", "key37 key38 key39 key40 key45 key46"},
      {"F1,F10", "key112 key121"},
      {"SHIFT F2", "key113s"},
      {"control   f3", "key114c"},
      {"ALT F4", "sys115a"},
      {"LEFT MOUSE@10:20", "move10:20 downL upL"},
      {"RIGHT MOUSE", "downR upR"},
      {"left mouse @ 0 : 32767", "move0:32767 downL upL"},
      {"MOUSE@3:4,MOUSE@OUT", "move3:4 leave"},
      {"DELAY,CLOSE,FOCUS OFF,FOCUS ON", "delay close blur focus"},
      {"ENTER,a,F3,CONTROL F3,LEFT MOUSE@10:20,DELAY",
       "key13 chr13 key65 chr97 key114 key114c move10:20 downL upL delay"},
      // Refused: each is a mistake a user could make.
      {"", nullptr},
      {"ENTER,", nullptr},
      {",a", nullptr},
      {"ENTRE", nullptr},
      {"F0", nullptr},
      {"F11", nullptr},
      {"F 3", nullptr},
      {"F+3", nullptr},
      {"SHIFT", nullptr},
      {"SHIFT a", nullptr},
      {"#0", nullptr},
      {"#256", nullptr},
      {"#x", nullptr},
      {"MOUSE", nullptr},
      {"MOUSE@", nullptr},
      {"MOUSE@1", nullptr},
      {"MOUSE@-1:2", nullptr},
      {"MOUSE@1:32768", nullptr},
      {"MOUSE@1:2:3", nullptr},
      {"LEFT MOUSE@OUT", nullptr},
      {"MIDDLE MOUSE@1:1", nullptr},
      {"ab", nullptr},
  };
  for (const KeyListCase& c : cases) {
    std::vector<InputEvent> events;
    std::string error;
    const bool ok = ParseKeyList(c.list, events, error);
    // A refused list must leave events empty and the error filled, so nothing of it is kept.
    if (c.events == nullptr) {
      EXPECT_FALSE(ok) << "\"" << c.list << "\" gave " << Describe(events);
      EXPECT_TRUE(events.empty());
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_TRUE(ok) << "\"" << c.list << "\": " << error;
      EXPECT_EQ(Describe(events), c.events) << "\"" << c.list << "\"";
    }
  }
}

TEST(KeyList, ErrorNamesTheItem) {
  std::vector<InputEvent> events;
  std::string error;
  ASSERT_FALSE(ParseKeyList("ENTER, a, BOGUS, b", events, error));
  // Items are counted from 1, so BOGUS is reported as item 3 under its own spelling.
  EXPECT_NE(error.find("item 3"), std::string::npos) << error;
  EXPECT_NE(error.find("BOGUS"), std::string::npos) << error;
}

std::vector<InputEvent> Drain(EventSource& source) {
  std::vector<InputEvent> out;
  // Pump hands the callback each event available now; a pending DELAY stops it there.
  source.Pump([&](const InputEvent& e) { out.push_back(e); });
  return out;
}

TEST(EventSource, DelayHoldsBackWhatFollowsUntilTaken) {
  EventSource source;
  std::string error;
  ASSERT_TRUE(source.InjectKeyList("ENTER,DELAY,a", error));
  EXPECT_EQ(Describe(Drain(source)), "key13 chr13");
  EXPECT_EQ(Describe(Drain(source)), "");  // still held
  EXPECT_FALSE(source.InputExhausted());
  // TakeTimeout consumes the one pending DELAY, so the second call finds none and the held "a" is
  // released.
  EXPECT_TRUE(source.TakeTimeout());
  EXPECT_FALSE(source.TakeTimeout());
  EXPECT_EQ(Describe(Drain(source)), "key65 chr97");
  EXPECT_TRUE(source.InputExhausted());
}

TEST(EventSource, InjectionKeepsOrderAcrossCalls) {
  EventSource source;
  std::string error;
  ASSERT_TRUE(source.InjectKeyList("x", error));
  InputEvent close;
  close.type = EventType::Close;
  source.Inject(close);
  ASSERT_TRUE(source.InjectKeyList("y", error));
  EXPECT_FALSE(source.InjectKeyList("z,nonsense", error));  // nothing of a bad list goes in
  // "x" and "y" come out as virtual keys 88 and 89 with characters 120 and 121, with the injected
  // close kept between them.
  EXPECT_EQ(Describe(Drain(source)), "key88 chr120 close key89 chr121");
}

TEST(EventSource, TracksPointerForClicksAndWarps) {
  EventSource source;
  EXPECT_FALSE(source.Mouse().inside);
  std::string error;
  // The list yields downL upL move7:9 downR upR leave, so index 3 is the right-button press at the
  // spot set by the move before it.
  ASSERT_TRUE(source.InjectKeyList("LEFT MOUSE,MOUSE@7:9,RIGHT MOUSE,MOUSE@OUT", error));
  std::vector<InputEvent> events = Drain(source);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].x, -1);  // clicked before the pointer was ever over the window
  EXPECT_EQ(events[3].type, EventType::ButtonDown);
  EXPECT_EQ(events[3].x, 7);
  EXPECT_EQ(events[3].y, 9);
  EXPECT_FALSE(source.Mouse().inside);
  // Warping puts the pointer inside the window at the given spot.
  source.WarpMouse(30, 40);
  EXPECT_TRUE(source.Mouse().inside);
  EXPECT_EQ(source.Mouse().x, 30);
  EXPECT_TRUE(source.MousePresent());
}

// Replays a fixed event list as if from a window system and returns false once it is used up;
// warps are ignored.
class FakeBackend : public EventBackend {
 public:
  explicit FakeBackend(std::vector<InputEvent> events) : events_(std::move(events)) {}
  bool PollNative(InputEvent& event) override {
    if (next_ >= events_.size()) {
      return false;
    }
    event = events_[next_++];
    return true;
  }
  void WarpMouse(int, int) override {}

 private:
  std::vector<InputEvent> events_;
  size_t next_ = 0;
};

TEST(EventSource, ScriptedInputComesBeforeTheWindowSystems) {
  std::vector<InputEvent> native;
  ASSERT_TRUE([&] {
    std::string error;
    return ParseKeyList("q", native, error);
  }());
  // "q" parsed beforehand becomes key81 chr113 served by the fake backend, after the scripted
  // ENTER.
  EventSource source(std::make_unique<FakeBackend>(native));
  std::string error;
  ASSERT_TRUE(source.InjectKeyList("ENTER,DELAY,b", error));
  // The window system's input is not held up by a pending DELAY.
  EXPECT_EQ(Describe(Drain(source)), "key13 chr13 key81 chr113");
  EXPECT_FALSE(source.InputExhausted());
  EXPECT_TRUE(source.TakeTimeout());
  EXPECT_EQ(Describe(Drain(source)), "key66 chr98");
  EXPECT_FALSE(source.InputExhausted());  // a window system can always send more
}

}  // namespace
}  // namespace platform
