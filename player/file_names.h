#pragma once
// Name work shared by the file commands: the pieces of a path, DOS destination names and the
// wildcard operations (copy, rename, delete) over the path layer.

#include <string>
#include <string_view>

namespace player {

// GetFilePieces of `path` (cut to 255 characters) with the four keep flags.
std::string FilePieces(std::string_view path, bool drive, bool directory, bool name, bool extension);

// The concrete destination of a DOS wildcard operation: `sourceName` (a name without
// directory) put through `pattern` (a path whose last component may hold '?' and '*'). In the
// pattern's name and extension (which starts at its last '.'), '?' takes the source's
// character at the same position and '*' the rest of the source's piece. A name that would
// end in '.' loses it, as Windows names do.
std::string DestinationName(std::string_view sourceName, std::string_view pattern);

enum class WildcardOperation { kCopy, kRename, kDelete };

// Runs the operation for `source` (a name or a pattern; an existing directory means all its
// files) and `destination` (a name, a pattern or an existing directory; empty means "*.*").
// True when every file it was applied to succeeded, and for a pattern without matches; it
// stops at the first failure, leaving the files already done. "." and ".." are never
// operated on; copy and delete pass over directories.
bool RunWildcardOperation(WildcardOperation operation, std::string_view source,
                          std::string_view destination);

// Copies one file to another name, giving the copy the source's times. False (nothing done)
// when both names reach the same file or the source is not a regular file (a device or a
// pipe); a copy that fails half-way removes what it wrote.
bool CopyOneFile(std::string_view source, std::string_view destination);

}  // namespace player
