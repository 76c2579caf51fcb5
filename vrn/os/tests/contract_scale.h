// The numbers of the contract's cases in each image's own scale: the only thing in which the
// images differ where the seam is concerned.
#pragma once

#include <cstddef>

namespace os_contract {

struct Scale {
  int urgent;   ///< More urgent than "MAIN", which runs the cases.
  int relaxed;  ///< Less urgent than "MAIN".
  size_t stack_size;
};

extern const Scale kScale;

}  // namespace os_contract
