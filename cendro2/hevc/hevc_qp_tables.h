// The pipe's two QP look-up tables for variance-based QP modulation of HEVC pictures: thresholds
// scaled from fixed constants, table A of 16 entries and table B of 8.
#pragma once

#include <array>
#include <cstdint>

#include "hal/registers.h"

namespace cendro {

/// The steps that table A's and table B's entries scale, in 1/1024 of the average variance; A's
/// entries beyond these are unused.
inline constexpr std::array<uint32_t, 7> kQpLutStepsA = {593, 365, 237, 161, 114, 84, 50};
inline constexpr std::array<uint32_t, 8> kQpLutStepsB = {1889,  3756,  8124,  16257,
                                                         16257, 16257, 16257, 16257};

/// Where the tables lie in the encoder's register window: A, then B 0x40 bytes on.
inline constexpr uint32_t kHevcQpTables = 0x1170140;

/// Writes the first `count_a` entries of A and `count_b` of B scaled by `scale` (in 1/1024), the
/// rest of A as 0 and of B as 0xFFFF. `tables` is the window at kHevcQpTables.
void generateQpLutVarForHardware(hal::Window tables, uint32_t scale, uint32_t count_a,
                                 uint32_t count_b);

}  // namespace cendro
