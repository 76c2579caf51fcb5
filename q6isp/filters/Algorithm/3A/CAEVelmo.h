// The exposure filter: one task that runs automatic exposure for the channels of its use case.
// Per active channel it owns an exposure engine, a flicker detector and a state machine; per frame
// it takes the statistics, the frame metadata and the host metadata of input port 0, runs the
// engine and posts one exposure result buffer to the capture filter. The channel records and the
// state-machine procedures live in the filter's own sources (ae_channel.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/frame_numbers.h"

class CAEAFE;
class CFlickerDetection;
struct sAEChannelContext;
struct sCAERec;

class CAEVelmo : public CAEBase {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kStackSize = 18432;
  static constexpr size_t kResultSize = 8008;
  /// 1: the use case has that channel.
  static constexpr uint8_t channelTable[6][6] = {
      {1, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 0},
      {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 1},
  };
  static constexpr uint8_t kChannelCount[6] = {1, 4, 3, 1, 2, 6};

  CAEVelmo(const char* name, CObject* parent, int priority, eAEMultiChUseCase useCase);
  ~CAEVelmo() override;

  int DbgLevelSet(int level) override;
  int Info() const override;
  bool ChannelInMF(size_t channel) const override;
  static bool SetupChannelUseCase(size_t channel, eAEMultiChUseCase useCase);

  // The exposure filter's own commands (codes 80 to 99).
  int DynamicSceneMeteringConfigSet(size_t channel, const sCAESceneDynamicMeteringParams* params,
                                    bool now);
  int DynamicSceneMeteringStart(size_t channel, bool now);
  int DynamicSceneMeteringStop(size_t channel, bool now);
  int TileWeightsSet(size_t channel, uint32_t columns, uint32_t rows, const uint8_t* weights,
                     bool now);
  int MeteringModeSet(size_t channel, MeteringMode mode, bool now);
  int WindowWeightSet(size_t channel, const uint8_t* weights, bool now);
  int FlickerFreqSet(size_t channel, eAEPhotometerDataStatus status, uint16_t count,
                     const uint32_t* frequencies, const uint16_t* first, const uint16_t* second,
                     bool now, bool apply);
  int MaxFrameRateGainLimitSet(size_t channel, uint32_t limit, bool now);
  int MaxFrameRateGainLimitGet(size_t channel, uint32_t* limit);
  int TilesMatrixMetaDataEnable(size_t channel, uint32_t enable);
  int BinningGainLuxThresholdSet(size_t channel, uint32_t low, uint32_t high);
  int PseudoYWeightSet(size_t channel, uint16_t red, uint16_t green, uint16_t blue);
  int FDMeteringConfigSet(size_t channel, const sCAEFDExposureParameters* params, bool now);
  int FDMeteringConfigGet(size_t channel, sCAEFDExposureParameters* params);
  int GainConvergenceNormalizationSet(size_t channel, uint8_t enable);
  int GainConvergenceNormalizationGet(size_t channel, uint8_t* enable);
  int ContextSwitchTransitionPointSet(size_t channel, uint32_t point);

  virtual int RunProcess(size_t channel, const void* metadata, bool preflash, bool skip,
                         uint32_t captureType);
  /// The repeat-sequence hook: nothing here; the infrared filter runs its projector sequence.
  virtual void ProcessRepeatSequence(size_t channel, void* metadata, void* hostAE,
                                     void* hostMetadata);
  virtual void ProcessFDInput(size_t channel, const void* metadata);
  virtual bool RequestOutputBuffer(size_t channel);
  virtual void CounterReset(size_t channel);
  virtual int MaxDGSet(size_t channel, uint32_t gain);
  virtual int AeBodyDetectionSet(size_t channel, uint8_t enable);
  virtual int FlickerDetectionTuningParamsConfigure(size_t channel,
                                                    const sAntiFlickerTuningParamters* params);
  /// After the engine step; `skipped` when the engine did not run. Nothing here.
  virtual void PostExposureControlProcess(size_t channel, void* metadata, void* hostMetadata,
                                          bool skipped);
  /// Before the result is posted. Nothing here.
  virtual void PreExposureControlProcess(size_t channel, void* result);

  /// The engine of a channel, or null.
  CAEAFE* EngineGet(size_t channel) const;
  /// The state machine's current state on a channel, or -1.
  int StateGet(size_t channel) const;

 protected:
  /// The infrared filter builds its own engine and task.
  CAEVelmo(const char* name, CObject* parent, int priority, eAEMultiChUseCase useCase, bool spawn);

  void Started() override;
  void Stopped() override;
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) override;
  CmdHandler HandlerFor(int code) const override;
  uint32_t ForceToStableFramesGet(size_t channel) const override;
  /// From the channel's exposure boundaries (its line time and frame length).
  uint32_t FramePeriodMsGet(size_t channel) const override;

  /// Installs the engine of a channel (the infrared filter's own).
  void EngineSet(size_t channel, CAEAFE* engine);
  /// Takes the channel's result buffer of `size` bytes from its pool, zeroed.
  bool TakeResultBuffer(sCAERec& rec, size_t size);

  eAEMultiChUseCase useCase;
  sAEChannelContext* context[kMaxChannels] = {};
  sCAERec* rec[kMaxChannels] = {};
  uint8_t autoResumeMask = 0;
  uint8_t autoResumeChannel = 0;
  FrameNumberMark frameIndexWatermark;  ///< Of the master-3A channels' frame indices.

 private:
  friend struct AEFilterAccess;
  void CreateChannel(size_t channel);
  /// The construction values of a channel's records.
  void InitChannel(size_t channel);
  void DeleteChannel(size_t channel);
  void ChannelCleanUp(size_t channel);
  void TakeExposureRatio(sCAERec& rec, std::span<CBuffer*> buffers);
  void TakeFrame(sAEChannelContext& context, sCAERec& rec, std::span<CBuffer*> buffers,
                 std::span<std::byte> extra);
};
