#pragma once
// Names of numbered sequences (of pictures or of sounds): each '?' of a pattern takes one
// decimal digit, the rightmost the units; digits that do not fit go before the leftmost '?'.

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// "shot??" and 7 give "shot07", and 123 gives "shot123". Negative numbers count as 0.
std::string ExpandNumbered(std::string_view pattern, int64_t number);

}  // namespace base
