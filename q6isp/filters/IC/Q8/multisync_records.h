// The rear group's own command records, as they lie in a capture command's argument area (the
// area's `arguments`, byte 16 of the payload the wrapper's command processor is given).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/ae_records.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp::ic {

using base::Le;

/// The most slaves MasterSlaveParamsSet may name; the record has room for one more.
inline constexpr size_t kMasterSlaveMaxSlaves = 3;

/// One slave of MasterSlaveParamsSet.
struct sCICMasterSlaveEntry {
  uint8_t channel;
  std::byte pad1[3];
  Le<uint32_t> value;
  Le<uint32_t> divider;  ///< The slave's frame divider.
  uint8_t flag;          ///< Stored as the slave record's flag.
  std::byte pad13[3];
};
static_assert(sizeof(sCICMasterSlaveEntry) == 16 && offsetof(sCICMasterSlaveEntry, value) == 4 &&
              offsetof(sCICMasterSlaveEntry, divider) == 8 &&
              offsetof(sCICMasterSlaveEntry, flag) == 12);

/// MasterSlaveParamsSet's arguments.
struct sCICMasterSlaveArguments {
  uint8_t masterChannel;
  uint8_t statsChannel;  ///< Used when `statsChannelGiven` is nonzero; else the master leads.
  std::byte pad2[2];
  Le<uint32_t> statsChannelGiven;
  uint8_t slaveCount;  ///< At most kMasterSlaveMaxSlaves.
  std::byte pad9[3];
  sCICMasterSlaveEntry slaves[kMasterSlaveMaxSlaves + 1];
};
static_assert(sizeof(sCICMasterSlaveArguments) == 76 &&
              offsetof(sCICMasterSlaveArguments, statsChannelGiven) == 4 &&
              offsetof(sCICMasterSlaveArguments, slaveCount) == 8 &&
              offsetof(sCICMasterSlaveArguments, slaves) == 12);
// The record lies where the command's rows put its parts: the master pair at 16, the count at 24
// and the entries at 28 of the area.
static_assert(kCICArgumentsOffset + offsetof(sCICMasterSlaveArguments, slaveCount) == 76 - 52 &&
              kCICArgumentsOffset + offsetof(sCICMasterSlaveArguments, slaves) == 80 - 52 &&
              sizeof(sCICCommandArea::arguments) >= sizeof(sCICMasterSlaveArguments));

/// A property write's arguments (capture command 89): the property, then its value.
struct sCICPropertyArguments {
  Le<uint32_t> property;
  Le<uint32_t> value;
};
static_assert(sizeof(sCICPropertyArguments) == 8);

/// The multi-camera part of an exposure result: up to two other cameras' settings from the
/// producing camera's algorithm. It lies in the result's reserved tail; a result without it
/// has a count of 0 and reaches only its own camera.
struct sAEMultiCameraSlaves {
  int32_t count;
  uint32_t pad4;
  SlaveUpdateParams entries[2];  ///< Each names its camera's channel in its first 8 bytes.
};
static_assert(sizeof(sAEMultiCameraSlaves) == 120 && offsetof(sAEMultiCameraSlaves, entries) == 8);
static_assert(sizeof(sAEMultiCameraSlaves) <= sizeof(sAEMetaDataExt::reserved));

inline sAEMultiCameraSlaves& MultiCameraSlavesOf(sAEMetaDataExt& result) {
  return *reinterpret_cast<sAEMultiCameraSlaves*>(result.reserved);
}
/// A slave entry's camera channel.
inline uint64_t SlaveChannelOf(const SlaveUpdateParams& entry) {
  return uint64_t{entry.reserved[0]} | (uint64_t{entry.reserved[1]} << 32);
}

}  // namespace q6isp::ic
