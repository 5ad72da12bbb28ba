// overwrite: may the conversion tools replace an existing output file?
#include <moxutil.h>

#include <string>

#include "base/status.h"
#include "base/status_internal.h"

namespace {

constexpr size_t kQuestionLimit = 99;

}  // namespace

// Returns 1 when the file cannot be opened for reading or the user agrees to replace it, and 0
// when the user refuses.
extern "C" int overwrite(const char* fileName, int askWithBox) {
  if (fileName == nullptr) return 1;
  MoxFile* existing = MoxFileOpen(0, fileName, MOXFILE_READ);
  if (existing == nullptr) return 1;
  MoxFileClose(existing);
  std::string question = std::string("File ") + fileName + " exists, overwrite?";
  // A long name is cut at 99 characters, which may also cut off the end of the question.
  if (question.size() > kQuestionLimit) question.resize(kQuestionLimit);
  // Without a box the question goes through the status prompt, with "no" as its default answer.
  if (askWithBox == 0) return base::status::Ask(question, false) ? 1 : 0;
  platform::MessageBoxStyle style;
  style.buttons = platform::MessageButtons::YesNo;
  style.icon = platform::MessageIcon::Question;
  style.defaultButton = 1;
  return base::status::DialogBox(question, style) == platform::MessageAnswer::Yes ? 1 : 0;
}
