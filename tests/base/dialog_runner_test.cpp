// The dialog runner: the work function on its own thread and its result, Done or closing by
// itself, Cancel while the work runs, boxes of the worker shown by the dialog's thread, the
// timer and the message filter; the boxes' styles; LogString and the overwrite question.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/temp_tree_helpers.h"
#include "status_fixture.h"

namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::StatusInput;

// Shared with the C callbacks of one test.
struct Work {
  // The test thread, and the threads each callback ran on, compared to show which thread ran what.
  std::thread::id caller;
  std::thread::id worker;
  std::thread::id commandThread;
  std::thread::id timerThread;
  // Atomic because the worker polls it while Command sets it on the dialog's thread.
  std::atomic<bool> stop{false};
  std::atomic<int> commands{0};
  std::atomic<int> ticks{0};
  int32_t result = 0;
  // Stays -1 unless AskFromWorker ran.
  int asked = -1;
  int32_t keepOpen = 0;  // the command callback's answer
};
// Lets the timer lambda and Command reach the current test's Work; set in SetUp and cleared in
// TearDown.
Work* work = nullptr;

// Records the worker's thread; its return value is what MoxDialogInit is expected to return.
int32_t ReturnResult(void* argument, void* dialog) {
  EXPECT_NE(dialog, nullptr);
  auto* w = static_cast<Work*>(argument);
  w->worker = std::this_thread::get_id();
  return w->result;
}

// Keeps the work running until Command sets stop, so a Cancel can arrive while the work is still
// busy.
int32_t WaitUntilStopped(void* argument, void*) {
  auto* w = static_cast<Work*>(argument);
  while (!w->stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return w->result;
}

// Style 33 gives Yes/No/Cancel; the scripted Cancel answer comes back as 2.
int32_t AskFromWorker(void* argument, void*) {
  auto* w = static_cast<Work*>(argument);
  w->asked = MoxDialogAsk("Keep the palette?", 33);
  return 1;
}

// The timer must be accepted once a dialog exists; after three ticks a filter that returns nonzero
// for message 0x113 is installed, and the count must then hold still.
int32_t TickThenStop(void* argument, void*) {
  auto* w = static_cast<Work*>(argument);
  EXPECT_EQ(MoxDialogSetTimer([](void*) {
              work->timerThread = std::this_thread::get_id();
              ++work->ticks;
            }, 5), 1u);
  while (w->ticks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Consumed by the filter from now on: the callback sees no more ticks.
  MoxDialogSetFilter([](void*, uint32_t message, uintptr_t, intptr_t) -> intptr_t { return message == 0x113; });
  // Snapshot taken after the filter is set, so ticks already in flight before it don't count.
  const int seen = w->ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(w->ticks, seen);
  return 1;
}

// Called on the dialog's thread for the Cancel button (id 2); setting stop releases
// WaitUntilStopped, and a nonzero keepOpen keeps the dialog open.
int32_t Command(int32_t id, void*) {
  EXPECT_EQ(id, 2);
  work->commandThread = std::this_thread::get_id();
  ++work->commands;
  work->stop = true;
  return work->keepOpen;
}

class DialogTest : public quarn_test::ScriptedStatusTest {
 protected:
  void SetUp() override {
    ScriptedStatusTest::SetUp();
    work_.caller = std::this_thread::get_id();
    work = &work_;
  }
  void TearDown() override {
    work = nullptr;
    ScriptedStatusTest::TearDown();
  }
  Work work_;
};

TEST_F(DialogTest, WorkRunsOnItsOwnThreadZeroLeavesDoneNonZeroCloses) {
  for (const int32_t result : {0, 1}) {
    SCOPED_TRACE(result);
    // SetUp again gives a new script for each pass; Work keeps its fields, so commands is reset by
    // hand.
    SetUp();  // a fresh script
    work_.commands = 0;
    work_.result = result;
    int pollsAfterDone = 0;
    auto* script = script_.get();
    // The Done button is pressed some polls after it appears.
    script_->onPoll = [&] {
      if (script->views.back().button != "&Done") return StatusInput::None;
      return ++pollsAfterDone == 3 ? StatusInput::ButtonPressed : StatusInput::None;
    };
    // The fourth and fifth arguments vary across these tests; the call returns the work function's
    // result.
    EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &work_, 1, 0, ReturnResult, Command), result);
    EXPECT_NE(work_.worker, work_.caller);
    EXPECT_NE(work_.worker, std::thread::id());
    const auto view = script_->LastView();
    const std::string caption = script_->views.front().title;
    EXPECT_FALSE(caption.empty());
    if (result == 0) {
      EXPECT_EQ(view.title, caption + " - Done!");
      EXPECT_EQ(view.button, "&Done");
      EXPECT_EQ(pollsAfterDone, 3) << "stayed open until Done was pressed";
      EXPECT_EQ(work_.commands, 1) << "Done is the Cancel button relabelled";
      EXPECT_EQ(work_.commandThread, work_.caller);
    } else {
      EXPECT_EQ(view.title, caption);
      EXPECT_EQ(pollsAfterDone, 0);
      EXPECT_EQ(work_.commands, 0);
    }
    // Every poll of the status view must run on the test thread, never on the worker.
    for (const auto& thread : script_->pollThreads) EXPECT_EQ(thread, work_.caller);
  }
}

// Inputs None then CloseRequested; keepOpen 1 answers Cancel with stay open, and Command's stop
// ends the work, which returns 7.
TEST_F(DialogTest, CancelWhileWorkingAsksTheCallbackAndWaitsForTheWork) {
  // The close box while the work runs: the callback hears Cancel, the dialog stays.
  work_.result = 7;
  work_.keepOpen = 1;
  script_->inputs = {StatusInput::None, StatusInput::CloseRequested};
  EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &work_, 1, 1, WaitUntilStopped, Command), 7);
  EXPECT_EQ(work_.commands, 1);

  // The button, answered 0: the dialog closes and the call returns the work's own result once
  // it has finished.
  work_.stop = false;
  work_.commands = 0;
  work_.keepOpen = 0;
  script_->inputs = {StatusInput::ButtonPressed};
  EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &work_, 1, 0, WaitUntilStopped, Command), 7);
  EXPECT_EQ(work_.commands, 1);
  EXPECT_EQ(work_.commandThread, work_.caller);
}

// The worker's Ask must be shown by the test thread under the dialog's caption.
TEST_F(DialogTest, WorkersBoxesAreShownByTheDialogsThread) {
  script_->answers = {MessageAnswer::Cancel};
  EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &work_, 1, 0, AskFromWorker, Command), 1);
  EXPECT_EQ(work_.asked, 2);
  const auto boxes = script_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].thread, work_.caller);
  EXPECT_EQ(boxes[0].caption, script_->views.front().title);
  EXPECT_EQ(boxes[0].style.buttons, MessageButtons::YesNoCancel);
}

TEST_F(DialogTest, TimerTicksOnTheDialogsThreadAndTheFilterConsumes) {
  // With no dialog running, setting a timer returns 0.
  EXPECT_EQ(MoxDialogSetTimer(nullptr, 10), 0u) << "no dialog, no timer";
  EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &work_, 1, 0, TickThenStop, Command), 1);
  EXPECT_GE(work_.ticks, 3);
  EXPECT_EQ(work_.timerThread, work_.caller);
  // Cleared so the filter doesn't outlive this test.
  MoxDialogSetFilter(nullptr);
}

// A dialog started from inside a running dialog's work returns 0 and writes "Couldn't create
// window." to stderr.
TEST_F(DialogTest, AnotherDialogWhileOneRunsCannotBeCreated) {
  platform::SetScriptedAnswers({});
  ::testing::internal::CaptureStderr();
  int32_t inner = -1;
  struct Nested {
    static int32_t Run(void* argument, void*) {
      *static_cast<int32_t*>(argument) = MoxDialogInit(nullptr, nullptr, nullptr, 1, 0, ReturnResult, nullptr);
      return 1;
    }
  };
  EXPECT_EQ(MoxDialogInit(nullptr, nullptr, &inner, 1, 0, Nested::Run, Command), 1);
  EXPECT_EQ(inner, 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Couldn't create window."), std::string::npos);
}

// The boxes' buttons and answers by style value (no dialog open: plain boxes, recorded here).
class RecordingPresenter final : public platform::MessageBoxPresenter {
 public:
  // Records the style it was given and returns the scripted answer.
  MessageAnswer Show(std::string_view, std::string_view, const platform::MessageBoxStyle& style) override {
    shown = style;
    return answer;
  }
  platform::MessageBoxStyle shown;
  MessageAnswer answer = MessageAnswer::Ok;
};

// In these cases 32 adds Cancel, 64 acts as 0, and the low bits pick the default; answers map Yes
// to 1, No and Ok to 0, Cancel to 2.
TEST(DialogBoxes, StyleValuesChooseButtonsDefaultsAndAnswers) {
  RecordingPresenter presenter;
  platform::SetMessageBoxPresenter(&presenter);
  struct Case {
    bool ask;
    uint32_t style;
    MessageAnswer answer;
    MessageButtons buttons;
    int defaultButton;
    int result;
  };
  const Case cases[] = {
      {true, 33, MessageAnswer::Yes, MessageButtons::YesNoCancel, 0, 1},
      {true, 0, MessageAnswer::No, MessageButtons::YesNo, 1, 0},
      {true, 34, MessageAnswer::Cancel, MessageButtons::YesNoCancel, 2, 2},
      {true, 32, MessageAnswer::Yes, MessageButtons::YesNoCancel, 1, 1},
      {true, 64, MessageAnswer::Yes, MessageButtons::YesNo, 1, 1},  // 64: low bits 0 again
      {true, 1, MessageAnswer::No, MessageButtons::YesNo, 0, 0},
      {false, 0, MessageAnswer::Ok, MessageButtons::Ok, 0, 0},
      {false, 34, MessageAnswer::Cancel, MessageButtons::OkCancel, 1, 2},
      {false, 33, MessageAnswer::Ok, MessageButtons::OkCancel, 0, 0},
  };
  for (const Case& c : cases) {
    presenter.answer = c.answer;
    const int result = c.ask ? MoxDialogAsk("Question", c.style) : MoxDialogMessage("Message", c.style);
    EXPECT_EQ(result, c.result) << c.style;
    EXPECT_EQ(presenter.shown.buttons, c.buttons) << c.style;
    EXPECT_EQ(presenter.shown.defaultButton, c.defaultButton) << c.style;
    EXPECT_EQ(presenter.shown.icon, c.ask ? platform::MessageIcon::Question : platform::MessageIcon::Information);
  }
  // Removed so later tests don't record into a destroyed presenter.
  platform::SetMessageBoxPresenter(nullptr);
}

class LogAndOverwriteTest : public quarn_test::TempTree {
 protected:
  // Read in binary so "\r\n" comes back unchanged.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The text is appended as given, with no line end added; a missing folder is not created.
TEST_F(LogAndOverwriteTest, LogStringAppendsWithoutLineEnds) {
  LogString("log.txt", "first");
  LogString("log.txt", " second\r\n");
  EXPECT_EQ(Read(At("log.txt")), "first second\r\n");
  LogString("missing/dir/log.txt", "nowhere");  // silently nothing
  EXPECT_FALSE(std::filesystem::exists(At("missing")));
}

// overwrite returns 1 when writing is allowed; box 1 asks through a box defaulting to No, box 0
// through a question defaulting to Yes.
TEST_F(LogAndOverwriteTest, OverwriteAsksOnlyAboutExistingFiles) {
  MakeFile("old.avi", 4);
  const std::string longName = std::string(120, 'n') + ".avi";
  MakeFile(longName, 1);
  RecordingPresenter presenter;
  platform::SetMessageBoxPresenter(&presenter);
  struct Case {
    const char* name;
    int box;
    std::vector<MessageAnswer> scripted;
    int allowed;
  };
  const Case cases[] = {
      {"new.avi", 0, {MessageAnswer::No}, 1},  // nothing to replace: not asked
      {"old.avi", 0, {MessageAnswer::Yes}, 1},
      {"old.avi", 0, {MessageAnswer::No}, 0},
      {"old.avi", 0, {}, 1},  // the status question defaults to Yes
      {"old.avi", 1, {MessageAnswer::Yes}, 1},
      {"old.avi", 1, {MessageAnswer::No}, 0},
  };
  for (const Case& c : cases) {
    // shown is reset so a case that asks nothing leaves the default-constructed buttons, checked
    // as Ok.
    presenter.answer = c.scripted.empty() ? MessageAnswer::Ok : c.scripted[0];
    presenter.shown = {};
    const bool asked = std::string(c.name) != "new.avi";
    if (c.scripted.empty()) {
      // Without a presenter the question goes to stderr, where the captured text is checked.
      platform::SetMessageBoxPresenter(nullptr);
      ::testing::internal::CaptureStderr();
    }
    EXPECT_EQ(overwrite(c.name, c.box), c.allowed) << c.name << " " << c.box;
    if (c.scripted.empty()) {
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("File old.avi exists, overwrite?"), std::string::npos);
      platform::SetMessageBoxPresenter(&presenter);
    } else if (asked) {
      EXPECT_EQ(presenter.shown.buttons, MessageButtons::YesNo);
      EXPECT_EQ(presenter.shown.defaultButton, c.box ? 1 : 0) << "the box defaults to No";
    } else {
      EXPECT_EQ(presenter.shown.buttons, MessageButtons::Ok) << "not asked";
    }
  }
  // The question is cut to 99 characters.
  platform::SetMessageBoxPresenter(nullptr);
  ::testing::internal::CaptureStderr();
  // The question here is 148 characters (5 + 124 + 19) and must appear cut to its first 99,
  // followed by a newline.
  overwrite(longName.c_str(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string question = ("File " + longName + " exists, overwrite?").substr(0, 99);
  EXPECT_NE(said.find(question + "\n"), std::string::npos) << said;
}

}  // namespace
