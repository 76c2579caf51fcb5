// The IMX514's reset, initialisation, mode selection and readout window.
#include <algorithm>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"
#include "vrn/core/CLogger.h"

namespace {

// ConfigSet drives a mode change: it makes the mode current, boots the sensor and sends the mode's
// list through InitSettingsSet, then sets the readout window, the output size and the SIFR skip
// ratio. The window and size steps look up currentConfig, so they depend on the mode being current
// first. Window bounds are widened to blocks of eight rows, and the last pair written is
// remembered to avoid repeating it.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514";

namespace reg = imx414::reg;
namespace reg514 = imx514::reg;

constexpr uint16_t kRowAlign = 8;
constexpr uint16_t kRowEndBits = 7;

}  // namespace

uint32_t CImageSensorIMX514::Reset() {
  PowerOff();
  ISP_delay(0, 8);
  PowerOn();
  ISP_delay(0, 60);
  streaming = 0;
  return 0;
}

uint32_t CImageSensorIMX514::InitSettingsSet(unsigned int settings) {
  (void)BootSequence(0);
  CLogger::Print("PJ ES1 Sensor C%04x Config FW Ver: %x.%x.%x, Cfg#: %d - %s\n",
                 ConfigurationNumber(), 4, 0, 0, settings, variant == Variant::kYB ? "YB" : "UW");
  const sIMX514ConfigSetting* list = modes.List(settings);
  // The index is checked after the boot, so an invalid one still boots the sensor before returning
  // 1.
  if (list == nullptr) {
    VRN_ERROR("IMX514: settings %u out of range\n", settings);
    return 1;
  }
  // The length counts words and sendSensorConfig takes pairs: 212 words are 106 pairs.
  sendSensorConfig(list->length / 2, list->table);
  // The index was range-checked when ChargePumpFreqConfigSet stored it. That call writes nothing
  // to the sensor; the choice takes effect here, with both registers getting the same divider.
  const imx4x4::ChargePumpEntry& pump = link.Variant().chargePumps[chargePump.selected];
  (void)port.Queue(reg514::kChargePumpA, pump.divider, 2);
  (void)port.Queue(reg514::kChargePumpB, pump.divider, 2);
  (void)port.Trigger(false, kI2CUpdateNoCheck);
  CLogger::Print("CImageSensorIMX514::%s CP div set to %d, freq set to %d\n", "InitSettingsSet",
                 pump.divider, pump.hz);
  return LinkSettingsWrite();
}

uint32_t CImageSensorIMX514::ChargePumpFreqConfigSet(unsigned long index) {
  if (index >= link.Variant().chargePumps.size()) return 1;
  chargePump.selected = static_cast<uint16_t>(index);
  return 0;
}

uint32_t CImageSensorIMX514::ConfigSet(unsigned long config) {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr) return 1;
  ConfigUpdate(config);
  (void)InitSettingsSet(mode->settingsIndex);
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  (void)OutputSizeSet(mode->width, mode->height);
  SifrSkipRatioSet(static_cast<unsigned>(sifrRatio));
  return 0;
}

void CImageSensorIMX514::LogFrameWrite(uint16_t address, uint32_t value) {
  EventLog(kEvtI2CWrite, address, value);
}

uint32_t CImageSensorIMX514::OutputSizeSet(unsigned short width, unsigned short height) {
  const bool sifr = currentConfig >= 0 && IsSifrOnGet(static_cast<unsigned long>(currentConfig));
  // Callers pass the full height, and a SIFR mode is programmed with half: 3024 becomes 1512.
  const unsigned short h = sifr ? height / 2 : height;
  (void)port.Write(reg::kOutputWidth, width, 2);
  LogFrameWrite(reg::kOutputWidth, width);
  const uint32_t result = port.Write(reg::kOutputHeight, h, 2);
  LogFrameWrite(reg::kOutputHeight, h);
  return result;
}

uint32_t CImageSensorIMX514::StartPositionSet(unsigned short x, unsigned short y) {
  (void)port.Write(reg::kStartX, x, 2);
  LogFrameWrite(reg::kStartX, x);
  const uint32_t result = port.Write(reg::kStartY, y, 2);
  LogFrameWrite(reg::kStartY, y);
  return result;
}

void CImageSensorIMX514::ReadOutSizeSet(bool crop, unsigned short, unsigned short,
                                        unsigned short start, unsigned short end, bool exact) {
  const sCImageSensorConfig* mode = Mode(static_cast<unsigned long>(currentConfig));
  if (mode == nullptr) return;
  const bool binned = mode->hBinning != 0 || mode->vBinning != 0;
  // A crop is refused in a binned mode, leaving the current window in place.
  if (crop && binned) return;
  uint16_t yStart = 0;
  uint16_t yEnd = 0;
  uint16_t height = 0;
  if (crop) {
    // The start rounds down and the end rounds up to the last row of its block: rows 101 to 2899
    // become 96 to 2903. An exact crop still outputs the 2799 rows asked for; otherwise the height
    // is the widened 2808 less twice cropY.
    yStart = static_cast<uint16_t>(start & ~(kRowAlign - 1));
    yEnd = static_cast<uint16_t>(end | kRowEndBits);
    height = exact ? static_cast<uint16_t>(end - start + 1)
                   : static_cast<uint16_t>(
                         yEnd - yStart -
                         2 * ReadoutWindowOf(static_cast<unsigned long>(currentConfig)).cropY + 1);
  } else {
    // The record's height is turned into array rows: halved for SIFR, doubled for vertical
    // binning.
    uint32_t rows = mode->height;
    if (IsSifrOnGet(static_cast<unsigned long>(currentConfig))) rows /= 2;
    if (mode->vBinning != 0) rows *= 2;
    yStart = static_cast<uint16_t>(mode->readoutY & ~(kRowAlign - 1));
    yEnd = static_cast<uint16_t>((mode->readoutY + rows - 1) | kRowEndBits);
    // This is the distance from the aligned start to the mode's real first row. With readoutY 84
    // and 3024 rows the window is 80 to 3111 and the offset 4; under vertical binning it is halved
    // to count output rows.
    uint32_t offset = mode->readoutY - yStart;
    if (mode->vBinning != 0) offset /= 2;
    (void)port.Queue(reg514::kReadoutOffsetY, offset, 2);
    LogFrameWrite(reg514::kReadoutOffsetY, offset);
    height = static_cast<uint16_t>(mode->vBinning != 0 ? mode->height : rows);
  }
  // The initial 0xFFFF cannot match an aligned start, so the first window is always written.
  if (yStart == windowStart && yEnd == windowEnd) return;
  (void)port.Queue(reg::kOutputHeight, height, 2);
  (void)port.Queue(reg514::kReadoutWindowY, uint32_t{yStart} << 16 | yEnd, 4);
  (void)port.Trigger(true, kI2CUpdateNoCheck);
  // The log gets one event per byte, high byte first, matching the packed 32-bit write: 80 and
  // 3111 are logged as 00, 50, 0C, 27.
  const uint8_t bytes[] = {static_cast<uint8_t>(yStart >> 8), static_cast<uint8_t>(yStart),
                           static_cast<uint8_t>(yEnd >> 8), static_cast<uint8_t>(yEnd)};
  for (unsigned i = 0; i < 4; ++i)
    LogFrameWrite(static_cast<uint16_t>(reg514::kReadoutWindowY + i), bytes[i]);
  windowStart = yStart;
  windowEnd = yEnd;
}

uint32_t CImageSensorIMX514::FineIntegrationGet(unsigned int config) const {
  if (config >= kIMX514ModeCount) return 0;
  return config == 3 || config == 7 ? kFineLong : kFineShort;
}

uint32_t CImageSensorIMX514::MaxIntegrationTimeGet(unsigned int config) {
  const sCImageSensorConfig* mode = Mode(config);
  if (mode == nullptr || mode->pixelClock == 0) return 0;
  // The constant is the longest frame times a million, which needs 64 bits. A line of 2500 clocks
  // at 1,020,000,000 Hz gives 642,504 µs.
  return static_cast<uint32_t>(uint64_t{mode->lineLength} * 262'142'000'000ULL / mode->pixelClock);
}

uint32_t CImageSensorIMX514::FrameSizeQuery(unsigned int lines, bool up) const {
  // 3001 becomes 3002 going up and 3000 going down. Only the downward path applies the 18-bit
  // mask, which drops higher bits rather than saturating, so counts must not exceed 262,142.
  return up ? (lines + 1) & ~1U : lines & kLineMask;
}

uint32_t CImageSensorIMX514::InfoGet(sCImageSensorInfo* info) const {
  (void)CImageSensorIMX414::InfoGet(info);
  // These two words replace what the base class filled in, so its call has to come first.
  info->driverWords[0] = 9;
  info->driverWords[1] = 2;
  return 0;
}
