// What the controller, the processing graph, the capture line and the filters call of algorithm
// control, the depth engine, the vision filters with the neural-engine client and the capture
// filter, and the records they exchange with them. Declarations only: each subsystem builds its own
// operations, and until then nothing reaches them. Filter operations that name a command post it to
// the filter's task, wait for the acknowledgement and answer 0 once it is acknowledged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/geometry.h"

class CObject;
class CFilter;
class CPipe;
class CImageSensor;
class CIspEngineClient;
struct sCFEStatConfig;
struct sCIspBracketingTuningInfo;
struct sDistortionParams;

enum eCIspMetaDataUseCase : uint32_t;
enum eCIspMBNRMode : uint32_t;
enum eCIspNoiseReductionUseCase : uint32_t;
/// How block processors map a camera channel onto algorithm-control instances; the graph uses 1.
enum eAlgoControlMapping : uint32_t;
enum GeomTransformModel : uint32_t;

// Records.

/// A use case's noise-reduction configuration, as MBNRConfigGet answers it.
struct sIspMBNRConfigInfo {
  std::byte bytes[16];
};

/// MsMBNRM$ConfigGet's answer.
struct sMsMbnrM$ConfigInfo {
  uint8_t flag;
  uint8_t levelEnable[4];
  uint8_t levels;
  base::Le<uint16_t> lines[6];
  std::byte pad18[2];
  base::Le<uint32_t> bytes[6];
  base::Le<uint16_t> heights[5];  ///< heights[0] is the frame's line count.
  base::Le<uint16_t> widths[5];
  base::Le<uint16_t> extraHeight;  ///< Of the level below the last.
  std::byte pad66[2];
};
static_assert(sizeof(sMsMbnrM$ConfigInfo) == 68 && offsetof(sMsMbnrM$ConfigInfo, lines) == 6 &&
              offsetof(sMsMbnrM$ConfigInfo, bytes) == 20 &&
              offsetof(sMsMbnrM$ConfigInfo, heights) == 44 &&
              offsetof(sMsMbnrM$ConfigInfo, extraHeight) == 64);

/// The colour-processing block's histograms and thumbnail of one frame, for local tone mapping.
struct sCLRProcHITHStat {
  uint32_t thumbnailSize;  ///< Covered width in bits 16-31, height in bits 0-15, pixels.
  uint16_t thumbnailCellWidth;
  uint16_t thumbnailCellHeight;
  uint32_t thumbnailChannels;  ///< 16-bit words per thumbnail pixel.
  uint16_t thumbnailBins;      ///< 64.
  uint16_t localRegionWidth;
  uint16_t localRegionHeight;
  uint8_t localSubsampleShift;
  uint32_t globalSize;  ///< Width high, height low.
  const uint16_t* thumbnailData;
  uint32_t thumbnailDataSize;
  const uint16_t* localHistogramData;  ///< 48 histograms of 64 counts.
  uint32_t localHistogramDataSize;
  const uint32_t* globalHistogramData;  ///< 4 histograms of 256 counts.
};

/// The algorithm data of a video-flow frame, on the flow's output 1.
struct sFlowAlgDataRecord {
  base::Le<uint32_t> channel;
  base::Le<uint32_t> frameNumber;
  base::Le<uint32_t> requestSlot;
  base::Le<uint32_t> dropped;  ///< 0 done, 1 dropped.
  base::Le<uint32_t> mpMode;
  base::Le<uint32_t> msMode;
  uint8_t passId;
  uint8_t stepId;
  std::byte pad26[2];
  base::Le<uint32_t> persistent[2];  ///< From the job's persistent parameters; 0 when dropped.
};
static_assert(sizeof(sFlowAlgDataRecord) == 36 && offsetof(sFlowAlgDataRecord, persistent) == 28);

#include "q6isp/filters/Vision/Ombrel/ombrel_link_records.h"  // IWYU pragma: export

/// A built-in network of the neural engine as a vision filter holds it.
struct COmbrelModelInfo {
  uint16_t programId;
  uint16_t flags;  ///< Bit 1 for every camera network.
  uint32_t procedureId;
  sOmbrelProgramDescription* description;
  sOmbrelProgramContext* context;  ///< Its first word is all ones before loading.
  uint64_t largestBuffer[3];       ///< Of buffer kinds 0, 2 and 1.
};

/// A rectangle normalised to the processing window.
struct _sWindowtem {
  float x, y, width, height;
};

/// A detected face.
struct _sROIItem {
  uint32_t identifier;
  _sWindowtem face;
  uint8_t engaged;
  uint8_t attributesValid;
  uint8_t haveFace;
  float confidence;
  float headConfidence;
  uint16_t bodyNumber;
  uint16_t level;
  float roll, pitch, yaw, depth;
  uint32_t faceColour;
  uint8_t frontal;
};

/// A detected object; category 0 face, 1 body, 2 to 6 other classes.
struct _sROIItemObject {
  uint32_t identifier;
  uint32_t category;
  _sWindowtem rect;
  _sWindowtem overlay;
  float score;
};

// Algorithm control.

class AlgoMisc {
 public:
  static AlgoMisc* mpInstance;
  static void CreateInstance();
  virtual ~AlgoMisc();
  /// The full-size scaler's coefficient set for a ratio in 16.16, and its index.
  const int16_t* GetFSCLCoeffs(uint32_t ratio, int8_t& index);
  /// The back-end scaler's 72 coefficients for a step in 16.16, and the set's index.
  const int16_t* GetBESCoeffs(unsigned int step, signed char& index);
  const int16_t* GetBESCoeffs4Taps(unsigned int step, signed char& index);
};

class AlgoMiscQ8 : public AlgoMisc {
 public:
  void Calc5x5Coeff(float sigma1, float sigma2, bool, int8_t first[9], int8_t second[9], bool);
  void CalcMBNRinvStdMemValue(const float deviations[33], uint32_t out[33], uint8_t mode,
                              uint16_t* table, int16_t* signedTable);
  void CalcMsMBNRinvStdMemValue(const uint32_t deviations[33], uint32_t memory[33], uint8_t scale);
};

class CAlgoControl {
 public:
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
                  const uint32_t*);                                                   // 76
  int SqrtToneCurveEnable(unsigned long channel, bool);                               // 77
  int LCEKnobSet(unsigned long channel, unsigned int knob);                           // 78
  int LCEKnobGet(unsigned long channel, unsigned int* knob);                          // 79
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
  int KeyPointConfigGet(unsigned long channel, void* config);
  int KeyPointConfigSet(unsigned long channel, const void* config);
  int KeyPointEnableGet(unsigned long channel, bool* on);
  int KeyPointEnableSet(unsigned long channel, bool on);
  int LTMMetaDataConfig(unsigned long channel, unsigned int config);
  int OutputStreamEnable(unsigned long channel, unsigned int output, bool on);
  int PDEEnable(unsigned long channel, bool);
  int PYRVIOOutputConfig(unsigned long channel, const void* config);
  int SBSEnable(unsigned long channel, bool);
  // Channel life.
  void DownstreamInit(unsigned long channel, CFilter* videoFlow, CFilter* stillFlow,
                      CIspEngineClient* client);
  int FDEnable(unsigned long channel, bool enable);
  int FDSuspend(bool suspend);
  bool IsChannelStarted(unsigned long channel);
  unsigned int MaxInputTileLinesGet(unsigned long channel, unsigned int argument);
  int Reset(unsigned long channel);
  int StatEnable(unsigned long channel, unsigned int unit, bool enable);
};

class CAlgoControlQ8 : public CAlgoControl {
 public:
  CAlgoControlQ8(const char* name, CObject* parent, int priority, unsigned int queueDepth,
                 unsigned long channelCount);
  void SetSWideDistCalFromSensor(CImageSensor* sensor);
  /// Fills the record at byte 16,384 of the DPC statistics buffer and sends the buffer on.
  void DPCStatProcess(unsigned long channel);
  void PDCSetup(unsigned long channel);
  void CreateHWDriver(unsigned long channel);
};

/// The base of the block processors that map a camera channel onto algorithm-control instances:
/// setters go to the primary and, when present, the secondary instance (statuses ORed).
class CAlgoControlProcBase {
 public:
  CAlgoControlProcBase(const char* name, CObject* parent, unsigned long channelCount,
                       eAlgoControlMapping mapping);
  int InitHandle(unsigned long, CAlgoControl* control, void*);
  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);
  int PropertyRead(unsigned long channel, unsigned int id, unsigned int* value);
  int ComponentEnable(unsigned long channel, unsigned int component, bool on, bool apply);
};

class CAlgoControlBayerProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int FSCLCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop);
  int FSCLOutputSizeSet(unsigned long channel, uint16_t width, uint16_t height);
  int BLCConfig(unsigned long channel, unsigned int, unsigned int, unsigned int, unsigned int,
                unsigned int, unsigned int, unsigned int, unsigned int);
  int DPCEnable(unsigned long channel, bool);
  int RNFEnable(unsigned long channel, bool);
  int RNFBinningModeSet(unsigned long channel, unsigned int mode);
  int RNFOptCenterSet(unsigned long channel, unsigned int x, unsigned int y);
  int RNFRadiusScaleSet(unsigned long channel, unsigned int scale);
  int RNFRadialGainsInit(unsigned long channel, const void* gains);
  int RNFKnobSet(unsigned long channel, unsigned int knob);
  int RNFKnobGet(unsigned long channel, unsigned int* knob);
  int RNFKnobGainAdaptationEnable(unsigned long channel, bool);
  int RNFKnobGainAdaptationTableSet(unsigned long channel, const void* table);
  int RNFKnobGainAdaptationTableGet(unsigned long channel, void* table);
  int SBSEnable(unsigned long channel, bool);
  int PDAFSensorSet(unsigned long channel, const void* sensor);
  int DefectivePixelTableConfig(unsigned long channel, const void* table);
  int LSParamsCroppedImageSet(unsigned long channel, const void* parameters);
  int LsParamsFullImageSet(unsigned long channel, const void* parameters);
  int FlashLsParamsFullImageSet(unsigned long channel, const void* parameters);
  int LensShadingModeSet(unsigned long channel, unsigned int mode);
  int ALSEnableSet(unsigned long channel, bool);
  int ALSCOperationModeSet(unsigned long channel, unsigned int mode);
  int ALSPolynomialTableSet(unsigned long channel, const void* table);
  int ALSTestPatternSet(unsigned long channel, unsigned int pattern);
  int ALS2ProfileSet(unsigned long channel, const void* profile);
  int ALSFastmodeEnable(unsigned long channel, bool);
  int FlashLSCEnable(unsigned long channel, bool);
};

class CAlgoControlNoiClrProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int GammaMemAccess(unsigned long channel, void* table, bool write);
  int CSCCoefficientsSet(unsigned long channel, const int16_t* coefficients);
  int CSCConfigSet(unsigned long channel, const void* config);
  int ThumbnailConfigSet(unsigned long channel, const void* config);
  int LTMGridConfig(unsigned long channel, const void* config);
  int LTMCompGainConfig(unsigned long channel, const void* config);
  int TFConfig(unsigned long channel, const void* config);
  int TFEnable(unsigned long channel, bool);
  int TFTNRAverageEnable(unsigned long channel, bool);
  int TFTNRAverageFrameCountSet(unsigned long channel, unsigned int count);
  int BufConfig(unsigned long channel, const void* config);
  int NFKnobSet(unsigned long channel, unsigned int knob);
  int NFKnobGet(unsigned long channel, unsigned int* knob);
  int CNFKnobSet(unsigned long channel, unsigned int knob);
  int CNFKnobGet(unsigned long channel, unsigned int* knob);
  int CNFEnable(unsigned long channel, bool);
  int LuxAdaptationSuspend(unsigned long channel);
  int LuxAdaptationResume(unsigned long channel);
  int LuxAdaptationTableSet(unsigned long channel, const void* table);
  int LuxAdaptationTableGet(unsigned long channel, void* table);
  int LuxAdaptationInputModeSet(unsigned long channel, unsigned int mode);
  int LuxAdaptationInputModeGet(unsigned long channel, unsigned int* mode);
  int LuxAdaptationOpModeSet(unsigned long channel, unsigned int mode);
  int SubBlockLock(unsigned long channel, bool);
  int HITHBufferSizeGet(unsigned long channel, uint32_t& size);
};

class CAlgoControlBESProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int Zoom1xCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  int ScalerCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  int OutputFormatSet(unsigned long channel, unsigned int output, unsigned int format);
  int OutputSizeSet(unsigned long channel, unsigned int output, uint16_t width, uint16_t height);
  int ChromaSampleOffsetSet(unsigned long channel, unsigned int output, int x, int y);
  int ScalerSharpnessKnobSet(unsigned long channel, unsigned int output, unsigned int knob);
  int ScalerSharpnessKnobGet(unsigned long channel, unsigned int output, unsigned int* knob);
  int OutputStreamEnable(unsigned long channel, unsigned int output, bool on,
                         unsigned int sequence);
};

// The lens-control and distortion drivers that algorithm control and the depth engine call are
// declared with their code: `CVisCtrlDrv` in q6isp/drivers/VIS/CVisCtrlDrv.h, `CDistDrv` and
// `CDistMultiDrv` in q6isp/drivers/Distortion.

// The depth engine.

#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"  // IWYU pragma: export
#include "q6isp/filters/PDE/CPDEProc.h"           // IWYU pragma: export

/// The singular value decomposition a = U·S·Vᵀ of the n × n matrix a, n from 1 to 9: column-major
/// `a` (overwritten), `u` = U and `v` = Vᵀ column-major, `s` the values in descending order.
/// 0, or -1 with nothing written for n outside 1 to 9.
long svd_os(long n, double* a, double* u, double* s, double* v);

// The vision filters and the neural-engine client.

#include "q6isp/filters/AICam/CAICamProcDervo2.h"                // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"               // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"             // IWYU pragma: export
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"              // IWYU pragma: export
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"                 // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CAllocatorLinear.h"        // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"              // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"           // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"         // IWYU pragma: export
#include "q6isp/filters/Vision/Ombrel/ombrel_model_contracts.h"  // IWYU pragma: export
#include "q6isp/filters/Vision/RANSAC/CRANSAC.h"                 // IWYU pragma: export
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"                 // IWYU pragma: export

/// C += A·B for a multiple of 4 rows and of 8 columns; returns without work otherwise.
void lite_sgemm_compute_block_4x8x2_arm64(int rows, int columns, int k, const float* packedB,
                                          const float* a, float* c, int rowStrideC);

// The capture filter and its wrappers, as the graph and the channel controller reach them.

#include "q6isp/common/imageflow/capture_line.h"  // IWYU pragma: export
