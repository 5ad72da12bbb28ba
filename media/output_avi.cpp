// The AVI output over the RIFF writer (not yet in the library: AVI output is refused).
#include "media/output_avi.h"

namespace media {

std::unique_ptr<AviOutput> AviOutput::Create(const std::string&, AviCodec, bool, int32_t, int32_t, uint32_t, uint32_t,
                                             int, std::string& error) {
  error = "AVI output is not available yet";
  return nullptr;
}

}  // namespace media
