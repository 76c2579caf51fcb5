// The encoder block's register window: a kernel device record, mapped once for the whole image.
#pragma once

#include "hal/registers.h"
#include "kernel/dev/device.h"

/// The encoder's register block. Every register offset of the pipe is added to its mapped base.
extern constinit MRL_dev_gpr _MRL_DEV_GPR_CONTROL;
inline constexpr mrl_device* MRL_DEV_GPR_CONTROL = &_MRL_DEV_GPR_CONTROL;

namespace cendro {

/// Maps the window on the first call, which must come from a task.
hal::Window EncoderRegisters();

/// Sets and then clears `mask` in the register, by read-modify-write.
void PulseBits(hal::Window window, uint32_t offset, uint32_t mask);

}  // namespace cendro
