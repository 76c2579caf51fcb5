// What the system configurator's CreateISPEngine does, for the engine's test image until the
// configurator exists: the register shadow's statics with their pools, the face-detection bank,
// the engine server with its resource service and execution loop, the clients' shared request
// shadows, the creation trace event and the two save shadows "STS0" and "STS1"; and the save and
// restore of both hardware banks around a power-down.
#pragma once

#include <cstddef>
#include <cstdint>

class CIspHWRegConfigQ8;

namespace isp_engine_support {

/// Board 174's engine pool count.
inline constexpr uint32_t kPoolCount = 31;
/// The pools that the clients' shared request shadows leave to the default, save and channel
/// shadows.
inline constexpr uint32_t kPoolsNotShared = 8;
inline constexpr int kServerPriority = 46;
inline constexpr uint32_t kUsers = 20, kQueueLanes = 2, kQueueLevels = 4, kQueueDepth = 10;
/// The debug register's marks of a restore, per bank, plus the section.
inline constexpr uint32_t kRestoreMarks[2] = {0x5A06'0300, 0x5A06'0380};
inline constexpr size_t kDebugRegister = 6;

struct Engine {
  CIspHWRegConfigQ8* saved[2];
};

/// Creates the engine with `n` as both pool counts.
Engine CreateISPEngine(uint32_t n);
void DeleteISPEngine(Engine& engine);

/// Copies both hardware banks into the save shadows, section by section.
void SaveHWRegConfigs(const Engine& engine);
/// Copies the save shadows back into the hardware banks, marking each section in the debug
/// register.
void LoadHWRegConfigs(const Engine& engine);

}  // namespace isp_engine_support
