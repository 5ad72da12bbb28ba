// The wildcard matcher and the text side of the path helpers: every result stays inside the
// caller's 256-byte buffer, and the matcher agrees with itself on literal names.
#include <moxutil.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// An exactly sized heap buffer, so a write past its end is caught by the address sanitizer.
std::unique_ptr<char[]> PathBuffer(std::string_view text) {
  auto buffer = std::make_unique<char[]>(MOX_PATH_SIZE);
  const std::size_t length = std::min(text.size(), std::size_t{MOX_PATH_SIZE - 1});
  std::memcpy(buffer.get(), text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

void CheckTerminated(const char* buffer) {
  Check(std::memchr(buffer, '\0', MOX_PATH_SIZE) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool mapped = [] {
    platform::ClearDriveMap();
    platform::MapDrive('C', "/tmp/quarn_fuzz_drive_c");
    platform::MapDrive('D', "/");
    return true;
  }();
  (void)mapped;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Wildcards: "pattern\nname".
  const std::size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view name =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const bool matched = platform::WildcardMatch(pattern, name);
  if (!platform::HasWildcards(name)) Check(platform::WildcardMatch(name, name) || name.empty());
  if (!name.empty()) Check(platform::WildcardMatch("*", name) && platform::WildcardMatch("*.*", name));
  (void)matched;

  // Path text; the names are read, never created or entered.
  auto buffer = PathBuffer(input);
  if (const char* extension = HasExtension(buffer.get())) {
    Check(extension >= buffer.get() && extension < buffer.get() + MOX_PATH_SIZE && *extension == '.');
  }
  if (auto full = platform::FullPath(input)) Check(full->size() < MOX_PATH_SIZE);
  (void)platform::HostPath(input);

  auto expanded = PathBuffer(input);
  ExpandFileName(expanded.get());
  CheckTerminated(expanded.get());

  auto pieces = PathBuffer(input);
  GetFilePieces(pieces.get(), flags & 1, flags & 2, flags & 4, flags & 8);
  CheckTerminated(pieces.get());

  auto drive = PathBuffer(input);
  (void)GetDrive(drive.get());
  CheckTerminated(drive.get());

  auto directory = PathBuffer(input);
  (void)IsDirectory(directory.get(), 0);
  CheckTerminated(directory.get());

  // A full buffer with no terminator is refused without reading past it.
  auto unterminated = std::make_unique<char[]>(MOX_PATH_SIZE);
  for (std::size_t i = 0; i < MOX_PATH_SIZE; ++i) {
    unterminated[i] = input.empty() ? 'a' : (input[i % input.size()] == '\0' ? 'a' : input[i % input.size()]);
  }
  (void)HasExtension(unterminated.get());
  ExpandFileName(unterminated.get());
  (void)GetDrive(unterminated.get());
  GetFilePieces(unterminated.get(), 1, 1, 1, 1);
  return 0;
}
