// The hub's bring-up: every row of the service table through its life cycle, then the endpoints.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/SPU/service/descriptor.h"

class RunLoop;

/// Which services an endpoint serves, and under which key of its adapter. An endpoint with no rows
/// serves the service of its own name.
struct SPUEndpointBinding {
  const char* endpoint;
  uint8_t key;
  uint32_t value;
  const char* service;
};

namespace spu {

/// The image's.
std::span<const SPUEndpointBinding> EndpointBindings();
/// Builds every row's object, before any device is up.
void ConstructServices();
/// The patch area's wish that sensors calibrate; read at bring-up.
bool CalibrationRequested();

}  // namespace spu

/// Init, probe and start of every row, the bindings and starts of the endpoints, system ready and
/// the announcements. Runs on the main thread, whose loop is `main_loop`.
void SPU_init(RunLoop& main_loop);
