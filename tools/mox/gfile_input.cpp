#include "tools/mox/gfile_input.h"

#include <cstdio>
#include <cstring>

#include "tools/mox/files.h"

namespace mox {

namespace {

const char* g_command = "";

// Errors and warnings of the input are the user's to see; progress is not, and a failed open is
// said once, with its reason, by OpenAnyInput.
uint8_t ShowMessage(const char* text, int kind) {
  if ((kind == 2 && std::strncmp(text, "Error opening: ", 15) != 0) || kind == 4) {
    std::fprintf(stderr, "mox %s: %s\n", g_command, text);
  }
  return Interrupted() ? 1 : 0;
}

}  // namespace

media::GFilePtr OpenAnyInput(const char* command, const std::string& name, media::GFileRequest request) {
  g_command = command;
  request.name = name;
  request.mode = media::NameMode::Literal;
  request.callback = ShowMessage;
  std::string reason;
  media::GFilePtr input(media::OpenGFile(request, reason));
  if (!input) std::fprintf(stderr, "mox %s: '%s': %s\n", command, name.c_str(), reason.c_str());
  return input;
}

}  // namespace mox
