// The IMX590's debug functions for the debug agent: the numbered SpecialFn table, the register
// dump to a host file, the bit-field register lists, the self-test (DNL) phases and the bias
// monitor's running average.
#include <cstring>

#include "base/arithmetic.h"
#include "hal/address.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_tables.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kDumpFile[] = "RoradarorRegs.bin";
constexpr size_t kDumpBytes = 63'539;
constexpr uint32_t kDumpTag = 0x4D49'5343;
constexpr uint32_t kDumpChunk = 59;
constexpr TICKS kDumpSettleTicks = 200;
constexpr uint32_t kBitFieldRun = 59;
constexpr uint64_t kDnlConfigs = 3;
constexpr uint64_t kDnlFrameCount = 5;
constexpr uint32_t kLastDnlPhase = 3;
constexpr uint32_t kSingleDnlPhase = 4;

bool IsDnlMode(int mode) { return mode == 6 || (mode >= 8 && mode <= 11) || mode == 14; }

// Merges one field into a register byte. With lowest 4, bits 2, value 3 and a current byte of 0x81
// the mask is 0x30 and the result 0xB1. The value is masked after its shift, so one too large for
// its field cannot spill into the neighbouring bits. Entries of eight bits or more ignore the
// current byte.
uint8_t BitFieldByte(const imx590::BitFieldEntry& entry, uint8_t current) {
  if (entry.bits >= 8) return static_cast<uint8_t>(entry.value);
  const auto mask = static_cast<uint8_t>(((1U << entry.bits) - 1) << entry.lowest);
  return static_cast<uint8_t>((current & ~mask) | ((entry.value << entry.lowest) & mask));
}

}  // namespace

// What a and b mean, and what the result is, depends on the function number: a status, a value or
// an address. Unknown numbers do nothing and return 0, so the caller cannot tell them from a
// success.
uint64_t CImageSensorIMX590::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t) {
  switch (function) {
    case 0:
      if (a == 1) SetSyncMode(kSyncExternalFrame);
      if (a == 0) SetSyncMode(kSyncInternalFrame);
      return 0;
    case 1:
      if (a == 1) CompareLinkList();
      if (a == 0) (void)TofRegisterDump();
      return 0;
    case 2: {
      uint64_t result = 0;
      VbdStatistics(a, b, &result);
      return result;
    }
    case 3: {
      // The list lies in the debug agent's memory: use it only when all of it resolves.
      const uint64_t bytes = a * sizeof(imx590::BitFieldEntry);
      // Bounds the count before the product is used: past this line it fits the 32-bit parameter
      // of sendSensorBistConfig. An empty list ends here too.
      if (a == 0 || a > UINT32_MAX / sizeof(imx590::BitFieldEntry)) return 0;
      const auto list = vrn::ResolveHostMemory(hal::Address(b), bytes);
      if (!list.has_value()) return 0;
      sendSensorBistConfig(static_cast<uint32_t>(a),
                           reinterpret_cast<const imx590::BitFieldEntry*>(list->data()));
      return 0;
    }
    case 4:
      if (a >= kDnlConfigs) return 1;
      imx590::dnl.dnlBistConfigIndex = static_cast<uint32_t>(a % 65536);
      CLogger::Print("IMX590 DNL BIST Config index = %ul\n", imx590::dnl.dnlBistConfigIndex);
      return 0;
    case 5: {
      if (a >= kDnlFrameCount) return 1;
      uint8_t* frame = imx590::dnl.dnlFrameConfig[a];
      // Refreshes one byte of the stored frame from the sensor, then hands out the frame's
      // address. The frame lies in static storage, so the address stays valid after the call.
      frame[imx590::kDnlSampleByte] = ReadOneByte(imx590::reg::kDnlSample);
      return reinterpret_cast<uintptr_t>(frame);
    }
    case 6:
      return ApplyDnlBistPhase(static_cast<uint32_t>(a));
    case 7:
      return IsDnlMode(currentConfig) ? 1 : 0;
    case 8:
      return vtPllMultiplier;
    case 9:
      imx590::dnl.dnlMode = a;
      return 0;
    case 10:
      return imx590::dnl.dnlMode;
    case 11:
      return imx590::dnl.dnlBistConfigIndex;
    case 16:
      SendEsdRecovery(a);
      return 0;
    default:
      return 0;
  }
}

// Resets (0), feeds (1) or reports (2) the average; only the report writes the result, so the
// caller must preset it.
void CImageSensorIMX590::VbdStatistics(uint64_t a, uint64_t b, uint64_t* result) {
  if (a == 0) {
    vbdAverage = 0.0F;
    vbdCount = 1;
  } else if (a == 1) {
    if (vbdCount != 0) {
      // Incremental mean, which needs no stored sum. vbdCount is the divisor for the next sample
      // and so starts at 1: samples 10 and 20 give 10 + (20 - 10) / 2 = 15 and leave the count at
      // 3.
      vbdAverage += (static_cast<float>(b) - vbdAverage) / static_cast<float>(vbdCount);
      vbdCount += 1;
    }
  } else if (a == 2) {
    CLogger::Print("IM590 VBD Stats: Val=%f Num=%lld", static_cast<double>(vbdAverage),
                   static_cast<long long>(vbdCount));
    *result = base::SaturateCast<uint32_t>(vbdAverage);
  }
}

void CImageSensorIMX590::CompareLinkList() {
  const imx590::PairTable& list = imx590::kLinkCompare;
  for (unsigned long i = 0; i < list.count; ++i) {
    // The table is flat, with a register at each even index and its expected value right after it.
    const auto reg = static_cast<uint16_t>(list.pairs[2 * i]);
    const auto expected = static_cast<uint8_t>(list.pairs[2 * i + 1]);
    const uint8_t value = ReadOneByte(reg);
    CLogger::Print("Reg %02x%02x = %02x vs %02x -- %s\n", unsigned{reg} >> 8, unsigned{reg} & 0xFF,
                   unsigned{value}, unsigned{expected}, value == expected ? "match" : "mismatch");
  }
}

void CImageSensorIMX590::SendEsdRecovery(uint64_t event) {
  const imx590::PairTable* table = event == 1   ? &imx590::kEsdRecovery1
                                   : event == 2 ? &imx590::kEsdRecovery2
                                                : nullptr;
  if (table == nullptr) return;
  sendSensorConfig(table->count, table->pairs);
  (void)busController->Trigger(true, kI2CUpdateNoCheck, 0);
}

// Copies the register space into a shared-memory block and saves it as a file on the host. The
// block goes back on each path after the allocation, a failed read included.
uint32_t CImageSensorIMX590::TofRegisterDump() {
  if (CSharedMemory::instance == nullptr) return 1;
  const hal::Address block = CSharedMemory::instance->Malloc(kDumpBytes, kDumpTag);
  const auto buffer = vrn::ResolveHostMemory(block, kDumpBytes);
  if (!block || !buffer.has_value()) {
    CSharedMemory::instance->Free(block);
    return 1;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(buffer->data());
  (void)WriteByteFired(imx590::reg::kSyncSource, 1);
  KS_delay(0, kDumpSettleTicks);
  uint32_t status = 0;
  // The register address doubles as the offset in the buffer, so byte n of the file is register n.
  // The last of the 1077 reads is shorter: 63539 - 1076 * 59 = 55 bytes. The first failed read
  // ends the loop, and a partial dump is not saved.
  for (uint32_t offset = 0; offset < kDumpBytes && status == 0; offset += kDumpChunk) {
    const uint32_t length = std::min<uint32_t>(kDumpChunk, kDumpBytes - offset);
    status = Read(static_cast<uint16_t>(offset), bytes + offset, length);
  }
  if (status == 0 && CDebugUtility::instance != nullptr) {
    (void)CDebugUtility::instance->saveDataFile(kDumpFile, sizeof kDumpFile, bytes, kDumpBytes);
  }
  CSharedMemory::instance->Free(block);
  return status;
}

// Groups entries with consecutive registers into one bus write, up to the size of the run buffer.
// Registers 0x0300, 0x0301, 0x0305 become a run of two and a run of one. The list is not sorted
// first, so its order decides the grouping, and a repeated register starts a new run.
void CImageSensorIMX590::sendSensorBistConfig(uint32_t count, const imx590::BitFieldEntry* list) {
  uint8_t run[kBitFieldRun];
  for (uint32_t first = 0; first < count;) {
    uint32_t length = 1;
    while (first + length < count && length < kBitFieldRun &&
           list[first + length].reg == list[first + length - 1].reg + 1) {
      ++length;
    }
    for (uint32_t i = 0; i < length; ++i) {
      const imx590::BitFieldEntry& entry = list[first + i];
      // A field that fills the byte needs no read, which saves a bus transfer.
      const uint8_t current = entry.bits >= 8 ? 0 : ReadOneByte(entry.reg);
      run[i] = BitFieldByte(entry, current);
    }
    const uint16_t reg = list[first].reg;
    const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    (void)busController->Write(imx590::kAddress, address, 2, run, length, kDefaultTimeout);
    // The log takes at most the first two bytes, the first one lowest: 0x12, 0x34 is logged as
    // 0x3412. The register is logged byte-swapped, 0x0131 as 0x3101.
    const uint32_t value = length >= 2 ? uint32_t{run[0]} | uint32_t{run[1]} << 8 : run[0];
    EventLog(kEvtI2CWrite, static_cast<uint16_t>(reg >> 8 | reg << 8), value);
    first += length;
  }
}

// Reloads the settings of a self-test mode with the link stopped around the load, and returns the
// phase now in force. Mode 14 has a single phase and reports 4; outside the self-test modes the
// phase comes back unchanged and nothing is written.
uint32_t CImageSensorIMX590::ApplyDnlBistPhase(uint32_t phase) {
  int mode = currentConfig;
  if (mode == 14) {
    (void)WriteByteFired(imx590::reg::kLinkStart, 0);
    (void)InitSettingsSet(14);
    (void)WriteByteFired(imx590::reg::kLinkStart, 1);
    return kSingleDnlPhase;
  }
  // Mode 6 enters the sequence at its first phase, whatever phase was asked for, unless the DNL
  // flag is set, where phase 0 leads to mode 8 as well.
  if (mode == 6) {
    phase = 0;
    mode = 8;
    currentConfig = 8;
  }
  if (mode < 8 || mode > 11) return phase;
  // The mode index stays within the DNL modes 8 to 11.
  if (imx590::dnl.dnlMode != 0 && phase > kLastDnlPhase) return phase;
  (void)WriteByteFired(imx590::reg::kLinkStart, 0);
  // With the flag set the phase chooses the mode, phase 2 giving mode 10. With it clear the phase
  // is ignored and the current mode is loaded again.
  if (imx590::dnl.dnlMode != 0) {
    mode = 8 + static_cast<int>(phase);
    currentConfig = static_cast<int16_t>(mode);
  }
  (void)InitSettingsSet(static_cast<unsigned int>(mode));
  (void)WriteByteFired(imx590::reg::kLinkStart, 1);
  return static_cast<uint32_t>(mode - 8);
}
