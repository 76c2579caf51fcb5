// The focus-movement driver of one camera channel. It takes the focus filter's per-frame requests,
// decides when a move is made, cuts small moves into timed sub-steps (16.16 fixed-point positions
// in actuator codes), wakes the actuator before a move and parks it at code 0 when the channel
// stops, and reports to the frame metadata, the host metadata and the lens service when the lens
// moves, which position is in effect and when a move counts as settled.
//
// Steps are timed by one ISP timer whose interrupt signals the lens controller's semaphore; its
// task then posts `StepElapsed`. While parking the task blocks instead, as the timer is given back.
// Everything but `TimerISRCallBack` runs on the lens controller's task, which serialises it: no
// lock. Nothing allocates after construction: eight update records and an eight-entry list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CObject.h"

class CAutoFocusDevice;
class CBuffer;
class CISPTimer;
class CLensCtrlDrv;
struct sMotionDataMeta;
struct sCFSMElem;
namespace fsm {
class Machine;
}
namespace q6isp::wire {
struct sCIspMetaDataShared;
}

/// How the lens steps in one direction of travel. The move logic reads `vcmSoftLandingStepDelay`,
/// `stepControl` and `maxStep`; the rest is set and shown by the debug functions.
struct sLCSoftLandingDirection {
  uint16_t vcmSoftLandingStepSize;
  uint16_t vcmSoftLandingLimit;
  uint32_t vcmSoftLandingDelay;      ///< µs.
  uint32_t vcmSoftLandingStepDelay;  ///< µs.
  uint32_t buffer;
  uint16_t slrSoftLandingStepSize;
  uint16_t slrSoftLandingLimit;
  uint32_t slrSoftLandingStepDelay;  ///< µs.
  uint8_t stepControl;
  uint8_t maxStep;  ///< Codes.
  uint8_t rate;
};
static_assert(sizeof(sLCSoftLandingDirection) == 28 &&
              offsetof(sLCSoftLandingDirection, vcmSoftLandingStepDelay) == 8 &&
              offsetof(sLCSoftLandingDirection, slrSoftLandingStepSize) == 16 &&
              offsetof(sLCSoftLandingDirection, stepControl) == 24);

/// The timing of both directions and the plan of the move in progress.
struct sLCSoftLandingCtrl {
  int16_t startPosition;
  uint16_t targetPosition;
  uint16_t stopPosition;                     ///< Restored by `FocusStart`.
  int16_t moveDistance;                      ///< startPosition − targetPosition.
  sLCSoftLandingDirection infinitySettings;  ///< Towards lower codes.
  sLCSoftLandingDirection macroSettings;     ///< Towards higher codes.
  uint8_t slewRateControl;                   ///< 1 for a move's first step.
  uint32_t nextPosition;
  uint16_t nextFraction;  ///< 1/65536 code.
  uint32_t stepDelay;     ///< µs after the next step.
  uint8_t multiStepDebug;
  uint8_t extraFrameDelay;
  uint8_t softLanding;  ///< Parking: steps are timed by task delays.
};
static_assert(sizeof(sLCSoftLandingCtrl) == 84 &&
              offsetof(sLCSoftLandingCtrl, infinitySettings) == 8 &&
              offsetof(sLCSoftLandingCtrl, macroSettings) == 36 &&
              offsetof(sLCSoftLandingCtrl, slewRateControl) == 64 &&
              offsetof(sLCSoftLandingCtrl, nextPosition) == 68 &&
              offsetof(sLCSoftLandingCtrl, stepDelay) == 76 &&
              offsetof(sLCSoftLandingCtrl, softLanding) == 82);

/// One move in flight, with the request that asked for it.
struct sLCTimeSensitiveUpdate {
  uint16_t framesLeft;
  uint64_t startTime;  ///< ISP time code.
  uint32_t settleUs;
  uint32_t readoutUs;
  q6isp::sAFMetaData request;
};
static_assert(offsetof(sLCTimeSensitiveUpdate, startTime) == 8 &&
              offsetof(sLCTimeSensitiveUpdate, request) == 24);

/// States and events of `icFSMDefinitionFocus`.
namespace focus_fsm {
enum State : int { FocusIdle = 0, FocusMoving = 1, FocusParking = 2, FocusWaking = 3 };
enum Event : int {
  MoveStart = 0,
  MoveFinished = 1,
  StepElapsed = 2,
  StepNext = 3,
  Park = 4,
  ParkNow = 5,
  Wake = 6,
  Woken = 7,
};
}  // namespace focus_fsm

/// The frame's focus context that a lens-Z sample carries (in `_sLenPositionZ::carried`), laid
/// so that the fields the phase-detection filter reads (valid, lens moving, method) keep their
/// places; all zero but `valid` when the frame took no request.
struct sLenPositionZContext {
  uint8_t valid;       ///< 1.
  uint8_t lensMoving;  ///< `afLensMoving`.
  uint8_t context[2];  ///< The frame's two focus-context bytes.
  uint32_t focusMode;  ///< `afFocusMode`.
  uint16_t sequence;   ///< `afSequence`.
  uint8_t flags[2];    ///< `afFlags`, `afForceFlag`.
  float sensitivity;   ///< `afSensitivity`.
  uint8_t reserved[12];
};
static_assert(sizeof(sLenPositionZContext) == 28 &&
              offsetof(sLenPositionZContext, focusMode) == 4 &&
              offsetof(sLenPositionZContext, sensitivity) == 12);

/// States of a lens-Z sample.
enum eLensZState : uint32_t {
  LensZStarted = 1,
  LensZArrived = 2,
  LensZStepping = 3,
  LensZHeld = 4,
};

class CLensCtrlAfDrv : public CObject {
 public:
  static constexpr uint32_t kPositionIdNone = 0xDEADBEEF;
  static constexpr size_t kUpdates = 8;

  CLensCtrlAfDrv(const char* name, CObject* parent, uint32_t channel, CLensCtrlDrv* lensDriver,
                 SEMA timerSemaphore);
  ~CLensCtrlAfDrv() override;

  // Channel lifecycle.
  int Start();
  void FocusRunTimeInit();
  int FocusStart(CBuffer* metaDataBuffer);
  int PrepareToStop();
  int Stop();

  // Per frame.
  void VBlankProcessingSet(bool inVBlank, uint64_t timeCode);
  int UpdateInternalMetaData(CBuffer* frameBuffer, CBuffer* metaDataBuffer);
  /// `hostBytes`: the first plane that holds the record; a section outside it is not written.
  int UpdateHostMetaData(q6isp::wire::sCIspMetaDataShared* host, size_t hostBytes);
  int CopyHostMetaData(q6isp::wire::sCIspMetaDataShared* destination, size_t destinationBytes,
                       const q6isp::wire::sCIspMetaDataShared* source, size_t sourceBytes);
  int AfControl(uint32_t size, const q6isp::sAFMetaData* request);
  int MotionDataProcess(const sMotionDataMeta* motion);

  // Host positions and gravity.
  int FocusPositionSet(uint32_t id, uint16_t position);
  int FocusGravityZOverride(uint32_t enable, int16_t value);

  // Moves.
  /// 1 settled at once (back in the pool), 2 waiting in the delayed list.
  int ProcessAFSensitiveUpdate(sLCTimeSensitiveUpdate* update);
  /// The first delay, µs.
  uint32_t StartMoveToPosition(uint16_t target, bool softLanding);
  uint32_t PrepareToMove(uint16_t target, bool softLanding, uint8_t* slewRateControl,
                         uint32_t* nextPosition, uint16_t* nextFraction, uint32_t* stepDelay);
  void GetNextMove(uint32_t* nextPosition, uint16_t* nextFraction, uint32_t* stepDelay);
  /// The step timer's interrupt handler: signals the timer semaphore, nothing else.
  static void TimerISRCallBack(uint64_t value, void* driver);

  // Set by the lens controller's property write.
  void EarlyCompletionSet(bool on) { earlyCompletion = on ? 1 : 0; }
  void FineStepEnableSet(bool on) { fineStepEnable = on ? 1 : 0; }
  void ReportLogicalPositionSet(bool on) { reportLogicalPosition = on ? 1 : 0; }
  uint8_t EarlyCompletionGet() const { return earlyCompletion; }
  uint8_t FineStepEnableGet() const { return fineStepEnable; }
  uint8_t ReportLogicalPositionGet() const { return reportLogicalPosition; }
  // Read by the lens controller.
  /// Focusing has started for the channel's frames (`FocusStart`).
  bool IsFocusing() const { return focusStarted != 0; }
  /// The lens controller posts `StepElapsed` here when the timer semaphore is signalled.
  fsm::Machine* FSMGet() const { return fsm_; }

  int Info() const override;
  uint64_t SpecialFn(uint64_t selector, uint64_t parameter, uint64_t value1,
                     uint64_t value2) override;

 private:
  /// The focus state machine: see the states and events above.
  static const sCFSMElem icFSMDefinitionFocus[];

  // State-machine actions and entry procedure.
  int FSMFocusMovement2Next();
  int FSMFocusMovementDone();
  int FSMFocusMovement2ParkDone();
  int FSMFocusStandby2Inf(int repeat);

  // Steps of the operations above, one file a concern.
  int ChooseMoveEvent(uint16_t target);
  void PlanAndPostNextStep();
  void EndPark();
  void FinishParkActuator();
  /// Every listed update back to the pool, each with a warning unless `operation` is null.
  void ReturnDelayedUpdates(const char* operation);
  void StopAndReturnTimer();
  void StartStepTimer(uint32_t periodNs);
  void AddLensZSample(uint16_t before, uint16_t planned, eLensZState state, uint32_t delayUs,
                      const char* operation);
  int FileUpdate(uint16_t target, const char* operation);
  void PrepareFocusSection(q6isp::sAFMetaData& section);
  void TakeMetaData(CBuffer* buffer, bool retain);
  void ForgetMetaData();
  uint32_t LargeMoveFrames(sLCTimeSensitiveUpdate& update, uint32_t settle);
  uint32_t OrdinaryMoveFrames(sLCTimeSensitiveUpdate& update, uint32_t settle);
  void SettleDelayedMoves();
  void MarkSettled(const sLCTimeSensitiveUpdate& update);
  void TraceAfRequest() const;
  void FillFocusCalibration();
  void CopyRequest(const q6isp::sAFMetaData& request, q6isp::sAFMetaData& frame) const;
  void StepDebugPrint(uint32_t delta, float stepSize, uint32_t delay, int whole) const;
  void PrintHelp() const;
  uint32_t ApsRunMode() const;
  bool InStandby() const;
  int StateGet() const;

  uint32_t channel;
  CLensCtrlDrv* lensDriver;
  CAutoFocusDevice* actuator;
  uint8_t focusStarted = 0;
  CPool updatePool;
  CList delayedList;
  fsm::Machine* fsm_ = nullptr;
  sLCSoftLandingCtrl* moveCtrl = nullptr;
  CISPTimer* stepTimer = nullptr;
  SEMA timerSemaphore;
  uint32_t positionIdInEffect = kPositionIdNone;
  uint32_t positionIdRequested = kPositionIdNone;
  uint16_t settleFrameCount = 0;
  q6isp::sMetaData* metaData = nullptr;
  CBuffer* metaDataBuffer = nullptr;
  uint8_t inVBlank = 0;
  uint8_t fineStepEnable = 1;
  uint8_t reportLogicalPosition = 0;
  uint8_t forceMaxStep = 0;
  uint64_t frameStartTime = 0;  ///< ISP time codes.
  uint64_t vBlankTime = 0;
  uint32_t usPerFrame = 0;
  uint64_t metaDataTime = 0;
  uint64_t updateStartTime = 0;
  uint8_t earlyCompletion = 1;
};
