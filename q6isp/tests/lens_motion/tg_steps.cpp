// The stabiliser-target steps: channel 0 of the lens controller "FlowQ8LensController" set up on an
// AD5844 (focus and stabiliser on one chip) whose module gives a focal length of 4.5 mm with no
// temperature drift, with the capture filter's focus state machine as its companion, run through
// the controller's own codes; what the scenario judges is read back through those codes and
// through the stabiliser's host log.
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "q6isp/tests/lens_motion/lc_companion.h"
#include "q6isp/tests/lens_motion/lens_motion_graph.h"
#include "q6isp/wire/host_metadata_lens.h"

namespace {

/// 4.5 mm in the calibration's Q16 millimetres.
constexpr int32_t kFocalLengthQ16 = 294912;

/// The module's sensor as lens control sees it: the module's calibration records with the focal
/// length above and no focal-length temperature coefficient, on a simulated sensor's timing.
class CTargetModuleSensor final : public CImageSensorSimulated {
 public:
  explicit CTargetModuleSensor(CObject* parent)
      : CImageSensorSimulated("TargetSensor0", parent, false, ModeTable(672, 512)) {}
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }
  uint32_t OisCalDataGet(q6isp::sOisCalData* record) override {
    *record = drv_test::StabiliserCalibration();
    return 0;
  }
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override {
    *record = drv_test::FocusCalibration();
    record->EFL = kFocalLengthQ16;
    record->EFL_Model_Temp_COE = 0.0f;
    return 0;
  }
};

CLensControllerQ8& Lens() {
  return *static_cast<CLensControllerQ8*>(
      lens_motion::LensMotionGraph::Filter("FlowQ8LensController"));
}

CAutoFocusAD5844* device = nullptr;

/// a: bus. The chip's driver there, and channel 0 of the lens controller set up on it (code 1)
/// with the stabiliser log switched on; the channel's driver handle, 0 when none was made.
uint64_t SetupStep(uint64_t bus, uint64_t, uint64_t) {
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  device = new CAutoFocusAD5844("TargetAFDrv0", nullptr, controller, 0x3C, false);
  device->TemperatureSet(25.0f);
  auto* sensor = new CTargetModuleSensor(lens_motion::Graph());
  (void)Lens().SetupLensDeviceByChannel(0, device, device, sensor, lens_motion::FocusCompanion());
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(0);
  if (driver == nullptr) return 0;
  Lens().HostMetaDataEnable(0, static_cast<eCISPMetaDataField>(q6isp::wire::kSectionOisLog), true);
  return driver->HandleGet();
}

/// The focal length the stabiliser device reports, mm x 2^16.
uint64_t EflStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(static_cast<int64_t>(device->ApsGetEFL()));
}

/// a: on. Code 61 on channel 0.
uint64_t MotionStep(uint64_t on, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Lens().OisMotionProcessStart(0, on != 0));
}

/// a: mode. Code 10 on channel 0.
uint64_t ModeStep(uint64_t mode, uint64_t, uint64_t) {
  return static_cast<uint64_t>(
      Lens().OisRunModeSet(0, static_cast<eLCOpticalImageStabilizationMode>(mode)));
}

/// Code 13 on channel 0: the measured position, x in the low word and y in the high one.
uint64_t PositionStep(uint64_t, uint64_t, uint64_t) {
  sLCOisPosition position{};
  (void)Lens().OisPositionGet(0, &position);
  return uint64_t{static_cast<uint32_t>(position.y)} << 32 | static_cast<uint32_t>(position.x);
}

/// The stabiliser log of channel 0 delivered into a host record whose directory holds only it, cut
/// at now. The newest delivered step's target (x low, y high); the count of steps delivered in
/// `delivered`, read by the next call with a = 1.
uint64_t LogStep(uint64_t what, uint64_t, uint64_t) {
  struct Record {
    sCIspMetaDataShared header;
    q6isp::wire::sOisLogSection log;
  };
  static Record record;
  static uint64_t delivered = 0;
  if (what == 1) return delivered;
  std::memset(&record, 0, sizeof record);
  record.header.sectionOffset[q6isp::wire::kSectionOisLog] = offsetof(Record, log);
  CLensCtrlDrv* driver = Lens().LensCtrlDrvGet(0);
  if (driver == nullptr) return ~0ull;
  (void)driver->UpdateHostMetaData(&record.header, IspTimeCodeGet(), sizeof record);
  delivered = record.log.count;
  if (delivered == 0) return ~0ull;
  const q6isp::wire::sOisLogSample& newest = record.log.samples[delivered - 1];
  return uint64_t{static_cast<uint32_t>(int32_t{newest.targetY})} << 32 |
         static_cast<uint32_t>(int32_t{newest.targetX});
}

constexpr DrvStep kRows[] = {
    {"tgsetup", &SetupStep}, {"tgefl", &EflStep},      {"tgmotion", &MotionStep},
    {"tgmode", &ModeStep},   {"tgpos", &PositionStep}, {"tglog", &LogStep},
};

}  // namespace

DRV_STEPS(tg, kRows);
