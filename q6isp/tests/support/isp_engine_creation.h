// What the system configurator's CreateISPEngine will do, for the engine's test image until the
// configurator exists: the register shadow's statics with their pools, the face-detection bank,
// the creation trace event and the two save shadows "STS0" and "STS1". The engine server and the
// clients' shared state are not created yet.
#pragma once

#include <cstdint>

class CIspHWRegConfigQ8;

namespace isp_engine_support {

/// Board 174's engine pool count.
inline constexpr uint32_t kPoolCount = 31;

struct Engine {
  CIspHWRegConfigQ8* saved[2];
};

/// Creates the engine with `n` as both pool counts.
Engine CreateISPEngine(uint32_t n);
void DeleteISPEngine(Engine& engine);

}  // namespace isp_engine_support
