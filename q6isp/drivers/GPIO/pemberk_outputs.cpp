// The camera PMU's clock outputs, rail voltages, general-purpose ADC and debug commands.
#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"
#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

// Sets the PMU's clock outputs and rail voltages, and turns raw ADC counts into mV, mA or degrees,
// through register accesses on its SPMI slave. Constant tables hold what varies by chip revision,
// rail or channel, and the methods look their values up there. An ADC reading passes from the
// cached temperature offset through setup, channel choice, polling and flag checks to the scaling
// of its table row. GetAdcChannel supplies the channel numbers of a rail for use with GetOutputs.
// SpecialFn, the debug entry, shares that ADC path but writes and prints the clock registers as a
// block.
constexpr char kLogSource[] = "q6isp/drivers/GPIO/CGPIODriverPemberk";

namespace pmu = q6isp::wire::pemberk;

// The drive-strength codes, by revision.
struct StrengthCode {
  unsigned milliamps;
  uint8_t code;
};
// A higher code means a weaker drive on both revisions, but the scales differ: 4 mA is code 1 on
// A0 and code 3 on B0.
constexpr StrengthCode kA0Strengths[] = {{1, 3}, {2, 2}, {4, 1}, {8, 0}};
constexpr StrengthCode kB0Strengths[] = {{4, 3}, {6, 2}, {8, 1}, {10, 0}};
// Both defaults stand for 8 mA: code 0 in the A0 table, code 1 in the B0 table.
constexpr uint8_t kA0DefaultCode = 0, kB0DefaultCode = 1;

/// What ClockConfigure lets change the strength.
constexpr bool IsCodedStrength(unsigned milliamps) {
  return milliamps == 1 || milliamps == 2 || milliamps == 4 || milliamps == 8;
}

// The ADC channel table: result = base + gain x (raw - offset), gain and base in millionths.
constexpr int32_t kEndOfChannels = 0x7FFF'FFFF;
/// The offset that stands for the chip's temperature offset; real offsets are 12-bit.
constexpr int32_t kChipTemperatureOffset = -1;
enum eAdcUnit : uint32_t { kUnitCelsius = 8, kUnitMillivolts = 9, kUnitMilliamperes = 10 };

struct sAdcChannelRow {
  int32_t gain;
  int32_t offset;
  int32_t base;
  uint32_t unit;
  // Ends at kEndOfChannels. The entries after it are zero-filled, so a search that ran past the
  // mark would find channel 0 in a shorter row.
  int32_t channels[16];
};
static_assert(sizeof(sAdcChannelRow) == 80);

constexpr sAdcChannelRow kAdcChannels[] = {
    {1'221'000,
     0,
     0,
     kUnitMillivolts,
     {0, 1, 4, 5, 6, 18, 20, 22, 24, 26, 28, 30, 38, 50, 153, kEndOfChannels}},
    {366'000, 0, 0, kUnitMillivolts, {2, 3, 32, 34, 36, kEndOfChannels}},
    {-89'400,
     kChipTemperatureOffset,
     100'000'000,
     kUnitCelsius,
     {88, 89, 90, 91, 92, 93, 112, 113, 114, 115, 116, kEndOfChannels}},
    {26'862'000, 0, 0, kUnitMilliamperes, {19, 21, 23, kEndOfChannels}},
    {131'868'000, 0, 0, kUnitMilliamperes, {25, 27, 29, 31, kEndOfChannels}},
    {110'370'000, 0, 0, kUnitMilliamperes, {33, 35, kEndOfChannels}},
    {33'860'000, 0, 0, kUnitMilliamperes, {37, kEndOfChannels}},
    {48'840'000, 0, 0, kUnitMilliamperes, {39, kEndOfChannels}},
    {53'670'000, 0, 0, kUnitMilliamperes, {154, 155, kEndOfChannels}},
};

const sAdcChannelRow* RowOf(unsigned channel) {
  for (const sAdcChannelRow& row : kAdcChannels) {
    for (const int32_t listed : row.channels) {
      if (listed == kEndOfChannels) break;
      if (static_cast<unsigned>(listed) == channel) return &row;
    }
  }
  return nullptr;
}

const char* UnitText(uint32_t unit) {
  return unit == kUnitMillivolts ? "mV" : unit == kUnitMilliamperes ? "mA" : "C";
}

/// Rail index 17-28: its voltage and current channels (-1 for none).
struct RailChannels {
  int voltage;
  int current;
};
// Entry 0 is rail 17, so rail 20 takes entry 3, channels 22 and 23.
constexpr RailChannels kRailChannels[] = {{153, 154}, {18, 19}, {20, 21}, {22, 23},
                                          {24, 25},   {26, 27}, {28, 29}, {30, 31},
                                          {32, 33},   {34, 35}, {36, 37}, {50, -1}};
constexpr unsigned kLastAdcRail = 28;

/// The highest channel of the table, and the one that the whole-table read leaves out.
constexpr unsigned kLastChannel = 155, kUnlistedInDump = 155;
constexpr int kAdcReads = 6;
constexpr uint32_t kTimeoutMs = 10;

/// The code of a rail voltage, by the rail's range.
uint8_t VoltageCode(unsigned index, int millivolts) {
  // 3.125 mV a code from 1000 mV, counted in microvolts to stay in integers: 1100 mV gives 100000
  // / 3125 = 32. Above the base, the division rounds down to the step at or below the request.
  // From 1800 mV up the code stays at 0xFF, since 256 would wrap to 0 in eight bits.
  if (index == pmu::kFirstVoltageRail) {
    if (millivolts <= 1000) return 0;
    const int64_t above = int64_t{millivolts} * 1000 - 1'000'000;
    return above < 800'000 ? static_cast<uint8_t>(above / 3125) : 0xFF;
  }
  // Rails 18 to 24 step by 10 mV from 1200 mV: 1805 mV gives 605 / 10 = 60, which is 1800 mV.
  if (index <= 24) {
    if (millivolts <= 1200) return 0;
    const int64_t above = int64_t{millivolts} - 1200;
    return above < 2560 ? static_cast<uint8_t>(above / 10) : 0xFF;
  }
  // Rails 25 and 26 step by 5 mV from 400 mV: 1103 mV gives 703 / 5 = 140, which is 1100 mV.
  if (millivolts <= 400) return 0;
  const int64_t above = int64_t{millivolts} - 400;
  return above < 1280 ? static_cast<uint8_t>(above / 5) : 0xFF;
}

}  // namespace

// Clock outputs.

uint8_t CGPIODriverPemberk::ClockDrvStrengthRegVal(unsigned int milliamps) {
  // The revision code is taken from interruptRegistration; it decides which table applies, so it
  // must be filled in before a strength is looked up.
  const uint64_t revision = interruptRegistration;
  if (pmu::IsA0(revision)) {
    for (const StrengthCode& row : kA0Strengths) {
      if (row.milliamps == milliamps) return row.code;
    }
    VRN_ERROR("%s Pemberk A0 does not support %imA drive strength, set to default 8mA", NameGet(),
              static_cast<int>(milliamps));
    return kA0DefaultCode;
  }
  if (pmu::IsB0(revision)) {
    for (const StrengthCode& row : kB0Strengths) {
      if (row.milliamps == milliamps) return row.code;
    }
    VRN_ERROR("%s Pemberk B0 does not support %imA drive strength, set to default 8mA", NameGet(),
              static_cast<int>(milliamps));
    return kB0DefaultCode;
  }
  VRN_ERROR("%s Unsupported chip revision %#zx", NameGet(), static_cast<size_t>(revision));
  return 0;
}

uint32_t CGPIODriverPemberk::ClockConfigure(unsigned int output, bool enable,
                                            unsigned int milliamps) {
  if (output >= pmu::kClockOutputs) {
    VRN_WARNING("%s unable to set clk drive strength of %d", NameGet(), static_cast<int>(output));
    return 1;
  }
  const uint16_t reg = static_cast<uint16_t>(pmu::kClockConfig + output);
  const uint8_t before = ReadOr(reg, 0);
  uint8_t value = before;
  // Other values, 0 among them, keep the strength bits as read, so a caller can switch the output
  // without touching its drive.
  if (IsCodedStrength(milliamps)) {
    const uint8_t code = ClockDrvStrengthRegVal(milliamps);
    if (code != pmu::kClockStrength.in(value)) {
      value = static_cast<uint8_t>(pmu::kClockStrength.with(value, code));
    }
  }
  // From 0x00 on an A0 chip, enabling at 4 mA puts code 1 into bits 3-4 and sets bit 0, giving
  // 0x09.
  value = static_cast<uint8_t>(pmu::kClockEnable.with(value, enable));
  // The write's result is dropped: the 0 returned says that the output number was valid, not that
  // the register changed.
  if (value != before) (void)WriteRegister(reg, value);
  return 0;
}

// Rails.

uint32_t CGPIODriverPemberk::SetVoltage(unsigned int index, int millivolts) {
  // VoltageRegister and VoltageCode do no range check of their own, so this test has to come
  // first. The 1 returned below likewise means an accepted index, whatever the bus answered.
  if (index < pmu::kFirstVoltageRail || index > pmu::kLastVoltageRail) {
    VRN_WARNING("%s unable to set voltage of %d", NameGet(), millivolts);
    return 0;
  }
  (void)WriteRegister(pmu::VoltageRegister(index), VoltageCode(index, millivolts));
  return 1;
}

uint32_t CGPIODriverPemberk::GetAdcChannel(unsigned int index, int& first, int& second) {
  if (index < pmu::kFirstRail || index > kLastAdcRail) {
    first = -1;
    second = -1;
    return 0;
  }
  first = kRailChannels[index - pmu::kFirstRail].voltage;
  second = kRailChannels[index - pmu::kFirstRail].current;
  return 1;
}

// The ADC.

float CGPIODriverPemberk::GetOutputs(unsigned int channel, bool print) {
  // Read once and kept for later calls. It is fetched whatever the channel, so a failed read ends
  // even a voltage reading with 0.0, and the next call tries again.
  if (temperatureOffset_ == kOffsetUnset) {
    const uint8_t address[] = {uint8_t(pmu::kAdcTemperatureOffset >> 8),
                               uint8_t(pmu::kAdcTemperatureOffset)};
    uint8_t bytes[2] = {};
    if (spmi_->Read(pmu::kSlave, address, sizeof(address), bytes, sizeof(bytes), kTimeoutMs) != 0) {
      return 0.0f;
    }
    temperatureOffset_ = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
  }
  // The setup goes out before the channel. The channel register takes one byte, so 257 would
  // select channel 1, but RowOf later gets the full number and refuses it.
  if (WriteRegister(pmu::kAdcSetup, pmu::kAdcSetupValue) != 0 ||
      WriteRegister(pmu::kAdcChannel, static_cast<uint8_t>(channel)) != 0) {
    return 0.0f;
  }
  // The fallback of 0 makes a failed status read count as not done, so it uses up one of the six
  // tries instead of ending the call.
  bool done = pmu::kAdcDone.in(ReadOr(pmu::kAdcStatus, 0));
  for (int reads = 1; !done && reads < kAdcReads; ++reads) {
    os::Sleep(1);
    done = pmu::kAdcDone.in(ReadOr(pmu::kAdcStatus, 0));
  }
  if (!done) {
    CLogger::Log("%s: ADC timeout on channel %d\n", NameGet(), static_cast<int>(channel));
    return 0.0f;
  }
  const uint8_t address[] = {uint8_t(pmu::kAdcResult >> 8), uint8_t(pmu::kAdcResult)};
  uint8_t bytes[2] = {};
  if (spmi_->Read(pmu::kSlave, address, sizeof(address), bytes, sizeof(bytes), kTimeoutMs) != 0) {
    return 0.0f;
  }
  // The flags share the first byte with result bits 0-3, so both are tested before the count is
  // put together. The 0.0 returned on failure cannot be told from a real reading of zero.
  if (pmu::kAdcInvalid.in(bytes[0])) {
    CLogger::Log("%s: Invalid read back (%x) on channel %d\n", NameGet(), unsigned{bytes[0]},
                 static_cast<int>(channel));
    return 0.0f;
  }
  if (pmu::kAdcOverflow.in(bytes[0])) {
    CLogger::Log("%s: Overflow read back (%x) on channel %d\n", NameGet(), unsigned{bytes[0]},
                 static_cast<int>(channel));
    return 0.0f;
  }
  // A 12-bit count: bytes 0x05 and 0x64 give 0x5 | 0x640 = 0x645, or 1605.
  const int32_t raw = static_cast<int32_t>(pmu::kAdcResultLow.in(bytes[0]) | bytes[1] << 4);
  const sAdcChannelRow* row = RowOf(channel);
  if (row == nullptr) {
    CLogger::Log("%s unsupported ADC channel %d\n", NameGet(), static_cast<int>(channel));
    return 0.0f;
  }
  // The cached word is masked here, on use, because its upper four bits are not part of the
  // offset.
  const int32_t offset = row->offset == kChipTemperatureOffset
                             ? (temperatureOffset_ & pmu::kAdcTemperatureOffsetMask)
                             : row->offset;
  const float gain = static_cast<float>(row->gain) / 1e6f;
  const float base = static_cast<float>(row->base) / 1e6f;
  // Channel 0 with a count of 1605 gives 1.221 x 1605 = 1959.7 mV. A temperature channel 500
  // counts above the chip's offset gives 100 - 0.0894 x 500 = 55.3 C.
  const float value = base + gain * static_cast<float>(raw - offset);
  if (print) {
    CLogger::Print(" %s: ADC read[%d, %x] = %f %s\n", NameGet(), static_cast<int>(channel),
                   static_cast<unsigned>(raw), static_cast<double>(value), UnitText(row->unit));
  }
  return value;
}

// Debug.

uint64_t CGPIODriverPemberk::SpecialFn(uint64_t param, uint64_t arg1, uint64_t arg2,
                                       uint64_t arg3) {
  if (param == 1) {
    // Either guard alone is enough to write the configuration; without one, the command just
    // prints the registers.
    if (arg2 == pmu::kClockDebugGuard || arg3 == pmu::kClockDebugGuardShort) {
      ConfigureClocks(static_cast<uint32_t>(arg1));
    } else {
      PrintClocks();
    }
  } else if (param == 0xADC && arg2 == 0) {
    if (arg1 == pmu::kAdcDebugGuard) {
      PrintAllChannels();
    } else {
      (void)GetOutputs(static_cast<unsigned>(arg1), true);
    }
  }
  return 0;
}

void CGPIODriverPemberk::ConfigureClocks(uint32_t configuration) {
  // Keeps bits 0-1 and clears the lock bit, so that the configuration can be written; the last
  // write sets the bit again. A lock value of 0x07 goes to 0x03 and back to 0x07.
  const uint8_t lock = ReadOr(pmu::kClockLock, 0) & pmu::kClockLockKept;
  (void)WriteRegister(pmu::kClockLock, lock);
  const uint8_t address[] = {uint8_t(pmu::kClockConfig >> 8), uint8_t(pmu::kClockConfig)};
  // The highest byte belongs to output 0: 0x09010101 gives it 0x09 and the other three 0x01.
  const uint8_t bytes[] = {uint8_t(configuration >> 24), uint8_t(configuration >> 16),
                           uint8_t(configuration >> 8), uint8_t(configuration)};
  (void)spmi_->Write(pmu::kSlave, address, sizeof(address), bytes, sizeof(bytes), kTimeoutMs);
  (void)WriteRegister(pmu::kClockLock, uint8_t(pmu::kClockLocked.with(lock, true)));
}

void CGPIODriverPemberk::PrintClocks() {
  const uint8_t address[] = {uint8_t(pmu::kClockConfig >> 8), uint8_t(pmu::kClockConfig)};
  // Five bytes from kClockConfig: the four configuration registers and then kClockLevels, which
  // follows them directly.
  uint8_t bytes[5] = {};
  (void)spmi_->Read(pmu::kSlave, address, sizeof(address), bytes, sizeof(bytes), kTimeoutMs);
  const uint8_t lock = ReadOr(pmu::kClockLock, 0);
  CLogger::Print("%s: CLKO Cfg {%02x, %02x, %02x, %02x}, %02x lock %02x\n", NameGet(), bytes[0],
                 bytes[1], bytes[2], bytes[3], bytes[4], lock);
}

void CGPIODriverPemberk::PrintAllChannels() {
  for (unsigned channel = 0; channel <= kLastChannel; ++channel) {
    // Channels without a row are passed over here, since GetOutputs would run a whole conversion
    // before rejecting them.
    if (channel != kUnlistedInDump && RowOf(channel) != nullptr) (void)GetOutputs(channel, true);
  }
  // Printed last because the first GetOutputs call above loads the offset if it was still unset.
  CLogger::Print("\n%s: PEMBERK_GPADC_T_OFFSET %x\n", NameGet(), unsigned{temperatureOffset_});
}
