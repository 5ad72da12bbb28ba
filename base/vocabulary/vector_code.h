#pragma once
// Vector code through checked tables.
//
// Each group of hot routines (the block decoder now; blitter modes, colour conversion and the
// palette search later) is a struct of function pointers. Its fill function first stores the
// scalar routine in every entry, then, for each vector level the processor offers, overwrites
// the entries it has faster code for. The table is filled once, on first use; callers take
// Active(), which is the scalar table while vector code is switched off (QuarnUseMMX(0)). Every
// vector routine writes exactly what its scalar twin writes: a test harness runs each entry of
// each level against the scalar one (tests/vector_check.h).

#include <array>
#include <atomic>
#include <span>

namespace base {

// Instruction sets vector routines are written for, in the order tables are filled.
enum class VectorLevel : unsigned char { Scalar, Sse2, Neon };

// The levels this build has code for and the running processor offers, Scalar first.
std::span<const VectorLevel> VectorLevels();
// The last of VectorLevels().
VectorLevel BestVectorLevel();
const char* VectorLevelName(VectorLevel level);

// Vector code on or off for the whole process (on by default).
void AllowVectorCode(bool on);
bool VectorCodeAllowed();

template <class Routines>
class VectorTable {
 public:
  // Fills `routines` for `level`: at Scalar every entry, at any other level the entries that
  // have code for it (the others keep what the lower levels stored).
  using Fill = void (*)(Routines& routines, VectorLevel level);

  explicit VectorTable(Fill fill) : fill_(fill) {
    fill_(scalar_, VectorLevel::Scalar);
    best_ = AtLevel(BestVectorLevel());
  }

  const Routines& Active() const { return VectorCodeAllowed() ? best_ : scalar_; }
  const Routines& Scalar() const { return scalar_; }
  const Routines& Best() const { return best_; }

  // The table filled up to and including `level` (tests compare each level with Scalar()).
  Routines AtLevel(VectorLevel level) const {
    Routines routines = scalar_;
    for (VectorLevel at : VectorLevels()) {
      if (at != VectorLevel::Scalar) fill_(routines, at);
      if (at == level) break;
    }
    return routines;
  }

 private:
  Fill fill_;
  Routines scalar_{};
  Routines best_{};
};

}  // namespace base
