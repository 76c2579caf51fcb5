// Addresses in listings.
#pragma once

#include "hal/address.h"

namespace vrn {

/// What "%p" takes. Only for printing.
template <typename Space>
const void* Printed(hal::BasicAddress<Space> address) {
  return reinterpret_cast<const void*>(address.value());
}

}  // namespace vrn
