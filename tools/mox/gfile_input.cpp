/*
 * Connects the mox commands to the generic frame input. ReadFrameSwitches turns switch text into a
 * request and picture filters through GFileCommandLine, and refuses any text left over.
 * OpenAnyInput fills in the name, literal name lookup and ShowMessage as the callback, then opens
 * the input. GetFrame pulls each frame with the filters. OpenAnyInput stores the command name in a
 * file-wide variable, so messages printed during the open or any later read carry the name of the
 * last command that opened an input.
 */
#include "tools/mox/gfile_input.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mox/files.h"

namespace mox {

namespace {

const char* g_command = "";

// Errors and warnings of the input are the user's to see; progress is not, and a failed open is
// said once, with its reason, by OpenAnyInput.
uint8_t ShowMessage(const char* text, int kind) {
  // Kind 4 is always shown. Kind 2 is shown unless it begins with the 15-character open-failure
  // prefix, which OpenAnyInput reports on its own.
  if ((kind == 2 && std::strncmp(text, "Error opening: ", 15) != 0) || kind == 4) {
    std::fprintf(stderr, "mox %s: %s\n", g_command, text);
  }
  // A pending stop request is passed back to the input as 1.
  return Interrupted() ? 1 : 0;
}

}  // namespace

bool ReadFrameSwitches(const char* command, const std::string& switchLine, media::GFileRequest& request,
                       FrameFilters& filters) {
  // GFileCommandLine takes a writable NUL-terminated string, so the text is copied into a buffer
  // of its own.
  std::vector<char> line(switchLine.begin(), switchLine.end());
  line.push_back('\0');
  uint32_t flags = 0;
  int32_t dollar = 0;
  int32_t d = 0;
  int32_t t = 0;
  char paletteFile[MOX_PATH_SIZE] = {};
  GFileCommandLine(line.data(), &flags, &request.sourceRateNumerator, &request.sourceRateDenominator,
                   &request.outputRateNumerator, &request.outputRateDenominator, &filters.median, &filters.soften,
                   &filters.levels, &filters.brightness, &filters.gamma, &filters.threshold, &request.width,
                   &request.height, &request.x, &request.y, &request.windowWidth, &request.windowHeight,
                   &request.firstFrame, &request.lastFrame, &request.analysisLimit, &request.firstPaletteIndex,
                   &request.paletteCount, &dollar, &d, &t, paletteFile);
  // The parsed flags replace the request's flags outright, so a caller's colour mode must be set
  // after this call.
  request.flags = flags;
  request.paletteFile = paletteFile;
  Trim(line.data());
  // Any text left after parsing and trimming is refused as a whole.
  if (line[0] != '\0') {
    std::fprintf(stderr, "mox %s: not a frame-input switch: '%s'\n", command, line.data());
    return false;
  }
  return true;
}

bool GetFrame(GFileInput* input, const FrameFilters& filters) {
  return GFileGet(input, filters.median, filters.soften, filters.levels, filters.brightness, filters.gamma,
                  filters.threshold) != 0;
}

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
