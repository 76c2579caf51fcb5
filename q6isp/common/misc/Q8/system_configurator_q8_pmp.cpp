// The Q8 configurator's stores to other co-processors' registers: the PMP's clock and bandwidth
// requests (a data register, then a doorbell bit), and the id-clear tables of the memory-cache
// streams, one 32-bit register a stream id in each of up to four tables. The command layer has
// checked every address against the peer-register and ISP windows before it arrives here; these
// are single 32-bit stores and take no lock.
#include <iterator>

#include "hal/registers.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CSystemConfiguratorQ8";

/// The clock that each `eISPClock` asks for, MHz.
constexpr uint32_t kClockMHz[] = {300, 427, 533};
constexpr uint32_t kUndefinedClockMHz = 300;

/// An id's state in its register: the two low bits.
constexpr uint32_t kIdStateMask = 0x3;
/// Stream ids are bytes: the tables that the command layer checked end at id 255.
constexpr uint32_t kLastStreamId = CSystemConfiguratorQ8::kIdClearTableBytes / 4;

void Store32(uint64_t address, uint32_t value) {
  hal::Window(hal::Address(address)).write32(0, value);
}

uint32_t Load32(uint64_t address) { return hal::Window(hal::Address(address)).read32(0); }

}  // namespace

void CSystemConfigurator::PMPRing(const sPMPDescriptor& descriptor, uint32_t value) {
  const uint64_t data = descriptor.scratch | kPMPRegisterWindow;
  const uint64_t doorbell = descriptor.interrupt_register | kPMPRegisterWindow;
  Store32(data, value);
  Store32(doorbell, 1u << (descriptor.bit & 31));
}

void CSystemConfiguratorQ8::PMPBandWidthRequest(uint32_t readMBs, uint32_t writeMBs) {
  if (!pmpControlEnable) return;
  sysConfig.totalBandwidth = readMBs + writeMBs;
  if (readMBs == sysConfig.lastReadBandwidth && writeMBs == sysConfig.lastWriteBandwidth) return;
  sysConfig.lastReadBandwidth = readMBs;
  sysConfig.lastWriteBandwidth = writeMBs;
  PMPRing(pmpBandwidth, readMBs | writeMBs << 16);
}

void CSystemConfiguratorQ8::PMPFrequencyRequest(eISPClock clock) {
  if (!pmpControlEnable) return;
  uint32_t mhz = kUndefinedClockMHz;
  if (clock < std::size(kClockMHz)) {
    mhz = kClockMHz[clock];
  } else {
    VRN_ERROR("ISP_CLOCK_UNDEFINED !!");
  }
  if (mhz == sysConfig.currentPMPMHz) return;
  PMPRing(pmpFrequency, mhz);
  sysConfig.currentPMPMHz = mhz;
}

void CSystemConfiguratorQ8::PMPFrequencyRequest(uint32_t mhz) {
  if (!pmpControlEnable) return;
  const uint16_t dither = sysConfig.ditherMode;
  if (mhz == sysConfig.currentPMPMHz && dither == sysConfig.lastDither) return;
  const uint32_t word = (dither != 0 ? uint32_t{dither} << 16 : 0) | mhz;
  PMPRing(pmpFrequency, word);
  sysConfig.currentPMPMHz = mhz;
  sysConfig.lastDither = dither;
}

uint32_t CSystemConfiguratorQ8::IdClearAddress(size_t table, uint32_t id) const {
  const uint32_t base = IdClearRegister(table);
  return base == 0 ? 0 : base + (id - 1) * 4;
}

void CSystemConfiguratorQ8::DsIdClrRegClear(uint32_t id, uint32_t value) {
  if (id == 0 || id > kLastStreamId) return;
  for (size_t table = 0; table < kIdClearTables; ++table) {
    const uint32_t address = IdClearAddress(table, id);
    if (address == 0) continue;
    const uint32_t old = Load32(address);
    Store32(address, (old & ~kIdStateMask) | (value & kIdStateMask));
  }
}

uint32_t CSystemConfiguratorQ8::DsIdClrRegCheck(uint32_t id) {
  if (id == 0 || id > kLastStreamId) return 0;
  uint32_t state = 0;
  for (size_t table = 0; table < kIdClearTables; ++table) {
    const uint32_t address = IdClearAddress(table, id);
    if (address != 0) state |= Load32(address) & kIdStateMask;
  }
  return state;
}
