// Parsing the IMX514's register lists into its mode records.
#include "q6isp/drivers/SENSOR/IMX514/imx514_mode_table.h"

#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"
#include "vrn/core/CLogger.h"

namespace imx514 {
namespace {

namespace timing = imx414::reg;

// ParseSensorConfig turns each register list into a mode record by looking up, through ListFields,
// the bytes the list would leave in the timing registers, then derives the frame rates from the
// parsed lengths. InitConfigList separately keeps the list descriptors that List hands out for
// sending, so both need the same lists for a mode's record to match its registers.
constexpr uint8_t kSifrOn = 4;
constexpr uint16_t kBlackLevel = 16;
constexpr uint16_t kSecondModeWord = 5;
constexpr uint32_t kModeFlags = 1;
constexpr uint32_t kMasterClock = 0x0100'041E;

/// The bytes a list writes to the registers of one field, high byte first.
class ListFields {
 public:
  // Only a reference is kept, so the list descriptor must outlive this object.
  explicit ListFields(const sIMX514ConfigSetting& list) : list_(list) {}

  // Bytes 0x0D and 0x48 at consecutive registers give 0x0D48, which is 3400.
  uint32_t Field(uint16_t first, unsigned bytes) const {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | Byte(first + i);
    return value;
  }

 private:
  uint8_t Byte(unsigned r) const {
    uint8_t value = 0;
    // The scan runs to the end so that the last write to a register wins, as it does when the list
    // is sent. A register the list does not write reads as 0, and an odd trailing word is ignored.
    for (uint32_t i = 0; i + 1 < list_.length; i += 2) {
      if (list_.table[i] == r) value = static_cast<uint8_t>(list_.table[i + 1]);
    }
    return value;
  }

  const sIMX514ConfigSetting& list_;
};

// A frame of 3400 lines of 2500 clocks is 8,500,000 clocks, giving 30,720 or 120 frames a second.
// The result fits 16 bits only below 256 frames a second; a zero length gives 0.
uint16_t MaxRate(uint32_t frameLength, uint32_t lineLength) {
  const uint64_t clocks = uint64_t{frameLength} * lineLength;
  return static_cast<uint16_t>(clocks != 0 ? ModeTable::kRateClock / clocks : 0);
}

// Rounding up keeps the reported minimum reachable within the longest frame: a line of 2500 clocks
// gives 398.4, stored as 399.
uint16_t MinRate(uint32_t lineLength) {
  const uint64_t clocks = uint64_t{lineLength} * ModeTable::kLongestFrame;
  return static_cast<uint16_t>(clocks != 0 ? (ModeTable::kRateClock + clocks - 1) / clocks : 0);
}

}  // namespace

void ModeTable::InitConfigList(const sIMX514ConfigSetting* list, unsigned long count) {
  count_ = std::min<unsigned long>(count, kIMX514ModeCount);
  // Only the descriptors are copied; the register tables they point to must stay alive.
  std::copy(list, list + count_, lists_);
}

void ModeTable::ParseSensorConfig(const sIMX514ConfigSetting* list, unsigned long count) {
  std::fill(std::begin(modes_), std::end(modes_), sCImageSensorConfig{});
  std::fill(std::begin(sifr_), std::end(sifr_), false);
  CLogger::Print("%s %lu\n", "ParseSensorConfig", count);
  for (unsigned long mode = 0; mode < std::min<unsigned long>(count, kIMX514ModeCount); ++mode) {
    const ListFields fields(list[mode]);
    sCImageSensorConfig& m = modes_[mode];
    m.sensorId = imx514::kChipNumber;
    m.pixelClock = kPixelClock;
    m.settingsIndex = static_cast<uint32_t>(mode);
    m.modeBytes[0] = 0;
    m.modeBytes[1] = 1;
    m.blackLevel = kBlackLevel;
    m.secondModeWord = kSecondModeWord;
    m.modeFlags = kModeFlags;
    m.masterClock = kMasterClock;
    m.pixelFormat = kFEPixelFormatRaw10;
    m.frameLength = fields.Field(timing::kFrameLength, 3);
    m.lineLength = fields.Field(timing::kLineLength, 2);
    m.readoutX = static_cast<uint16_t>(fields.Field(timing::kStartX, 2));
    m.readoutY = static_cast<uint16_t>(fields.Field(timing::kStartY, 2));
    m.hBinning = static_cast<uint8_t>(fields.Field(timing::kHorizontalBinning, 1));
    m.vBinning = static_cast<uint8_t>(fields.Field(timing::kVerticalBinning, 1));
    m.width = static_cast<uint16_t>(fields.Field(timing::kOutputWidth, 2));
    m.height = static_cast<uint16_t>(fields.Field(timing::kOutputHeight, 2));
    // The list holds half of a SIFR mode's height, so 1512 is recorded as 3024; OutputSizeSet
    // halves it again before writing.
    if (fields.Field(timing::kSifrReadout, 1) == kSifrOn) {
      m.height = static_cast<uint16_t>(m.height * 2);
      sifr_[mode] = true;
    }
    m.maxFrameRate = MaxRate(m.frameLength, m.lineLength);
    m.minFrameRate = MinRate(m.lineLength);
  }
}

// The bound is the table size, not the number parsed, so an unparsed mode gives a zeroed record.
const sCImageSensorConfig* ModeTable::Mode(unsigned long mode) const {
  return mode < kIMX514ModeCount ? &modes_[mode] : nullptr;
}

const sIMX514ConfigSetting* ModeTable::List(unsigned long mode) const {
  return mode < count_ ? &lists_[mode] : nullptr;
}

}  // namespace imx514
