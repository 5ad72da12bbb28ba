#pragma once
// Files the readers open: every one goes through MoxFile and the path layer, so names from
// lists and numbered sequences find their files with backslashes, any letter case and drive
// letters as in scripts.

#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// How a name is looked up. Legacy: the Windows-compatible rules of the path layer, for names
// inside content (lists, sequences, scripts). Literal: the name is a host path as typed on a
// command line.
enum class NameMode { Legacy, Literal };


// Opens `name` for reading; null when it cannot be opened.
mox::FilePtr OpenInput(const std::string& name, NameMode mode, int32_t bufferSize = 65536);

// A plain handle of `name` for reading (for readers that read by handle), or platform::kNoFile.
int32_t OpenInputHandle(const std::string& name, NameMode mode);

// True when `name` ends in `extension` (lower case, with its dot), letter case ignored.
bool EndsWithNoCase(std::string_view name, std::string_view extension);

// True when `name` names an existing file under `mode`'s rules.
bool InputExists(const std::string& name, NameMode mode);

// The whole of an open file, from its start. False (with `error`) when it cannot be read or is
// larger than any picture the readers accept.
bool ReadWhole(MoxFile& file, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace media
