// The white-balance filter: one task that runs white balance for the channels of its use case.
// Per channel it owns a white-balance engine, a state machine and an output slot; per frame it
// takes the statistics, the frame metadata and the host metadata of its two input pins, runs the
// engine, fills the host's white-balance section and posts the result to the capture filter and
// algorithm control. It also shares white balance between the cameras of a session. The channel
// records live in the filter's own sources (awb_channel.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/frame_numbers.h"

struct sAWBChannelState;
struct sAWBOutputSlot;
namespace q6isp {
class CAWBAFEQ8;
struct sMetaData;
struct sAWBMetaData;
}  // namespace q6isp

class CAWBVelmo : public CAWBBase {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kStackSize = 16384;
  static constexpr size_t kHostSectionSize = 876;
  /// 1: the use case gives the channel an engine.
  static constexpr uint8_t channelTable[5][6] = {
      {1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
      {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 0},
  };
  static constexpr uint8_t kChannelCount[5] = {1, 3, 1, 2, 5};

  CAWBVelmo(const char* name, CObject* parent, int priority, eAWBMultiChUseCase useCase);
  ~CAWBVelmo() override;

  int DbgLevelSet(int level) override;
  int Info() const override;
  bool ChannelInMF(size_t channel) const override;
  int ChannelStart(size_t channel) override;
  int ChannelStop(size_t channel, os::Timeout timeout) override;
  virtual bool RequestOutputBuffer(size_t channel);

  /// Copies the master's block for the slave's channel into the slave's metadata; 1 when it was
  /// valid. Called by algorithm control at the start of a slave camera's frame.
  static int SetStatsSlaveCameraAWBSetting(q6isp::sMetaData* slave,
                                           const q6isp::sAWBMetaData* master);

  // The white-balance filter's own commands (codes 30 to 77).
  int SensorCalBiasSet(size_t channel, const uint16_t bias[4]);
  int SchemeSet(size_t channel, eAWBScheme scheme);
  int SchemeGet(size_t channel, eAWBScheme* scheme);
  int HistogramWeightSet(size_t channel,
                         std::span<const sCIspCmdVelmoChAWBHistogramWeightEntry> entries);
  int CSCConfigUpdate(size_t channel, const q6isp::sFEStatCSCConfig* config);
  int CSC2ConfigUpdate(size_t channel, const q6isp::sFEStatCSC2Config* config);
  int ColorHistConfigUpdate(size_t channel, const q6isp::sFEStatColorHistConfig* config);
  int ProjectionPointSet(size_t channel,
                         std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points);
  int DaylightProjectionPointSet(size_t channel,
                                 std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points);
  int HistogramXToCCTLutSet(size_t channel,
                            std::span<const sCIspCmdVelmoChAWBHistogramXToCCTLutEntry> entries);
  int CCM2DCoefficientSet(size_t channel, const int16_t* const sets[6]);
  int PreCCMGainGet(size_t channel, uint32_t* red, uint32_t* green, uint32_t* blue);
  int CCMGet(size_t channel, int32_t ccm[9]);
  int TemporalCoherenceFilterSet(size_t channel, bool enable);
  int PostTintParamSet(size_t channel,
                       std::span<const sCIspCmdVelmoChAWBPostTintParamEntry> entries);
  int MixLightingXLocSet(size_t channel, const uint16_t values[3]);
  int MixLightingCCMSet(size_t channel, const int16_t ccm[9]);
  int TileStatsYThresholdSet(size_t channel, const uint16_t values[2]);
  int RatioSpace2ndGainThresholdSet(size_t channel, const uint16_t values[2]);
  int HistogramTrimFilterVSet(size_t channel, const uint16_t values[13]);
  int HistogramTrimFilterHSet(size_t channel, const uint16_t values[3]);
  int HistogramTrimScaleProfileSet(size_t channel, const uint16_t* profile);
  int SensorClockFreqSet(size_t channel, uint32_t frequency);
  int CCMLuxClipSet(size_t channel, uint16_t clip);
  int CCMDesatThresholdSet(size_t channel, uint16_t a, uint16_t b, uint16_t c);
  int PFMixThresholdSet(size_t channel, uint16_t a, uint16_t b);
  int FDAWBEnableSet(size_t channel, bool enable);
  int SkinToWhiteLutSet(size_t channel,
                        std::span<const sCIspCmdVelmoChAWBSkinToWhiteLUTEntry> entries);
  int CalibrationMatrixGet(size_t channel, uint32_t* first, uint32_t* second, int32_t matrixA[9],
                           int32_t matrixB[9]);
  int LowLightWPBlendingSet(size_t channel, uint32_t count, const uint32_t* x, const uint32_t* y);
  int UnlockWPEnableSet(size_t channel, bool enable);
  int FlashProjectionConfigSet(size_t channel,
                               const sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry* entry);
  int RgbColorspaceSet(size_t channel, eAWBColorspace colorspace);
  int RgbColorspaceGet(size_t channel, eAWBColorspace* colorspace);
  int SlaveCameraColorMatchingModelSet(
      size_t channel, const sCIspCmdVelmoChAWBSlaveCameraColorMatchingModelSetEntry* entry);
  int SlaveCameraListColorMatchingModelSet(
      size_t channel,
      std::span<const sCIspCmdVelmoChAWBSlaveCameraListColorMatchingModelSetEntry> entries);
  int SlaveCameraColorConfigSet(size_t channel,
                                const sCIspCmdVelmoChAWBSlaveCameraColorConfigSetEntry* entry);
  int SensorCalBiasChannelSet(size_t channel, const uint16_t bias[4]);
  int FlickerDetectionResultSet(size_t channel, eAWBFlickerDetectionStatus status,
                                const int32_t pair[2], int32_t value, uint32_t a, uint32_t b,
                                uint32_t c);
  int SetFileVersionUpdate(size_t channel, uint32_t first, uint32_t second);
  int SpatialCCMEnableSet(size_t channel, bool enable);
  int FlickerAWBEnableSet(size_t channel, bool enable);
  int SnowSceneProjectionPointSet(size_t channel,
                                  std::span<const sCIspCmdVelmoChAWBProjectionPointEntry> points);
  int MultiSensorColorCalAbsSet(size_t channel, const uint16_t gains[4]);
  int StableGet(size_t channel, uint8_t* stable);
  int SensorCalIdealChannelSet(size_t channel, const uint16_t gains[4]);
  int CCMStrengthTuningTableSet(size_t channel, uint32_t count, const uint32_t* x,
                                const uint32_t* y);
  int CCMDesatForSkinEnableSet(size_t channel, bool enable, uint16_t value);
  /// Act on the channel's byte directly, without a command; 0, or all ones for no such channel.
  int SuspendUponAEStableSet(size_t channel, uint8_t enable);
  int SuspendUponAEStableGet(size_t channel, uint8_t* enable);

  /// The engine of a channel, or null.
  q6isp::CAWBAFEQ8* EngineGet(size_t channel) const;
  /// The state machine's current state on a channel, or -1.
  int StateGet(size_t channel) const;

 protected:
  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) override;
  CmdHandler HandlerFor(int code) const override;

 private:
  friend struct AWBFilterAccess;

  void CreateChannel(size_t channel);
  void DeleteChannel(size_t channel);
  void CleanUpChannel(size_t channel);
  /// A frame whose pins have all arrived and that has an output buffer.
  void TakeFrame(sAWBChannelState& state);
  /// The newest face detections of the frame's channel, into the engine.
  void ProcessFDInput(size_t channel, const q6isp::sMetaData& metadata);
  void SceneClassificationHint(sAWBChannelState& state);

  eAWBMultiChUseCase useCase;
  sAWBChannelState* state[kMaxChannels] = {};
  sAWBOutputSlot* slot[kMaxChannels] = {};
  /// The 24-bit frame number last let through to an engine, shared by all channels.
  FrameNumberMark lastFrameNumber;  ///< The last accepted, shared by the channels.
};
