// The infrared exposure filter's flow record: the face-identification flow's state machine, its
// time-out timer and what the flows keep between frames. Touched only on the filter's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/ae_channel.h"
#include "vrn/os/os.h"

struct _clkblk;

/// The flow machine's states and events.
namespace ir_fsm {
enum State : int {
  kNoFlow = 0,
  kAuthFDAE = 1,
  kAuthProjectorOn = 2,
  kAuthProjectorPaused = 3,
  kGMC = 4,
  kBioMetricDoublet = 5,
  kBioMetricGMCDoublet = 6,
  kBioCaptureDone = 7,
  kAnotherBioCapture = 8,
  kBioMetricDone = 9,
  kSecretCapture = 10,
  kSecretRequested = 11,
  kEnrollFDAE = 13,
  kEnrollProjectorOn = 14,
  kEnrollProjectorPaused = 15,
  kGMCEnrollment = 16,
  kEnrollBioMetricDoublet = 17,
  kEnrollBioMetricGMCDoublet = 18,
  kEnrollCaptureDone = 19,
  kAttentionFDAE = 20,
  kAttentionProjectorOn = 21,
  kAttentionProjectorPaused = 22,
};
enum Event : int {
  kStartAuthentication = 0,
  kStartEnrollment = 1,
  kStartAttention = 2,
  kStop = 3,
  kFaceUnderProjector = 4,
  kProjectorDone = 5,
  kFaceFound = 6,
  kTimerExpired = 7,
  kGMCCaptureDone = 9,
  kGMCDone = 10,
  kBioCaptured = 11,
  kSecretCaptured = 12,
  kGMCComplete = 13,
  kGMCWithBioCapture = 14,
  kBioCaptureRequested = 15,
  kSecretRequest = 16,
  kLockUnderProjector = 17,
};
/// `qvnFSMDefinition`; its procedures take the flow record.
extern const sCFSMElem qvnFSMDefinition[];
}  // namespace ir_fsm

/// What the flow tells the infrared engine of the face search.
enum eQVNFaceDetectionStatus : uint32_t { kQVNFaceSearching = 1, kQVNFaceFound = 2 };

/// The face of the last face list.
struct sAEIRFace {
  uint8_t present;
  uint32_t first;
  int32_t x, y;
  uint32_t width, height;
};

struct sAEIRFlow {
  static constexpr size_t kLevels = 5;

  CAEVelmoIR* filter;
  size_t channel;
  CAEAFEIR* engine;
  fsm::Machine* machine;
  _clkblk* timer;
  os::Semaphore timerSemaphore;
  uint32_t periods[kLevels];  ///< ms, by time-out level.
  uint32_t counts[kLevels];
  uint32_t simpleIRTimeout;  ///< ms.
  uint32_t bioCaptureTimeout;
  uint32_t projectorFrames;
  uint32_t nonProjectorFrames;
  uint32_t timeouts;
  uint32_t level;
  uint8_t captureStarted;
  uint8_t bioRequestPending;
  uint8_t bioRequested;
  uint8_t secretRequested;
  uint8_t coached;
  uint8_t coachedSub;
  uint8_t gmcDoublet;
  uint8_t gmcEnrolled;
  uint8_t timeoutSeen;  ///< A projector time-out happened in this flow.
  uint8_t
      firstEntry[23];  ///< Per flow state: its entry procedure has not run since the flow began.
  uint32_t flowType;
  uint32_t lastFlowArgument;
  uint32_t lastProjectorExposure;
  uint32_t gmcBits;
  uint64_t requestTimestamp;
  q6isp::sAEBracketingParams pending;
  q6isp::sAEProjectorRepeatSequenceParams repeat;
  uint32_t halvexActive;
  sAEIRFace face;
  sAEIRMiscParam misc;
};

/// What the infrared filter's sources reach inside CAEVelmoIR.
struct AEIRFlowAccess {
  static sAEIRFlow& Flow(CAEVelmoIR& filter) { return *filter.flow; }
};

// The flow's operations (CAEVelmoIRFSM.cpp).
namespace ir_flow {
/// A flow type's name for the logs, "UNKNOWN" beyond the four.
const char* FlowName(uint32_t type);
/// Sets the engine mode; every change restarts the engine's update from its current EIT.
void EngineMode(sAEIRFlow& flow, uint32_t mode);
void StreamingControl(sAEIRFlow& flow, bool on);
void UpdateHalvexSessionState(sAEIRFlow& flow, uint32_t state, uint32_t argument);
void StartHalvexIfNeeded(sAEIRFlow& flow);
void sendFDStatus(sAEIRFlow& flow, eQVNFaceDetectionStatus status);
/// Port 2: the GMC capture has been processed.
void GMCDoneNotification(sAEIRFlow& flow);
void StartTimer(sAEIRFlow& flow, uint32_t ms);
void StopTimer(sAEIRFlow& flow);
void PostFlow(sAEIRFlow& flow, int event);
void FDAEAuthentication(sAEIRFlow& flow, int state, uint32_t strobe);
}  // namespace ir_flow
