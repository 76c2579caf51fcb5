// The focus filter: one task serving every camera channel of the image flow. Per channel it owns a
// focus engine and a focus state (sCAFCameraFocusState, af_focus_state.h). A frame runs when its
// synchronous inputs (statistics with metadata, and the partner camera's statistics where bound)
// have arrived; the phase-detection and blur-metric results on inputs 2 and 3 are used once. Each
// processed frame leaves as one focus result on both outputs, and the capture line echoes it back
// in later frames' metadata, closing the lens-request loop.
//
// Commands give absolute channels; the filter rebases them by its first channel. Everything but the
// setters runs on the filter's task, so nothing here is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/AF/CAFBase.h"

namespace q6isp::wire {
struct sCIspCmdVelmoChAFFocusNow;
struct sCIspCmdVelmoChAFContinuousFocusEnable;
struct sCIspCmdVelmoChAFMatrixModeConfig;
struct sCIspCmdVelmoChAFMatrixModeDebugGet;
struct sBlurMOutput;
}  // namespace q6isp::wire

struct sCAFCameraFocusState;
class CMotionService;
class CPipe;
class CBufferPool;

class CAFVelmo : public CAFBase {
 public:
  /// Bytes. The task used 11,200 on arm64 with board 172's channels streaming, more than 3,328.
  static constexpr size_t kStackBytes = 14976;
  /// The bracket hold's release after this many microseconds without a capture-done flag.
  static constexpr uint32_t kBracketHoldTimeoutUs = 10'000'000;
  /// The longest a bracket waits for its channels' focus to settle, in microseconds.
  static constexpr uint32_t kBracketMaxTimeUs = 3'900'000;
  /// How long a bracket's caller waits for its channels' next frames, in milliseconds: the
  /// longest settle and half a second for the frame that finds it. Rounds stop counting at the
  /// longest settle, so a caller whose hold never comes has its answer two spans after the request
  /// at the latest, one when no round comes at all.
  static constexpr uint32_t kBracketAnswerWaitMs = kBracketMaxTimeUs / 1000 + 500;

  CAFVelmo(const char* name, CObject* parent, int priority, size_t firstChannel,
           size_t channelCount);
  ~CAFVelmo() override;

  int DbgLevelSet(int level) override;
  int Info() const override;

  // Binding and channel calls, with absolute channels.
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe);
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe);
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool);
  int ChannelStart(size_t channel);
  int ChannelStop(size_t channel, os::Timeout timeout);

  // Codes 26 to 44.
  int FocusPosOverride(size_t channel, uint16_t position, bool immediate);
  int PeakTrackingEnable(size_t channel, bool enable, bool immediate);
  int PeakTrackingStart(size_t channel, uint32_t direction, uint32_t speedMode, bool immediate);
  int FocusModeSet(size_t channel, uint16_t mode, bool immediate);
  /// The answer travels back in the command: this always runs at once.
  int FocusModeGet(size_t channel, uint16_t* mode, bool immediate);
  int MatrixModeConfigSet(size_t channel,
                          const q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfig* record,
                          bool immediate);
  /// Always at once.
  int MatrixModeConfigGet(size_t channel, q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfig* record,
                          bool immediate);
  /// Always at once: the engine writes into the record (kAFMatrixModeDebugReplyBytes).
  int MatrixModeDebugGet(size_t channel, q6isp::wire::sCIspCmdVelmoChAFMatrixModeDebugGet* record,
                         bool immediate);
  int ScanHistoryGet(size_t channel, uint32_t* count, uint16_t* positions,
                     sCIspAFScoreHistory* history);
  int ContinuousFocusEnable(size_t channel,
                            const q6isp::wire::sCIspCmdVelmoChAFContinuousFocusEnable* record);
  int PDAFEnable(size_t channel, bool enable);
  int FocusHint(size_t channel);
  /// Blocks until the channels' focus has settled and they are held, or the channel stops.
  int FocusAndSuspendForBracket(size_t channel, bool waitAll);
  int FocusAndSuspendForBracketParams(size_t channel, uint32_t timeoutUs);
  int FocusNow(size_t channel, const q6isp::wire::sCIspCmdVelmoChAFFocusNow* request);
  int FocusSlavePosGet(size_t channel, int* position);
  int FocusSlaveDistGet(size_t channel, int* distance);
  int FocusMultiCamBehaviorSet(size_t channel, eCAF_FOCUS_MULTICAM_BEHAVIOR behavior);
  int FocusPeakTrackingSpeedTableSet(size_t channel, const sFocusPeakTrackingSpeedTable* table);

  /// Boards whose statistics carry tile scores, and those with the blur metric (command 16).
  static bool BoardHasTileScores(uint32_t board);
  static bool BoardHasBlurMetric(uint32_t board);
  /// The channel's copy of the blur metric's latest output, as the frame's process uses it; null
  /// for a channel the filter does not serve.
  const q6isp::wire::sBlurMOutput* BlurMOutputGet(size_t channel) const;

  /// Command 24's answer, whether a pre-flash focus is needed: always while phase detection has
  /// no usable result (status 0 or 1, or 65 % of the tiles valid or fewer); else when the linked
  /// partner's continuous focus started a single AF, or failing that the channel's own did. Never
  /// while a focus-now request waits for its lock or without AF history buffers.
  static constexpr uint8_t PreFlashFocusAnswer(uint32_t pdafStatus, uint32_t validTilesPercent,
                                               bool linked, bool partnerSingleAfStarted,
                                               bool singleAfStarted, bool focusNowPending,
                                               uint32_t historyCount) {
    if (focusNowPending || historyCount == 0) return 0;
    if (pdafStatus <= 1 || validTilesPercent <= 65) return 1;
    if (linked && partnerSingleAfStarted) return 1;
    return singleAfStarted ? 1 : 0;
  }

 protected:
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t waitLength, void* body) override;
  void CmdRun(uint32_t code, size_t length, void* body) override;

 private:
  friend struct CAFVelmoCommands;
  friend struct CAFVelmoProperties;
  friend struct CAFVelmoFrame;

  /// Command 0: the channel, and several filter-wide settings, back to their reset values.
  void ChannelResetState(size_t channel);
  /// The focus-hint block's start state.
  void ChannelInitFocusHintParams(size_t channel);
  /// The per-frame process of one channel, with an output buffer in hand.
  void CAFProcess(size_t channel);
  /// Notes that `channel` brought a frame to the process; a round ends once every started channel
  /// has brought one. Rounds count only while a bracket waits for its hold, up to `bracketMaxTime`
  /// after its request.
  void FrameRoundCount(size_t channel);
  /// A bracket is pending and no more than `bracketMaxTime` has passed since its request.
  bool BracketWithinMaxTime() const;
  /// The span of a bracket caller's wait, in milliseconds: `kBracketAnswerWaitMs`, or two frame
  /// periods of the slowest started channel and the half second for the frame that finds the
  /// hold, so that frames slower than the span still count; at most the hold's own limit.
  uint32_t BracketAnswerWaitMs() const;
  /// Releases the buffers held for one input port.
  void ReleaseInputs(sCAFCameraFocusState& r, size_t port);
  /// The device attitude now, or (1, 0, 0, 0) without one.
  void AttitudeReset(sCAFCameraFocusState& r);

  uint64_t channelBaseNumber;
  uint64_t cafChannelTot;
  /// The rounds in which every started channel brought a frame while a bracket was pending and
  /// within `bracketMaxTime` of its request: a bracket's hold can only be reached on frames, so its
  /// caller waits while the count moves, and once the bracket's longest wait is over the count
  /// stands still and the caller gives up one span later, frames or not.
  uint32_t frameRounds = 0;
  /// The channels that brought a frame in the round under way, a bit each.
  uint32_t frameRoundChannels = 0;
  sCAFCameraFocusState* channelState = nullptr;
  CMotionService* motionService = nullptr;
  uint8_t updateSuspended = 0;
  uint8_t slaveSearchRequest = 0;
  uint8_t slaveSearchActive = 0;
  uint8_t masterFlashPending = 0;
  uint8_t independentFocus = 0;
  uint32_t slaveSearchDelay = 0;
  uint8_t cafHoldRequest = 0;
  uint8_t cafHold = 0;
  uint32_t focusRangeRestrictionMode = 0;
  uint8_t focusNowHintEnable = 0;
  uint8_t newCBAFStats = 0;
  uint8_t newCBAFSearch[5] = {};
  uint8_t blurMEnable = 0;
  uint8_t blurMActive = 0;
  uint8_t longExposure = 0;
  uint8_t quadraneEnable = 0;
  uint8_t slaveMatrixFollow = 1;
  uint8_t slaveOneShotFollow = 1;
  uint8_t multiCamFocus = 0;
  uint32_t multiCamBehavior = kCAFMultiCamFollow;
  uint32_t anyChannelBusyReport = 1;
  uint8_t focusRoiOverlayEnable = 0;
  int32_t totActiveCh = 0;
  uint8_t bracketPending = 0;
  uint8_t bracketHold = 0;
  uint8_t bracketParam = 0;
  uint64_t bracketHoldStart = 0;
  /// The deferred command 38 whose caller waits for the hold.
  CmdToken bracketToken{};
  uint32_t bracketHoldTimeout = kBracketHoldTimeoutUs;
  uint64_t bracketStart = 0;
  uint32_t bracketTimeout = 500'000;
  uint32_t bracketMaxTime = kBracketMaxTimeUs;
  uint16_t masterLensPosition = 0;
  uint8_t focusHintOption749 = 0;
  uint8_t preFlashLinked = 0;
  uint8_t longExposureCheck = 0;
};
