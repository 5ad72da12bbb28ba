// The exported path helpers, over the platform path layer.
//
// Paths come back in the layer's user spelling: absolute, '/' between components, and starting
// with "X:" when they lie under the root of the mapped drive X (else a plain host path starting
// with '/'). Names written with '\' and drive letters are accepted everywhere. So:
// - the drive piece of GetFilePieces is "X:" for a path under a mapped drive and empty
//   otherwise, and drive + directory + name + extension always give the expanded path back;
// - GetDrive gives the upper-cased first character of the expanded path: the drive letter, or
//   '/' for a path on no mapped drive.
//
// Every buffer is the caller's MOX_PATH_SIZE bytes. A text with no terminator inside them is
// left alone (and counts as no directory); results that would not fit are refused: the text is
// left as it was, except where noted.
#include <moxutil.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace {

constexpr std::size_t kBufferSize = MOX_PATH_SIZE;

bool IsTerminated(const char* text) {
  return text != nullptr && ::memchr(text, '\0', kBufferSize) != nullptr;
}

bool EndsInSeparatorOrColon(std::string_view text) {
  return !text.empty() && (text.back() == ':' || platform::IsSeparator(text.back()));
}

// Writes a text known to fit the buffer.
void Store(char* buffer, std::string_view text) {
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
}

// A root keeps its separator: "/" and "X:/".
bool IsRootText(std::string_view text) {
  return text == "/" || (text.size() == 3 && platform::HasDrivePrefix(text) &&
                         platform::IsSeparator(text[2]));
}

}  // namespace

extern "C" char* HasExtension(const char* path) {
  if (path == nullptr) return nullptr;
  // A caller's path buffer holds at most MOX_PATH_SIZE bytes; nothing past them is read.
  const std::size_t length = ::strnlen(path, kBufferSize);
  for (std::size_t i = length; i > 0; --i) {
    const char c = path[i - 1];
    if (c == '.') return const_cast<char*>(path + i - 1);
    if (c == ':' || c == '\\' || c == '/') return nullptr;
  }
  return nullptr;
}

extern "C" void ExpandFileName(char* path) {
  if (!IsTerminated(path)) return;
  const auto full = platform::FullPath(path);
  if (full) Store(path, *full);  // FullPath only reports results that fit the buffer
}

extern "C" int IsDirectory(char* path, int stay) {
  if (!IsTerminated(path)) return 0;
  Trim(path);
  // Expanding the name itself and dropping a trailing separator gives what expanding "name\*"
  // and cutting the "\*" gives, without needing room for the two extra characters.
  auto expanded = platform::FullPath(path);
  if (expanded) {
    if (!IsRootText(*expanded) && platform::IsSeparator(expanded->back())) expanded->pop_back();
    Store(path, *expanded);
  } else {
    // An unmapped drive, or a full name too long for the buffer: the buffer keeps the name and
    // the name is tested as written (a directory with a long full name is still one).
    expanded = std::string(path);
  }
  // There is one current directory for the whole process, so the drive steps collapse into it.
  // Without the stay flag the directory is only tested, never entered: other threads of the
  // process keep resolving relative names against an unchanged current directory.
  if (stay != 0) return platform::ChangeDirectory(*expanded) ? 1 : 0;
  return platform::CanEnterDirectory(*expanded) ? 1 : 0;
}

extern "C" void GetFilePieces(char* path, int keepDrive, int keepDirectory, int keepName,
                              int keepExtension) {
  if (!IsTerminated(path)) return;
  Trim(path);
  if (path[0] == '\0') return;
  ExpandFileName(path);
  std::string text(path);
  const bool directory = platform::CanEnterDirectory(text);
  if (directory) {
    if (!EndsInSeparatorOrColon(text)) text += '/';
    text += "*.*";
  }
  const std::string_view whole(text);
  const std::size_t driveLength = platform::HasDrivePrefix(whole) ? 2 : 0;
  const std::size_t lastSeparator = whole.find_last_of("/\\");
  const std::size_t nameStart = (lastSeparator == std::string_view::npos || lastSeparator < driveLength)
                                    ? driveLength
                                    : lastSeparator + 1;
  const std::size_t dot = whole.find_last_of('.');
  const std::size_t extensionStart =
      (dot == std::string_view::npos || dot < nameStart) ? whole.size() : dot;

  std::string result;
  if (keepDrive != 0) result += whole.substr(0, driveLength);
  if (keepDirectory != 0) result += whole.substr(driveLength, nameStart - driveLength);
  if (!directory) {
    if (keepName != 0) result += whole.substr(nameStart, extensionStart - nameStart);
    if (keepExtension != 0) result += whole.substr(extensionStart);
  }
  // Only a directory of 255 characters with its "/" added can outgrow the buffer; such a
  // result is refused as an empty text rather than cut into a different name.
  if (result.size() >= kBufferSize) result.clear();
  Store(path, result);
}

extern "C" int GetDrive(char* path) {
  if (!IsTerminated(path)) return 0;
  ExpandFileName(path);
  const char first = path[0];
  return (first >= 'a' && first <= 'z') ? first - 'a' + 'A' : static_cast<unsigned char>(first);
}
