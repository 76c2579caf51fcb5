// IMX314 and IMX354 per-frame path, link and charge-pump frequencies, context switch, test
// patterns, flash, black level, temperature and the answers of the sensor: see
// CImageSensorIMX314.h.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"
#include "q6isp/drivers/SENSOR/IMX314/wire/imx314.h"
#include "q6isp/drivers/SENSOR/gain_code.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX314/imx314_frame";

namespace reg = imx314::reg;

// Answer for a mode without an alternate. It has to stay outside the range ModeIndexValid accepts,
// because ContextSwitch relies on that check to return early.
constexpr uint32_t kNoContext = 0xFFFF;
// An exposure must end at least this many lines before the frame does; ExposureLines enforces it.
constexpr int32_t kExposureMargin = 8;
constexpr uint16_t kPatternWidth = 3856;
// Largest ten-bit level, 2^10 - 1; the grey level below is about half of it.
constexpr uint16_t kPatternFull = 1023;
constexpr uint16_t kPatternGrey = 512;
constexpr uint8_t kPatternControlOn = 0x19;
constexpr uint8_t kPatternControlOff = 0x1F;

/// One pattern: the four solid-colour levels (R, Gr, B, Gb) or none, and the pattern mode.
struct Pattern {
  // False leaves the four level registers as they are; only the pattern mode selects the image
  // then.
  bool solid;
  // The order must match kLevelRegisters in TestPatternSet, which pairs level and register by
  // index.
  uint16_t levels[4];
  uint16_t mode;
};
// The pattern argument of TestPatternSet indexes this table, so reordering entries changes what
// callers get. Index 3, for example, writes the levels 0, 1023, 0, 1023 (both greens) and then
// mode 1.
constexpr Pattern kPatterns[] = {
    {false, {}, 2},
    {true, {kPatternGrey, kPatternGrey, kPatternGrey, kPatternGrey}, 1},
    {true, {kPatternFull, 0, 0, 0}, 1},
    {true, {0, kPatternFull, 0, kPatternFull}, 1},
    {true, {0, 0, kPatternFull, 0}, 1},
    {false, {}, 4},
    {false, {}, 9},
};

// Joins two bytes, high byte first, and reads them as two's complement: FF F6 becomes 0xFFF6,
// which is -10. The step through int16_t is what keeps the sign when the caller stores the result
// in an int.
int16_t SignedPair(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] << 8 | bytes[1]));
}

}  // namespace

// Converts an exposure in pixel clocks to whole lines, rounding down, and limits it to 1 ..
// frameLength - 8. With totalH 5000 and frameLength 3000, an exposure of 20,000,000 is 4000 lines
// and is cut to 2992. A totalH of zero gives one line.
uint32_t CImageSensorIMX314::ExposureLines(uint32_t exposure, uint32_t frameLength) const {
  const auto lines = static_cast<int32_t>(totalH != 0 ? exposure / totalH : 0);
  // The subtraction is signed so that a frame length below 8 goes negative instead of wrapping.
  // The lower limit is applied last, so even then the result is 1.
  return static_cast<uint32_t>(
      std::max(std::min(static_cast<int32_t>(frameLength) - kExposureMargin, lines), 1));
}

// Limits the exposure against the frame length in force, totalV. When the frame length changes as
// well, ExposureWithTotalVUpdate is the one to use.
uint32_t CImageSensorIMX314::ExposureUpdate(unsigned int exposure) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kCoarseIntegration, ExposureLines(exposure, totalV), 2);
  return bus.Trigger(true, kI2CUpdateExposure);
}

// Sends frame length and exposure under one trigger. The exposure is limited against the new frame
// length, not totalV, which still holds the old one here.
uint32_t CImageSensorIMX314::ExposureWithTotalVUpdate(unsigned int frameLength,
                                                      unsigned int exposure) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kFrameLength, frameLength & 0xFFFF, 2);
  (void)bus.Queue(reg::kCoarseIntegration, ExposureLines(exposure, frameLength), 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateExposureAndFrameLength);
  // Kept only when the trigger reports success, so later exposures are limited against a length
  // that was accepted.
  if (result == 0) totalV = frameLength;
  return result;
}

uint32_t CImageSensorIMX314::TotalVSizeSet(unsigned int lines) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kFrameLength, lines & 0xFFFF, 2);
  const uint32_t result = bus.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) totalV = lines;
  return result;
}

// The rate has eight fractional bits, so 7680 stands for 30. It is first held within the mode's
// limits. With mainClock 480,000,000 and totalH 4000, a rate of 7680 gives 480,000,000 * 256 /
// (4000 * 7680) = 4000 lines. The return value is the rate applied, which may differ from the one
// asked for, or 0 when no mode is current or the divisor is zero.
uint32_t CImageSensorIMX314::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode == nullptr) return 0;
  const auto applied = std::clamp<uint32_t>(rate, mode->minFrameRate, mode->maxFrameRate);
  // Widened to 64 bits because line length times rate can exceed 32 bits.
  const uint64_t divisor = uint64_t{totalH} * applied;
  if (divisor == 0) return 0;
  totalV = static_cast<uint32_t>(mainClock * 256 / divisor);
  (void)Bus().Write16(reg::kFrameLength, static_cast<uint16_t>(totalV));
  return applied;
}

uint32_t CImageSensorIMX314::SensorAnalogGainQuery(unsigned short& gain) {
  return sensor_kit::ReciprocalGainCode(gain);
}

uint32_t CImageSensorIMX314::AnalogGainUpdate(uBTColorEntry16 gain) {
  // SensorAnalogGainQuery takes its argument by reference, so it gets a local copy. Channel 0
  // alone decides the gain.
  uint16_t asked = gain.channel[0];
  const uint32_t code = SensorAnalogGainQuery(asked);
  // The code already sent needs no second transfer, and the call reports success.
  if (code == lastGainCode_) return 0;
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kAnalogGain, code, 1);
  const uint32_t result = bus.Trigger(true, kI2CUpdateAnalogGain);
  // A code the bus refused was never sent: it stays unknown, so the next request sends it.
  if (result == 0) lastGainCode_ = code;
  return result;
}

// Uses channel 0 for the single gain register. Unlike the analog gain there is no remembered
// value, so repeated requests go out on the bus again.
uint32_t CImageSensorIMX314::DigitalGainUpdate(uBTColorEntry16 gain) {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Queue(reg::kDigitalGain, gain.channel[0], 2);
  return bus.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorIMX314::LatchPointLineCountGet(eImageSensorUpdateType) { return 1; }

// Only queues the two values. The caller has to queue kLinkUpdate after them and then trigger.
void CImageSensorIMX314::QueueLink(uint16_t preDivider, uint16_t multiplier) const {
  (void)Bus().Queue(reg::kLinkPrePllDivider, preDivider & 0xFF, 1);
  (void)Bus().Queue(reg::kLinkPllMultiplier, multiplier, 2);
}

// Selects a link frequency. The registers are written only while streaming and only for a new
// index; otherwise the index is just recorded. An index outside the table returns 1 and changes
// nothing.
uint32_t CImageSensorIMX314::MipiFreqConfigSet(unsigned long index) {
  if (index >= imx314::kMipiFreqCount) return 1;
  // While context 1 is active the request is parked. ContextSwitch applies it on the way back to
  // context 0.
  if (context_ == 1) {
    savedMipiIndex_ = static_cast<int16_t>(index);
    return 0;
  }
  uint32_t result = 0;
  if (streaming != 0 && index != mipi.selected) {
    // With no current mode (a negative currentConfig) the first table entry supplies the pixel
    // format.
    const sCImageSensorConfig& es1 =
        imx314::_IMX314_Configs[currentConfig >= 0 ? currentConfig : 0];
    // The 12 and 14 bit formats have one link setting, so entry 0 is used whatever the index. Only
    // the 10 bit format picks its entry by index.
    if (es1.pixelFormat == kFEPixelFormatRaw12 || es1.pixelFormat == kFEPixelFormatRaw14) {
      QueueLink(imx314::_IMX314_MIPI_Freq_12[0].preDivider,
                imx314::_IMX314_MIPI_Freq_12[0].multiplier);
    } else if (es1.pixelFormat == kFEPixelFormatRaw10) {
      QueueLink(imx314::_IMX314_MIPI_Freq_10[index].preDivider,
                imx314::_IMX314_MIPI_Freq_10[index].multiplier);
    }
    (void)Bus().Queue(reg::kLinkUpdate, 1, 1);
    result = Bus().Trigger(false, kI2CUpdateNoCheck);
  }
  mipi.selected = static_cast<uint16_t>(index);
  return result;
}

// Returns the link frequency as input clock times multiplier over pre-divider, or 0 for an unknown
// index or pixel format. Without a current mode the 10 bit table answers.
uint32_t CImageSensorIMX314::MipiFreqGet(unsigned long index) {
  if (index >= imx314::kMipiFreqCount) return 0;
  const sCImageSensorConfig* mode = CurrentConfig();
  const eFEPixelFormat format = mode != nullptr ? mode->pixelFormat : kFEPixelFormatRaw10;
  if (format == kFEPixelFormatRaw12 || format == kFEPixelFormatRaw14) {
    // Uses the fixed ratio 1464 / 11, the same pair ContextSwitch writes for these formats, so the
    // two must change together. A 19,200,000 Hz input gives 2,555,345,454. The intermediate
    // product needs 64 bits.
    return static_cast<uint32_t>(uint64_t{inputClock} * 1464 / 11);
  }
  if (format != kFEPixelFormatRaw10) return 0;
  const imx314::sMipiFreq& link = imx314::_IMX314_MIPI_Freq_10[index];
  return static_cast<uint32_t>(uint64_t{inputClock} * link.multiplier / link.preDivider);
}

// Follows the same steps as the IMX314 method, including the parked index in context 1, but takes
// its entry from the IMX354 table by index for every pixel format.
uint32_t CImageSensorIMX354::MipiFreqConfigSet(unsigned long index) {
  if (index >= imx314::kMipiFreqCount) return 1;
  if (context_ == 1) {
    savedMipiIndex_ = static_cast<int16_t>(index);
    return 0;
  }
  uint32_t result = 0;
  if (streaming != 0 && index != mipi.selected) {
    QueueLink(imx314::_IMX354_MIPI_Freq_10[index].preDivider,
              imx314::_IMX354_MIPI_Freq_10[index].multiplier);
    (void)Bus().Queue(reg::kLinkUpdate, 1, 1);
    result = Bus().Trigger(false, kI2CUpdateNoCheck);
  }
  mipi.selected = static_cast<uint16_t>(index);
  return result;
}

uint32_t CImageSensorIMX354::MipiFreqGet(unsigned long index) {
  if (index >= imx314::kMipiFreqCount) return 0;
  const imx314::sMipiFreq& link = imx314::_IMX354_MIPI_Freq_10[index];
  return static_cast<uint32_t>(uint64_t{inputClock} * link.multiplier / link.preDivider);
}

uint32_t CImageSensorIMX314::PixFreqGet(unsigned long) { return imx314::kPixelClock; }

int CImageSensorIMX314::ChargePumpFreqCountGet() { return imx314::kChargePumpCount; }

// Both charge-pump registers receive the same value under one trigger. While the sensor is not
// streaming, only the selection is recorded.
uint32_t CImageSensorIMX314::ChargePumpFreqConfigSet(unsigned long index) {
  if (index >= imx314::kChargePumpCount) return 1;
  if (streaming != 0) {
    const uint8_t value = imx314::_IMX314_ChargePump_Freq[index].value;
    (void)Bus().Queue(reg::kChargePumpA, value, 1);
    (void)Bus().Queue(reg::kChargePumpB, value, 1);
    (void)Bus().Trigger(false, kI2CUpdateNoCheck);
  }
  chargePump.selected = static_cast<uint16_t>(index);
  return 0;
}

uint32_t CImageSensorIMX314::ChargePumpFreqGet(unsigned long index) {
  return index < imx314::kChargePumpCount ? imx314::_IMX314_ChargePump_Freq[index].frequency : 0;
}

// Context switch. No mode has an alternate, so ContextSwitch finds none and changes nothing.
uint32_t CImageSensorIMX314::ContextSwitchConfigGet(unsigned int) const { return kNoContext; }

// Context value 4 asks for the mode's alternate. When there is none, the mode itself is returned,
// so the caller gets the same answer as for any other context.
const sCImageSensorConfig* CImageSensorIMX314::ContextSensorConfigGet(
    unsigned int config, eContextSwitchConfiguration context) const {
  if (static_cast<uint32_t>(context) == 4) {
    const sCImageSensorConfig* alternate = ConfigGet(ContextSwitchConfigGet(config));
    if (alternate != nullptr) return alternate;
  }
  return ConfigGet(config);
}

// A switch is required only between context values 0 and 4, in either direction: next becomes the
// target and the current mode index is returned. Any other pair sets next to from and returns
// 0xFFFF. A null next is accepted.
uint32_t CImageSensorIMX314::IsContextSwitchRequired(eContextSwitchConfiguration from,
                                                     eContextSwitchConfiguration to,
                                                     eContextSwitchConfiguration* next) const {
  const auto a = static_cast<uint32_t>(from);
  const auto b = static_cast<uint32_t>(to);
  if ((a == 0 && b == 4) || (a == 4 && b == 0)) {
    if (next != nullptr) *next = to;
    return static_cast<uint32_t>(currentConfig);
  }
  if (next != nullptr) *next = from;
  return kNoContext;
}

void CImageSensorIMX314::ContextSwitch(unsigned int config) {
  const uint32_t alternate = ContextSwitchConfigGet(config);
  // Both indices have to pass before they are used to index Modes().
  if (!ModeIndexValid(alternate) || !ModeIndexValid(config)) return;
  const eFEPixelFormat before = Modes()[config].pixelFormat;
  ConfigUpdate(alternate);
  const eFEPixelFormat after = Modes()[alternate].pixelFormat;
  // Toggles between 0 and 1; the branches below look at the context being entered.
  context_ ^= 1;
  if (context_ == 1) {
    if (before != after) {
      // The alternate has another pixel format and so needs another link setting. The index in
      // force is saved for the way back, and entry 0 becomes the selection.
      savedMipiIndex_ = static_cast<int16_t>(mipi.selected);
      mipi.selected = 0;
      const bool wide = after == kFEPixelFormatRaw12 || after == kFEPixelFormatRaw14;
      WriteLink(wide ? 11 : 12, wide ? 1464 : 1555);
    } else {
      // Minus one means there is no link to restore, unless MipiFreqConfigSet parks an index in
      // the meantime.
      savedMipiIndex_ = -1;
    }
  } else if (savedMipiIndex_ >= 0) {
    // Back in context 0: the saved index is either the one in force before the switch or one
    // parked while context 1 was active.
    mipi.selected = static_cast<uint16_t>(savedMipiIndex_);
    const imx314::sMipiFreq& link = imx314::_IMX314_MIPI_Freq_10[mipi.selected];
    WriteLink(link.preDivider, link.multiplier);
  }
  (void)Bus().Write8(reg::kContext, static_cast<uint8_t>(context_));
  streaming = 1;
}

// Writes the geometry and the colour levels first and the pattern mode last, so the pattern is
// selected only once its parameters are in place. Turning it off, or asking for an index outside
// the table, restores the control value and sets mode 0.
void CImageSensorIMX314::TestPatternSet(unsigned int pattern, bool enable) {
  const sensor_kit::SensorBus bus = Bus();
  if (!enable || pattern >= std::size(kPatterns)) {
    // In both paths the access code is written before the test pattern control register.
    WriteAccessCode();
    (void)bus.Write8(reg::kTestPatternControl, kPatternControlOff);
    (void)bus.Write16(reg::kTestPatternMode, 0);
    return;
  }
  // The pattern height follows the current mode and is 0 without one; the width is fixed.
  const sCImageSensorConfig* mode = CurrentConfig();
  (void)bus.Write16(reg::kTestPatternWidth, kPatternWidth);
  (void)bus.Write16(reg::kTestPatternHeight, mode != nullptr ? mode->height : 0);
  // Sensors for which Es2() holds skip the control write when a pattern is turned on.
  if (!Es2()) {
    WriteAccessCode();
    (void)bus.Write8(reg::kTestPatternControl, kPatternControlOn);
  }
  const Pattern& chosen = kPatterns[pattern];
  if (chosen.solid) {
    static constexpr uint16_t kLevelRegisters[] = {reg::kTestPatternRed, reg::kTestPatternGreenR,
                                                   reg::kTestPatternBlue, reg::kTestPatternGreenB};
    for (size_t i = 0; i < 4; ++i) (void)bus.Write16(kLevelRegisters[i], chosen.levels[i]);
  }
  (void)bus.Write16(reg::kTestPatternMode, chosen.mode);
}

void CImageSensorIMX354::FlashOutRequest(bool on) {
  (void)Bus().Queue(reg::kFlashRequest, on ? 1 : 0, 1);
  (void)Bus().Trigger(false, kI2CUpdateNoCheck);
}

void CImageSensorIMX354::FlashOutTrigger() {
  (void)Bus().Queue(reg::kFlashControl, 1, 1);
  (void)Bus().Trigger(false, kI2CUpdateNoCheck);
}

// Type 0 queues 0xE0 and type 1 queues 0; other types queue no value.
void CImageSensorIMX354::StrobeOutputSelect(eImageSensorStrobeOutputType output) {
  const auto type = static_cast<uint32_t>(output);
  if (type == 0) (void)Bus().Queue(reg::kStrobeSelect, 0xE0, 2);
  if (type == 1) (void)Bus().Queue(reg::kStrobeSelect, 0, 2);
  (void)Bus().Trigger(false, kI2CUpdateNoCheck);
}

// The control value is the same for both directions; only the clamp register follows the argument.
// Both go out under one trigger, whose result is returned.
uint32_t CImageSensorIMX314::BlackLevelClampEnable(bool enable) {
  (void)Bus().Queue(reg::kBlackLevelControl, 0x1F, 1);
  (void)Bus().Queue(reg::kBlackLevelClamp, enable ? 1 : 0, 1);
  return Bus().Trigger(false, kI2CUpdateNoCheck);
}

// Each non-null output must have room for five ints: four channels, then the total at index 4.
// Values not requested, or whose read fails, are 0.
void CImageSensorIMX314::ReadBlackLevel(int* first, int* second, bool total, bool channels,
                                        bool secondSet) {
  const sensor_kit::SensorBus bus = Bus();
  // Four two-byte values lie four bytes apart, at 0, 4, 8 and 12, so 14 bytes reach the end of the
  // last one.
  uint8_t bytes[14] = {};
  if (first != nullptr) {
    first[4] = 0;
    if (total && bus.Read(reg::kBlackLevelTotal, bytes, 2) == 0) first[4] = SignedPair(bytes);
    std::fill_n(first, 4, 0);
    if (channels && bus.Read(reg::kBlackLevelChannels, bytes, sizeof bytes) == 0) {
      // The sensor's order differs from the output's: byte offsets 4, 0, 12 and 8 fill entries 0,
      // 1, 2 and 3. Bytes 00 40 at offset 4 make first[0] equal 64.
      first[0] = SignedPair(bytes + 4);
      first[1] = SignedPair(bytes);
      first[2] = SignedPair(bytes + 12);
      first[3] = SignedPair(bytes + 8);
    }
  }
  if (second != nullptr) {
    // Cleared even when the second set is not requested, so the caller does not see stale values.
    std::fill_n(second, 5, 0);
    if (secondSet) {
      if (bus.Read(reg::kSecondBlackLevelTotal, bytes, 2) == 0) second[4] = SignedPair(bytes);
      if (bus.Read(reg::kSecondBlackLevelChannels, bytes, sizeof bytes) == 0) {
        second[0] = SignedPair(bytes + 4);
        second[1] = SignedPair(bytes);
        second[2] = SignedPair(bytes + 12);
        second[3] = SignedPair(bytes + 8);
      }
    }
  }
}

// Reads the sensor only while it is streaming; otherwise the last stored temperature is returned.
float CImageSensorIMX314::SensorTemperatureReadGet() {
  if (streaming != 0) {
    uint8_t value = 0;
    (void)Bus().Read(reg::kTemperature, &value, 1, 2);
    // Integer scaling that drops the fraction: a raw 127 gives 127 * 105 / 254 = 52, then 43 after
    // the offset. The raw range 0 to 255 maps to -9 to 96.
    temperature = static_cast<int16_t>(value * 105 / 254 - 9);
    (void)Bus().Write8(reg::kTemperatureControl, 1);
  }
  return static_cast<float>(temperature);
}

// Clears the whole structure first, so fields not set below read as zero. The info pointer must be
// valid, and moduleRecord should have been filled before, since it is copied as it stands.
uint32_t CImageSensorIMX314::InfoGet(sCImageSensorInfo* info) const {
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = imx314::kAddress;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = 7;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  info->maxFrameDuration = 1'000'000;
  info->module = *moduleRecord;
  info->driverPair[0] = 372;
  info->driverPair[1] = 256;
  info->sensorKind = 0;
  return 0;
}

// Table and count are chosen by the same Es2() test and have to stay paired, because callers check
// their index against the count. The count pointer must not be null.
const imx314::sReadoutWindow* CImageSensorIMX314::Windows(size_t* count) const {
  *count = Es2() ? imx314::kEs2Windows : imx314::kEs1Windows;
  return Es2() ? imx314::kEs2ReadoutWindows : imx314::kEs1ReadoutWindows;
}

void CImageSensorIMX314::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  size_t count = 0;
  const imx314::sReadoutWindow* windows = Windows(&count);
  const auto mode = static_cast<size_t>(currentConfig);
  // The sign is tested on currentConfig itself, as the unsigned copy cannot show it. Without a
  // window the error is logged and both crops are 0.
  if (currentConfig < 0 || mode >= count) {
    VRN_ERROR("Sensor readout info not available (confg = %d)!", currentConfig);
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
    return;
  }
  if (x != nullptr) *x = windows[mode].cropX;
  if (y != nullptr) *y = windows[mode].cropY;
}

// Adds a byte from module memory to a fixed base and subtracts the mode's readout start, which
// makes the centre relative to the current window. A stored 5 with readoutX 8 gives x = 5 + 1928 -
// 8 = 1925. The module memory must be loaded before.
void CImageSensorIMX354::OpticalCenterGet(short* x, short* y) {
  const sCImageSensorConfig* mode = CurrentConfig();
  const int startX = mode != nullptr ? mode->readoutX : 0;
  const int startY = mode != nullptr ? mode->readoutY : 0;
  if (x != nullptr) *x = static_cast<short>(nvmDataBuffer[97] + 1928 - startX);
  if (y != nullptr) *y = static_cast<short>(nvmDataBuffer[98] + 1170 - startY);
}

// Describes a single exposure: kind 0, ratio 256 and the same white level twice. The white level
// is also returned, so a caller that needs nothing else may pass a null info.
uint32_t CImageSensorIMX314::HDRConfigGet(unsigned int config, unsigned int, sSensorHDRInfo* info) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  const uint32_t white = PixelMaxValueGet(config);
  if (info != nullptr) {
    *info = {.kind = 0,
             .ratio = 256,
             .blackLevel = mode != nullptr ? mode->blackLevel : uint16_t{0},
             .whiteLevel = white,
             .secondWhiteLevel = white};
  }
  return white;
}

// IsHDRConfiguration answers 0 for every mode, and the HDR update hooks accordingly change no
// state.
void CImageSensorIMX314::UpdateHdrWB(unsigned short, unsigned short) {}
uint32_t CImageSensorIMX314::IsHDRConfiguration(unsigned int) { return 0; }
uint32_t CImageSensorIMX314::UpdateHdrRatio(unsigned short) { return 0; }
void CImageSensorIMX314::HDRConfigUpdate(unsigned int) {}

// Two only when the ratio returns to 256 from another value: 512 to 256 gives 2, while 256 to 512
// and 256 to 256 give 0.
uint32_t CImageSensorIMX314::HDRUpdateDelayGet(unsigned short previous, unsigned short next) {
  return next == 256 && previous != 256 ? 2 : 0;
}

// Zero only when the mode index is 3 or more and context 1 is active.
uint32_t CImageSensorIMX314::IsNonQudraConfiguration(unsigned int config) {
  return config < 3 || context_ == 0 ? 1 : 0;
}

uint32_t CImageSensorIMX314::SetBinningMode(eImageSensorBinningType mode) {
  const auto type = static_cast<uint32_t>(mode);
  return type == 1 || type == 2 ? 0 : 1;
}

void CImageSensorIMX314::BinningModeSupportGet(unsigned int, unsigned int* supported) {
  if (supported != nullptr) *supported = 0;
}

// Factors are relative to 256. A factor of 64 is a quarter, so its inverse is 256 * 256 / 64 =
// 1024, stored with flag 2; 256 is its own inverse and goes with flag 1.
uint32_t CImageSensorIMX314::InverseBinningGainFactorSet(unsigned short factor) {
  if (factor == 256) {
    inverseBinningGainFactor = 256;
    inverseBinningGainFlag = 1;
  } else if (factor == 64) {
    inverseBinningGainFactor = 1024;
    inverseBinningGainFlag = 2;
  } else {
    inverseBinningGainFlag = 1;
  }
  return 0;
}

// Gives fixed answers; a null pointer just skips that output.
void CImageSensorIMX314::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  if (a != nullptr) *a = false;
  if (b != nullptr) *b = true;
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (d != nullptr) *d = false;
}

uint32_t CImageSensorIMX314::InterfaceType() const { return 0; }
