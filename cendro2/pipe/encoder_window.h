// The encoder block's register window, mapped once for the whole image.
#pragma once

#include "hal/registers.h"

namespace cendro {

/// Maps the window on the first call, which must come from a task.
hal::Window EncoderRegisters();

/// Sets and then clears `mask` in the register, by read-modify-write.
void PulseBits(hal::Window window, uint32_t offset, uint32_t mask);

}  // namespace cendro
