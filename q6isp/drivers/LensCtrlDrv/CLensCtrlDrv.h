// The lens control driver of one camera channel. It owns the channel's focus device (with its
// absolute position system, APS) and, where the module has one, its stabiliser device, builds
// their models, and runs them from the lens-controller filter's task: a 1 kHz timer event, the
// I2C completions of the devices' position reads, and the two vertical-blank edges of each frame.
//
// One class, one file a concern:
//   CLensCtrlDrv.cpp          object, lifecycle, control tick, frame latch, moves
//   lens_metadata.cpp         frame statistics, host and internal metadata, motion samples
//   lens_script.cpp           test scripts and the property hook
//   CLensCtrlOisDrv.cpp       stabiliser runtime
//   ois_motion_target.cpp     stabiliser targets from motion
//   CLensCtrlApsDrv.cpp ...   the focus movement and position system (its own section below)
//   ... and the calibrations and loop step (their own section below).
//
// Everything runs in the filter's task unless an operation says otherwise, so the fields need no
// lock; `lock` guards only the test-script table, which the host command loads from its own task.
//
// Units: stabiliser positions, targets and limits are s32 in 1/256 um (25,600 = 100 um); APS
// positions use the same x256 scale; time codes are ISP ticks; temperatures degrees Celsius.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/gvs/gvs_math.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/aps_estimator_state.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/aps_recalibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/filters/LensController/lens_calibration_records.h"
#include "q6isp/filters/LensController/lens_commands.h"
#include "q6isp/filters/LensController/lens_driver_records.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/wire/host_metadata_lens.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

class CAutoFocusDevice;
class COisDevice;
class CImageSensor;
class CApsModelDrv;
class COisModelDrv;
class CFSM;
struct sCFSMElem;
namespace fsm {
class Machine;
}
class DegradedOISMode;
struct sMotionDataMeta;
namespace q6isp {
struct sMetaData;
struct sApsCalData;
struct sExtBaseCalData;
}  // namespace q6isp
using q6isp::sApsCalData;
using q6isp::sMetaData;
struct ABWC_WorkerStruct;
struct _sLensCtrlDrvEventHandler;
namespace q6isp::wire {
struct sCIspMetaDataShared;
}
using q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sCIspMotionDataSample;

/// The stabiliser controller selection 0 to 25 (the stabiliser model's).
enum eOpticalImageStabilizatioController : uint32_t;
/// The APS controller selection (the APS model's).
enum eAbsolutePositionSystemController : uint32_t;

/// The camera alignment of a channel; the target conversion is handed it and applies nothing.
struct sLCCameraAlignmentCalInfo {};

/// One compiled line of a lens test script: the type, three positions x 256 and four integers.
struct sLCScriptCmd {
  int32_t f[8];
};
static_assert(sizeof(sLCScriptCmd) == 32);

class CLensCtrlDrv : public CObject {
 public:
  /// {I2C-event semaphore, mode-switch semaphore}; the first goes to the focus device.
  struct Semaphores {
    os::Semaphore i2cEventSem;
    os::Semaphore modeSwitchSem;
  };

  /// How the timer event starts the devices' position reads.
  enum EventMode : uint32_t {
    kEventNone = 0,
    kEventOisOnly = 1,
    kEventApsOnly = 2,
    kEventApsOis = 3,  ///< One combined device serves both.
    kEventPolled = 4,
  };
  /// `oisReadPending` / `apsReadPending`.
  static constexpr uint32_t kReadPending = 1;
  static constexpr uint32_t kReadServed = 2;

  /// Buffer sizes (the host sections' own).
  static constexpr size_t kApsLogBytes = sizeof(q6isp::wire::sApsLogSection);
  static constexpr size_t kOisLogBytes = sizeof(q6isp::wire::sOisLogSection);

  CLensCtrlDrv(const char* name, CObject* parent, CAutoFocusDevice* afDevice, COisDevice* oisDevice,
               CImageSensor* imageSensor, void* companionFsm, Semaphores semaphores,
               uint32_t channel, uint32_t second, _sLensCtrlDrvEventHandler* eventHandler);
  ~CLensCtrlDrv() override;

  // Virtual slots after CObject's destructors, in this order.
  uint64_t SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;
  int Info() const override;
  virtual void I2CEventApsOnly(void* event, unsigned value);
  virtual void I2CEventApsOis(void* event, unsigned value);
  virtual void TimerEvent(void* event, unsigned value);
  virtual void I2CEvent(void* event, unsigned value);
  virtual int PropertyAccess(uint32_t id, uint32_t value, bool write);

  // ---- Object, lifecycle, tick, frame latch and moves (CLensCtrlDrv.cpp) ----

  int Start(bool resume);
  int Stop();
  void Suspend();
  void RecoverFromSafeMode();
  void ProcessFVSync();
  void ProcessRVSync();
  void NewFrame(sMetaData* meta);
  void TemperatureReadout();
  int LensTemperatureGet(int* out);
  void PWMModeset(signed char a, signed char b);
  int EnableAFRingingControlSet(unsigned char enable);
  int EnableAFRingingControlGet(unsigned char* enable);
  void SetPowerRegOffset(unsigned offset) { powerRegOffset = offset; }
  /// `coilCurrent`: the first two in the low word, the third in bits 32 to 47.
  [[nodiscard]] uint64_t getCurret() const;
  void MoveToPosition(sLCCmdMoveToPosition* cmd);
  /// The index of the falling or rising edge of a sweep (10 when none is found).
  int Convolution(float* samples, int count, float scale);
  /// The state of an inner-loop state machine, 0x7FFFFFFF for null.
  [[nodiscard]] uint32_t InnerLoopState(void* fsm) const;

  [[nodiscard]] uint32_t ChannelGet() const { return channel; }
  [[nodiscard]] CAutoFocusDevice* AfDeviceGet() const { return afDevice; }
  [[nodiscard]] COisDevice* OisDeviceGet() const { return oisDevice; }
  [[nodiscard]] CImageSensor* ImageSensorGet() const { return imageSensor; }
  [[nodiscard]] uint32_t SafeModeCountGet() const { return tsdCount; }
  /// The filtered lens temperature that the supply-voltage control reads.
  [[nodiscard]] float LensTemperatureValue() const { return lensTemperature; }

  // ---- Frame metadata and motion samples (lens_metadata.cpp) ----

  void EnableApsMetaData(bool on) { apsLogEnabled = on ? 1 : 0; }
  void EnableApsReducedMetaData(bool on) { apsReducedLogEnabled = on ? 1 : 0; }
  void EnableOisMetaData(bool on) { oisLogEnabled = on ? 1 : 0; }
  void EnableStatsMetaData(bool on) { statsEnabled = on ? 1 : 0; }
  void MetaLogCollectSet(bool on);
  /// `hostBytes`: the host record's buffer, within which every section written must lie.
  int UpdateHostMetaData(sCIspMetaDataShared* host, uint64_t frameTime, size_t hostBytes);
  int CopyHostMetaData(sCIspMetaDataShared* destination, size_t destinationBytes,
                       const sCIspMetaDataShared* source, size_t sourceBytes);
  void UpdateInternalMetaData(sMetaData* meta);
  void MotionDataProcess(const sMotionDataMeta* sample, bool apsMotion, bool oisMotion);
  /// One motion record as a host-metadata sample; it reads no driver state, so a capture filter
  /// converts its own motion input with it.
  static void MotionMetaDataUpdate(const sMotionDataMeta* sample, sCIspMotionDataSample* out);
  /// Property reads 1382-1385: the log counter words and sample counts.
  [[nodiscard]] uint32_t ApsLogCountersGet() const { return apsLogCounters; }
  [[nodiscard]] uint32_t ApsLogSamplesGet() const { return apsLogSamples; }
  [[nodiscard]] uint32_t OisLogCountersGet() const { return oisLogCounters; }
  [[nodiscard]] uint32_t OisLogSamplesGet() const { return oisLogSamples; }

  // ---- Test scripts and properties (lens_script.cpp) ----

  /// Loads a script from host memory (bytes at `address`); 0, -1, -2 or -5.
  int CmdAFTestScriptSet(unsigned long channel, uint32_t size, uint64_t address, bool append);
  /// One line parsed into up to `maxFields` values; the index of the last field parsed.
  static int ParseScriptCmd(char* line, float* out, int maxFields, int base);
  void RunAFTestScript(void* context);
  [[nodiscard]] bool ScriptActive() const { return scriptTable != nullptr && scriptRunning != 0; }

  // ---- Stabiliser runtime (CLensCtrlOisDrv.cpp) ----

  void OisInit();
  void OisInitParameter();
  void OisStart(bool resume);
  void OisStop();
  void OisModeSet(uint32_t mode);
  [[nodiscard]] uint32_t OisModeGet() const { return oisMode; }
  void OisModeSwitchEnter(uint32_t mode);
  void OisModeSwitchExit();
  /// The filter's mode-switch semaphore fired: the 50 ms settling is over.
  void OisModeSwitchSettled() { switchSettling = 0; }
  void OisInnerLoopSet(bool on);
  int OisInnerLoopEnable(void* context);
  int OisInnerLoopDisable(void* context);
  int OisInnerLoopClose(void* context);
  void OisInnerLoopCheckSettle();
  void OisSelectController(eOpticalImageStabilizatioController version);
  void OisPositionSet(sLCCmdOisPositionSet* cmd);
  void OisPositionGet(sLCCmdOisPositionGet* cmd);
  void OisOutputDisturbanceSet(sLCCmdOisPositionSet* cmd);
  void OisInputDisturbanceSet(sLCCmdOisPositionSet* cmd);
  void OisActuatorSet(sLCCmdOisActuator* cmd);
  void OisActuatorGet(sLCCmdOisActuator* cmd);
  /// Runs in the caller's task while the channel is idle: x in the low word, y in the high.
  uint64_t GetLensPosition();
  [[nodiscard]] uint16_t OisTemperatureGet();
  void OisEndstopGet(sLCCmdOisEndstopGet* cmd);
  void OisBoostModeSet(uint32_t mode);
  [[nodiscard]] uint32_t OisBoostModeGet() const { return boostMode; }
  void OisAfeBiasOn(bool on);
  void OisVerboseFlag(bool on);
  void OisContactStopValueSet(unsigned um);
  [[nodiscard]] uint32_t OisContactStopValueGet() const;
  void OisSetZIROverride(bool on);
  void OisActivePreviewLimitSet(int32_t limit) { activePreviewLimit = limit; }
  void SetAdjacentLensPosition(const sLCOISPosition& position) { adjacentLensPosition = position; }
  void OisHardStopPosGet(int* xMax, int* xMin, int* yMax, int* yMin, bool clamp);
  void OisGravityOffsetConstrained(int& x, int& y, bool clamp);
  void OisGravityOffsetConstrainedVideo(int& x, int& y, bool tight);
  void OisUpdateExternalDisturbanceEst(int targetX, int targetY, int positionX, int positionY);
  int OisSettlingEstimator(int errorX, int errorY);
  void OisUpdateSettlingStats();
  void OisUpdateTilvarStatus(unsigned& status) const;
  [[nodiscard]] bool HasOis() const { return oisDevice != nullptr; }

  // ---- Stabiliser targets from motion (ois_motion_target.cpp) ----

  void OisMotionDataProcess(const sMotionDataMeta* sample);
  void OisMotionDataToTarget(const sLCCameraAlignmentCalInfo* alignment, const _sQuaternion& q,
                             int* tx, int* ty, float unused);
  void DegOisMotionDataToTargetRates(const sLCCameraAlignmentCalInfo* alignment,
                                     const _sQuaternion& q, float* rx, float* ry, float unused,
                                     double dt);

  // ==== Focus movement and position system: CLensCtrlApsDrv.cpp (the focus half) ====
  // Declared here for the filter and the loop step; the focus half adds what else it needs in
  // this section.

  void ApsInit();
  void ApsInitParameter();
  void ApsStart(bool keepTarget);
  void ApsStop();
  void RunAps(uint32_t mode, int oisX, int oisY, float unused, int16_t hallE, int16_t hallW,
              uint64_t timeCode, CLensService* lensService, int16_t oisSample1, int16_t oisSample2);
  void ApsModeSet(uint32_t mode);
  void ApsAutoModeUpdate(uint32_t mode);
  [[nodiscard]] uint32_t ApsModeGet() const;
  [[nodiscard]] uint32_t ApsRequestedModeGet() const;
  int ApsInnerLoopSet(bool enable);
  void ApsInnerLoopCheckSettle(bool force);
  void ApsSelectController(eAbsolutePositionSystemController version);
  void ApsILGainSet(unsigned gain);
  void ApsAfeBiasOn(bool on);
  void ApsVerboseFlag(bool on);
  void ApsPositionSet(sLCCmdApsPositionSet* cmd);
  void ApsPositionGet(sLCCmdApsPositionGet* cmd);
  void ApsOutputDisturbanceSet(sLCCmdApsPositionSet* cmd);
  void ApsInputDisturbanceSet(sLCCmdApsPositionSet* cmd);
  void ApsActuatorSet(sLCCmdApsActuator* cmd);
  void ApsActuatorGet(sLCCmdApsActuator* cmd);
  void ApsDistanceSet(int distance);
  void ApsDistanceGet(sLCCmdApsDistanceGet* cmd);
  void ApsGetEFL(sLCCmdApsGetEFL* cmd);
  void ApsFocusOffsetOverwrite(sLCCmdApsFocusOffsetOverwrite* cmd);
  void ApsReCalSet(sLCCmdAPSRecalibrationSet* cmd);
  void ApsRawOffset(sLCCmdApsRawOffset* cmd);
  void AFSearchLimitsSet(sLCCmdAFSearchLimitsSet* cmd);
  void APSClampingModeSet(eLCAPSClampingMode mode);
  void APSClampingModeGet(sLCCmdApsClampingModeGet* cmd);
  void APSDoModeSwitch(bool force);
  void APSGetZLogicalFocusPosFromObjectDist(int distance, eLCAbsolutePositionSystemMode mode,
                                            int* out);
  void ApsMotionDataProcess(const sMotionDataMeta* motion);
  void ApsUpdateTemperatureDisturbanceEst(float temperature);
  void ApsOffsetSelectCorrMode(unsigned int mode);
  void ApsFieldCalibration(sLCCmdChApsFieldCalibrationP* cmd);
  void ApsFieldCalibrationSet(sLCCmdChApsFieldCalibration* cmd);
  void AfIdentCalibration(sLCCmdChAfIdentCalibrationP* cmd);
  void AfIdentCalibrationSet(sLCCmdChAfIdentCalibration* cmd);
  void ApsOffsetCalParamSet(sLCCmdChApsOffsetEstCal* cmd);
  void ApsOffsetCalParamGet(sLCCmdChApsOffsetEstCalP* cmd);
  void ApsStartupCalStatsGet(sLCCmdChApsStartupCalStatsP* cmd);
  void ApsOffsetCorrModeSet(sLCCmdChApsOffsetCorrScehmeP* cmd);
  void ApsOffsetCalculationEnable(bool on);
  void EnableOffsetCorrection(bool on);
  void ApsOffsetForceBackupMode(bool on);
  void ApsControlArchSet(unsigned int arch);
  void ApsILGainSetManual(unsigned int gain);
  void ApsOpticalOffsetSetManual(unsigned int offset);
  void EnableCLToOLFocusPosMapping(bool on);
  void AFSyncForFactoryEnableSet(bool on);
  [[nodiscard]] bool AFSyncForFactoryEnableGet() const;
  /// Properties 1366, 1375, 1376 and 1378.
  void ApsSaturationCheckSwitchSet(bool on);
  void ApsLoopSwitchSet(bool on);
  void ApsModeSwitchFlagSet(bool on);
  void ApsMonitorValueSet(uint32_t value);

  // ==== Calibrations and loop step (the stabiliser's factory calibrations, the combined step) ====
  // Declared here for the filter; the calibrations' owner adds what else it needs in this section.

  void TlrIdentCalibration(sLCCmdChTlrIdentCalibrationP* cmd);
  void TlrIdentCalibrationSet(sLCCmdChTlrIdentCalibration* cmd);
  void TilvarPlantCal(sLCTlrIdentCalibration* result);
  void ApsTlrIntrCalibration(sLCCmdChApsTlrIntrCalibrationP* cmd);
  void ApsTlrIntrCalibrationSet(sLCCmdChApsTlrIntrCalibration* cmd);
  void APSTIlvarCal(sLCApsTlrIntrCalibration* result);
  void TlrEndStopCalibration(sLCCmdChTlrEndStopCalibrationP* cmd);
  void TlrEndStopCalibrationSet(sLCCmdChTlrEndStopCalibration* cmd);
  void TilvarEndStopCal(sLCTlrEndStopCalibration* result);
  int DetectTSDEvent();
  /// What the last plant identification measured and transformed; null before the first.
  [[nodiscard]] const struct sTilvarPlantCapture* TilvarPlantCaptureGet() const;

 protected:
  // ---- Object, lifecycle and tick ----

  /// Frame accumulators of the focus loop (the APS step sums, the frame latch reports).
  struct ApsFrameAccumulators {
    uint32_t count;                 ///< N2.
    float sumP, sumP2, maxP, minP;  ///< Position, um.
    float sumE, sumE2, maxAbsE;     ///< Error against `apsTarget` / 256.
    float sumMeasured;              ///< Measured positions, x256 units.
    float sumInput0, sumInput1;     ///< The loop's two 16-bit per-sample inputs.
    float sumCurrent;
    /// Summed per sample for the top section's words 516-539 and 692.
    float meanSums[7];
    uint8_t openLoop;  ///< Ran in mode 6 or 7.
  };
  /// Frame accumulators of the stabiliser loop (the loop step sums, the frame latch reports).
  struct OisFrameAccumulators {
    uint32_t count;
    float sumX, sumY, sumR, sumX2, sumY2, sumR2, sumTR, sumTR2;
    float maxR, minR, maxAbsTR;
    float sumCurrent;
    float minStopDistance;
    uint32_t histogram[6];
  };
  /// Motion statistics of the focus half (gravity and rotation magnitudes, mean gravity).
  struct MotionAccumulators {
    uint32_t count;  ///< M.
    float sum[2], sumSq[2], max[2], min[2];
    float gravitySum[3];
    float gravityZ;
  };

  // Devices, models and construction.
  _sLensCtrlDrvEventHandler* eventHandler;  ///< Stored, not used.
  CAutoFocusDevice* afDevice;
  COisDevice* oisDevice;
  CImageSensor* imageSensor;
  CApsModelDrv* apsModel = nullptr;
  COisModelDrv* oisModel = nullptr;
  void* companionFsm;
  uint32_t channel;
  uint32_t secondValue;  ///< Stored, not used.
  Semaphores semaphores;
  uint32_t eventMode = kEventNone;
  os::Mutex lock = 0;

  // Thermal shutdown and safe modes.
  uint32_t tsdCount = 0;  ///< Non-zero: running in the backup (safe) modes.
  uint8_t tsdReported = 0;
  uint8_t tsdForce = 0;

  // Read triggering.
  uint32_t oisReadPending = 0;
  uint32_t apsReadPending = 0;
  uint16_t oisReadMisses = 0;
  uint16_t apsReadMisses = 0;

  int16_t coilCurrent[3] = {0, 0, 0};
  uint8_t frameLatched = 0;
  float sensorTemperature = 25.0F;
  uint8_t sensorTemperatureValid = 0;
  float lensTemperature = 25.0F;
  uint8_t esdRecovery = 0;
  uint8_t electrostaticBuffer = 0;
  uint32_t powerRegOffset = 0;
  int32_t apsTarget = 0;
  int32_t apsTargetOl = 0;
  int16_t olDacTarget = 0;
  sLCOISPosition adjacentLensPosition{};
  /// The filtered sweep of `Convolution` (the field calibration keeps at most 200 points).
  static constexpr size_t kConvolutionPoints = 200;
  float convolutionOut[kConvolutionPoints] = {};

  // ---- Frame metadata and motion samples ----

  // Working buffers, zero-filled at construction.
  q6isp::wire::sApsLogSection* apsLog = nullptr;
  q6isp::wire::sOisLogSection* oisLog = nullptr;
  q6isp::wire::sApsStatsSection* apsStats = nullptr;
  q6isp::wire::sOisStatsSection* oisStats = nullptr;
  q6isp::wire::sMotionStatsSection* motionStats = nullptr;
  q6isp::wire::sLensTopWords* lensStaging = nullptr;
  q6isp::wire::sApsReducedLogSection* apsReducedLog = nullptr;

  uint8_t apsLogEnabled = 0;
  uint8_t apsReducedLogEnabled = 0;
  uint8_t oisLogEnabled = 0;
  uint8_t statsEnabled = 0;
  uint8_t metaLogCollect = 0;
  uint32_t oisLogCounters = 0;  ///< Bytes: delivered, switched off, no buffer, no host record.
  uint32_t apsLogCounters = 0;
  uint32_t oisLogSamples = 0;
  uint32_t apsLogSamples = 0;
  uint32_t apsLogWord = 0;  ///< The focus half's word stamped into the APS log at delivery.
  uint64_t motionSampleCount = 0;
  uint16_t frameOisReadMisses = 0;  ///< The read misses of the frame latched last.
  uint16_t frameApsReadMisses = 0;

  ApsFrameAccumulators apsAccum{};
  OisFrameAccumulators oisAccum{};
  MotionAccumulators motionAccum{};

  // ---- Test scripts ----

  sLCScriptCmd* scriptTable = nullptr;
  uint32_t scriptCount = 0;
  uint32_t scriptRunning = 0;
  uint32_t scriptCursor = 0;

  // ---- Stabiliser runtime and targets ----

  uint32_t oisMode = kOisModeOff;
  uint32_t prevMode = kOisModeOff;
  uint8_t oisForcedOff = 0;
  uint8_t switchEndPending = 0;
  uint8_t switchActive = 0;
  uint8_t switchSettling = 0;
  intptr_t modeSwitchTimer = 0;
  fsm::Machine* innerLoopFsm = nullptr;
  uint16_t settleCounter = 0;
  uint8_t hostPositionSet = 0;
  int32_t measuredPosition[2] = {0, 0};
  int16_t oisHallLatest[2] = {0, 0};  ///< h1, h2 of the last step.
  int32_t outputDisturbance[2] = {0, 0};
  int32_t inputDisturbance[2] = {0, 0};
  int32_t contactStopOffset[4] = {0, 0, 0, 0};
  int32_t contactStopBuffer = 0x4900;  ///< 73 um.
  int32_t activePreviewLimit = 12800;  ///< 50 um.
  uint32_t boostMode = 0;
  uint32_t verbose = 0;
  int32_t target[2] = {0, 0};
  int32_t targetUnclamped[2] = {0, 0};
  int32_t gravityOffset[2] = {0, 0};
  int32_t previewTarget[2] = {0, 0};
  int32_t disturbanceEst[2] = {0, 0};
  double disturbanceIn[3][2] = {};   ///< The estimate filter's past inputs, newest first.
  double disturbanceOut[3][2] = {};  ///< Its past outputs.
  // The held reference, the degraded path's reference, the last attitude of the degraded rate,
  // and the adaptive-bandwidth filter's state and output.
  _sQuaternion refQuat{1, 0, 0, 0};
  _sQuaternion prevQuat{1, 0, 0, 0};
  _sQuaternion degradedQuat{1, 0, 0, 0};
  _sQuaternion smoothQuat{1, 0, 0, 0};
  _sQuaternion filteredQuat{1, 0, 0, 0};
  ABWC_WorkerStruct abwcWorkers{};  ///< The filter's three axis workers.
  uint64_t lastMotionTime = 0;
  uint64_t lastAopTime = 0;
  uint8_t latencyCache = 10;
  uint32_t motionRateFlag = 0;
  DegradedOISMode* degraded = nullptr;
  double gravityTerm = 0;  ///< A calibration value x 9.8067 x 10^6, for the loop step.
  // Settling estimator and its statistics.
  uint8_t settleActive = 0;
  uint8_t settleDone = 0;
  uint8_t settleStartRequest = 0;
  int32_t settleWindowX[2] = {0, 0};
  int32_t settleWindowY[2] = {0, 0};
  int32_t settleFirstX = -1;
  int32_t settleFirstY = -1;
  uint32_t settleSamples = 0;
  uint32_t settleTimeX = 15;
  uint32_t settleTimeY = 15;
  uint32_t stepX = 0;
  uint32_t stepY = 0;
  uint32_t residualX = 0;
  uint32_t residualY = 0;
  uint32_t settleEstimates = 0;
  uint32_t settleSums[6] = {};  ///< Time x, y, step x, y, residual x, y.
  float settleMeans[6] = {};
  uint32_t settleMaxima[6] = {};
  uint8_t hostLimitFlag = 1;
  uint8_t esCountersEnabled = 0;
  uint8_t oisLoopSecondFlag = 0;  ///< The loop's second status flag (frame status bit 5).
  q6isp::sOisCalData oisCalibration{};
  float oisNeutral[2] = {0, 0};  ///< The device's neutral position, um.  ///< The module's, as the
                                 ///< device and model were given it.
  sLCCameraAlignmentCalInfo cameraAlignment{};

  // ==== Focus movement and position system: fields (the focus half adds its own here) ====

  uint32_t apsRequestedMode = kApsModeAutomatic;
  uint8_t apsTargetSet = 0;
  int32_t objectDistance = 25600;
  float apsTemperature = -200.0F;
  /// The position system's status; shared by its loop, its calibrations and its settings.
  uint32_t apsStatusFlags = 0x80;
  uint8_t clToOlFocusPosMapping = 0;
  int32_t apsOffset = 0;  ///< Subtracted from the open-loop target of a move.
  uint16_t apsHistory[2][250] = {};
  uint32_t apsHistoryCursor[2] = {0, 0};
  float apsHistoryScale = 1.0F;
  float apsOffsetLimitDefault = 40.0F;
  // Offset estimation and start-up end-stop search settings.
  uint8_t offsetCalcEnable = 0;
  uint8_t offsetCorrEnable = 0;
  uint8_t offsetForceBackup = 0;
  uint8_t offsetEstEnable = 0;
  uint8_t stabilityMonitorEnable = 0;
  uint8_t offsetModeSwitchEnable = 0;
  uint8_t endStopRequest = 0;
  uint8_t endStopRunning = 0;
  uint8_t endStopDone = 0;
  uint8_t saturationCheckRequest = 0;
  uint8_t saturationCheckRunning = 0;
  uint8_t saturationCheckDone = 0;
  uint8_t apsModeSwitched = 0;
  uint8_t autoModeSwitchArmed = 0;
  uint8_t forceBackupMode = 0;
  uint8_t ilGainManual = 0;
  uint8_t afSyncForFactory = 0;
  uint8_t endStopStepSelector = 0;  ///< From the calibration: 1200.0 steps, else 5.0.
  uint8_t endStopDirectionUp = 0;   ///< From the calibration: +1, else -1.
  uint32_t offsetCorrScheme = 0;
  uint32_t offsetEstTimeout = 4000;
  float offsetLimit = 40.0F;  ///< µm.
  uint32_t hallUpperMargin = 600;
  uint32_t hallLowerMargin = 600;
  int32_t hallLow = -1446;  ///< Both focus Hall sensors' saturation window.
  int32_t hallHigh = 1446;
  uint32_t endStopTimeoutSteps = 150;
  uint32_t endStopFirstCommandStep = 12;
  uint32_t endStopSettleSteps = 30;
  float endStopDriveStep = 5.0F;
  float endStopRmsThreshold = 4.0F;
  int32_t endStopDirection = -1;
  float ilGainManualValue = 0;
  sLCApsStartupCalStats startupCalStats{};
  sApsEstimatorState estimator{};        ///< Zeroed by a reset of the estimator.
  fsm::Machine* apsInnerLoop = nullptr;  ///< `m_apsInnerLoopFSMDefinition`.
  uint16_t innerLoopSettleCount = 0;
  float innerLoopGain = 0;
  uint8_t innerLoopGainOverride = 0;
  uint32_t innerLoopGainOverrideValue = 0;  ///< Gain × 256.
  uint8_t idolController = 0;
  uint8_t ffwdEnabled = 0;
  uint8_t arcKept = 0;
  uint32_t apsVerbose = 0;
  uint32_t saturationVerbose = 0;
  uint32_t monitorVerbose = 0;
  // The latest sample's values and the loop's state.
  int32_t apsOutputDisturbance = 0;  ///< Added to the measured z (µm × 256).
  int32_t apsInputDisturbance = 0;   ///< Added to the controller's output.
  int16_t apsRawDacCommand = 0;      ///< The drive of the raw-drive run modes.
  int32_t apsZ = 0;
  int32_t apsZOpenLoop = 0;
  int32_t apsZLinear = 0;
  int32_t apsOpticalPosition = 0;
  int32_t apsObjectDistance = 0;
  int16_t apsE = 0;
  int16_t apsW = 0;
  int16_t apsRawDac = 0;
  int32_t driveFiltered = 0;
  int32_t driveError = 0;
  uint64_t sampleCount = 0;
  /// The closed loop's start: its targets, the drive offset, the samples of zero output left.
  struct ApsClosedLoopStart {
    int32_t startTarget;
    int32_t driveOffset;
    int32_t holdTarget;
    int32_t rampCount;
    uint8_t firstSample;
  };
  ApsClosedLoopStart closedLoop{};
  uint8_t calibratingBefore = 0;   ///< A calibration ran at the previous sample.
  float apsGravityMagnitude = 0;   ///< g, of the latest motion sample.
  float apsRotationMagnitude = 0;  ///< rad/s.
  uint32_t apsMotionCounter = 0;   ///< Samples left of the last motion.
  /// The Hall saturation check of the closed loop's start.
  struct ApsSaturationState {
    uint32_t sample;
    uint32_t length;  ///< 100 after a reset.
    int16_t minW, maxW, minE, maxE;
    int16_t largestW, largestE, largest;
    uint8_t hardSaturation;
  };
  ApsSaturationState saturation{};
  /// The stability monitor: steady states of each target step, and the offset it applies.
  struct ApsStabilityState {
    static constexpr size_t kSamples = 8;
    int32_t lastTarget;
    int32_t stepSize;
    uint32_t stepSample;
    float z[kSamples], zSquare[kSamples], zSum, zSumSq, zMean, zVariance;
    float drive[kSamples], driveSquare[kSamples], driveSum, driveSumSq, driveMean, driveVariance;
    float zMin, zMax;
    float overshootPeak, overshoot;
    uint8_t overshootValid;
    uint8_t steadyValid;
    float steadyOffset;
    float stepOffsetMean;
    uint32_t stepOffsetCount;
    uint8_t perStep;  ///< 0: the gradual mode of every reset.
    float gain;       ///< 0.05 after a reset.
    float accumulated;
    float reference;
    float largestChange;
    uint32_t applied;
    uint32_t validSamples;
    uint32_t stops;
  };
  ApsStabilityState monitor{};
  /// The field end-stop calibration's sweep (a driver buffer, made at the first calibration).
  struct ApsFieldSweep {
    static constexpr size_t kPoints = 200;
    int16_t drive[kPoints];
    int16_t w[kPoints];
    int16_t e[kPoints];
    float point[kPoints];
  };
  ApsFieldSweep* fieldSweep = nullptr;
  sLCApsFieldCalibration fieldCalibration{};  ///< The last result, or the applied stored one.
  /// The AF plant identification's samples (a driver buffer, made at the first measurement).
  struct AfIdentSamples {
    static constexpr size_t kBaseline = 200;
    static constexpr size_t kStep = 400;
    static constexpr size_t kSine = 300;
    float baseline[kBaseline];  ///< µm.
    float step[kStep];
    float sinePosition[kSine];
    float sineDrive[kSine];
  };
  AfIdentSamples* afIdentSamples = nullptr;
  sLCAfIdentCalibration afIdentCopy{};  ///< The host's record, kept and not applied.
  uint64_t afIdentMotionIndex = 0;      ///< The newest motion record the last check saw.
  sLCApsRecalibrationInfo recalibration{};
  sApsCalData* apsCal = nullptr;  ///< The module's calibration record, read at initialisation.
  q6isp::sExtBaseCalData* apsExtrinsic = nullptr;  ///< Read only to see that it is there.

  // ==== Calibrations and loop step: fields (their owner adds its own here) ====

  uint32_t motionGapCount = 0;
  int16_t apsHallLatest[2] = {0, 0};  ///< hB then hA of the last step.
  uint8_t tsdUseDeviceStatus = 0;
  sAFTSDDetectionVar tsdDetection{};
  int32_t apsTargetJump = 0;
  uint8_t apsLoopHold = 0;
  uint8_t oisLoopForcedOpen = 0;
  int32_t oisSatFeedback[2] = {0, 0};
  int32_t oisDelayInput[2] = {0, 0};
  uint32_t oisTrackErrSum[2] = {0, 0};
  uint32_t oisStepCount = 0;
  uint32_t adcReadParams = 0xFFFFFFFF;
  _sLenPositionXY lensSample{};
  uint64_t lastShakeCheckIndex = 0;
  /// The last 250 Hall values of each stabiliser axis, with their running sums.
  struct HallHistory {
    int16_t value[250];
    uint32_t cursor;
    float sum;
  };
  HallHistory oisHallHistory[2] = {};
  /// Each axis's delay line: the input of 9 steps earlier leaves it.
  struct DelayLine {
    int32_t value[9];
    uint32_t cursor;
  };
  DelayLine oisDelayLine[2] = {};
  /// The plant identification's samples and transforms, a child object made at its first run.
  struct sTilvarPlantCapture* plantCapture = nullptr;
  /// The intrinsic calibration's fit matrices, a child object made at its first run.
  struct sSurfaceFitBuffer* fitBuffer = nullptr;

  // The frame the three stabiliser calibrations share (lens_calibration_frame.cpp).
  struct TilvarSample {
    int32_t x, y;
    int16_t hall[2];
    int16_t focusHall[2];  ///< hA, hB.
    int16_t drive[2];
  };
  bool CalibrationPowerOn();
  void CalibrationPowerOff(bool powered);
  float CalibrationTemperatureAndSerial(char (&serial)[18]);
  TilvarSample CalibrationSample();
  [[nodiscard]] bool CalibrationShaken();
  void CalibrationEngage();
  void CalibrationRelease(bool settle);
  [[nodiscard]] bool CalibrationCanMeasure() const;
  // The plant identification's phases (tilvar_plant_cal.cpp).
  [[nodiscard]] bool PlantStepCapture(sTilvarPlantCapture& capture);
  [[nodiscard]] bool PlantTrackingGain(float gain[2]);
  // The end-stop search's sweeps (tilvar_endstop_cal.cpp).
  [[nodiscard]] bool EndStopStep(int32_t x, int32_t y);
  int32_t EndStopSweep(int axis, int32_t from, int32_t direction);
  int32_t EndStopHold(int axis);
  [[nodiscard]] bool EndStopSearch(int32_t (&stops)[4]);
  // The loop step's phases (CLensCtrlApsOisDrv.cpp).
  void LoopCheckMotionGap(uint64_t now);
  void LoopUpdateTemperatures();
  void LoopEnterSafeModes(int32_t& x, int32_t& y);
  void LoopOisControlStep(int32_t& x, int32_t& y, const TilvarSample& reading);
  void LoopFrameStatus(int32_t x, int32_t y, int32_t px, int32_t py, const TilvarSample& reading,
                       uint64_t now);
  void LoopStatistics(int32_t x, int32_t y);
  void LoopLogSample(int32_t x, int32_t y, const TilvarSample& reading, uint64_t now);
  void LoopHardStops(int& xMax, int& xMin, int& yMax, int& yMin);

 private:
  // Steps of the lifecycle and the tick (CLensCtrlDrv.cpp).
  void SelectEventMode();
  void ConstructionDefaults();
  bool AllocateBuffers();
  void FreeBuffers();
  void TriggerOisOnly();
  void TriggerApsOnly();
  void TriggerApsOis();
  void StopLoops();
  void StartLoops(bool resume);

  // Steps of the stabiliser runtime (CLensCtrlOisDrv.cpp).
  void StartModeSwitchTimer();
  /// Frame status bit 3: the host set a position or an actuator value this frame.
  void MarkHostCommand();
  /// With the electrostatic buffer on, the end stops pulled in by `contactStopOffset`.
  void ShrinkByContactStop(int& xMax, int& xMin, int& yMax, int& yMin) const;
  /// The device's video set of end stops (+X, -X, +Y, -Y), shrunk, unclamped.
  void VideoLimits(int limits[4]) const;

  // Steps of the motion targets (ois_motion_target.cpp).
  /// um x 256.
  [[nodiscard]] int64_t FocalLength() const;
  /// The image-plane displacement of a rotation; false (and 0, 0) with the axis in the plane.
  bool ProjectRotation(const _sQuaternion& q, double& dx, double& dy) const;
  void ProjectByMode(const _sQuaternion& q, double dt, int& tx, int& ty);
  void AddOffsets(const _sQuaternion& q, int& tx, int& ty);
  void StartSettlingEstimate(int tx, int ty);
  void FeedDegraded(const sMotionDataMeta& sample, const _sQuaternion& q, int& tx, int& ty);

  // Steps of the scripts (lens_script.cpp), under `lock`.
  int LoadScript(unsigned long channel, char* text, uint32_t size, bool append);
  int ScriptProperty(uint32_t value, bool write);
  // Steps of the run modes and the inner loop (CLensCtrlApsDrv.cpp).
  static const sCFSMElem m_apsInnerLoopFSMDefinition[];
  int ApsInnerLoopEnable();
  int ApsInnerLoopDisable();
  int ApsInnerLoopClose();
  void ApsSelectControllerRunTime();
  void ApsRingingControl(uint32_t from, uint32_t to, bool closedLoopChoice);
  [[nodiscard]] bool ApsPresent() const;
  [[nodiscard]] bool GcolPresent() const;

  void ApsInitCalibrated();

  // Steps of one sample (aps_loop.cpp).
  void ApsClosedLoopStep(int32_t zm, int32_t openLoopZ);
  void ApsFrameStatistics(int32_t zm, int32_t z, int32_t openLoopZ, bool openLoop);
  void ApsCaptureSample(uint32_t mode, uint64_t timeCode, int32_t zm, int32_t openLoopZ, int drive);
  void ApsSampleEnd(uint32_t mode, uint64_t timeCode, int32_t zm, int32_t openLoopZ, int drive);

  // Steps of the start-up calibrations (aps_calibration.cpp).
  void ApsSaturationCheck(int16_t e, int16_t w);
  void ApsEndStopCalibration(int32_t ze);
  void ApsEndStopFirstCommand(uint32_t n);
  void ApsEndStopDetected(uint32_t n);
  void ApsFillStartupStats();
  void ApsUpdateStabilityMonitor(int32_t target, int32_t z, int32_t drive, int valid);
  void APSEstimateOffset(int valid);
  void ApsMonitorNewStep(int32_t target, float z);
  void ApsMonitorSteadyState(int valid);
  void ApsMonitorStopDetector();
  void ApsMonitorTimeout();
  void ApsResetMonitor();
  bool FieldEndstopCalibration(sLCApsFieldCalibration* result);
  size_t ApsFieldSweepRun(int16_t start, int16_t end);
  void ApsFieldFit(sLCApsFieldCalibration& result, float position, float gravityZ);
  void ApsModuleSerial(char (&serial)[18]);
  void AFPlantCal(sLCAfIdentCalibration* result);
  bool AFPlantGelCal(const float* samples, int count, float start, float end, float frequency,
                     float quality, float* out);
  float AfIdentSample(int16_t drive);
  bool AfIdentStill();
  void ApsResetSaturation();
  bool ApsRecalibrationDataSet(const uint8_t* record, size_t size);
  void ApsApplyRecalibration();

  // Steps of the position system's settings (aps_settings.cpp).
  void ApsResetEstimator();
  void ApsApplyHallMargins();

  // Steps of the frame metadata (lens_metadata.cpp).
  void LatchStatistics();
  void FillOisStats();
  void FillApsStats();
  void FillMotionStats();
  void FillStaging();
  void ResetAccumulators();
  static uint32_t OrientationCode(const MotionAccumulators& m);
  void CountLog(uint32_t& counters, unsigned byte);
  /// The section `field` of `size` bytes, when the directory places it inside the buffer.
  static std::byte* HostSection(sCIspMetaDataShared* host, size_t hostBytes, unsigned field,
                                size_t size);
  void DeliverOisLog(sCIspMetaDataShared* host, size_t hostBytes, uint64_t frameTime);
  void DeliverApsLog(sCIspMetaDataShared* host, size_t hostBytes, uint64_t frameTime);
  void DeliverApsReducedLog(sCIspMetaDataShared* host, size_t hostBytes, uint64_t frameTime);
  void DeliverStats(sCIspMetaDataShared* host, size_t hostBytes);
  void CopyTopWords(q6isp::wire::sLensTopWords& top, const q6isp::wire::sLensTopWords& from,
                    bool orStatus) const;
  void ForwardMotionFlags(const sMotionDataMeta& sample);
  /// The adaptive-bandwidth axes' bandwidths (Hz x 256) beside a logged motion sample.
  void StoreBandwidths(q6isp::wire::sOisLogCompanion& companion) const;
};
