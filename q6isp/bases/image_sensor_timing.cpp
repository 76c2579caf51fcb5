// What the base derives from the current sensor mode and the driver's timing state: times, limits,
// the HDR ratio, the interface-frequency selections, the exposure and gain forwarding, and the
// sensor's Info lines.
#include <limits>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
/// MaxIntegrationTimeGet's µs × frames a second × 256.
constexpr uint32_t kIntegrationScale = 256'000'000;
// Configuration numbers from this value up stand for the current mode, so an all-ones index of 32
// bits or wider selects it.
constexpr unsigned long kCurrentConfig = 0xFFFF'FFFF;
/// Bits of raw data at which the HDR ratio limit is 1.0 (8.8): 2^(bits - 10 + 8).
constexpr uint32_t kHdrLimitBitsOffset = 2;

// 0 stands for an unknown configuration; the callers test for it before they shift by the bit
// count.
uint32_t RawBits(const sCImageSensorConfig* config) {
  return config != nullptr ? RawPixelCountGet(config->pixelFormat) : 0;
}

}  // namespace

// The sign of `count` is tested before the cast, since a negative count would otherwise become a
// huge limit and admit any index. A refused index leaves the selection unchanged.
bool CImageSensor::Selection::Select(unsigned long index) {
  if (count <= 0 || index >= static_cast<unsigned long>(count)) return false;
  selected = static_cast<uint16_t>(index);
  return true;
}

// A negative currentConfig means that no mode has been set. The result is then null, which the
// timing methods turn into 0.
const sCImageSensorConfig* CImageSensor::CurrentConfig() const {
  return currentConfig < 0 ? nullptr : ConfigGet(static_cast<unsigned long>(currentConfig));
}

const sCImageSensorConfig* CImageSensor::ConfigOrCurrent(unsigned long config) const {
  return config >= kCurrentConfig ? CurrentConfig() : ConfigGet(config);
}

// An unknown configuration gives an empty region, 0 by 0 at the origin, so the caller's record is
// filled in either case.
void CImageSensor::ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region) {
  if (region == nullptr) return;
  const sCImageSensorConfig* mode = ConfigGet(config);
  region->x = 0;
  region->y = 0;
  region->width = mode != nullptr ? mode->width : 0U;
  region->height = mode != nullptr ? mode->height : 0U;
}

// Interface frequencies.
int CImageSensor::ChargePumpFreqCountGet() { return chargePump.count; }
uint32_t CImageSensor::ChargePumpFreqConfigSet(unsigned long index) {
  chargePump.selected = static_cast<uint16_t>(index);
  return 0;
}
uint32_t CImageSensor::ChargePumpFreqGet(unsigned long) { return 0; }
// Select's true becomes status 0; an index out of range returns 1 and keeps the earlier selection.
uint32_t CImageSensor::MipiFreqConfigSet(unsigned long index) { return mipi.Select(index) ? 0 : 1; }
uint32_t CImageSensor::MipiFreqGet(unsigned long) { return 0; }
uint64_t CImageSensor::LpdpFreqGet(unsigned long) { return 0; }
uint32_t CImageSensor::PixFreqGet(unsigned long) { return 0; }
uint32_t CImageSensor::PixFreqConfigSet(unsigned long index) {
  return pixelFrequency.Select(index) ? 0 : 1;
}

// previousAgile moves only on a real change. With entry 1 selected, setting 2 records 1 as the
// previous entry, and setting 2 again still leaves 1 there. An index out of range returns 1 and
// touches neither.
uint32_t CImageSensor::CurrAgileFreqArraySet(unsigned long index, unsigned int*, unsigned int) {
  if (agile.count <= 0 || index >= static_cast<unsigned long>(agile.count)) return 1;
  if (index != agile.selected) previousAgile = agile.selected;
  agile.selected = static_cast<uint16_t>(index);
  return 0;
}

// Exposure and gain: the multi-value forms pass their first value on.
uint32_t CImageSensor::AESettingsUpdate(uBTColorEntry16 analog, unsigned int exposure,
                                        uBTColorEntry16 digital) {
  // The first nonzero status ends the sequence and is returned. Steps already taken are not
  // undone: if the exposure fails, the new analog gain stays and the digital gain is not sent.
  if (const uint32_t result = AnalogGainUpdate(analog); result != 0) return result;
  if (const uint32_t result = ExposureUpdate(exposure); result != 0) return result;
  return DigitalGainUpdate(digital);
}
uint32_t CImageSensor::AnalogGainUpdate(uBTColorEntry16 gain, uBTColorEntry16) {
  return AnalogGainUpdate(gain);
}
uint32_t CImageSensor::DigitalGainUpdate(uBTColorEntry16 gain, uBTColorEntry16) {
  return DigitalGainUpdate(gain);
}
void CImageSensor::MainClockSet(unsigned int hz) { mainClock = hz; }
uint64_t CImageSensor::MainClockGet() { return mainClock; }
uint32_t CImageSensor::ExposureUpdateDelayGet() { return 1; }
uint32_t CImageSensor::GainUpdateDelayGet() { return 0; }
uint32_t CImageSensor::IsUpdateAllowed(eImageSensorUpdateType, bool) { return 1; }

// Converts the time to main clock cycles, the unit it hands to ExposureUpdate: 10,000 µs at 24 MHz
// are 240,000 cycles. The division truncates, and with the main clock at 0 the exposure is 0.
uint32_t CImageSensor::ExposureTimeUpdate(unsigned int microseconds) {
  // The product reaches 2.4e11 and more: taken in 64 bits, the cycles saturate at 32.
  const uint64_t cycles = mainClock * microseconds / kMicrosecondsPerSecond;
  return ExposureUpdate(base::SaturateCast<unsigned int>(cycles));
}

uint32_t CImageSensor::FineIntegrationGet(unsigned int) const { return 0; }
uint32_t CImageSensor::coarseIntLinesMinGet(unsigned int) const { return 1; }
uint32_t CImageSensor::ExposureUpdate(unsigned int exposure, unsigned int) {
  return ExposureUpdate(exposure);
}
// Passes on the frame length and the exposure; the unnamed arguments are dropped.
uint32_t CImageSensor::ExposureWithTotalVUpdate(unsigned int totalV, unsigned int,
                                                unsigned int exposure, unsigned int) {
  return ExposureWithTotalVUpdate(totalV, exposure);
}

// Frame geometry and timing.
uint32_t CImageSensor::TotalVSizeSet(unsigned int lines, unsigned int) {
  return TotalVSizeSet(lines);
}
uint32_t CImageSensor::TotalVSizeGet() { return totalV; }
uint32_t CImageSensor::TotalHSizeGet() { return totalH; }
uint32_t CImageSensor::TotalHSizeSPDGet() const { return 0; }
uint32_t CImageSensor::ExposureMarginGet() { return exposureMargin; }
uint32_t CImageSensor::OffsetForSifrRDHeightGet() const { return 0; }
float CImageSensor::LineTimeGet() { return lineTime; }
// Follows the live totalV, so a longer frame shows here at once: 2,000 lines of 10 µs take 20,000
// µs.
float CImageSensor::FrameTimeGet() { return static_cast<float>(totalV) * lineTime; }

// Uses the mode's own frameLength instead of the live totalV, so stretching the frame does not
// change the result. It is 0 without a current mode.
float CImageSensor::MinFrameTimeGet() const {
  const sCImageSensorConfig* config = CurrentConfig();
  return config != nullptr ? static_cast<float>(config->frameLength) * lineTime : 0.0F;
}

float CImageSensor::ReadOutTimeGet() const {
  const sCImageSensorConfig* config = CurrentConfig();
  return config != nullptr ? static_cast<float>(config->height) * lineTime : 0.0F;
}

// The same frameLength as in MinFrameTimeGet, but in lines.
uint32_t CImageSensor::GetMinVSizeForBracketing() {
  const sCImageSensorConfig* config = CurrentConfig();
  return config != nullptr ? config->frameLength : 0;
}

// Rounds down to whole lines of totalH, with one line as the minimum. For a totalH of 1,000, a
// shutter of 2,500 gives 2,000 and one of 400 gives 1,000. The zero test must stay first, as the
// remainder below divides by the line length.
uint32_t CImageSensor::SensorShutterValueQuery(unsigned int shutter) {
  const uint32_t line = totalH;
  if (line == 0) return 0;
  if (shutter < line) return line;
  return shutter - shutter % line;
}

// Either pointer may be null. Offsets of an unknown configuration are written as 0, and
// kCurrentConfig selects the current mode.
void CImageSensor::ReadOutOffsetGet(unsigned short* x, unsigned short* y, unsigned long config) {
  const sCImageSensorConfig* mode = ConfigOrCurrent(config);
  if (x != nullptr) *x = mode != nullptr ? mode->readoutX : 0;
  if (y != nullptr) *y = mode != nullptr ? mode->readoutY : 0;
}

// Spaces the grid evenly with both ends included: 5 columns from 0 to 100 lie at 0, 25, 50, 75 and
// 100. `x` must hold `columns` values and `y` must hold `rows`; if either pointer is null, neither
// array is written.
void CImageSensor::PerModuleComputeUniformLSCGridPos(unsigned char columns, unsigned char rows,
                                                     float x0, float x1, float y0, float y1,
                                                     float* x, float* y) {
  if (x == nullptr || y == nullptr) return;
  // A single column (row) has no span to divide: it lies at the start.
  for (unsigned i = 0; i < columns; ++i) {
    x[i] =
        columns > 1 ? x0 + static_cast<float>(i) * (x1 - x0) / static_cast<float>(columns - 1) : x0;
  }
  for (unsigned j = 0; j < rows; ++j) {
    y[j] = rows > 1 ? y0 + static_cast<float>(j) * (y1 - y0) / static_cast<float>(rows - 1) : y0;
  }
}

// HDR and the limits of a configuration.
void CImageSensor::UpdateHdrWB(unsigned short first, unsigned short second) {
  // The first value takes the upper half: 0x0100 and 0x0200 pack to 0x01000200.
  hdrWhiteBalance = uint32_t{first} << 16 | second;
}
// While this answer stays 0, UpdateHdrRatio ignores requests and HdrRatioGet reports kUnity; a
// driver with HDR modes has to override it.
uint32_t CImageSensor::IsHDRConfiguration(unsigned int) { return 0; }
uint32_t CImageSensor::IsNonQudraConfiguration(unsigned int) { return 0; }
uint32_t CImageSensor::IsPhotoConfiguration(unsigned int) const { return 0; }

// Stores the request only, clamped to what the raw depth allows: 10 bits limit it to 256 (1.0), 12
// bits to 1,024 (4.0). The status is 0 even when the request is ignored, so it does not tell
// whether the ratio was taken.
uint32_t CImageSensor::UpdateHdrRatio(unsigned short ratio) {
  if (currentConfig < 0 || IsHDRConfiguration(static_cast<unsigned>(currentConfig)) == 0) {
    return 0;
  }
  // A format without raw bits would shift by a negative count: the ratio is left as it was.
  const uint32_t bits = RawBits(CurrentConfig());
  if (bits < kHdrLimitBitsOffset) return 0;
  const uint32_t limit = uint32_t{1} << (bits - kHdrLimitBitsOffset);
  requestedHdrRatio = static_cast<uint16_t>(ratio > limit ? limit : ratio);
  return 0;
}

uint32_t CImageSensor::HDRUpdateDelayGet(unsigned short, unsigned short) { return 0; }
void CImageSensor::HdrRatioActiveSet(unsigned short ratio) { activeHdrRatio = ratio; }

// Reports the ratio given to HdrRatioActiveSet, not the one requested through UpdateHdrRatio, so
// the two can differ until the active one is set.
uint32_t CImageSensor::HdrRatioGet() {
  const bool hdr =
      currentConfig >= 0 && IsHDRConfiguration(static_cast<unsigned>(currentConfig)) != 0;
  return hdr ? activeHdrRatio : kUnity;
}

// 10 raw bits give 1,023. An unknown configuration or a format without raw bits gives 0.
uint32_t CImageSensor::PixelMaxValueGet(unsigned int config) {
  const uint32_t bits = RawBits(ConfigGet(config));
  return bits == 0 ? 0 : (uint32_t{1} << bits) - 1;
}

// The base describes a single exposure, so both white levels are equal. The maximum is returned
// even when `info` is null; an unknown configuration yields 0 for it and for the black level.
uint32_t CImageSensor::HDRConfigGet(unsigned int config, unsigned int, sSensorHDRInfo* info) {
  const uint32_t maximum = PixelMaxValueGet(config);
  if (info == nullptr) return maximum;
  const sCImageSensorConfig* mode = ConfigGet(config);
  *info = {.kind = 0,
           .ratio = kUnity,
           .blackLevel = mode != nullptr ? mode->blackLevel : uint16_t{0},
           .whiteLevel = maximum,
           .secondWhiteLevel = maximum};
  return maximum;
}

void CImageSensor::HDRConfigUpdate(unsigned int) {}

// Binning in one direction is enough for 1.
uint32_t CImageSensor::ConfigBinningModeGet(unsigned int config) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr && (mode->hBinning != 0 || mode->vBinning != 0) ? 1 : 0;
}

uint32_t CImageSensor::MinEITGet(unsigned int config) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr ? mode->minFrameRate : 0;
}

// The longest exposure that fits a frame at the top rate, in µs. maxFrameRate carries 8 fraction
// bits: 30 frames a second are 7,680, and 256,000,000 / 7,680 gives 33,333. A rate of 0 gives 0.
uint32_t CImageSensor::MaxIntegrationTimeGet(unsigned int config) {
  const sCImageSensorConfig* mode = ConfigGet(config);
  return mode != nullptr ? base::DivideOrZero(kIntegrationScale, uint32_t{mode->maxFrameRate}) : 0;
}

int CImageSensor::Info() const {
  int printed = CDeviceDriver::Info();
  // Info is const, the timing queries are the drivers' own.
  auto& self = const_cast<CImageSensor&>(*this);
  const float lineUs = self.LineTimeGet();
  const float frameUs = self.FrameTimeGet();
  const float readOutUs = ReadOutTimeGet();
  // Widened before multiplying, because totalH times totalV can exceed 32 bits. The frame rate
  // comes from the clock and these cycles, while the times above come from lineTime; the printed
  // figures agree only while the driver keeps lineTime in step.
  const uint64_t cyclesPerFrame = uint64_t{totalH} * totalV;
  const float frameRate = cyclesPerFrame == 0
                              ? 0.0F
                              : static_cast<float>(mainClock) / static_cast<float>(cyclesPerFrame);
  printed += InfoPrint("  I2C: %p\n", static_cast<void*>(busController));
  printed += InfoPrint("  Main Clock: %d\n", static_cast<int>(mainClock));
  printed += InfoPrint("  TotalH: %d, microsecondPerHLine (us) %f\n", static_cast<int>(totalH),
                       static_cast<double>(lineUs));
  printed += InfoPrint("  TotalV: %d, OneFrameTime (us) %f\n", static_cast<int>(totalV),
                       static_cast<double>(frameUs));
  printed += InfoPrint("  ReadOutTime (us): %f, VBlank (us) %f \n", static_cast<double>(readOutUs),
                       static_cast<double>(frameUs - readOutUs));
  printed += InfoPrint("  Frame rate %f, Sensor Temperature %d\n", static_cast<double>(frameRate),
                       static_cast<int>(temperature));
  printed += InfoPrint("  NVM data size: %d\n", static_cast<int>(nvmDataSize));
  printed += InfoPrint("  numTestPatterns %d\n", static_cast<int>(self.NumTestPatternsGet()));
  const sCImageSensorModuleInfo& record = *moduleRecord;
  // Pairs each part with its format string, so one loop prints the parts that are present. The
  // entries refer to the record itself and copy nothing.
  const struct {
    const sCImageSensorModuleInfo::Part& part;
    const char* line;
  } kParts[] = {{record.actuator, "  Actuator Id: %d\n"},
                {record.lens, "  Lens Id: %d\n"},
                {record.irFilter, "  IRFilter Id: %d\n"},
                {record.led, "  LED Id: %d\n"},
                {record.focus, "  Focus Id: %d\n"}};
  for (const auto& [part, line] : kParts) {
    if (part.present != 0) printed += InfoPrint(line, static_cast<int>(part.id));
  }
  return printed;
}
