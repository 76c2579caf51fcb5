// The per-channel lens-shading filter. It keeps the host's calibration and the current crop, and
// for every frame decides the luminance-correction strength from the frame's brightness and lux,
// regenerates the base and adjusted profiles when something relevant changed, runs the adaptive
// colour-shading stage, lays both profiles out as shading-block tables with their configurations
// and posts them as one output record, which algorithm control programs into the shading block and
// hands back with the next frame. `CLSC2` is the form the graph builds: it adds the statistics
// input of the second adaptive engine and its profile-set command. Everything runs in the filter's
// task; the setters post commands with the `bImmediate` protocol of the algorithm-filter base.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "q6isp/drivers/Algorithm/lens_shading_records.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"

class CBuffer;
class CLensShading;
class CAdaptiveLS;

enum eLSCCmd : int {
  kLSCCmdFullImageSet = 6,
  kLSCCmdCroppedImageSet = 7,
  kLSCCmdEnableSet = 8,
  kLSCCmdEnableGet = 9,
  kLSCCmdModeSet = 10,
  kLSCCmdModeGet = 11,
  kLSCCmdALSEnableSet = 12,
  kLSCCmdALSEnableGet = 13,
  kLSCCmdCCTTableSet = 14,
  kLSCCmdOperationModeSet = 15,
  kLSCCmdPolynomialTableSet = 16,
  kLSCCmdManualCCTSet = 17,
  kLSCCmdCCTFilterSet = 18,
  kLSCCmdCCTThresholdSet = 19,
  kLSCCmdCCTConvSpeedSet = 20,
  kLSCCmdPolynomialTableGet = 21,
  kLSCCmdTestPatternSet = 22,
  kLSCCmdCCTLimitSet = 23,
  kLSCCmdALSSuspend = 24,
  kLSCCmdModulationTableSet = 25,
  kLSCCmdRawReprocess = 26,
  kLSCCmdModulationEnableSet = 27,
  kLSCCmdPrioritySet = 28,
  kLSCCmdModulationSuspendSet = 29,
  kLSCCmdSplitSet = 30,
  kLSCCmdNormSelectSet = 31,
  kLSCCmdFastmodeEnable = 32,
  kLSCCmdFlashEnable = 33,
  kLSCCmdALS2ProfileSet = 34,
  kLSCCmdCount = 34,  ///< Codes of CLSC; CLSC2 adds 34.
};

// Command payloads; byte 0 is `bImmediate`.
struct sLSCCmdByte {  ///< Codes 8, 9, 24, 27, 29, 30, 32, 33.
  uint8_t bImmediate;
  uint8_t value;
};
struct sLSCCmdWords {  ///< Codes 10-13, 15, 17-20, 22, 23, 28, 31.
  uint8_t bImmediate;
  uint8_t byte1;
  uint8_t pad[2];
  uint32_t word4;
  uint32_t word8;
};
static_assert(offsetof(sLSCCmdWords, word4) == 4 && offsetof(sLSCCmdWords, word8) == 8);
struct sLSCCmdPointers {  ///< Codes 6, 25, 26, 34.
  uint8_t bImmediate;
  uint8_t pad[7];
  const void* pointer8;
  const void* pointer16;
  const void* pointer24;
};
static_assert(offsetof(sLSCCmdPointers, pointer8) == 8 &&
              offsetof(sLSCCmdPointers, pointer24) == 24);
/// Code 6: the host record and how many of its bytes were received.
struct sLSCCmdFullImage {
  uint8_t bImmediate;
  uint8_t pad[7];
  const q6isp::wire::sCIspCmdVelmoChLSCConfigure* config;
  uint64_t length;
};
static_assert(offsetof(sLSCCmdFullImage, config) == 8 && offsetof(sLSCCmdFullImage, length) == 16);
struct sLSCCmdCrop {  ///< Code 7.
  uint8_t bImmediate;
  uint8_t pad[3];
  sLSParamsCropped crop;
};
static_assert(offsetof(sLSCCmdCrop, crop) == 4 && sizeof(sLSCCmdCrop) == 68);
struct sLSCCmdCCTTable {  ///< Code 14.
  uint8_t bImmediate;
  uint8_t count;
  uint8_t pad[2];
  uint32_t cct[4];
};
struct sLSCCmdPolynomial {  ///< Codes 16 and 21.
  uint8_t bImmediate;
  uint8_t index;
  uint8_t count;
  uint8_t pad;
  uint32_t cct;
  int64_t coefficients[4];
};
static_assert(offsetof(sLSCCmdPolynomial, cct) == 4 &&
              offsetof(sLSCCmdPolynomial, coefficients) == 8);

class CLSC : public CAFilterBase {
 public:
  static constexpr uint64_t kAcceptedCodes = 0x3FFFFFFDF;
  static constexpr uint32_t kBrightnessIndexLimit = 110;
  static constexpr uint32_t kFullStrength = 256;
  static constexpr uint32_t kDefaultCCT = 4000;

  enum Property : uint32_t {
    kPropManualStrength = 0x300,
    kPropValues01 = 0x301,
    kPropValues23 = 0x302,
    kPropDebugFlags = 0x303,
    kPropSplit = 0x304,
    kPropNormSelect = 0x305,
  };

  CLSC(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
       size_t pools);
  ~CLSC() override;

  virtual void Initialization();
  virtual int ALS2ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles);

  /// The host calibration and the bytes of it that were received.
  int LSParamsFullImageSet(const q6isp::wire::sCIspCmdVelmoChLSCConfigure* config, size_t length);
  int LSParamsCroppedImageSet(const sLSParamsCropped* crop, bool bImmediate);
  int LensShadingEnableSet(bool enable, bool bImmediate);
  int LensShadingModeSet(eLSMode mode, bool bImmediate);
  int ALSEnableSet(bool enable, eCIspALSMethod method, bool bImmediate);
  int ALSCOperationModeSet(eALSCOpMode mode, bool bImmediate);
  int ALSPolynomialTableSet(unsigned char index, unsigned char count, unsigned int cct,
                            const long long* coefficients, bool bImmediate);
  int ALSManualCCTSet(unsigned int valid, unsigned int cct, bool bImmediate);
  int ALSCCTFilterSet(eALSCCCTFilter filter, bool bImmediate);
  int ALSCCTThresholdSet(unsigned int threshold, bool bImmediate);
  int ALSCCTConvSpeedSet(unsigned int a, unsigned int b, bool bImmediate);
  int ALSPolynomialTableGet(unsigned char index, unsigned char* count, unsigned int* cct,
                            long long* coefficients);
  int ALSTestPatternSet(eALSTestPattern pattern, bool bImmediate);
  int ALSCCTLimitSet(unsigned int lower, unsigned int upper, bool bImmediate);
  /// These three post a message kept in the filter and never wait.
  int ALSSuspend(bool bImmediate);
  int ALSResume(bool bImmediate);
  int LSCModulationSuspendSet(unsigned char value, bool bImmediate);
  int LensShadingModulationTableSet(const sLSCModulationTable* table,
                                    const sLSCLuxModulationTable* luxTable, bool unused);
  int ConfigRawReprocessLSC(CBuffer* meta, CBuffer* hostMeta, CBuffer* stored, bool bImmediate);
  int LSCModulationEnableSet(unsigned char value, bool bImmediate);
  int ALSFastmodeEnable(bool enable, bool bImmediate);
  int FlashLSCEnable(bool enable, bool bImmediate);

  void LensShadingModulationModeSelect(eLSModulationMode mode) { modulationMode = mode; }
  /// Answers the previous priority.
  int AdjustTaskPriority(int priority);
  unsigned ComputeModulationWeight(unsigned int index) const;

  int Info() const override;

 protected:
  void Started() override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

  /// One frame's processing; `raw` regenerates from the snapshot for raw reprocessing.
  void ProcessLSC(const sLsConfigMeta& inputs, const q6isp::wire::sLensShadingMeta* previous,
                  const void* context, bool raw, const float* redRatios, const float* blueRatios);
  void ConfigLSC(CBuffer* meta, CBuffer* hostMeta, CBuffer* stored, const void* context);
  static sLsConfigMeta InputsFromMetaData(const std::byte* meta);

  CLensShading* profileEngine = nullptr;
  CAdaptiveLS* adaptiveEngine = nullptr;
  /// The checked calibration; the tables stay in the host's record.
  std::optional<q6isp::LscCalibration> configuration;
  sLSParamsCropped crop{};
  uint32_t frameWindow[4]{};
  bool cropSet = false;
  bool normalise = false;
  bool enable = false;
  eLSMode mode = kLSModeNormal;
  bool modulationEnable = true;
  bool modulationSuspend = false;
  eLSModulationMode modulationMode{};
  uint8_t holdCounter = 0;
  const sLSCModulationTable* modulationTable = nullptr;
  const sLSCLuxModulationTable* luxModulationTable = nullptr;
  std::array<uint32_t, 4> propertyValues{110, 0, 256, 256};
  uint32_t manualStrength = kFullStrength;
  bool manualActive = false;
  uint32_t debugFlags = 0;
  q6isp::wire::sLSCStateSnapshot snapshot{};
  float redMean = 1.0f;
  float blueMean = 1.0f;
  std::array<float, 768> redRatios{};
  std::array<float, 768> blueRatios{};
  std::array<uint8_t, 768> redMask{};
  std::array<uint8_t, 768> blueMask{};
  bool split = false;
  bool splitPending = false;
  bool force = true;
  eLSNormSelect normSelect = kLSNormAuto;
  bool normSelectPending = false;
  uint32_t outputCounter = 0;

 public:
  /// The command handlers, in code order (lsc_commands.cpp).
  class Handlers;
  friend class Handlers;

 private:
  struct Strength;

  void ApplyProperty(uint32_t id, uint32_t value);
  uint32_t ReadProperty(uint32_t id) const;
  void RefreshSnapshot();
  void GenerateLS4CroppedImage(const sLSParamsCropped& crop);
  Strength ChooseStrength(const sLsConfigMeta& inputs, const void* context, bool raw);
  void GenerateProfiles(q6isp::wire::sLensShadingMeta& record, uint32_t strength, bool adaptive);
  void ReuseProfiles(q6isp::wire::sLensShadingMeta& record,
                     const q6isp::wire::sLensShadingMeta* previous);
  void ApplyAdaptive(q6isp::wire::sLensShadingMeta& record, bool raw, const float* redRatios,
                     const float* blueRatios, bool clampBelow);
  void PostRecord(CBuffer* buffer);
  CBuffer* TakeOutputBuffer();
  int PostKept(sCIOObjectCmd& kept);

  // The messages that the non-waiting setters post; each is the filter's own.
  sCIOObjectCmd alsSuspendMessage{};
  sCIOObjectCmd alsResumeMessage{};
  sCIOObjectCmd modulationSuspendOff{};
  sCIOObjectCmd modulationSuspendOn{};
};

class CLSC2 : public CLSC {
 public:
  static constexpr size_t kStackSize = 1792;
  static constexpr size_t kOutputBufferSize = sizeof(q6isp::wire::sLensShadingMeta);

  CLSC2(const char* name, CObject* parent, int priority);
  ~CLSC2() override;

  int ALS2ProfileSet(const q6isp::wire::sCIspCmdChAls2ProfileSet* profiles) override;

 protected:
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  void CmdALS2ProfileSet(std::byte* payload, size_t size);
  /// The statistics input (port 1).
  void StatisticsProcess(std::span<CBuffer*> buffers);
};
