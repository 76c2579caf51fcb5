// The IMX590's global configuration: primary modulation, dithering, the single registers of the
// global record, the first silicon's specific configuration, the transmitter-bank sequence, the
// bias-monitor (VBD) registers that follow from the modulation and a bank's period, and the
// I2C cut-off detector. Everything is compared with the cache and written only when it differs.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "vrn/core/CLogger.h"

namespace {

// Brings the sensor's global registers in line with a configuration record, sending what differs
// from a shared cache. The two TofGlobalConfigSet overloads take a mask, call the modulation,
// dithering and first-silicon setters, then handle the single registers, and stop at the first
// failure. Single registers enter the cache after a successful write, while whole records are
// copied in first and marked unsent if the bus refuses them. A new modulation also flows into
// TofVbdMonitorParamsSet, which combines it with a period that may arrive in another call. The
// transmitter-bank pair and the cut-off registers bypass the cache.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX590/imx590_global";

constexpr uint32_t kAllParts = 0xFFFF'FFFF;
constexpr uint8_t kMaxLastIndex = sCIspTofPriModulation::kEntries - 1;
constexpr uint32_t kCutoffDetected = 4;

/// The global record's single registers with their mask bits, in the order they are written
/// after the modulation, the dithering and bits 4 and 3.
struct SingleRegister {
  unsigned bit;
  uint16_t reg;
  size_t offset;
};
// Bit 14 covers nine registers, so they are selected together, yet each is still compared and
// written on its own. The offsets index the record as raw bytes, so a field that changes place or
// width in sCIspTofGlobalConfig must still put the right byte at its offset.
constexpr SingleRegister kSingles[] = {
    {7, 0x0177, offsetof(sCIspTofGlobalConfig, r0177)},
    {8, 0x0176, offsetof(sCIspTofGlobalConfig, r0176)},
    {9, 0x01E0, offsetof(sCIspTofGlobalConfig, r01E0)},
    {10, 0x0079, offsetof(sCIspTofGlobalConfig, r0079)},
    {11, 0x0078, offsetof(sCIspTofGlobalConfig, r0078)},
    {12, 0x01F1, offsetof(sCIspTofGlobalConfig, r01F1)},
    {13, 0x007F, offsetof(sCIspTofGlobalConfig, r007F)},
    {14, 0x0068, offsetof(sCIspTofGlobalConfig, r0068) + 0},
    {14, 0x0069, offsetof(sCIspTofGlobalConfig, r0068) + 1},
    {14, 0x006A, offsetof(sCIspTofGlobalConfig, r0068) + 2},
    {14, 0x006B, offsetof(sCIspTofGlobalConfig, r0068) + 3},
    {14, 0x006C, offsetof(sCIspTofGlobalConfig, r0068) + 4},
    {14, 0x006D, offsetof(sCIspTofGlobalConfig, r0068) + 5},
    {14, 0x485F, offsetof(sCIspTofGlobalConfig, r485F)},
    {14, 0x0128, offsetof(sCIspTofGlobalConfig, r0128)},
    {14, 0x0129, offsetof(sCIspTofGlobalConfig, r0129)},
};
constexpr unsigned kModulationBit = 5, kDitheringBit = 6, kValue01F6Bit = 4, kValue01F4Bit = 3;

bool Has(uint32_t mask, unsigned bit) { return (mask >> bit & 1) != 0; }

// Callers that don't care about changes pass null. The flag is raised here and never cleared, so
// one flag can gather the result of several setters, and the caller has to start it at false.
void Note(bool* changed) {
  if (changed != nullptr) *changed = true;
}

}  // namespace

// The cache takes the new value after the bus has accepted it. A failed write therefore leaves the
// old value in place, and the next call with the same value tries again.
uint32_t CImageSensorIMX590::WriteIfChanged(uint16_t reg, uint8_t value, bool* changed) {
  uint8_t& cached = imx590::cache.Register(reg);
  if (cached == value) return 0;
  const uint32_t status = WriteByte(reg, value);
  if (status != 0) return status;
  cached = value;
  Note(changed);
  return 0;
}

// Applies the parts chosen by the mask, in a fixed order: modulation (bit 5), dithering with its
// word (bit 6), bits 4 and 3, then the table of single registers. Mask 0x60, for example, sends
// just the modulation and the dithering. Parts that were sent before a failure stay in the cache,
// so repeating the call goes on from the part that failed.
uint32_t CImageSensorIMX590::TofGlobalConfigSet(const sCIspTofGlobalConfig* config, bool* changed,
                                                unsigned int mask) {
  if (config == nullptr) return 1;
  // A last index past the 16 entries would read beyond the record: refuse before any write.
  if ((Has(mask, kModulationBit) && config->priModulation.lastIndex > kMaxLastIndex) ||
      (Has(mask, kDitheringBit) && config->dithering.lastIndex > kMaxLastIndex)) {
    return 1;
  }
  uint32_t status = 0;
  if (Has(mask, kModulationBit)) status = TofPriModulationSet(&config->priModulation, changed);
  if (status == 0 && Has(mask, kDitheringBit)) {
    status = TofDitheringSet(&config->dithering, config->ditheringWord, changed);
  }
  if (status == 0 && Has(mask, kValue01F6Bit)) {
    status = WriteIfChanged(imx590::reg::kLinkPowerMode, config->r01F6, changed);
  }
  if (status == 0 && Has(mask, kValue01F4Bit)) {
    uint8_t& high = imx590::cache.Register(imx590::reg::kValue01F4);
    uint8_t& low = imx590::cache.Register(imx590::reg::kValue01F4 + 1);
    const uint16_t value = config->value01F4;
    // The 16-bit value is cached as two bytes, high byte at the lower register: 0x1234 is held as
    // 0x12 and 0x34. Both halves are updated after the single word write succeeds, so the cache
    // never holds half of a new value.
    if (value != (high << 8 | low)) {
      status = WriteWord(imx590::reg::kValue01F4, value);
      if (status == 0) {
        high = static_cast<uint8_t>(value >> 8);
        low = static_cast<uint8_t>(value);
        Note(changed);
      }
    }
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(config);
  for (const SingleRegister& single : kSingles) {
    if (status != 0) break;
    if (Has(mask, single.bit)) status = WriteIfChanged(single.reg, bytes[single.offset], changed);
  }
  return status;
}

// First-silicon counterpart with its own record layout. The specific configuration goes out first,
// and just when the mask is all ones; setting individual bits never sends it. Bit 4 selects
// register 0x40CE here instead of the link power mode register, and the table of single registers
// is not used.
uint32_t CImageSensorIMX590::TofGlobalConfigSet(const sCIspTofGlobalConfigES1* config,
                                                bool* changed, unsigned int mask) {
  if (config == nullptr) return 1;
  if ((mask == kAllParts || Has(mask, kModulationBit)) &&
      config->priModulation.lastIndex > kMaxLastIndex) {
    return 1;
  }
  uint32_t status = 0;
  if (mask == kAllParts) status = TofSpecConfigSet(&config->spec, changed);
  if (status == 0 && (mask == kAllParts || Has(mask, kModulationBit))) {
    status = TofPriModulationSet(&config->priModulation, changed);
  }
  imx590::RegisterCache& cache = imx590::cache;
  // This value and the 0x01F4 word below have their own cache fields, apart from the per-register
  // cache that the other overload uses. A value sent through one overload is therefore not seen as
  // already sent by the other.
  if (status == 0 && Has(mask, kValue01F6Bit) && config->r40CE != cache.r40CEEs1) {
    status = WriteByte(0x40CE, config->r40CE);
    if (status == 0) {
      cache.r40CEEs1 = config->r40CE;
      Note(changed);
    }
  }
  const uint16_t value = config->value01F4;
  if (status == 0 && Has(mask, kValue01F4Bit) && value != cache.value01F4Es1) {
    status = WriteWord(imx590::reg::kValue01F4, value);
    if (status == 0) {
      cache.value01F4Es1 = value;
      Note(changed);
    }
  }
  return status;
}

// Sends the last index and then the entries up to and including it. The caller's flag is raised
// even when a write fails, unlike in WriteIfChanged, because the cached record has been replaced
// by then. The bias-monitor registers are brought up to date after the entries have gone out.
uint32_t CImageSensorIMX590::TofPriModulationSet(const sCIspTofPriModulation* record,
                                                 bool* changed) {
  if (record == nullptr || record->lastIndex > kMaxLastIndex) return 1;
  uint8_t* copy = imx590::cache.modulation;
  // The comparison spans the whole record, including entries beyond lastIndex. A difference in an
  // unused entry is enough to send the used ones again.
  if (std::memcmp(copy, record, sizeof *record) == 0) return 0;
  std::memcpy(copy, record, sizeof *record);
  uint32_t status = WriteByte(imx590::reg::kModulationLastIndex, record->lastIndex);
  // The bound is inclusive because lastIndex is an index, not a count: a lastIndex of 2 sends
  // three entries, at offsets 0, 4 and 8 from the base register.
  for (unsigned i = 0; status == 0 && i <= record->lastIndex; ++i) {
    status = WriteBytes(static_cast<uint16_t>(imx590::reg::kModulation + 4 * i),
                        record->entries[i].bytes, 4);
  }
  if (status != 0) imx590::MarkUnsent(copy, record, sizeof *record);
  // Period 0 means "keep the cached period", so this call changes just the modulation side of the
  // calculation.
  if (status == 0) status = TofVbdMonitorParamsSet(0, record);
  Note(changed);
  return status;
}

uint32_t CImageSensorIMX590::TofPriModulationSet(const sCIspTofPriModulationES1* record,
                                                 bool* changed) {
  if (record == nullptr || record->lastIndex > kMaxLastIndex) return 1;
  // The cached modulation area serves both layouts. For first silicon it begins with the specific
  // configuration, which TofSpecConfigSet compares and fills, and this record follows directly
  // behind it. Without the offset the two setters would overwrite each other's copy.
  uint8_t* copy = imx590::cache.modulation + sizeof(sCIspTofSpecConfigES1);
  if (std::memcmp(copy, record, sizeof *record) == 0) return 0;
  std::memcpy(copy, record, sizeof *record);
  uint32_t status = WriteByte(imx590::reg::kModulationLastIndex, record->lastIndex);
  for (unsigned i = 0; status == 0 && i <= record->lastIndex; ++i) {
    // Entries here have three bytes but keep the four-register spacing, and the first register of
    // each slot is left unwritten. Entry 2 thus starts at offset 1 + 8 = 9.
    status = WriteBytes(static_cast<uint16_t>(imx590::reg::kModulation + 1 + 4 * i),
                        record->entries[i].bytes, 3);
  }
  if (status != 0) imx590::MarkUnsent(copy, record, sizeof *record);
  Note(changed);
  return status;
}

// Handles two independently cached items: the dithering record, then an optional two-byte word.
// The word is still checked when the record is unchanged, but a failure in the record ends the
// call before it.
uint32_t CImageSensorIMX590::TofDitheringSet(const sCIspTofDithering* record,
                                             const uint8_t* ditheringWord, bool* changed) {
  if (record == nullptr || record->lastIndex > kMaxLastIndex) return 1;
  uint32_t status = 0;
  uint8_t* copy = imx590::cache.dithering;
  if (std::memcmp(copy, record, sizeof *record) != 0) {
    std::memcpy(copy, record, sizeof *record);
    status = WriteByte(imx590::reg::kDitheringLastIndex, record->lastIndex);
    for (unsigned i = 0; status == 0 && i <= record->lastIndex; ++i) {
      status = WriteBytes(static_cast<uint16_t>(imx590::reg::kDithering + 4 * i),
                          record->entries[i].bytes, 4);
    }
    if (status != 0) imx590::MarkUnsent(copy, record, sizeof *record);
    Note(changed);
  }
  if (status != 0 || ditheringWord == nullptr) return status;
  uint8_t& high = imx590::cache.Register(imx590::reg::kDitheringWord);
  uint8_t& low = imx590::cache.Register(imx590::reg::kDitheringWord + 1);
  if (ditheringWord[0] == high && ditheringWord[1] == low) return 0;
  status = WriteBytes(imx590::reg::kDitheringWord, ditheringWord, 2);
  if (status != 0) return status;
  high = ditheringWord[0];
  low = ditheringWord[1];
  Note(changed);
  return 0;
}

// Bytes 0 and 4 of the record are not sent, yet they take part in the comparison, so a change in
// either one sends the other bytes again.
uint32_t CImageSensorIMX590::TofSpecConfigSet(const sCIspTofSpecConfigES1* record, bool* changed) {
  if (record == nullptr) return 1;
  uint8_t* copy = imx590::cache.modulation;
  if (std::memcmp(copy, record, sizeof *record) == 0) return 0;
  std::memcpy(copy, record, sizeof *record);
  uint32_t status = WriteBytes(imx590::reg::kSpecConfigA, &record->bytes[1], 3);
  if (status == 0) status = WriteBytes(imx590::reg::kSpecConfigB, &record->bytes[5], 3);
  if (status == 0) status = WriteByte(imx590::reg::kTbcConfigB, record->bytes[8]);
  if (status == 0) status = WriteByte(imx590::reg::kSpecConfigC, record->bytes[9]);
  if (status != 0) imx590::MarkUnsent(copy, record, sizeof *record);
  Note(changed);
  return status;
}

// Reports an error for a null sequence alone. A bus failure shows up just as a cache entry marked
// unsent.
uint32_t CImageSensorIMX590::TofTbcSeqSet(const sCIspTofTransmitterBankContext* sequence) {
  if (sequence == nullptr) return 1;
  uint8_t* copy = imx590::cache.tbcSequence;
  if (std::memcmp(copy, sequence->bytes, sizeof sequence->bytes) == 0) return 0;
  std::memcpy(copy, sequence->bytes, sizeof sequence->bytes);
  // The sequence is fired and its result not reported; a refused burst is sent again next time.
  if (WriteBytes(imx590::reg::kTbcSequence, sequence->bytes, sizeof sequence->bytes) != 0) {
    imx590::MarkUnsent(copy, sequence->bytes, sizeof sequence->bytes);
  }
  return 0;
}

// Picks the register pair by silicon revision. Both writes go out on each call without looking at
// the cache, and the second is attempted whatever became of the first.
uint32_t CImageSensorIMX590::TofTbcConfigSet(unsigned char a, unsigned char b) {
  if (IsES1()) {
    (void)WriteByte(imx590::reg::kTriggerTaken, a);
    (void)WriteByte(imx590::reg::kTbcConfigEs1B, b);
  } else {
    (void)WriteByte(imx590::reg::kTbcConfigA, a);
    (void)WriteByte(imx590::reg::kTbcConfigB, b);
  }
  return 0;
}

// Takes either input or both: period 0 or a null modulation leaves that cached input as it was.
// The registers are computed from the cached pair, so the two can arrive in separate calls and in
// either order.
uint32_t CImageSensorIMX590::TofVbdMonitorParamsSet(uint32_t period,
                                                    const sCIspTofPriModulation* modulation) {
  if (period == 0 && modulation == nullptr) return 1;
  imx590::RegisterCache& cache = imx590::cache;
  bool noted = false;
  if (modulation != nullptr) {
    const unsigned last = std::min<unsigned>(modulation->lastIndex, kMaxLastIndex);
    uint8_t m = modulation->entries[0].bytes[1];
    // The smallest second byte among the used entries stands for the whole modulation. With second
    // bytes 96, 48 and 60 and a lastIndex of 2, m becomes 48.
    for (unsigned i = 1; i <= last; ++i) m = std::min(m, modulation->entries[i].bytes[1]);
    if (m != cache.vbdModulation) {
      cache.vbdModulation = m;
      noted = true;
    }
  }
  if (period != 0 && period != cache.vbdPeriod) {
    cache.vbdPeriod = period;
    noted = true;
  }
  // Nothing is written until both inputs are known, so a first call with just one of them stores
  // it and returns 0. The test also keeps a zero m out of the divisions below.
  if (cache.vbdPeriod == 0 || cache.vbdModulation == 0 || !noted) return 0;

  const uint32_t m = cache.vbdModulation;
  // With m = 96 and a period of 100000, q is 2, a is 14500 and the guard is 1500. That gives b =
  // 100000 - 1500 - 1 = 98499 and c = 1500 + 98499 + 14500 = 114499.
  const float q = static_cast<float>(m) / 48.0F;
  const auto a = base::SaturateCast<uint32_t>(std::ceil(29000.0F / q));
  const float guard = std::ceil(3000.0F / q);
  // The subtraction is done in double, so a period shorter than the guard yields a negative number
  // instead of wrapping round to a huge unsigned one.
  const auto b = base::SaturateCast<uint32_t>(static_cast<double>(cache.vbdPeriod) -
                                              static_cast<double>(guard) - 1.0);
  const uint32_t c = base::SaturateCast<uint32_t>(guard) + b + a;
  uint32_t status = WriteLong(imx590::reg::kVbdChargeTime, a);
  if (status == 0) status = WriteLong(imx590::reg::kVbdPeriod, b);
  if (status == 0) status = WriteLong(imx590::reg::kVbdPeriodOffset, c);
  if (status != 0) return status;

  // VBDRCHG_PRI, with b - 15000 taken signed.
  constexpr double kLimit = 1.2e6;
  const double md = m;
  const double headroom = static_cast<double>(int64_t{b} - 15000) * md * 8 / 9.6;
  const double charge = static_cast<double>(b) * md * 8 / 9.6;
  uint32_t recharge = 0;
  // Continuing with m = 96 and b = 98499, headroom is 83499 * 96 * 8 / 9.6 = 6679920, which is
  // above the limit, so recharge takes its fixed value of 15000. When even charge is below the
  // limit, recharge stays 0 and is still written.
  if (headroom >= kLimit) {
    recharge = 15000;
  } else if (charge < kLimit) {
    CLogger::Print("Out of bounds while calculating VBDRCHG_PRI: %f < %f\n", charge, kLimit);
  } else {
    recharge = base::SaturateCast<uint32_t>(std::round((charge - kLimit) / md * 8 / 9.6));
  }
  return WriteLong(imx590::reg::kVbdRecharge, recharge);
}

void CImageSensorIMX590::TofEnableI2CCutoffDetection() { (void)TofEnableI2CCutoff(); }

uint32_t CImageSensorIMX590::TofEnableI2CCutoff() {
  return WriteByte(imx590::reg::kI2cCutoffEnable, 1);
}

// Sets the check register, then reads the cut-off flag. A set flag is cleared again, so a later
// call reports a new event rather than the same one. Returns 0 when no cut-off was seen, the bus
// status when the read fails, and kCutoffDetected otherwise.
uint32_t CImageSensorIMX590::TofI2CCutoffDetectionVerify() {
  (void)WriteByte(imx590::reg::kI2cCutoffCheck, 1);
  uint32_t status = 0;
  const uint8_t cutoff = ReadOneByte(imx590::reg::kI2cCutoff, &status);
  if (status != 0) {
    VRN_ERROR("Error reading from TIMEOUT_I2C_CUTOFF (0x%x)\n", unsigned{imx590::reg::kI2cCutoff});
    return status;
  }
  if (cutoff == 0) return 0;
  VRN_ERROR("TIMEOUT_I2C_CUTOFF == 1\n");
  (void)WriteByte(imx590::reg::kI2cCutoff, 0);
  return kCutoffDetected;
}
