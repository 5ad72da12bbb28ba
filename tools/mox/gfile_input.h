#pragma once
// Inputs of any kind for the mox commands, opened through the generic frame input with the
// name taken as typed; the input's messages go to standard error.

#include <string>

#include "media/gfile.h"

namespace mox {

// The input opened with `request` (its name and mode are set here); null after saying why on
// standard error.
media::GFilePtr OpenAnyInput(const char* command, const std::string& name, media::GFileRequest request);

}  // namespace mox
