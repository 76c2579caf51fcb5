// From reset to main(), and the way back in after a suspend. The per-port folders hold the reset
// code itself and know where the image lies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"

extern "C" {

/// Cold starts since the image was loaded, minus one. No start-up code clears it.
extern uint64_t _bsp_restart_cntr;
/// Not 0 from the first suspend until the next cold start.
extern uint32_t _suspended;

/// The first call after a reset.
void low_level_init();
/// The cold road: prepares memory and runs main().
[[noreturn]] void cstartup();

}  // extern "C"

/// Where the host says that the image's RAM lies in its own address space.
void bsp_physical_base_set(hal::BusAddress base);
hal::BusAddress bsp_physical_base_get();

/// Spawns "MAIN", which runs target_task().
int go_application();
/// Defined by the image: builds its controller, then ends its task. The task's argument is a
/// bsp::StartFlags.
void target_task();

namespace bsp {

/// Passed on to the controller.
struct StartFlags {
  bool first;
  bool second;
};

/// Sizes in bytes of the image's parts.
struct ImageSizes {
  size_t text, strings, constants;
  size_t data, bss, common, no_init;
};

// Per port.

ImageSizes MeasureImage();
/// The first writable byte of the RAM, and the first that the image leaves free.
hal::Address WritableStart();
hal::Address ImageEnd();
void ClearZeroInitialisedData();

/// Saves the processor's state and calls `power_down`, which does not return. This does, when a
/// reset takes the resume road. Call it with interrupts masked and `_suspended` set.
void SuspendProcessor(void (*power_down)());

}  // namespace bsp
