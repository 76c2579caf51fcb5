// CISP_CMD_MULTICAM_SESSION_STATUS's answer: one 28-byte entry a streaming camera, appended by
// each camera group in turn. The graph clears the record; the groups never report more than six
// cameras between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

/// What one camera reports of its place in a synchronised group. Bytes 0 to 11 are written only
/// while the camera's frame count is 0, so they keep the roles of its first frame.
struct sMultiCamSessionEntry {
  Le<uint32_t> channel;        ///< The host channel.
  uint8_t syncState;           ///< The group's sync state.
  uint8_t statsMaster;         ///< 0xFF while not synchronised.
  uint8_t clockMaster;         ///< 0xFF while not synchronised.
  uint8_t sensorConfig;        ///< The camera's current sensor configuration.
  Le<uint32_t> masterFrameAt;  ///< The clock master's frame count when this camera started.
  Le<int64_t> frameCount;
  Le<uint32_t> afSkipPeriod;
  Le<uint32_t> zero;
};
static_assert(sizeof(sMultiCamSessionEntry) == 28 &&
              offsetof(sMultiCamSessionEntry, syncState) == 4 &&
              offsetof(sMultiCamSessionEntry, sensorConfig) == 7 &&
              offsetof(sMultiCamSessionEntry, masterFrameAt) == 8 &&
              offsetof(sMultiCamSessionEntry, frameCount) == 12 &&
              offsetof(sMultiCamSessionEntry, afSkipPeriod) == 20 &&
              offsetof(sMultiCamSessionEntry, zero) == 24);

inline constexpr size_t kMultiCamSessionEntries = 6;

}  // namespace q6isp::wire

/// The whole answer, 180 bytes.
struct sCIspCmdMultiCamSessionStatus {
  std::byte header[8];
  base::Le<uint16_t> count;  ///< Entries filled so far.
  std::byte pad10[2];
  q6isp::wire::sMultiCamSessionEntry entry[q6isp::wire::kMultiCamSessionEntries];
};
static_assert(sizeof(sCIspCmdMultiCamSessionStatus) == 180 &&
              offsetof(sCIspCmdMultiCamSessionStatus, count) == 8 &&
              offsetof(sCIspCmdMultiCamSessionStatus, entry) == 12);
