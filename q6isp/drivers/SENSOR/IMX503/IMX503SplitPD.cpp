// IMX503: the split phase-detection readout. Beside the raw image the sensor can send, for every
// pair of rows, a luminance line of its left and one of its right focus pixels, scaled down
// horizontally and interleaved, in packets of their own. This file decides where it is possible
// (every mode but 7, 11 and 19), its region, scaling and format, the bytes of one split-PD frame,
// the registers that switch it, and what it costs: the longer line it needs shortens the largest
// integration time of a frame.
//
// The region is inclusive, in full-resolution rows and columns: it starts on an aligned column and
// an even row and ends on an odd one. The command list is built in the object's 128-pair buffer.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX503/IMX503SplitPD";
constexpr uint32_t kPacketBytes = 384;
constexpr uint32_t kLineAlignment = 64;
constexpr size_t kLumaPairs = 12;
constexpr uint16_t kLineLengthHigh = 0x015A, kLineLengthLow = 0x015B;

/// The luminance settings appended after the tail; their values come from the configuration.
constexpr uint16_t kLumaSettings[2 * kLumaPairs] = {
    0x05B2, 0x0C, 0x05B3, 0x80, 0x02A4, 0x02, 0x02A5, 0x02, 0x0258, 0x00, 0x0259, 0x00,
    0x025A, 0x00, 0x025B, 0x00, 0x025C, 0x10, 0x025D, 0x7F, 0x025E, 0x0C, 0x025F, 0x67};

uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

}  // namespace

bool CImageSensorIMX503::NoSplitPD(unsigned int mode) {
  return std::find(std::begin(imx503::kNoSplitModes), std::end(imx503::kNoSplitModes), mode) !=
         std::end(imx503::kNoSplitModes);
}

uint32_t CImageSensorIMX503::ConfigSplitPDSupported(unsigned int mode) {
  return NoSplitPD(mode) ? 0 : 1;
}

uint32_t CImageSensorIMX503::TotalHSizeSPDGet() const { return splitPDLineLength / 2U; }
uint32_t CImageSensorIMX503::SplitPDOnGet() { return splitPDEnabled; }
const sSensorSplitPDConfig* CImageSensorIMX503::GetSplitPDConfig() { return &splitPDConfig; }

void CImageSensorIMX503::SplitPDLineLenSet(unsigned int mode) {
  if (mode >= imx503::kModes) return;
  if (NoSplitPD(mode)) {
    CLogger::Print("%s SplitPDLineLenSet: Cannot set line length\n", NameGet());
    return;
  }
  const sSensorRegCfgSet& list = _sSplitPDEnableCfgIMX503_Ptrs[mode];
  int high = -1;
  int low = -1;
  for (size_t i = 0; i < list.count; ++i) {
    if (list.pairs[2 * i] == kLineLengthHigh) high = list.pairs[2 * i + 1] & 0xFF;
    if (list.pairs[2 * i] == kLineLengthLow) low = list.pairs[2 * i + 1] & 0xFF;
  }
  if (high >= 0 && low >= 0) {
    splitPDLineLength = static_cast<uint16_t>(high << 8 | low);
    return;
  }
  // These modes run at the split-PD line already: the line stays as it is.
  VRN_WARNING("%s: SPD line length not found in config %d", NameGet(), static_cast<int>(mode));
  splitPDLineLength = static_cast<uint16_t>(2 * imx503::IMX503_Configs[mode].lineLength);
}

uint32_t CImageSensorIMX503::SplitPDCfgUpdate(unsigned int mode, uint32_t x, uint32_t y,
                                              uint32_t width, uint32_t height) {
  if (NoSplitPD(mode) || mode >= imx503::kModes) {
    splitPDConfig.active = 0;
    return 0;
  }
  const sCImageSensorConfig& record = imx503::IMX503_Configs[mode];
  const bool binned = record.hBinning != 0;
  const uint8_t code = binned ? 1 : 2;
  const uint32_t alignment = binned ? 8 : 16;
  // The region is held to the mode's output; one narrower than an alignment step or lower than
  // two rows has no luminance line and is refused.
  const uint32_t modeHeight = uint32_t{record.height} >> IsSifrOnGet(mode);
  width = std::min(width, x < record.width ? record.width - x : 0U);
  height = std::min(height, y < modeHeight ? modeHeight - y : 0U);
  if (width < alignment || height < 2) {
    VRN_ERROR("%s: split PD region %u x %u at (%u, %u) refused\n", NameGet(), width, height, x, y);
    return splitPDDataSize;
  }
  splitPDConfig.hScaling = code;
  splitPDConfig.secondScaling = code;
  splitPDConfig.xStart = RoundUp(x, alignment);
  splitPDConfig.xEnd = (x + width - alignment) | (alignment - 1);
  splitPDConfig.yStart = y + (y & 1);
  const uint32_t end = y + height - 1;
  splitPDConfig.yEnd = (end & 1) != 0 ? end : end - 1;
  const uint32_t size = GetSplitPDSize(mode, false);
  splitPDConfig.active = 1;
  sSensorSplitPDConfig& c = splitPDConfig;
  if (c.xStart != c.lastXStart || c.yStart != c.lastYStart || c.xEnd != c.lastXEnd ||
      c.yEnd != c.lastYEnd) {
    c.lastXStart = c.xStart;
    c.lastYStart = c.yStart;
    c.lastXEnd = c.xEnd;
    c.lastYEnd = c.yEnd;
    c.regionChanged = 1;
  }
  return size;
}

uint32_t CImageSensorIMX503::GetSplitPDSize(unsigned int mode, bool report) {
  if (NoSplitPD(mode)) return 0;
  sSensorSplitPDConfig& c = splitPDConfig;
  c.packetSize = kPacketBytes;
  const uint32_t columns = c.xEnd >= c.xStart ? c.xEnd - c.xStart + 1 : 0;
  const uint32_t rows = c.yEnd >= c.yStart ? c.yEnd - c.yStart + 1 : 0;
  c.lumaSamples = columns >> (c.hScaling + 1);
  c.lumaLines = rows / 2;
  const uint32_t bits = c.pixelFormat == 0 ? 12 : 10;
  c.lumaWidth = (c.lumaSamples * bits + 7) / 8;
  c.paddedLumaWidth = RoundUp(c.lumaWidth, kLineAlignment);
  c.paddedLineWidth = static_cast<uint16_t>(c.paddedLumaWidth);
  // Left and right lines interleaved.
  const uint32_t total = c.paddedLumaWidth * c.lumaLines * 2;
  const uint32_t packets = (total + kPacketBytes - 1) / kPacketBytes;
  const uint32_t last = total == 0 ? 0 : (total - 1) % kPacketBytes + 1;
  const uint32_t lastPadded = RoundUp(RoundUp(last, 12), 16);
  c.frameSize = total == 0 ? 0 : (packets - 1) * kPacketBytes + lastPadded;
  if (report) {
    CLogger::Print("%s GetSplitPDSize cfg %d enabled %d\n", NameGet(), static_cast<int>(mode),
                   int{splitPDEnabled});
    CLogger::Print("   Luminance ROI {%d %d, %d %d} width %d\n", static_cast<int>(c.xStart),
                   static_cast<int>(c.yStart), static_cast<int>(c.xEnd), static_cast<int>(c.yEnd),
                   static_cast<int>(columns));
    CLogger::Print("   Luminance H-scaling factor %d\n", int{c.hScaling});
    CLogger::Print("   Luminance Pixel format %s\n", c.pixelFormat == 0 ? "RAW12" : "RAW10");
    CLogger::Print("   Luminance Packet Size %d\n", static_cast<int>(c.packetSize));
    CLogger::Print("   Luminance Interleave Rate 0x%x\n\n", unsigned{c.paddedLineWidth});
    CLogger::Print("   LuminanceWidth B %d\n", static_cast<int>(c.lumaWidth));
    CLogger::Print("   LuminanceWidthPadded B %d\n", static_cast<int>(c.paddedLumaWidth));
    CLogger::Print("   Size of Interleaved Luminance %d\n", static_cast<int>(total));
    CLogger::Print("   NumberofPackets %d\n", static_cast<int>(packets));
    CLogger::Print("   Last Packet Size %d\n", static_cast<int>(last));
    CLogger::Print("   Last Packet Size Padded %d\n", static_cast<int>(lastPadded));
    CLogger::Print("   Sunq Rx Output w/o hdr = %d\n", static_cast<int>(total));
    CLogger::Print("   GetSplitPDSize w/o hdr = %d\n", static_cast<int>(c.frameSize));
    CLogger::Print("   Sif_InterleavedYlYrSize w hdr = %d\n", static_cast<int>(c.frameSize));
  }
  return c.frameSize;
}

uint32_t CImageSensorIMX503::SplitPDCropSet(unsigned short x, unsigned short y,
                                            unsigned short width, unsigned short height) {
  const unsigned int mode = static_cast<unsigned int>(currentConfig < 0 ? 0 : currentConfig);
  const sCImageSensorConfig& record = Mode();
  const uint32_t modeHeight = uint32_t{record.height} >> IsSifrOnGet(mode);
  splitPDDataSize = SplitPDCfgUpdate(mode, x, y, width, std::min<uint32_t>(height, modeHeight));
  return 0;
}

size_t CImageSensorIMX503::BuildSplitPDList(bool on) {
  const auto mode = static_cast<unsigned int>(currentConfig < 0 ? 0 : currentConfig);
  const sSensorRegCfgSet& list =
      (on ? _sSplitPDEnableCfgIMX503_Ptrs : _sSplitPDDisableCfgIMX503_Ptrs)[mode];
  size_t pairs = 0;
  const auto put = [this, &pairs](uint16_t reg, uint16_t value) {
    if (pairs >= kSplitPDPairs) return;
    splitPDCommands[2 * pairs] = reg;
    splitPDCommands[2 * pairs + 1] = value;
    ++pairs;
  };
  if (on || streaming != 0) {
    for (size_t i = 0; i < list.count; ++i) put(list.pairs[2 * i], list.pairs[2 * i + 1]);
  }
  const sCImageSensorConfig& record = Mode();
  totalH = static_cast<uint16_t>(on ? splitPDLineLength / 2 : record.lineLength);
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(record.pixelClock);
  put(imx503::reg::kSplitPDOutput, on ? 0x00 : 0x03);
  put(imx503::reg::kSplitPDSwitch, on ? 0x01 : 0x00);
  return pairs;
}

void CImageSensorIMX503::PatchSplitPDList(size_t pairs) {
  const sSensorSplitPDConfig& c = splitPDConfig;
  const uint16_t region[4] = {static_cast<uint16_t>(c.xStart), static_cast<uint16_t>(c.yStart),
                              static_cast<uint16_t>(c.xEnd), static_cast<uint16_t>(c.yEnd)};
  for (size_t i = 0; i < pairs; ++i) {
    uint16_t* value = &splitPDCommands[2 * i + 1];
    const auto next = [&](size_t k) -> uint16_t* {
      return i + k < pairs ? &splitPDCommands[2 * (i + k) + 1] : nullptr;
    };
    switch (splitPDCommands[2 * i]) {
      case imx503::reg::kSplitPDFormat:
        *value = c.pixelFormat;
        break;
      case imx503::reg::kSplitPDRegion:
        for (size_t k = 0; k < 8; ++k) {
          if (uint16_t* v = next(k)) *v = (k % 2 == 0 ? region[k / 2] >> 8 : region[k / 2]) & 0xFF;
        }
        break;
      case imx503::reg::kSplitPDScaling:
        *value = c.hScaling;
        if (uint16_t* v = next(1)) *v = c.secondScaling;
        break;
      case imx503::reg::kSplitPDWidth:
        *value = (c.paddedLumaWidth >> 8) & 0xFF;
        if (uint16_t* v = next(1)) *v = c.paddedLumaWidth & 0xFF;
        break;
      case imx503::reg::kPatternEnable:
        *value = c.patternValue;
        break;
      default:
        break;
    }
  }
}

void CImageSensorIMX503::CheckSplitPDRegion() const {
  const sCImageSensorConfig& record = Mode();
  const uint32_t width = record.width;
  const uint32_t height =
      uint32_t{record.height} >> IsSifrOnGet(static_cast<unsigned long>(currentConfig));
  const sSensorSplitPDConfig& c = splitPDConfig;
  if (width > c.xStart && width > c.xEnd && height > c.yStart && height > c.yEnd) return;
  VRN_ERROR("invalid luminance ROI! {%d %d %d %d}\n", static_cast<int>(c.xStart),
            static_cast<int>(c.yStart), static_cast<int>(c.xEnd), static_cast<int>(c.yEnd));
  VRN_ERROR("       RAW config ROI  {%d %d %d %d} %d\n", 0, 0, static_cast<int>(width),
            static_cast<int>(height), static_cast<int>(currentConfig));
}

int CImageSensorIMX503::SplitPDEnable(bool on) {
  const auto mode = static_cast<unsigned int>(currentConfig < 0 ? 0 : currentConfig);
  if (NoSplitPD(mode)) {
    splitPDConfig.active = 0;
    CLogger::Print("%s SplitPDEnable:Cannot turn on split PD\n", NameGet());
    return 0;
  }
  splitPDConfig.active = 1;
  splitPDEnabled = on ? 1 : 0;
  splitPDLumaOut = on ? 1 : 0;
  const size_t listPairs = BuildSplitPDList(on);
  std::memcpy(&splitPDCommands[2 * listPairs], kLumaSettings, sizeof kLumaSettings);
  CheckSplitPDRegion();
  PatchSplitPDList(listPairs + kLumaPairs);
  const size_t count = listPairs + (splitPDConfig.regionChanged != 0 ? kLumaPairs : 0);
  splitPDConfig.regionChanged = 0;
  const sSensorSplitPDConfig& c = splitPDConfig;
  CLogger::Print("overwrite LUMINANCE setting: %ld roi {%d %d %d %d} %s\n",
                 static_cast<long>(count), static_cast<int>(c.xStart), static_cast<int>(c.yStart),
                 static_cast<int>(c.xEnd), static_cast<int>(c.yEnd), on ? "ON" : "OFF");
  (void)sendSensorConfigQueued(count, splitPDCommands);
  return 0;
}

int CImageSensorIMX503::SplitPDLumiOutEnable(bool on) {
  if ((on ? 1 : 0) == splitPDLumaOut) return 0;
  (void)OneByteUpdateQueue(imx503::reg::kSplitPDOutput, on ? 0x00 : 0x03);
  const uint32_t answer = TriggerKind(0);
  splitPDLumaOut = on ? 1 : 0;
  return static_cast<int>(answer);
}

void CImageSensorIMX503::SplitPDLineTimeUpdate(bool on) {
  const sCImageSensorConfig& record = Mode();
  totalH = static_cast<uint16_t>(on ? splitPDLineLength / 2 : record.lineLength);
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(record.pixelClock);
}

void CImageSensorIMX503::SplitPDModeUpdate(unsigned int mode) {
  if (NoSplitPD(mode)) {
    splitPDOutput = 0;
    splitPDConfig.active = 0;
    return;
  }
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  splitPDOutput = splitPDDataSize != 0 ? 1 : 0;
  splitPDDataSize =
      SplitPDCfgUpdate(mode, 0, 0, record->width, uint32_t{record->height} >> sifrSkipState);
}

void CImageSensorIMX503::StreamInfoSet(unsigned int mode) {
  const sCImageSensorConfig* record = ModeRecord(mode);
  if (record == nullptr) return;
  StreamEntry& main = streamInfo.entries[0];
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  SplitPDModeUpdate(mode);
  CLogger::Print("%s StreamInfoSet %d SPD %d x %d, %d\n", NameGet(), static_cast<int>(mode),
                 int{record->width}, int{record->height}, static_cast<int>(splitPDDataSize));
}

uint32_t CImageSensorIMX503::GetCITLossForSPD(unsigned int mode) const {
  if (NoSplitPD(mode)) return 0;
  const sCImageSensorConfig& record = Mode();
  const uint32_t rows =
      record.vBinning != 0 ? uint32_t{record.height} * 2 : uint32_t{record.height} >> sifrSkipState;
  const uint32_t y = record.readoutY;
  const uint32_t margin = record.hBinning != 0 && record.vBinning != 0 ? 96 : 112;
  const uint32_t splitLine = splitPDLineLength / 2U;
  if (record.lineLength >= splitLine) return 0;
  const int64_t n = int64_t{(((rows + y + 7) & ~15U) | 7)} - (y & ~15U) + margin;
  const int64_t loss = (n + 1) * splitLine - (n + 33) * int64_t{record.lineLength};
  return base::SaturateCast<uint32_t>(static_cast<double>(loss));
}
