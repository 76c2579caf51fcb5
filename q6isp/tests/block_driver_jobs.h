// The block drivers' jobs of the engine's test image: each builds its drivers on a register shadow
// of bank 1, drives them, prints a check line for each value that only the shadow holds, and
// loads the block's sections into bank 1 for its scenario to read there.
#pragma once

#include <cstdint>

namespace block_driver_test {

/// Colour processing, sections 0x22 and 0x23.
void ColourProcessing();
/// Both statistics pipes, sections 0x12-0x15, with results read back from bank 1.
void FrontEndStatistics();
/// Algorithm control's coefficient calculator.
void CoefficientCalculator();

/// A result register of statistics pipe 0 that the scenario finds in bank 1: AE/AWB window 2's
/// results hold kResultBase + the word's index in the element.
inline constexpr uint32_t kResultBase = 0x5000'0000;

}  // namespace block_driver_test
