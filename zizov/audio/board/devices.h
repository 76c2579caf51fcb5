// The board's audio devices in the kernel's device table, and the set-up that maps them.
#pragma once

#include "kernel/dev/shim.h"
#include "kernel/dev/shim_fifo.h"
#include "zizov/audio/core/check.h"

class KQSMBDevice;

namespace audio::board {

mrl_register_window& Mca(uint32_t index);
mrl_register_window& MicFifoRegisters();
mrl_shim_fifo& MicChannel();
/// The co-processor's 16 MiB window, its Trelk-W misc block and its data threads' DMA FIFOs.
mrl_register_window& TrelkWindow();
mrl_register_window& TrelkWMisc();
mrl_register_window& TrelkDataFifo(uint32_t index);
/// The shim between the co-processor's ports and memory; its node initialises it.
mrl_shim& AudioShim();

/// The register device of an audio chip by the target's index, or null.
KQSMBDevice* RegisterDevice(uint32_t index);

/// Maps the audio register blocks and initialises the audio power manager and the microphones'
/// DMA shim; stops at the first failure.
Status device_init();

}  // namespace audio::board
