// IMX353: the table-driven queries on its ten modes (defects, thumbnails, non-image data, phase
// detection, digital crop, SIFR), the module information it reports, the high-speed output level
// and the quiet time chosen by mode.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "CImageSensorIMX353";
// Accepts eleven levels, 200, 225 and so on up to 450 mV.
constexpr uint16_t kHsMinMv = 200, kHsMaxMv = 450, kHsStepMv = 25;
constexpr int32_t kDescriptorHeight = 3024;

// Both helpers round down by clearing low bits: Even(3097) gives 3096 and Four(887) gives 884.
uint32_t Even(uint32_t v) { return v & ~1U; }
uint32_t Four(uint32_t v) { return v & ~3U; }

}  // namespace

// Module information.

uint32_t CImageSensorIMX353::InfoGet(sCImageSensorInfo* info) const {
  // The base runs before the null test, so its result is returned even for a null info. The
  // assignments below must follow it, since they replace what it may have written in those fields.
  const uint32_t result = CImageSensorIMX343::InfoGet(info);
  if (info == nullptr) return result;
  info->i2cAddress = kAddress;
  info->driverWords[0] = numConfigs;
  info->driverPair[0] = 0x0178;
  info->driverPair[1] = 0x0100;
  return result;
}

// A null input keeps the calibration already held, but DacFromPFL still runs and its result is
// what the caller gets.
uint32_t CImageSensorIMX353::ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) {
  if (in != nullptr && extBaseCalData != nullptr) *extBaseCalData = *in;
  return DacFromPFL();
}

// Only stores the level in the object. 325 is taken; 330 is off the 25 mV step, so it returns 1
// and leaves the held level alone.
uint32_t CImageSensorIMX353::SensorHsOutputLevelSet(unsigned short mV) {
  if (mV >= kHsMinMv && mV <= kHsMaxMv && mV % kHsStepMv == 0) {
    sensorHsOutputVoltage = mV;
    return 0;
  }
  // 0xFFFF lies above the range, so the test above cannot take it. With no configurator or no
  // second channel record the present level stays, and the call still returns 0.
  if (mV == 0xFFFF) {
    const sChannelConnectivity* record = CSystemConfigurator::instance != nullptr
                                             ? CSystemConfigurator::instance->ConnectivitiesGet(1)
                                             : nullptr;
    if (record != nullptr) sensorHsOutputVoltage = static_cast<uint16_t>(record->hsLevel);
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n",
                   int{sensorHsOutputVoltage});
    return 0;
  }
  CLogger::Print("%s ERROR: LPDP Illegal Set Output Level: %d mV\n", NameGet(), int{mV});
  return 1;
}

// Geometry.

uint32_t CImageSensorIMX353::IsSifrOnGet(unsigned long mode) const {
  return mode == imx353::kSifrMode ? 1 : 0;
}

// Works on currentConfig, which may be negative, hence the signed comparison. The table and its
// count both come from virtual calls and must agree in a derived class. Outside the table the crop
// is reported as 0, 0.
void CImageSensorIMX353::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  const int mode = currentConfig;
  unsigned short cropX = 0;
  unsigned short cropY = 0;
  if (mode >= 0 && mode < static_cast<int>(ModeCount())) {
    cropX = ReadoutWindowTable()[mode].cropX;
    cropY = ReadoutWindowTable()[mode].cropY;
  } else {
    VRN_ERROR("Sensor readout info not available (confg = %d)!", mode);
  }
  if (x != nullptr) *x = cropX;
  if (y != nullptr) *y = cropY;
}

// The divisors are written even when no size is wanted; the size needs both of its pointers.
void CImageSensorIMX353::ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv,
                                      unsigned long* width, unsigned long* height) {
  if (hDiv != nullptr) *hDiv = thumbnailHDiv;
  if (vDiv != nullptr) *vDiv = thumbnailVDiv;
  if (width == nullptr || height == nullptr) return;
  ThumbnailSizeOf(ConfigGet(mode), width, height);
}

uint32_t CImageSensorIMX353::NonImageDataMaxSizeGet(unsigned int mode) const {
  if (IsSifrOnGet(mode) == 0) return 0;
  const sCImageSensorConfig* record = ConfigGet(mode);
  if (record == nullptr) return 0;
  const uint32_t w = base::DivideOrZero(uint32_t{record->width}, uint32_t{thumbnailHDiv});
  const uint32_t h = base::DivideOrZero(uint32_t{record->height}, uint32_t{thumbnailVDiv});
  // Each side is rounded down to even before multiplying. With both divisors at 8, a 4032 by 3024
  // record gives 504 * 378 * 2 = 381024.
  return (w & 0xFFFE) * (h & 0xFFFE) * 2;
}

void CImageSensorIMX353::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  CImageSensorIMX343::PDAFInfoGet(mode, sensor);
  if (sensor == nullptr) return;
  const int32_t limit = pdafDescriptor != nullptr ? pdafDescriptor->sizeY : kDescriptorHeight;
  // The base must have filled the height first. With a limit of 3024, a height of 6048 becomes
  // 3024, while 3024 itself is left as it is.
  if (sensor->height > limit) sensor->height /= 2;
}

// Defects.

sensor_kit::DefectWindow CImageSensorIMX353::DefectWindowFor(unsigned int mode) const {
  // The caller must already have checked that mode is below ModeCount() and that ConfigGet(mode)
  // is not null, as StaticDefectTableGet does.
  const sCImageSensorConfig& record = *ConfigGet(mode);
  const imx343::ReadoutWindow& window = ReadoutWindowTable()[mode];
  return sensor_kit::DefectWindow{.originX = window.xStart,
                                  .originY = window.yStart,
                                  .foldX = record.hBinning != 0,
                                  .foldY = record.vBinning != 0,
                                  .cropX = window.cropX,
                                  .cropY = window.cropY,
                                  .width = record.width,
                                  .height = record.height};
}

void CImageSensorIMX353::StaticDefectTableGet(unsigned int mode,
                                              sCImageSensorStaticDefecTableInfo* info,
                                              unsigned int* count, sCIspStaticDPCData* data) const {
  // This test guards DefectWindowFor. On the empty result, info is reset and the count is 0, but
  // data is left untouched.
  if (mode >= ModeCount() || ConfigGet(mode) == nullptr || defects.Count() == 0) {
    if (info != nullptr) *info = sCImageSensorStaticDefecTableInfo{};
    if (count != nullptr) *count = 0;
    return;
  }
  const sensor_kit::DefectWindow window = DefectWindowFor(mode);
  if (info != nullptr) {
    (void)sensor_kit::PackStaticDefects(defects, window, packedDefects, info);
    sensor_kit::WriteBackStaticDefects(*info);
  }
  if (data != nullptr) {
    (void)sensor_kit::StaticDefectRecords(defects, window, data, defects.Count());
  }
  // Output only: the value the caller had in *count is not read as a limit on data.
  if (count != nullptr) *count = sensor_kit::CountStaticDefects(defects, window);
}

// Quiet time.

void CImageSensorIMX353::SifrQuietTimes(uint32_t d) {
  // A negative currentConfig becomes a huge unsigned value here and so counts as SIFR off.
  const bool sifr = IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0;
  if (sifr && sifrSkipValue != 0) {
    // For d = 3023 and a SIFR frame length of 2000, Q2 is 5144 and Q3 is 1872.
    quietTimes[2] = Even(d + sifrFrameLength + 121);
    quietTimes[3] = Even(sifrFrameLength - 128);
  } else {
    quietTimes[2] = 4;
    quietTimes[3] = 4;
  }
}

// Only computes and marks the values pending; UpdateQuietTime sends them. On a dummy bus it
// changes nothing.
uint32_t CImageSensorIMX353::ComputeQuietTime(unsigned int lines, bool) {
  if (busController->IsDummy()) return 0;
  const uint32_t d = lines - 1;
  // Kept so that UpdateSifrQuietTime can redo Q2 and Q3 without being given the line count.
  quietLines = d;
  switch (currentConfig) {
    case 0:
    case 1:
    case 2:
      quietTimes[0] = Even(d + 73);
      quietTimes[2] = quietTimes[3] = 4;
      break;
    case 3:
    case 4:
      // These modes count half the lines: 1512 lines give d = 1511, then 755 + 132 = 887, rounded
      // down to 884.
      quietTimes[0] = Four((d >> 1) + 132);
      quietTimes[2] = quietTimes[3] = 4;
      break;
    case 5:
      quietTimes[0] = Four(d + 140);
      quietTimes[2] = quietTimes[3] = 4;
      break;
    // Modes 6 and up, and any value outside the table, land here. This is the one branch that asks
    // whether SIFR runs.
    default:
      quietTimes[0] = Even(d + 89);
      SifrQuietTimes(d);
      break;
  }
  quietTimes[1] = 4;
  quietTimePending = 1;
  return 0;
}

// Leaves Q0 and Q1 as last computed. It relies on an earlier ComputeQuietTime for the line count;
// until then quietLines is 0.
void CImageSensorIMX353::UpdateSifrQuietTime() {
  SifrQuietTimes(quietLines);
  quietTimePending = 1;
}

void CImageSensorIMX353::UpdateQuietTime() {
  if (quietTimePending == 0) return;
  // The order must match the indexes of quietTimes, because the loop pairs them by position.
  const uint16_t registers[4] = {imx343::reg::kQuietTime0, imx343::reg::kQuietTime1,
                                 imx343::reg::kQuietTime2, imx343::reg::kQuietTime3};
  for (size_t i = 0; i < 4; ++i) (void)TripleBytesUpdateQueue(registers[i], quietTimes[i]);
  (void)SendNow();
  // Cleared once the values are sent, so another call sends nothing until a new computation sets
  // the flag again.
  quietTimePending = 0;
}
