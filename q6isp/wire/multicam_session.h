// CISP_CMD_MULTICAM_SESSION_CREATE's record: which channels stream together, in which groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

struct sCIspCmdMultiCamSessionCreate {
  static constexpr size_t kChannels = 6;
  static constexpr size_t kMaxGroups = 3;

  struct Group {
    Le<uint16_t> numChInGrp;
    Le<uint16_t> chMaskInGrp;
    Le<uint32_t> syncType;
  };

  CommandHeader header;
  Le<uint16_t> numCh;
  Le<uint16_t> chMask;                 ///< Bit n: channel n.
  uint8_t preferredMaster[kChannels];  ///< Non-zero marks the channel a preferred master.
  std::byte reserved18[18];
  Le<uint16_t> numGrps;  ///< At most kMaxGroups.
  std::byte reserved38[2];
  Group groups[kMaxGroups];
};
static_assert(sizeof(sCIspCmdMultiCamSessionCreate) == 64);
static_assert(offsetof(sCIspCmdMultiCamSessionCreate, numCh) == 8 &&
              offsetof(sCIspCmdMultiCamSessionCreate, chMask) == 10 &&
              offsetof(sCIspCmdMultiCamSessionCreate, preferredMaster) == 12 &&
              offsetof(sCIspCmdMultiCamSessionCreate, numGrps) == 36 &&
              offsetof(sCIspCmdMultiCamSessionCreate, groups) == 40);

}  // namespace q6isp::wire
