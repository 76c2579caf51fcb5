// The stabiliser package's calibration steps: a channel's lens control driver made on an AD5844
// (focus and stabiliser on one chip) as the lens controller will make it, and its plant
// identification run and read back, with what it measured and transformed.
#include <bit>
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/LensCtrlDrv/tilvar_plant_estimate.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_lens.h"
#include "vrn/os/os.h"

namespace {

/// The module's sensor as lens control sees it: the module's calibration records, its serial
/// number and a temperature, on a simulated sensor's timing.
class CModuleSensor final : public CImageSensorSimulated {
 public:
  static constexpr char kSerial[] = "ST0123456789ABCDE";
  static constexpr float kTemperature = 31.5f;

  explicit CModuleSensor(CObject* parent)
      : CImageSensorSimulated("ModuleSensor0", parent, false, ModeTable(672, 512)) {}
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t OisCalDataGet(q6isp::sOisCalData* record) override {
    *record = Reference();
    return 0;
  }
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override {
    *record = drv_test::FocusCalibration();
    return 0;
  }
  uint32_t InfoGet(sCImageSensorInfo* info) const override {
    const uint32_t result = CImageSensorSimulated::InfoGet(info);
    std::memcpy(info->module.serialNumber, kSerial, sizeof kSerial);
    return result;
  }
  float SensorTemperatureReadGet() override { return kTemperature; }

 private:
  static q6isp::sOisCalData Reference();
};

CModuleSensor* sensor = nullptr;
CAutoFocusAD5844* device = nullptr;
CLensCtrlDrv* driver = nullptr;
bool madeByController = false;  ///< The driver is the lens controller's channel 0.
sLCTlrIdentCalibration identification{};
sLCTlrEndStopCalibration endStops{};
sLCApsTlrIntrCalibration intrinsic{};

CLensControllerQ8& Lens() {
  return *static_cast<CLensControllerQ8*>(
      lens_motion::LensMotionGraph::Filter("FlowQ8LensController"));
}

/// The chip's driver on bus `bus` at the chip's own address, as a probe finds it (the board's
/// supply plays no part here), and the module's sensor.
void MakeDevices(uint64_t bus) {
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  device = new CAutoFocusAD5844("AFDrv0", nullptr, controller, 0x3C, false);
  device->TemperatureSet(25.0f);
  sensor = new CModuleSensor(lens_motion::Graph());
}

/// a: bus. The chip's driver on that bus and channel 0's lens control driver on it, made here
/// apart from the lens controller so that only the harness runs its loop step; its handle.
uint64_t DriverStep(uint64_t bus, uint64_t, uint64_t) {
  // The lens controller's channel keeps what it was given.
  if (!madeByController) {
    delete driver;
    delete device;
    delete sensor;
  }
  madeByController = false;
  MakeDevices(bus);
  driver = new CLensCtrlDrv("LensCtrlDrv0", lens_motion::Graph(), device, device, sensor, nullptr,
                            {os::AcquireSemaphore(), os::AcquireSemaphore()}, 0, 0, nullptr);
  return driver->HandleGet();
}

/// a: bus. The chip's driver on that bus handed to the lens controller for channel 0, as the
/// channel controller sets the channel up; the lens control driver it made, by handle.
uint64_t ControllerDriverStep(uint64_t bus, uint64_t, uint64_t) {
  MakeDevices(bus);
  (void)Lens().SetupLensDeviceByChannel(0, device, device, sensor, nullptr);
  driver = Lens().LensCtrlDrvGet(0);
  madeByController = true;
  return driver != nullptr ? driver->HandleGet() : 0;
}

/// Code 49 through the lens controller, on its task: the result's failure flags.
uint64_t IdentStep(uint64_t, uint64_t, uint64_t) {
  identification = {};
  (void)Lens().TlrIdentCalibration(0, &identification);
  return identification.failureFlags;
}

/// The 32-bit word at byte `offset` of a record of `size` bytes; 0 past its end.
uint64_t WordAt(const void* record, size_t size, uint64_t offset) {
  uint32_t word = 0;
  if (offset + sizeof word <= size) {
    std::memcpy(&word, static_cast<const uint8_t*>(record) + offset, sizeof word);
  }
  return word;
}

/// a: byte offset. The result's 32-bit word there.
uint64_t IdentWordStep(uint64_t offset, uint64_t, uint64_t) {
  return WordAt(&identification, sizeof identification, offset);
}

q6isp::sOisCalData CModuleSensor::Reference() {
  q6isp::sOisCalData cal = drv_test::StabiliserCalibration();
  const float plant[4] = {80, 80, 8, 8};
  for (int i = 0; i < 4; ++i) cal.plantParam[i] = plant[i];
  return cal;
}

const tilvar_plant::Spectrum& Spectrum(uint64_t axis) {
  return driver->TilvarPlantCaptureGet()->spectrum[axis & 1];
}

/// a: axis, b: bin 0-40, c: 0 Re, 1 Im. The bin as the bits of its double.
uint64_t BinStep(uint64_t axis, uint64_t m, uint64_t part) {
  const tilvar_plant::Spectrum& s = Spectrum(axis);
  return std::bit_cast<uint64_t>(part == 0 ? s.re[m % tilvar_plant::kBins]
                                           : s.im[m % tilvar_plant::kBins]);
}

/// a: axis, b: n. h[n] as the bits of its float; with n = 398 the first bin.
uint64_t ImpulseStep(uint64_t axis, uint64_t n, uint64_t) {
  const tilvar_plant::Spectrum& s = Spectrum(axis);
  if (n >= tilvar_plant::kImpulse) return static_cast<uint32_t>(s.firstBin);
  return std::bit_cast<uint32_t>(s.h[n]);
}

/// a: acceleration along x in thousandths of a g. One motion record that the next shake check
/// examines.
uint64_t ShakeStep(uint64_t milliG, uint64_t, uint64_t) {
  sMotionDataMeta record{};
  record.packType = kMotionPackDecoded;
  record.acceleration[0] = static_cast<float>(static_cast<int64_t>(milliG)) / 1000.0f;
  return static_cast<uint64_t>(CMotionService::instance->AddMotionData(record));
}

/// Code 55 through the lens controller: the result's failure flags.
uint64_t EndStopStep(uint64_t, uint64_t, uint64_t) {
  endStops = {};
  (void)Lens().TlrEndStopCalibration(0, &endStops);
  return endStops.failureFlags;
}

/// a: byte offset. The end-stop result's 32-bit word there.
uint64_t EndStopWordStep(uint64_t offset, uint64_t, uint64_t) {
  return WordAt(&endStops, sizeof endStops, offset);
}

/// Code 53 through the lens controller: the result's failure flags.
uint64_t IntrinsicStep(uint64_t, uint64_t, uint64_t) {
  intrinsic = {};
  (void)Lens().ApsTlrIntrCalibration(0, &intrinsic);
  return intrinsic.failureFlags;
}

/// a: byte offset. The intrinsic result's 32-bit word there.
uint64_t IntrinsicWordStep(uint64_t offset, uint64_t, uint64_t) {
  return WordAt(&intrinsic, sizeof intrinsic, offset);
}

/// a: steps, b: stabiliser mode. Every millisecond a read of the chip's sensors and the combined
/// loop step on it, as the lens controller's task runs the step on each completed read; the
/// driver's position reading afterwards (x in the low word).
uint64_t LoopStep(uint64_t steps, uint64_t mode, uint64_t) {
  driver->OisModeSet(static_cast<uint32_t>(mode));
  for (uint64_t n = 0; n < steps; ++n) {
    os::Sleep(1);
    int16_t hall[4];
    (void)device->OisGetRawSensorMeasurement(&hall[0], &hall[1], true, &hall[2], &hall[3]);
    driver->I2CEventApsOis(nullptr, 0);
  }
  int x = 0;
  int y = 0;
  (void)device->OisGetPosition(&x, &y, false);
  return uint64_t{static_cast<uint32_t>(y)} << 32 | static_cast<uint32_t>(x);
}

/// a: x, b: y (1/256 µm, two's complement in the low 32 bits). The stabiliser commanded there
/// directly, as the host's raw position request does in the manual mode.
uint64_t MoveStep(uint64_t x, uint64_t y, uint64_t) {
  int applied[2];
  return static_cast<uint64_t>(device->OisMoveToPosition(
      static_cast<int32_t>(x), static_cast<int32_t>(y), &applied[0], &applied[1]));
}

/// The host record the last frame was reported into: the stabiliser statistics at
/// kStatsAt and the top section at kTopAt.
constexpr size_t kStatsAt = 1024;
constexpr size_t kTopAt = 2048;
std::byte hostRecord[4096];

/// a: 0 a frame starts, 1 its readout ends: the driver latches the frame and reports it into the
/// host record.
uint64_t FrameStep(uint64_t end, uint64_t, uint64_t) {
  if (end == 0) {
    driver->NewFrame(nullptr);
    return 0;
  }
  std::memset(hostRecord, 0, sizeof hostRecord);
  auto& header = *reinterpret_cast<q6isp::wire::sCIspMetaDataShared*>(hostRecord);
  header.sectionOffset[q6isp::wire::kSectionOisStats] = kStatsAt;
  header.sectionOffset[q6isp::wire::kSectionInput] = kTopAt;
  driver->ProcessRVSync();
  driver->ProcessFVSync();
  return static_cast<uint64_t>(driver->UpdateHostMetaData(&header, 0, sizeof hostRecord));
}

/// a: 0 the statistics section, 1 the top section; b: byte offset in it. The 32-bit word there.
uint64_t HostWordStep(uint64_t section, uint64_t offset, uint64_t) {
  return WordAt(hostRecord, sizeof hostRecord, (section == 0 ? kStatsAt : kTopAt) + offset);
}

/// The times the driver entered its safe modes since its recovery.
uint64_t SafeModeStep(uint64_t, uint64_t, uint64_t) { return driver->SafeModeCountGet(); }

constexpr DrvStep kRows[] = {
    {"stptsd", &SafeModeStep},
    {"stpmove", &MoveStep},
    {"stpframe", &FrameStep},
    {"stphword", &HostWordStep},
    {"stploop", &LoopStep},
    {"stpstop", &EndStopStep},
    {"stpsword", &EndStopWordStep},
    {"stpintr", &IntrinsicStep},
    {"stpiword", &IntrinsicWordStep},
    {"stpdrv", &DriverStep},
    {"stplcdrv", &ControllerDriverStep},
    {"stpident", &IdentStep},
    {"stpword", &IdentWordStep},
    {"stpbin", &BinStep},
    {"stph", &ImpulseStep},
    {"stpshake", &ShakeStep},
};

}  // namespace

DRV_STEPS(st_plant, kRows);
