// The VD56G0's built-in boot sections and tuning runs. Their values come with the sensor;
// vd56g0_synthetic_patches.cpp holds generated stand-ins of the right addresses and lengths.
#pragma once

#include <cstdint>

namespace vd56g0_patches {

/// A run of consecutive registers: `count` pairs from `first`, then the closing command pair.
struct Section {
  const unsigned short* pairs;
  uint16_t count;  ///< Pairs, the closing command included.
};

extern const unsigned short kClock[6 * 2];
extern const Section kB0Certificate, kB0Patch;
extern const Section kB2Certificate0A, kB2Patch0A, kB2Certificate, kB2Patch;
extern const Section kBaCertificate0A, kBaCertificate, kBaPatch;
extern const unsigned short kVtPatch[1 * 2];
/// A revisions: the two patch uploads of A0 and the one of A4, and A0's analog tuning.
extern const Section kA0PatchA, kA0PatchB, kA0PatchC, kA4Patch, kA0Tuning;

}  // namespace vd56g0_patches
