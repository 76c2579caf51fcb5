// Steps over the IMX514: the probe on a bus, a mode set as the configurator would, the readout
// window, exposure, gain, black levels, test patterns, the AUX window and the debug functions.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CObject.h"

namespace {

CImageSensorIMX514* sensor = nullptr;

/// a: bus, b: camera position (its rails), c: expected sensor id (0: any). 1 when a driver was
/// made.
uint64_t ProbeStep(uint64_t bus, uint64_t position, uint64_t expected) {
  delete sensor;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  const sSensorModuleDeviceData module{
      .expectedSensorId = static_cast<uint32_t>(expected), .nvmImageBytes = 0, .nvmImage = nullptr};
  CImageSensor* found = CImageSensorIMX514::IsAttached(
      controller, "IMX514", CRoot::Instance(), expected != 0 ? &module : nullptr,
      static_cast<unsigned char>(position), static_cast<unsigned long>(position));
  sensor = static_cast<CImageSensorIMX514*>(found);
  return sensor != nullptr ? 1 : 0;
}

uint64_t DeleteStep(uint64_t, uint64_t, uint64_t) {
  delete sensor;
  sensor = nullptr;
  return 0;
}

/// Variant (0 YB, 1 UW) << 8 | fuse type; bit 16: boot required; bit 24: a host's readout
/// window supported.
uint64_t IdentityStep(uint64_t, uint64_t, uint64_t) {
  return uint64_t{sensor->IsReadOutWindowSupported()} << 24 |
         uint64_t{sensor->IsBootRequired()} << 16 |
         uint64_t{static_cast<uint8_t>(sensor->ModuleVariant())} << 8 | sensor->FuseType();
}

uint64_t ConfigStep(uint64_t mode, uint64_t, uint64_t) { return sensor->ConfigSet(mode); }

/// a: crop, b: start << 16 | end, c: exact.
uint64_t ReadoutStep(uint64_t crop, uint64_t window, uint64_t exact) {
  sensor->ReadOutSizeSet(crop != 0, 0, 0, static_cast<unsigned short>(window >> 16),
                         static_cast<unsigned short>(window), exact != 0);
  return 0;
}

/// a: frame length, b: second start << 32 | first exposure, c: second exposure (clocks).
uint64_t ExposureStep(uint64_t totalV, uint64_t packed, uint64_t second) {
  return sensor->ExposureWithTotalVUpdate(
      static_cast<unsigned>(totalV), static_cast<unsigned>(packed >> 32),
      static_cast<unsigned>(packed), static_cast<unsigned>(second));
}

/// a: frame length, b: exposure (clocks): the two-argument form.
uint64_t ExposureTwoStep(uint64_t totalV, uint64_t exposure, uint64_t) {
  return sensor->ExposureWithTotalVUpdate(static_cast<unsigned>(totalV),
                                          static_cast<unsigned>(exposure));
}

/// a: 8.8 gain. The code << 16 | the gain it achieves.
uint64_t GainQueryStep(uint64_t gain, uint64_t, uint64_t) {
  unsigned short g = static_cast<unsigned short>(gain);
  const uint32_t code = sensor->SensorAnalogGainQuery(g);
  return uint64_t{code} << 16 | g;
}

/// a: which (0 the averages, 1 the EVM averages), b: debug level. The five values, each
/// offset by 128, one a byte (index 0 lowest).
uint64_t BlackStep(uint64_t which, uint64_t level, uint64_t) {
  (void)sensor->DbgLevelSet(static_cast<int>(level));
  int a[5] = {};
  int b[5] = {};
  if (which == 0) {
    sensor->ReadBlackLevel(a, b, true, true, false);
  } else {
    sensor->ReadEVMBlackLevel(a, true, true);
  }
  uint64_t packed = 0;
  for (int i = 4; i >= 0; --i) packed = packed << 8 | static_cast<uint8_t>(a[i] + 128);
  return packed;
}

/// a: pattern, b: enable.
uint64_t PatternStep(uint64_t pattern, uint64_t enable, uint64_t) {
  sensor->TestPatternSet(static_cast<unsigned>(pattern), enable != 0);
  return 0;
}

/// a: bytes of an AUX read. Its result.
uint64_t AuxStep(uint64_t length, uint64_t, uint64_t) {
  uint8_t data[16] = {};
  return sensor->LPDPAuxRead(0x00202, static_cast<uint8_t>(length), data);
}

uint64_t SpecialStep(uint64_t function, uint64_t, uint64_t) {
  return sensor->SpecialFn(function, 0, 0, 0);
}

/// a: mode. Fine integration << 32 | the longest exposure in µs.
uint64_t LimitsStep(uint64_t mode, uint64_t, uint64_t) {
  return uint64_t{sensor->FineIntegrationGet(static_cast<unsigned>(mode))} << 32 |
         sensor->MaxIntegrationTimeGet(static_cast<unsigned>(mode));
}

uint64_t InfoStep(uint64_t, uint64_t, uint64_t) { return sensor->ModuleInfoGet(); }

/// a: 0 the module ids (integrator, lens, IR filter, lens-shading version a byte each), 1 the
/// date (year, month, day a byte each), 2 + i the serial's characters 8i to 8i + 7.
uint64_t ModuleStep(uint64_t which, uint64_t, uint64_t) {
  const sCImageSensorModuleInfo& info = sensor->ModuleRecordGet();
  if (which == 0) {
    return uint64_t{info.config1} | uint64_t{info.lens.id} << 8 | uint64_t{info.irFilter.id} << 16 |
           uint64_t{info.lscVersion} << 24;
  }
  if (which == 1) return uint64_t{info.year} | uint64_t{info.month} << 8 | uint64_t{info.day} << 16;
  uint64_t packed = 0;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned at = 8 * static_cast<unsigned>(which - 2) + i;
    const uint8_t c =
        at < sizeof(info.serialNumber) ? static_cast<uint8_t>(info.serialNumber[at]) : 0;
    packed |= uint64_t{c} << (8 * i);
  }
  return packed;
}

/// valid << 16 | grid byte 13 << 8 | grid byte 0.
uint64_t ShadingStep(uint64_t, uint64_t, uint64_t) {
  uint8_t grid[660] = {};
  uint8_t valid = 0;
  sensor->PerModuleLSCGet(&valid, grid, nullptr, nullptr);
  return uint64_t{valid} << 16 | uint64_t{grid[13]} << 8 | grid[0];
}

/// a: offset, b: length of an NVM read.
uint64_t NvmStep(uint64_t offset, uint64_t length, uint64_t) {
  sensor->NVMDataLoadFromSensor(static_cast<unsigned>(offset), static_cast<unsigned>(length));
  return 0;
}

/// a: mode. The pixel count of its records, and the first record's column << 16 | row << 32.
uint64_t DefectStep(uint64_t mode, uint64_t, uint64_t) {
  static sCIspStaticDPCData records[500];
  unsigned int count = 0;
  sensor->StaticDefectTableGet(static_cast<unsigned>(mode), nullptr, &count, records);
  if (count == 0) return 0;
  return uint64_t{records[0].row} << 32 | uint64_t{records[0].column} << 16 | count;
}

/// The digital crop of the current mode: x << 16 | y.
uint64_t CropStep(uint64_t, uint64_t, uint64_t) {
  unsigned short x = 0xFFFF;
  unsigned short y = 0xFFFF;
  sensor->SensorDigitalCropGet(&x, &y);
  return uint64_t{x} << 16 | y;
}

uBTColorEntry16 Gain(uint64_t value) {
  uBTColorEntry16 gain{};
  gain.channel[0] = static_cast<uint16_t>(value);
  return gain;
}

/// The two-exposure updates. a: 0 analog gains, 1 digital gains, 2 exposures (clocks); b, c:
/// the first and the second.
uint64_t TwoStep(uint64_t which, uint64_t first, uint64_t second) {
  // Through the base's slots, as the capture filters call them.
  CImageSensor& base = *sensor;
  switch (which) {
    case 0:
      return base.AnalogGainUpdate(Gain(first), Gain(second));
    case 1:
      return base.DigitalGainUpdate(Gain(first), Gain(second));
    default:
      return base.ExposureUpdate(static_cast<unsigned>(first), static_cast<unsigned>(second));
  }
}

/// a: the lane-polarity word of camera channel 2's connectivity record. The training's result.
uint64_t LinkStep(uint64_t polarity, uint64_t, uint64_t) {
  static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance)
      ->ConnectivityOf(2)
      .linkFlag = static_cast<uint8_t>(polarity);
  return sensor->FullLinkTraining();
}

/// Dumps the event log; answers the events logged so far.
uint64_t EventsStep(uint64_t, uint64_t, uint64_t) {
  sensor->EventDump();
  return sensor->EventCounterGet();
}

uint64_t StreamStep(uint64_t start, uint64_t, uint64_t) {
  return start != 0 ? sensor->StreamingStart() : sensor->StreamingStop();
}

constexpr DrvStep kSteps[] = {
    {"s514info", InfoStep},        {"s514mod", ModuleStep},     {"s514lsc", ShadingStep},
    {"s514nvm", NvmStep},          {"s514dpc", DefectStep},     {"s514strm", StreamStep},
    {"s514prob", ProbeStep},       {"s514del", DeleteStep},     {"s514id", IdentityStep},
    {"s514cfg", ConfigStep},       {"s514ros", ReadoutStep},    {"s514exp", ExposureStep},
    {"s514exp2", ExposureTwoStep}, {"s514gain", GainQueryStep}, {"s514blk", BlackStep},
    {"s514pat", PatternStep},      {"s514aux", AuxStep},        {"s514fn", SpecialStep},
    {"s514lim", LimitsStep},       {"s514crop", CropStep},      {"s514two", TwoStep},
    {"s514evt", EventsStep},       {"s514link", LinkStep},
};

}  // namespace

DRV_STEPS(imx514, kSteps);
