#pragma once
// Files written so that nothing is lost when writing fails or is interrupted.
//
// TemporaryFile: a new, empty file with a unique name in the folder of a given file, removed
// again when the object goes away (work files, and outputs not yet complete).
//
// OutputFile: an output written in full before it replaces anything. The data goes to a
// temporary file in the output's folder; Commit writes it to the disc and renames it over the
// output in one step. Until then, and whenever anything fails, the earlier output (if any) stays
// as it was and the temporary file is removed. An output that is a symbolic link is replaced at
// the file the link leads to, so the link stays; one that is not a regular file (a device such as
// /dev/null, a pipe) cannot be replaced and is written directly.

#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/path.h"

namespace platform {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file beside `neighbour` (which need not exist), named after it. False when the
  // folder does not take new files.
  bool Create(std::string_view neighbour, NameLookup lookup);

  FileHandle Handle() const { return handle_; }
  // The host path of the file (open it with NameLookup::Literal).
  const std::string& Name() const { return name_; }

  // Closes the handle, keeping the file; false when closing reports a failed write.
  bool CloseHandle();
  // Closes and removes the file.
  void Remove();
  // The file is no longer removed by this object (it was renamed away).
  void Forget();

 private:
  FileHandle handle_ = kNoFile;
  std::string name_;
};

// Synced: the data reaches the disc before the rename, so even a crash of the system never shows
// a half-written output. Unsynced: for many small outputs (a file per frame), where a sync each
// would cost far more than the writing; failures and interruptions are just as safe.
enum class Durability { Synced, Unsynced };

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }  // without a successful Commit the temporary file goes away
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares writing `name`. False (nothing created) when the output's folder takes no new
  // file or the output cannot be opened.
  bool Begin(std::string_view name, NameLookup lookup);

  // Where to write; the position starts at 0.
  FileHandle Handle() const { return direct_ != kNoFile ? direct_ : temporary_.Handle(); }
  // The host path of the temporary file, for writers that open files by name; empty when the
  // output is written directly (use the output's own name then).
  const std::string& TemporaryName() const { return temporary_.Name(); }

  // Puts the data in place (after writing it to the disc when Synced). False leaves the earlier
  // output as it was (a directly written output keeps what was written).
  bool Commit(Durability durability = Durability::Synced);

  // Drops what was written (the temporary file is removed).
  void Abandon();

 private:
  TemporaryFile temporary_;
  FileHandle direct_ = kNoFile;
  std::string target_;  // host path the temporary file is renamed to
};

}  // namespace platform
