// What the four images built from this tree differ in. Each image defines `kVariant` in its own
// source; everything else reads it at run time, so the libraries are built once.
#pragma once

#include <cstdint>

namespace gpufw {

struct Variant {
  const char* name;
  /// Page tables change only in the guarded section, and the host maps every buffer (gpufw_b).
  bool guarded;
  /// 1 or 2: which set of the power model's leakage constants.
  uint32_t constant_set;
  /// The fourth power-up register group is written always, not under the option word.
  bool group4_always;
};

extern const Variant kVariant;

}  // namespace gpufw
