// Algorithm control "AlgoCtrl": the filter between the frame history and the flows of every camera
// channel. Its operations are commands of its own task: each setter posts its numbered command
// with the channel and its arguments, the task stores the value for the channel and acknowledges,
// and the setter answers 0; each getter posts its command and copies the task's answer, which
// echoes the last value its setter stored (0 before any). The command set is one table of rows
// (algo_commands.h) over one dispatcher, so a setter here is one line.
//
// This generation routes frames and sets the flows up (CAlgoControlQ8); it computes no statistics
// and gives the back-end blocks no per-frame values of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CFilter.h"

class CIspEngineClient;
struct sCIspBracketingTuningInfo;

enum eCIspMetaDataUseCase : uint32_t;
enum eCIspMBNRMode : uint32_t;
enum eCIspNoiseReductionUseCase : uint32_t;

class CAlgoControl : public CMultiFilter {
 public:
  // Pins of each channel.
  static constexpr size_t kInputPorts = 2, kInputPins = 14;
  static constexpr size_t kOutputPorts = 1, kOutputPins = 18, kPoolPins = 5;

  CAlgoControl(const char* name, CObject* parent, int priority, unsigned int queueDepth,
               unsigned long channelCount);
  ~CAlgoControl() override;

  virtual int ChannelStart(unsigned long channel);
  virtual int ChannelStop(unsigned long channel, int timeout);

  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);  // 1
  int PropertyRead(unsigned long channel, unsigned int id, unsigned int* value);
  int ComponentEnable(unsigned long channel, unsigned int component, bool on, bool apply);  // 3
  int RNFStrengthSet(unsigned long channel, uint8_t strength, eCIspNoiseReductionUseCase);  // 21
  int RNFStrengthGet(unsigned long channel, uint8_t& strength, eCIspNoiseReductionUseCase);
  int MBNREnable(unsigned long channel, eCIspMBNRMode mode, bool chroma,
                 eCIspNoiseReductionUseCase useCase);  // 40
  int MBNRConfig(unsigned long channel, uint8_t, uint8_t, uint8_t band,
                 eCIspNoiseReductionUseCase);  // 41
  int MBNRConfigGet(unsigned long channel, eCIspNoiseReductionUseCase,
                    sIspMBNRConfigInfo* out);  // 42
  int MsMBNRM$ConfigGet(unsigned long channel, unsigned int width, unsigned int lines,
                        unsigned int levels, sMsMbnrM$ConfigInfo* out);                  // 43
  int SHKnobSet(unsigned long channel, unsigned int knob, eCIspNoiseReductionUseCase);   // 49
  int SHKnobGet(unsigned long channel, unsigned int* knob, eCIspNoiseReductionUseCase);  // 50
  int LTMProcModeSet(unsigned long channel, unsigned int mode);                          // 73
  int CTFParamSet(unsigned long channel, const uint32_t*, const uint32_t*, const uint32_t*,
                  const uint32_t*);                      // 76
  int SqrtToneCurveEnable(unsigned long channel, bool);  // 77
  /// Kept by use case.
  int LCEKnobSet(unsigned long channel, unsigned int knob, uint32_t useCase = 0);     // 78
  int LCEKnobGet(unsigned long channel, unsigned int* knob, uint32_t useCase = 0);    // 79
  int ClrProcOutputFormatSet(unsigned long channel, unsigned int format, bool flag);  // 80
  int ClrProcCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop);        // 81
  int ClrProcOutputEnable(unsigned long channel, bool on, unsigned int value);        // 82
  int BESOutputValidRectGet(unsigned long channel, unsigned int configuration,
                            q6isp::wire::sBTRect* result);                                   // 83
  int AuxSclPyrConfig(unsigned long channel, bool, bool, unsigned int);                      // 95
  int TileGDCEnable(unsigned long channel, bool, bool, bool, bool);                          // 97
  int TileGDCStrengthSet(unsigned long channel, float, float);                               // 98
  int MaxGDCStrengthGet(unsigned long channel, unsigned int configuration, float* out);      // 99
  int AuxSclCascadeEnable(unsigned long channel, bool);                                      // 100
  int YUVReplayEnable(unsigned long channel, bool);                                          // 101
  int ReProcessingGo(unsigned long channel);                                                 // 177
  int VisionResEnable(unsigned long channel, bool, unsigned int id);                         // 185
  int VisionResCropSet(unsigned long channel, q6isp::wire::sBTRect crop, unsigned int id);   // 186
  int VisionResSizeSet(unsigned long channel, uint16_t, uint16_t, unsigned int id);          // 187
  int SuspendAWB(unsigned long channel, bool);                                               // 189
  int MSControlEnable(unsigned int mask);                                                    // 190
  int SlaveCameraProcessingConfig(unsigned long channel, unsigned int mode);                 // 191
  int CameraProcessingConfig(unsigned long channel, unsigned int mode);                      // 192
  int FocusPixelEnable(unsigned long channel, bool, bool, bool, bool, bool, bool, bool);     // 197
  int RawPDPEnable(unsigned long channel, uint8_t);                                          // 198
  int SetMetaDataRequired(unsigned long channel, unsigned int, bool, eCIspMetaDataUseCase);  // 203
  int WaitOutputStreamChangeReady(unsigned long channel);                                    // 204
  int ManualControlEnable(unsigned long channel, unsigned int type, unsigned int mode);      // 205
  int ManualControlConfigWB(unsigned long channel, const void* config);                      // 206
  int ManualControlConfigCCM(unsigned long channel, const void* config);                     // 207
  int ManualControlConfigGTC(unsigned long channel, const void* config);                     // 208
  int ManualControlConfigLTM(unsigned long channel, const void* config);                     // 209
  int ManualControlConfigLTMGTC(unsigned long channel, const void* config);                  // 210
  int BracketingTuningSet(unsigned long channel, sCIspBracketingTuningInfo*);                // 211
  int PDCRawEnable(unsigned long channel, bool, bool);                                       // 213
  int FPCDataEnable(unsigned long channel, bool, bool);                                      // 214
  int VIOEnable(unsigned long channel, bool);                                                // 217
  int LTMRGBToneCurveEnable(unsigned long channel, bool);
  // Used by the Q8 channel-command layer.
  int AEMasterSlaveRatioSet(unsigned long channel, unsigned int ratio);
  int DualRsclEnable(unsigned long channel, bool);
  int HREnable(unsigned long channel, bool);
  int KeyPointConfigGet(unsigned long channel, sAlgoKeyPointConfig* config);
  int KeyPointConfigSet(unsigned long channel, const sAlgoKeyPointConfig* config);
  int KeyPointEnableGet(unsigned long channel, bool* on);
  int KeyPointEnableSet(unsigned long channel, bool on);
  int LTMMetaDataConfig(unsigned long channel, unsigned int config);
  int OutputStreamEnable(unsigned long channel, unsigned int output, bool on);
  int PDEEnable(unsigned long channel, bool);
  int PYRVIOOutputConfig(unsigned long channel, sAlgoPyrVioOutputConfig* config);
  int SBSEnable(unsigned long channel, bool);

  // The Bayer block's operations, which its processor forwards.
  int FSCLCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop);
  int FSCLOutputSizeSet(unsigned long channel, uint16_t width, uint16_t height);
  int BLCConfig(unsigned long channel, unsigned int, unsigned int, unsigned int, unsigned int,
                unsigned int, unsigned int, unsigned int, unsigned int);
  int DPCEnable(unsigned long channel, bool on, bool apply = true);
  int RNFEnable(unsigned long channel, bool on, bool apply = true);
  int RNFBinningModeSet(unsigned long channel, unsigned int mode);
  int RNFOptCenterSet(unsigned long channel, unsigned int x, unsigned int y);
  int RNFRadiusScaleSet(unsigned long channel, unsigned int scale);
  int RNFRadialGainsInit(unsigned long channel, const void* gains);
  int RNFKnobSet(unsigned long channel, unsigned int knob);
  int RNFKnobGet(unsigned long channel, unsigned int* knob);
  int RNFKnobGainAdaptationEnable(unsigned long channel, bool);
  int RNFKnobGainAdaptationTableSet(unsigned long channel, const sAlgoGainAdaptationTable* table);
  int RNFKnobGainAdaptationTableGet(unsigned long channel, sAlgoGainAdaptationTable* table);
  int PDAFSensorSet(unsigned long channel, const void* sensor);
  int DefectivePixelTableConfig(unsigned long channel, const void* table);
  int LSParamsCroppedImageSet(unsigned long channel, const void* parameters);
  int LsParamsFullImageSet(unsigned long channel, const void* parameters);
  int FlashLsParamsFullImageSet(unsigned long channel, const void* parameters);
  int LensShadingModeSet(unsigned long channel, unsigned int mode);
  /// `method`: how the ambient light is measured; 2 when switching it off.
  int ALSEnableSet(unsigned long channel, bool on, uint32_t method = 2);
  int ALSCOperationModeSet(unsigned long channel, unsigned int mode);
  int ALSPolynomialTableSet(unsigned long channel, const void* table);
  int ALSTestPatternSet(unsigned long channel, unsigned int pattern);
  int ALS2ProfileSet(unsigned long channel, const void* profile);
  int ALSFastmodeEnable(unsigned long channel, bool);
  int FlashLSCEnable(unsigned long channel, bool);

  // The noise and colour blocks' operations.
  int GammaMemAccess(unsigned long channel, void* table, bool write);
  int CSCCoefficientsSet(unsigned long channel, const int16_t* coefficients);
  int CSCConfigSet(unsigned long channel, const void* config);
  int ThumbnailConfigSet(unsigned long channel, const void* config);
  int LTMGridConfig(unsigned long channel, const void* config);
  int LTMCompGainConfig(unsigned long channel, const void* config);
  int TFConfig(unsigned long channel, const void* config);
  /// The temporal filter's two configuration values and whether the motion history runs.
  int TFConfig(unsigned long channel, uint16_t first, uint16_t second, bool motionHistory,
               bool apply);
  int TFEnable(unsigned long channel, bool on, bool apply = true);
  int TFTNRAverageEnable(unsigned long channel, bool on, uint32_t mode = 1);
  int TFTNRAverageFrameCountSet(unsigned long channel, unsigned int count);
  int BufConfig(unsigned long channel, const void* config);
  int NFKnobSet(unsigned long channel, unsigned int knob);
  int NFKnobGet(unsigned long channel, unsigned int* knob);
  int CNFKnobSet(unsigned long channel, unsigned int knob);
  int CNFKnobGet(unsigned long channel, unsigned int* knob);
  /// `capture`: the still-capture path's, not the preview's.
  int CNFEnable(unsigned long channel, bool on, bool capture = false);
  int LuxAdaptationSuspend(unsigned long channel, uint16_t tableId);
  int LuxAdaptationResume(unsigned long channel, uint16_t tableId);
  int LuxAdaptationTableSet(unsigned long channel, uint16_t tableId,
                            const sAlgoLuxAdaptationTable* table);
  /// -1, with nothing written, for a table never set.
  int LuxAdaptationTableGet(unsigned long channel, uint16_t tableId,
                            sAlgoLuxAdaptationTable* table);
  int LuxAdaptationInputModeSet(unsigned long channel, unsigned int mode);
  int LuxAdaptationInputModeGet(unsigned long channel, unsigned int* mode);
  /// Kept by lux-adaptation table.
  int LuxAdaptationOpModeSet(unsigned long channel, uint16_t tableId, unsigned int mode);
  /// Kept by sub-block.
  int SubBlockLock(unsigned long channel, unsigned int component, bool lock, bool apply);
  int HITHBufferSizeGet(unsigned long channel, uint32_t& size);

  // The back-end scaler's operations.
  int Zoom1xCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  int ScalerCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  /// The pack type and the compression switch default to a plain packed output.
  int OutputFormatSet(unsigned long channel, unsigned int output, unsigned int format,
                      unsigned int pack = 1, bool compression = false);
  /// The buffer's width, height and padding rows follow the output size.
  int OutputSizeSet(unsigned long channel, unsigned int output, uint16_t width, uint16_t height,
                    uint32_t bufferWidth = 0, uint32_t bufferHeight = 0, uint32_t paddingRows = 0);
  int ChromaSampleOffsetSet(unsigned long channel, unsigned int output, int x, int y);
  int ScalerSharpnessKnobSet(unsigned long channel, unsigned int output, unsigned int knob);
  int ScalerSharpnessKnobGet(unsigned long channel, unsigned int output, unsigned int* knob);
  int OutputStreamEnable(unsigned long channel, unsigned int output, bool on,
                         unsigned int sequence);

  // Channel life.
  void DownstreamInit(unsigned long channel, CMultiFilter* videoFlow, CMultiFilter* stillFlow,
                      CIspEngineClient* client);
  int FDEnable(unsigned long channel, bool enable);
  int FDSuspend(bool suspend);
  bool IsChannelStarted(unsigned long channel);
  /// The configurator's maximum input lines.
  unsigned int MaxInputTileLinesGet(unsigned long channel, unsigned int argument);
  /// Clears the channel's drop counter.
  int Reset(unsigned long channel);
  int StatEnable(unsigned long channel, unsigned int unit, bool enable);

  /// A statistics command that the channel's statistics adapter routes here: stored as the
  /// statistics filter would take it, and answered from the store when it is a getter.
  int FEStatCommand(unsigned long channel, int code, void* record, size_t length);

  // What the channel's routing counted; for the debug agent and tests.
  uint32_t DropCountGet(unsigned long channel) const;

  int Info() const override;

  /// What the dispatcher stored for the channel (null before any); for the generation's steps.
  const std::byte* StoredGet(algo_command::Code code, size_t channel, uint32_t key = 0) const;
  template <typename Value>
  Value StoredOr(algo_command::Code code, size_t channel, uint32_t key, Value fallback) const {
    const std::byte* bytes = StoredGet(code, channel, key);
    if (bytes == nullptr) return fallback;
    Value value;
    __builtin_memcpy(&value, bytes, sizeof(Value));
    return value;
  }

 protected:
  /// Posts command `code` for the channel with `value` and waits; answers 0.
  template <typename Value>
  int Set(algo_command::Code code, unsigned long channel, uint32_t key, const Value& value) {
    return PostRequest(code, channel, key, &value, sizeof(Value), nullptr);
  }
  template <typename Value>
  int Set(algo_command::Code code, unsigned long channel, const Value& value) {
    return Set(code, channel, 0, value);
  }
  /// An action without a value.
  int Act(algo_command::Code code, unsigned long channel, uint32_t key = 0);
  /// Posts command `code` and copies the answer into `value`; answers the handler's status.
  template <typename Value>
  int Get(algo_command::Code code, unsigned long channel, uint32_t key, Value& value) {
    return PostRequest(code, channel, key, &value, sizeof(Value), &value);
  }
  int PostRequest(algo_command::Code code, unsigned long channel, uint32_t key, const void* value,
                  size_t size, void* answer);

  // The framework's hooks.
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

  /// The request of a command whose row is an action or is handled by the generation: its status
  /// is the answer. Called on the task.
  virtual int ActionProcess(algo_command::Code code, sAlgoRequest& request);

  // Per channel, on the task.
  struct ChannelLinks {
    CMultiFilter* videoFlow = nullptr;
    CMultiFilter* stillFlow = nullptr;
    CIspEngineClient* engineClient = nullptr;
  };
  const ChannelLinks& LinksGet(size_t channel) const;
  void DropCount(size_t channel);
  bool StatEnabled(size_t channel, unsigned int unit) const;
  bool FDEnabled(size_t channel) const;
  bool FDSuspended() const { return fdSuspended_; }
  unsigned int QueueDepthGet() const { return queueDepth_; }
  size_t ChannelCountGet() const { return channelCount_; }

  /// Task stack, bytes. A frame whose defect-pixel settings are computed on this task takes about
  /// 3.4 KiB (arm64), more than three quarters of 4 KiB; 5 KiB keeps a quarter free.
  static constexpr size_t kStackSize = 5120;

 private:
  struct ChannelState;

  int StoreProcess(const algo_command::Row& row, sAlgoRequest& request);
  int EchoProcess(const algo_command::Row& row, sAlgoRequest& request);
  int LifeProcess(algo_command::Code code, sAlgoRequest& request);
  int PropertyProcess(algo_command::Code code, sAlgoRequest& request);
  int FEStatProcess(int code, sAlgoRequest& request);
  ChannelState* StateOf(size_t channel) const;

  const unsigned int queueDepth_;
  const size_t channelCount_;
  ChannelState* channels_ = nullptr;
  algo_command::SettingStore* store_ = nullptr;
  class FEStatStore;
  FEStatStore* feStatStore_ = nullptr;
  static void FEStatStoreDelete(FEStatStore* store);
  uint32_t msControlMask_ = 0;
  bool fdSuspended_ = false;
};
