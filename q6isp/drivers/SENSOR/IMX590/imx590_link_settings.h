// What the IMX590 takes from its camera position's connectivity record: the link-training word
// (kManualFastTraining selects the manual fast training), the lane-polarity word written to the
// sensor when non-zero, the LPDP receiver that carries the sensor's auxiliary lane, and the
// sensor's high-speed output swing in mV.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"

namespace imx590 {

inline constexpr int32_t kManualFastTraining = -2;

inline bool IsManualFastTraining(const sChannelConnectivity* record) {
  return record != nullptr && record->linkWord == kManualFastTraining;
}

inline uint32_t LanePolarityOf(const sChannelConnectivity* record) {
  return record != nullptr ? record->linkFlag : 0;
}

/// -1 when the record names no auxiliary lane.
inline int32_t LpdpReceiverOf(const sChannelConnectivity* record) {
  if (record == nullptr || record->aux < 0) return -1;
  return record->aux / static_cast<int32_t>(q6isp::wire::lpdp::kLanesPerReceiver);
}

inline uint16_t HsOutputVoltageOf(const sChannelConnectivity* record) {
  return record != nullptr && record->hsLevel >= 0 ? static_cast<uint16_t>(record->hsLevel) : 0;
}

}  // namespace imx590
