// The two feedback rules of H.264 adaptive QP that steer the next frames from what the encoder
// CPUs reported: the static-area step and the flat areas' QP decrease.
#pragma once

#include <cstdint>

namespace cendro {

/// The static-area step after a frame whose map lowered `s` MBs, `c` of them with coefficients:
/// up by 4, 3, 2 or 1 while c is under 15, 25, 50 or 75 per cent of s, down by 1 above 95 per
/// cent, unchanged between; held within 0 to 12.
uint32_t NextStaticStep(uint32_t step, uint32_t s, uint32_t c);

/// The flat areas' QP decrease when the average delta QP of the last three frames passes the
/// threshold by p per cent: under a threshold of 10.8, 4 above 40, 2 above 20, else 1; from 10.8
/// on, 4 above 30, 2 above 20, 1 above 10, else 0. 0 when it does not pass.
int32_t FlatAreaDecrease(float threshold, double avgDeltaQps);

}  // namespace cendro
