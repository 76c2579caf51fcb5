// Host memory and register windows in the firmware's address space: the init data, the region
// list, the map-request ring, and their guarded-image counterparts, which take the host's mappings
// instead of making any.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {

/// Start-up step 6: waits for the init word, maps what the init data names, copies the settings.
void orvInitDataReceive();
/// Maps `pages` 16 KiB pages at `virtual_address`; stops the system when it cannot.
void orvMapRegion(uint64_t virtual_address, uint32_t pages, uint64_t physical, bool cacheable);
/// Start-up step 13: maps the configuration's optional register windows.
void orvMapRegisterWindows();

/// Hands each waiting row of the map-request ring to `serve`, then publishes the read index.
void orvForEachMapRow(void (*serve)(const wire::GfxInitRegion& row));
/// Handles the map requests that wait in the ring (a guarded image flushes instead).
void orvServiceMapRing();

// The guarded images.
void OrvInitDataReceiveHostMapped();
void OrvInitDataApplyHostMapped();
void OrvSecureCacheFlush();
/// Runs the host's power-up init sequence; called at every power-up.
void OrvAInitSequence();

}  // namespace gpufw
