#pragma once
// A scripted front end for the status window and the dialog runner: it records what it is shown
// and answers with the presses, close requests and box answers a test scripts.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "platform/message_box.h"
#include "platform/status_display.h"

namespace quarn_test {

struct ShownBox {
  std::string caption;
  std::string text;
  platform::MessageBoxStyle style;
  std::thread::id thread;
};

// What a front end was shown and what it answers; shared with the test, outliving the front end.
struct FrontEndScript {
  std::mutex lock;
  std::vector<platform::StatusView> views;
  std::vector<ShownBox> boxes;
  std::deque<platform::StatusInput> inputs;           // taken by Poll in order
  std::function<platform::StatusInput()> onPoll;      // instead of `inputs` when set
  std::deque<platform::MessageAnswer> answers;        // box answers; then the default
  std::function<void()> duringBox;                    // runs while a box is open
  std::vector<std::thread::id> pollThreads;
  bool interactive = true;
  uint32_t presses = 0;  // counted presses, as Ctrl-C on the terminal counts them
  int finished = 0;
  int made = 0;

  platform::StatusView LastView() {
    std::lock_guard guard(lock);
    return views.empty() ? platform::StatusView{} : views.back();
  }
  std::vector<ShownBox> Boxes() {
    std::lock_guard guard(lock);
    return boxes;
  }
};

class ScriptedFrontEnd final : public platform::StatusDisplay {
 public:
  explicit ScriptedFrontEnd(std::shared_ptr<FrontEndScript> script) : script_(std::move(script)) {}
  void Show(const platform::StatusView& view, bool) override {
    std::lock_guard guard(script_->lock);
    script_->views.push_back(view);
  }
  platform::StatusInput Poll(uint32_t waitMs) override {
    std::function<platform::StatusInput()> onPoll;
    {
      std::lock_guard guard(script_->lock);
      script_->pollThreads.push_back(std::this_thread::get_id());
      onPoll = script_->onPoll;
      if (!onPoll) {
        if (!script_->inputs.empty()) {
          const auto input = script_->inputs.front();
          script_->inputs.pop_front();
          return input;
        }
        if (waitMs > 0) {
          ADD_FAILURE() << "the front end waits for a press nobody scripted";
          return platform::StatusInput::ButtonPressed;
        }
        return platform::StatusInput::None;
      }
    }
    return onPoll();
  }
  bool Interactive() const override { return script_->interactive; }
  platform::MessageAnswer Box(std::string_view caption, std::string_view text,
                              const platform::MessageBoxStyle& style) override {
    std::lock_guard guard(script_->lock);
    script_->boxes.push_back({std::string(caption), std::string(text), style, std::this_thread::get_id()});
    if (script_->duringBox) script_->duringBox();
    if (script_->answers.empty()) return platform::DefaultAnswer(style);
    const auto answer = script_->answers.front();
    script_->answers.pop_front();
    return answer;
  }
  uint32_t Presses() const override { return script_->presses; }
  void Finish() override {
    std::lock_guard guard(script_->lock);
    ++script_->finished;
  }
  void* Handle() override { return this; }

 private:
  std::shared_ptr<FrontEndScript> script_;
};

// Every status and dialog of a test shows on one scripted front end.
class ScriptedStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = std::make_shared<FrontEndScript>();
    base::status::SetFrontEndMaker([script = script_](bool, std::string_view) {
      {
        std::lock_guard guard(script->lock);
        ++script->made;
      }
      return std::make_unique<ScriptedFrontEnd>(script);
    });
    platform::SetScriptedAnswers({});
  }
  void TearDown() override {
    base::status::SetFrontEndMaker({});
    platform::SetScriptedAnswers({});
  }

  std::shared_ptr<FrontEndScript> script_;
};

}  // namespace quarn_test
