// The configuration driver's words of the sensor interfaces: the queue-chain mask and the
// latency-tolerance reciprocal of each interface, and the interfaces' shared bandwidth-request
// and latency-tolerance overrides in the processor's host interface.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"

namespace {

namespace block = q6isp::wire::config_block;
namespace host_words = q6isp::wire::isp_host_words;

/// The latency-tolerance reciprocal's numerator, and its field.
constexpr uint32_t kToleranceUnit = 0x10'0000;
constexpr uint32_t kToleranceMask = 0xFFFF;

void WriteOverride(uint64_t address, bool enableA, uint32_t valueA, bool enableB, uint32_t valueB) {
  const hal::Window word{hal::Address(address)};
  uint32_t value = word.read32(0) & host_words::kOverrideKept;
  value |= static_cast<uint32_t>(host_words::kOverrideValueA.of(valueA & 127));
  value |= static_cast<uint32_t>(host_words::kOverrideEnableA.of(enableA));
  value |= static_cast<uint32_t>(host_words::kOverrideValueB.of(valueB & 127));
  value |= static_cast<uint32_t>(host_words::kOverrideEnableB.of(enableB));
  word.write32(0, value);
}

}  // namespace

void CConfigDrvQ8::SensorInterfaceQChainSet(unsigned int sif, uint64_t chain) {
  const hal::Window interface = registerBase.at(block::SensorInterface(sif));
  interface.write32(block::kSifQueueChainLow, static_cast<uint32_t>(chain));
  interface.write32(block::kSifQueueChainHigh, static_cast<uint32_t>(chain >> 32));
}

void CConfigDrvQ8::SispBWROverride(bool enableA, uint32_t valueA, bool enableB, uint32_t valueB) {
  WriteOverride(host_words::kSispBandwidthOverride, enableA, valueA, enableB, valueB);
}

void CConfigDrvQ8::SispLTROverride(bool enableA, uint32_t valueA, bool enableB, uint32_t valueB) {
  WriteOverride(host_words::kSispLatencyOverride, enableA, valueA, enableB, valueB);
}

void CConfigDrvQ8::SIFLatencyToleranceFactorSet(unsigned int sif, uint32_t factor) {
  const uint32_t reciprocal = factor != 0 ? kToleranceUnit / factor & kToleranceMask : 0;
  registerBase.at(block::SensorInterface(sif)).write32(block::kSifLatencyTolerance, reciprocal);
}
