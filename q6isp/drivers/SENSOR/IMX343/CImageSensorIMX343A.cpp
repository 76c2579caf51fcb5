// The IMX343A: the IMX343 driver with its own probe and log texts, HZ modules only, the 4224 x
// 6048 SIFR mode 6 and the four-register quiet time.
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343A.h"

#include "q6isp/bases/probe_tables.h"
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

// Adapts the family driver by replacing its probe, its tables and a few calculations, while the
// base keeps the register and bus work. The probe powers the rails, checks identity and module
// memory, and hands back a driver that is still powered. From then on the overridden table
// accessors choose the geometry by silicon generation and pixel-frequency index. Quiet times take
// two steps: they are computed into shared fields and marked pending, then queued and sent
// together.
constexpr char kLogSource[] = "IMX343ARegSetting";
constexpr uint8_t kProjectHZ = 25;
constexpr uint8_t kProjectHZOld = 14;

/// Rounds down to an even number, or to a multiple of 4.
uint32_t Even(uint32_t v) { return v & ~1U; }
uint32_t Four(uint32_t v) { return v & ~3U; }

}  // namespace

CImageSensor* CImageSensorIMX343A::IsAttached(CSMBusController* bus, const char* name,
                                              CObject* parent,
                                              const sSensorModuleDeviceData* module, unsigned char,
                                              unsigned long powerDeviceId) {
  // A null module or an expected id of 0 accepts this chip; a mismatch returns before any rail is
  // switched on.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx343::kChipId) {
    return nullptr;
  }
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerOnSequence(&rails);
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx343::kAddress, imx343::reg::kIdentity, id, 2)) {
    PowerOffSequence(&rails);
    return nullptr;
  }
  // The memory check runs only once both identity bytes match. Success leaves the rails on for the
  // new driver, while each failure after power-up runs the power-off sequence.
  if (id[0] == imx343::kIdentityHigh && id[1] == imx343::kIdentityLow &&
      CImageSensorIMX343::NVMDataAccessible(imx343::kAddress, bus)) {
    CLogger::Print("*** Identified IMX343A\n");
    auto* driver = new CImageSensorIMX343A(name, parent, bus, module);
    driver->PowerDeviceIdSet(powerDeviceId);
    driver->PowerRailUpdate(&rails);
    return driver;
  }
  CLogger::Print("343A detect failed: 0x%x 0x%x\n", unsigned{id[0]}, unsigned{id[1]});
  PowerOffSequence(&rails);
  return nullptr;
}

CImageSensorIMX343A::CImageSensorIMX343A(const char* name, CObject* parent, CSMBusController* bus,
                                         const sSensorModuleDeviceData* module)
    : CImageSensorIMX343(name, parent, bus, module, false) {
  // Set after the base constructor has run, so these replace the family's 16 x 12 divisors.
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
}

CImageSensorIMX343A::~CImageSensorIMX343A() = default;

// Below generation 2 the index is ignored, as there is one table. Otherwise 1 picks table A and
// every other index picks B.
const sCImageSensorConfig* CImageSensorIMX343A::ConfigTable(unsigned long pixelIndex) const {
  if (generation < 2) return imx343::kConfigC_343A;
  return pixelIndex == 1 ? imx343::kConfigA_343A : imx343::kConfigB_343A;
}

const imx343::ReadoutWindow* CImageSensorIMX343A::ReadoutWindowTable() const {
  return imx343::kReadoutWindows_343A;
}

uint32_t CImageSensorIMX343A::IsSifrOnGet(unsigned long mode) const { return mode == 6 ? 1 : 0; }

uint32_t CImageSensorIMX343A::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  // The module code is read from the NVM image, so that must be loaded first. It is byte 34 in the
  // new layout and byte 1 in the old one, and only the old layout also accepts 14.
  const bool hz =
      newLayout != 0 ? nvm[34] == kProjectHZ : nvm[1] == kProjectHZ || nvm[1] == kProjectHZOld;
  if (hz) {
    SendRegisterSets(mode);
  } else {
    // No register lists are sent for another module, yet the common tail still runs and the method
    // returns 0. Only the low byte of the level reaches the registers: 528 is 0x210, so 0x10.
    VRN_ERROR("Invalid module ID for IMX343A\n");
    lpdpTransmitterLevel = 528;
    lpdpTransmitter525 = 1;
    lpdpTransmitter550 = 1;
  }
  InitSettingsTail();
  // Copied after the tail, which does the read-backs; earlier it would hold the previous
  // initialisation's value.
  firstReadoutLine = readoutStart;
  return 0;
}

uint32_t CImageSensorIMX343A::ModuleInfoGet() {
  (void)CImageSensorIMX343::ModuleInfoGet();
  // Set after the base call so that these values stand. The frequency count matches ConfigTable,
  // which has one table below generation 2 and two from there on.
  numConfigs = imx343::kModes;
  pixelFrequency.count = generation < 2 ? 1 : 2;
  return 0;
}

void CImageSensorIMX343A::ThumbnailGet(unsigned int, unsigned int* hDiv, unsigned int* vDiv,
                                       unsigned long* width, unsigned long* height) {
  // The mode argument is ignored in favour of the current one; a negative mode, or one of 9 and
  // above, falls back to record 0. A zero divisor yields size 0, and null outputs are skipped.
  const int mode = currentConfig < 0 ? 0 : currentConfig;
  const sCImageSensorConfig& geometry = GeometryTable()[mode < 9 ? mode : 0];
  if (hDiv != nullptr) *hDiv = thumbnailHDiv;
  if (vDiv != nullptr) *vDiv = thumbnailVDiv;
  if (width != nullptr) {
    *width = thumbnailHDiv == 0 ? 0 : geometry.width / thumbnailHDiv;
  }
  if (height != nullptr) {
    *height = thumbnailVDiv == 0 ? 0 : geometry.height / thumbnailVDiv;
  }
}

void CImageSensorIMX343A::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  CImageSensorIMX343::PDAFInfoGet(mode, sensor);
  // The base fills in the height first, so halving has to come second: 6048 would become 3024.
  if (sensor != nullptr && IsSifrOnGet(mode) != 0) sensor->height /= 2;
}

uint32_t CImageSensorIMX343A::ComputeQuietTime(unsigned int lines, bool) {
  // A dummy bus leaves the stored times and the pending flag untouched.
  if (busController->IsDummy()) return 0;
  // Needs at least one line, because the unsigned subtraction wraps at 0.
  const uint32_t d = lines - 1;
  unsigned int binning = 0;
  BinningModeSupportGet(static_cast<unsigned int>(currentConfig), &binning);
  const bool sifr = IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0;
  uint32_t q0 = 0, q2 = 4, q3 = 4;
  // Binning is tested before the mode number, so it wins in modes 4 and 5 too. For 1170 lines, d
  // is 1169 and (584 + 132) gives 716, already a multiple of 4.
  if (binning != 0) {
    q0 = Four((d >> 1) + 132);
  } else if (currentConfig == 4 || currentConfig == 5) {
    q0 = Four(d + 140);
  } else if (sifr && sifrSkipValue == 0) {
    q0 = Even(d + 89);
  } else if (sifr) {
    q0 = Even(d + 89);
    q2 = Even(d + sifrFrameLength + 121);
    // The SIFR frame length must be at least 128 here, since this subtraction is unsigned too.
    q3 = Even(sifrFrameLength - 128);
  } else {
    q0 = Even(d + 73);
  }
  quietTimes[0] = q0;
  quietTimes[1] = 4;
  quietTimes[2] = q2;
  quietTimes[3] = q3;
  quietTimePending = 1;
  return 0;
}

void CImageSensorIMX343A::UpdateQuietTime() {
  if (quietTimePending == 0) return;
  (void)ComputeQuietTime(readoutHeight, false);
  const uint16_t registers[4] = {imx343::reg::kQuietTime0, imx343::reg::kQuietTime1,
                                 imx343::reg::kQuietTime2, imx343::reg::kQuietTime3};
  for (size_t i = 0; i < 4; ++i) (void)TripleBytesUpdateQueue(registers[i], quietTimes[i]);
  (void)SendNow();
  // Cleared last because ComputeQuietTime sets the flag again; clearing it earlier would cause a
  // resend on every call.
  quietTimePending = 0;
}

// Pairs the probe with the family's tuning class; the null row closes the list, so new probes go
// before it.
const sSensorProbeRow _sensorArrayT8QWide[2] = {
    {CImageSensorIMX343A::IsAttached, CSensorTuningParamIMX343::Create},
    {nullptr, nullptr},
};
