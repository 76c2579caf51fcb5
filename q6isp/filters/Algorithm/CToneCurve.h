// The per-channel tone-curve filter. Algorithm control sends it one message a frame (statistics,
// host metadata, frame metadata and the frame control record); it answers with a new global tone
// curve on output 0 and the HDR exposure-ratio result on output 1. It owns the tone-curve engine
// and the exposure-ratio engine, which run only in its task. The expected sequence advances only
// when a curve is posted, so at most one curve per handshake number reaches algorithm control.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/CAEHdrExposureRatio.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"

class CBuffer;

/// The 24-byte extra record of each input message, written by algorithm control.
struct sToneCurveFrameControl {
  uint8_t forceA;
  uint8_t forceB;
  uint8_t freeze;  ///< Reported to the host.
  uint8_t unused3;
  uint8_t histogramOnly;  ///< Refresh the per-bin sums and compute no curve.
  uint8_t initRequest;    ///< 1: initialise the engine in mode 0.
  uint8_t pad6[2];
  uint32_t mode;        ///< 5 and 6 select fixed parameters.
  uint32_t lumaSource;  ///< eHistSelSrc.
  uint16_t sequence;
  uint16_t lux;
  uint16_t gain;  ///< 8.8.
  uint16_t exposureRatio;
};
static_assert(sizeof(sToneCurveFrameControl) == 24 && offsetof(sToneCurveFrameControl, mode) == 8 &&
              offsetof(sToneCurveFrameControl, sequence) == 16 &&
              offsetof(sToneCurveFrameControl, exposureRatio) == 22);

/// The extra record of an output 0 message.
struct sToneCurveOutputTag {
  uint16_t sequence;  ///< The new expected sequence.
  uint8_t pad[2];
  uint32_t one;   ///< 1.
  uint32_t kind;  ///< 0x101.
  uint32_t frameNumber;
};
static_assert(sizeof(sToneCurveOutputTag) == 16);

/// Command payloads after the base's.
struct sToneCurveCmdParams {  ///< Codes 6 and 7.
  uint8_t bImmediate;
  uint8_t pad;
  int16_t blackLevel;
  int16_t whiteWeight;
  int16_t linearityWhite;
  int16_t maxAdjustment;
  int16_t linearityBlack;
};
static_assert(sizeof(sToneCurveCmdParams) == 12);
struct sToneCurveCmdByte {  ///< Codes 8 and 13.
  uint8_t bImmediate;
  uint8_t value;
};
struct sToneCurveCmdLuxTable {  ///< Codes 9 and 10.
  uint8_t bImmediate;
  uint8_t pad[3];
  uint32_t param;  ///< eToneCurveParam.
  q6isp::wire::sToneCurveLuxAdapationTable* table;
  q6isp::wire::sToneCurveLuxAdapationTableBias* bias;
};
static_assert(offsetof(sToneCurveCmdLuxTable, table) == 8 &&
              offsetof(sToneCurveCmdLuxTable, bias) == 16);
struct sToneCurveCmdLuxScale {  ///< Code 11; code 12 answers through `scale`.
  uint8_t bImmediate;
  uint8_t pad[3];
  uint32_t value;
  eLuxScale* scale;
};
static_assert(offsetof(sToneCurveCmdLuxScale, scale) == 8);

enum eToneCurveCmd : int {
  kToneCmdCurveParamSet = 6,
  kToneCmdCurveParamGet = 7,
  kToneCmdManualControlSet = 8,
  kToneCmdLuxAdaptationTableSet = 9,
  kToneCmdLuxAdaptationTableGet = 10,
  kToneCmdLuxScaleSet = 11,
  kToneCmdLuxScaleGet = 12,
  kToneCmdHistOutputEnable = 13,
  kToneCmdCount = 14,
};

class CToneCurve : public CAFilterBase {
 public:
  /// Raised from 1,280: the frame path with the curve engine uses 1,632 bytes on arm64.
  static constexpr size_t kStackSize = 2304;
  static constexpr size_t kOutputBufferSize = 4644;
  static constexpr uint16_t kInitialLux = 100;

  CToneCurve(const char* name, CObject* parent, int priority);
  ~CToneCurve() override;

  int CurveParamSet(short blackLevel, short whiteWeight, short linearityWhite, short maxAdjustment,
                    short linearityBlack);
  int CurveParamGet(short* blackLevel, short* whiteWeight, short* linearityWhite,
                    short* maxAdjustment, short* linearityBlack);
  int LuxAdaptationTableSet(eToneCurveParam param,
                            const q6isp::wire::sToneCurveLuxAdapationTable* table,
                            const q6isp::wire::sToneCurveLuxAdapationTableBias* bias);
  int HistogramOutputEnable(bool enable);

  int DbgLevelSet(int level) override;
  int Info() const override;

 protected:
  void Started() override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  struct FrameInputs;

  // Command handlers, in code order.
  void CmdReset(std::byte* payload, size_t size);
  void CmdUpdateSuspend(std::byte* payload, size_t size);
  void CmdUpdateResume(std::byte* payload, size_t size);
  void CmdPropertyWrite(std::byte* payload, size_t size);
  void CmdPropertyRead(std::byte* payload, size_t size);
  void CmdProcessFreqSet(std::byte* payload, size_t size);
  void CmdCurveParamSet(std::byte* payload, size_t size);
  void CmdCurveParamGet(std::byte* payload, size_t size);
  void CmdManualControlSet(std::byte* payload, size_t size);
  void CmdLuxAdaptationTableSet(std::byte* payload, size_t size);
  void CmdLuxAdaptationTableGet(std::byte* payload, size_t size);
  void CmdLuxAdaptationTableLuxScaleSet(std::byte* payload, size_t size);
  void CmdLuxAdaptationTableLuxScaleGet(std::byte* payload, size_t size);
  void CmdHistOutputEnable(std::byte* payload, size_t size);
  static const std::array<Handler, kToneCmdCount> kHandlers;

  // The frame path's steps.
  void TrackLux(const FrameInputs& in);
  bool TakeOutputBuffer();
  void LocateHostSections(FrameInputs& in);
  void FillTag(const FrameInputs& in);
  void InitialiseIfAsked(const FrameInputs& in);
  bool FixedParameters(const FrameInputs& in);
  bool ComputeCurve(const FrameInputs& in, bool requested);
  void PostCurve(CBuffer* buffer, uint32_t frameNumber);
  void FillHostFields(FrameInputs& in);
  void RunExposureRatio(const FrameInputs& in, bool curveFetched);

  CToneCurveDrv* engine = nullptr;
  CAEHdrExposureRatio* hdrEngine = nullptr;
  uint16_t expectedSequence = 0;
  sToneCurveMetaData* outputRecord = nullptr;
  CBuffer* outputBuffer = nullptr;
  uint8_t resync = 1;
  uint8_t initRequested = 0;
  uint8_t histogramOutput = 0;
  uint8_t customParams = 0;
  uint8_t freeRunning = 1;
  uint16_t trackedLux = kInitialLux;
};
