#pragma once
// Owners of the library's C records for C++ code: each closes its record when it goes, also
// when a test fails or a tool returns early.

#ifndef __cplusplus
#error "moxutil_owners.h is for C++ callers; C callers close their records themselves"
#endif

#include <moxutil.h>

#include <memory>

namespace mox {

template <auto Close>
struct Closer {
  template <class Record>
  void operator()(Record* record) const { Close(record); }
};

using FilePtr = std::unique_ptr<MoxFile, Closer<MoxFileClose>>;  // writes what is pending
using HuffPtr = std::unique_ptr<HuffEncoder, Closer<HuffClose>>;
using SoundSourcePtr = std::unique_ptr<SoundSource, Closer<SFileClose>>;
using CSFilePtr = std::unique_ptr<CSFile, Closer<CSFileClose>>;

}  // namespace mox
