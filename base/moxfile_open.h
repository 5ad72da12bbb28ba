#pragma once
// Opening MoxFile records in ways the exported calls do not offer: with a name taken literally
// (a name a user typed on a command line, see platform::NameLookup), or over a file the caller
// already opened (such as the temporary file of a platform::OutputFile).

#include <moxutil.h>

#include <cstdint>

#include "platform/file.h"
#include "platform/path.h"

namespace base {

// MoxFileOpen with the name looked up as `lookup` says.
MoxFile* OpenMoxFile(int32_t bufferSize, const char* fileName, int mode, platform::NameLookup lookup);

// A record in write state over `handle`, which it owns from now on (MoxFileClose closes it, and
// so does a failure here). `fileName` is what MoxFileGetName reports.
MoxFile* AdoptMoxFile(platform::FileHandle handle, uint32_t bufferSize, const char* fileName);

}  // namespace base
