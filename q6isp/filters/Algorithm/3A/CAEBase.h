// The exposure command interface. Each operation builds its command (ae_commands.h) and sends it
// to the filter's own task; the exposure filter (CAEVelmo) or its infrared form carries it out.
// A setter's last argument is the apply-now flag; getters always run at once and copy their answer
// out when the filter accepted the command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

class CAEBase : public CAMFBase {
 public:
  /// Four input ports, one output port and one pool a channel.
  static constexpr size_t kInputPorts = 4, kOutputPorts = 1, kPools = 1;
  /// The least time without a frame that counts a force-to-stable down after which its caller
  /// stops waiting, in milliseconds: five processed frames at two frames a second, and half a
  /// second more.
  static constexpr uint32_t kConvergeAnswerWaitMs = 3'000;
  /// A slower channel's span: this many of its frames, as the capture's frame-done watchdog waits.
  static constexpr uint32_t kConvergeQuietFrames = 4;

  CAEBase(const char* name, CObject* parent, int priority, size_t channels);
  ~CAEBase() override;

  int Info() const override;

  virtual bool ChannelInMF(size_t channel) const { return channel < channelCount; }
  virtual int ConvergenceSpeedSet(size_t channel, uint8_t up, uint8_t down, bool now);
  virtual int ConvergenceSpeedGet(size_t channel, uint8_t* up, uint8_t* down);
  virtual int StabilityToUnstableSet(size_t channel, uint32_t frames, bool now);
  virtual int StabilityToUnstableGet(size_t channel, uint32_t* frames);
  virtual int StabilityToStableSet(size_t channel, uint32_t frames, bool now);
  virtual int StabilityToStableGet(size_t channel, uint32_t* frames);
  virtual int OutlierClipCountSet(size_t channel, uint32_t count, bool now);
  virtual int OutlierClipCountGet(size_t channel, uint32_t* count);
  virtual int ExposureBiasSet(size_t channel, uint16_t bias, uint32_t step, bool now);
  virtual int ExposureBiasGet(size_t channel, uint16_t* bias);
  virtual int PreFrameSet(size_t channel, uint32_t value, bool now);
  virtual int PreFrameGet(size_t channel, uint32_t* value);
  virtual int ManualExposureGainSet(size_t channel, uint32_t a, uint16_t b, uint16_t c, uint16_t d,
                                    uint32_t e, uint32_t f, bool now);
  virtual int MaxIntegrationTimeSet(size_t channel, uint32_t us, bool now);
  virtual int MaxIntegrationTimeGet(size_t channel, uint32_t* us);
  virtual int GainCapSet(size_t channel, uint32_t gain, bool now);
  virtual int GainCapGet(size_t channel, uint32_t* gain);
  virtual int GainCapMinSet(size_t channel, uint32_t gain, bool now);
  virtual int GainCapMinGet(size_t channel, uint32_t* gain);
  virtual int GainCapInIntegrationSet(size_t channel, uint32_t value, bool now);
  virtual int GainCapInIntegrationGet(size_t channel, uint32_t* value);
  virtual int GainCapMinOffExpTimeSet(size_t channel, uint32_t value, bool now);
  virtual int GainCapMinOffExpTimeGet(size_t channel, uint32_t* value);
  virtual int AGCSet(size_t channel, uint32_t gain, bool now);
  virtual int AGCGet(size_t channel, uint32_t* gain);
  virtual int InitialEITSet(size_t channel, uint32_t eit, bool now);
  virtual int TargetBrightnessSet(size_t channel, uint32_t target, bool now);
  virtual int TargetBrightnessGet(size_t channel, uint32_t* target);
  virtual int EVMinusMinMaxSet(size_t channel, uint16_t minimum, uint16_t maximum, bool now);
  virtual int EVMinusMinMaxGet(size_t channel, uint16_t* minimum, uint16_t* maximum);
  virtual int ExpGainTableSet(size_t channel, eCAETableType type, uint16_t count,
                              const sCAEExpGainEntry* entries, uint8_t fifth, bool now);
  virtual int ExpGainTableGet(size_t channel, eCAETableType type, uint16_t* count,
                              sCAEExpGainEntry* entries, uint8_t* fifth);
  virtual int ConvSpeedSet(size_t channel, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                           bool now);
  virtual int VirtualFrameSizeSet(size_t channel, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                  bool now);
  virtual int AGCsSet(size_t channel, uint32_t a, uint32_t b, bool now);
  virtual int VirtualFrameOffsetsSet(size_t channel, uint32_t a, uint32_t b, bool now);
  virtual int MinimumEITSet(size_t channel, uint32_t eit, bool now);
  virtual int FlickerDetectionDataSet(size_t channel, uint32_t a, uint32_t b, bool now);
  virtual int Configure(size_t channel, bool now);
  virtual int EITBoundariesSet(size_t channel, eContextSwitchConfiguration configuration,
                               const sEITParams* params, bool now);
  virtual int EITBoundariesUpdate(size_t channel, eContextSwitchConfiguration configuration,
                                  bool now);
  virtual int ControlParamGet(size_t channel, sAEControlParam* params);
  virtual int MainFlashParamsSet(size_t channel, const sAEMainFlashParams* params, bool now);
  virtual int MainFlashParamsGet(size_t channel, sAEMainFlashParams* params);
  virtual int LuxCalcParamsSet(size_t channel, const sLuxCalcParams* params, bool now);
  virtual int BracketingParamsSet(size_t channel, const sAEBracketingParams* params, bool now);
  virtual int UnifiedBracketingParamsSet(size_t channel, const sAEUnifiedBracketingParams* params,
                                         bool now);
  virtual int MultiChUnifiedBracketingParamsSet(size_t channel,
                                                const sAEMultiChUnifiedBracketingParams* params,
                                                bool now);
  virtual int ProjectorRepeatParamsSet(size_t channel,
                                       const sAEProjectorRepeatSequenceParams* params, bool now);
  virtual int ManualFlashExposureSet(size_t channel, const sAEFlashManualExposure* exposure,
                                     bool now);
  virtual int ContextSwitchConfig(size_t channel, eContextSwitchMode mode, bool now);
  virtual int UpdateSuspendAutoResume(size_t channel, size_t suspendChannel, size_t resumeChannel,
                                      bool now);
  virtual int suspendMaskGet(size_t channel, uint8_t* mask);
  virtual int ConvergeAndSaveAEParams(size_t channel, bool flag, bool now);
  virtual int IntegrationTimeSet(size_t channel, uint32_t time, bool now);
  virtual int GainSet(size_t channel, uint16_t gain, bool now);
  virtual int ManualModeSet(size_t channel, eAEManualMode mode, bool now);
  virtual int OperationModeSet(size_t channel, eAEMode mode, bool now);
  virtual int OperationModeGet(size_t channel, eAEMode* mode);
  virtual int PanoAELimitSet(size_t channel, int16_t low, int16_t high, bool now);
  /// The capture-start hook: nothing here; the infrared filter starts its capture.
  virtual int CaptureStartInit(size_t channel, uint32_t exposureTime);
  virtual int ConfigurationInfoSet(size_t channel, uint16_t blanking, uint8_t value, bool now);

  int FdaeWeightMultiplierSet(size_t channel, int32_t multiplier, bool now);
  int SlowSyncFlashSet(size_t channel, bool enable, bool now);
  int SlowSyncFlashGet(size_t channel, bool* enable);
  int QVNStart(size_t channel, uint8_t flowType, uint32_t second, uint32_t third, uint32_t fourth);
  int QVNStop(size_t channel);
  int StableGet(size_t channel, uint8_t* first, uint8_t* second, uint8_t* third);
  int StageDetectEnableSet(size_t channel, uint8_t enable);
  int StageDetectEnableGet(size_t channel, uint8_t* enable);
  /// Sends six session entries, 0xFF where `sessions` gives none (null or `count` 0 gives none).
  int MultiCamSessionSet(size_t channel, size_t count, const uint8_t* sessions);

  size_t ChannelCountGet() const { return static_cast<size_t>(channelCount); }

 protected:
  /// The frames of `channel` that counted a force-to-stable down so far; 0 without a channel
  /// record.
  virtual uint32_t ForceToStableFramesGet(size_t channel) const;
  /// The channel's frame period in milliseconds, rounded up; 0 when not known.
  virtual uint32_t FramePeriodMsGet(size_t channel) const;
  /// How long a force-to-stable caller waits for the next frame of `channel` that counts it down.
  int ConvergeQuietMilliseconds(size_t channel) const;
  void ChannelStarted(size_t channel) override;
  /// Commands of one u32 argument, and getters of one u32 answer.
  int PostValue(int code, size_t channel, uint32_t value, bool now);
  int GetValue(int code, size_t channel, uint32_t* value);

  uint64_t channelCount;
};
