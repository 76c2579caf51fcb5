// The infrared camera's exposure engine, for face identification. It measures a brightness each
// frame (a face's, when there is one), steps its integration in microseconds and its gain towards
// a low target within what the projector and the frame timing allow, and builds the frame
// sequences of the infrared flows (flood and projector pairs, the secret probe, projector repeat
// sequences), each frame with its kind. It derives from the colour engine and replaces some of its
// operations; the colour engine calls them through the virtual table.
//
// Units: times in microseconds unless they are ticks of `clockRate`, gains 8.8, frame rates 8.8
// frames per second.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

/// The infrared bracketing modes of the flows; below 10 the colour engine's forms.
enum eAEBracketingMode : uint32_t {
  kAEBracketingProjectorManual = 10,  ///< Flood or projector frames as the host gives them.
  kAEBracketingFloodProjectorPairs = 11,
  kAEBracketingSecretProbe = 12,
  kAEBracketingProjectorSingle = 13,
  kAEBracketingPerFrame = 14,
  kAEBracketingPairsAfterProjector = 100,
};

/// The flows' side values of the infrared engine, by kind.
struct sAEIRMiscParam {
  uint32_t kind;  ///< 0: two values; 1: one value; 2: the byte that forces frame kind 6.
  uint32_t value[2];
};

/// The tile grid a face average is taken over.
struct sCAEIRGeometry {
  uint32_t rows;
  uint32_t columns;
};

/// The engine's infrared exposure record.
struct sAEIRMetaData {
  uint16_t frameRate;  ///< 8.8 fps of the current frame length.
  uint32_t measuredIntegration;
  uint16_t lowestFrameRate;
  uint16_t nominalFrameRate;
  uint32_t longestIntegration;
  float largestEIT;             ///< µs.
  uint32_t projectorLevels[2];  ///< The flows' two projector powers.
  uint32_t constant;            ///< 637,500.
  uint32_t statsWindow[4];      ///< Offset x, offset y, width, height of the statistics window.
  uint16_t defaultTargets[2];
  float unity;
  uint32_t sceneBrightness;
  int32_t faceAverage;  ///< -1 without faces.
  uint32_t brightnessUsed;
  uint32_t targetBrightness;
  int32_t histogramPercentile;  ///< 90th-percentile bin, -1 when not found.
  uint32_t nextIntegration;
  uint16_t nextAnalogGain;
  uint16_t nextDigitalGain;
  uint32_t unityWord;
  float eitUs;
  uint32_t projectorPower;  ///< 255 with the projector, else 0.
  uint32_t updateCounter;
  uint32_t tiles[16][16];
  uint32_t faceCount;
  int32_t firstFace[4];
  uint32_t lastBrightness[2];  ///< Scene brightness and face average of the last update.
  uint32_t lastSaturation;     ///< The update counter when the exposure last saturated.
};

class CAEAFEIR : public CAEAFE {
 public:
  static constexpr uint32_t kTarget = 48;
  static constexpr uint32_t kProjectorLevel = 255;
  static constexpr uint32_t kFaces = 10;

  CAEAFEIR(const char* name, CObject* parent);
  ~CAEAFEIR() override;

  void InitExposureModeRanges(q6isp::EITModeRanges* ranges) override;
  void SetParamsToMeetTargetEIT(uint64_t targetEIT, q6isp::EITUpdateParams* record,
                                uint32_t frameLines) override;
  void Initialize() override;
  void GetMetaData(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                   q6isp::wire::sCIspMetaDataSharedAE* host, const q6isp::sFlashMetaData* flash,
                   q6isp::wire::sCIspMetaDataSharedCTMStats* colour) override;
  void GetMetaDataBracketing(uint64_t eit, uint32_t first, uint32_t end,
                             const q6isp::sAEBracketingParams* params,
                             q6isp::sAEMetaDataExt* result,
                             q6isp::wire::sCIspMetaDataSharedAE* host,
                             q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                             const q6isp::sMetaData* meta, const q6isp::SensorConfigParams* master,
                             const q6isp::SensorConfigParams* slave) override;
  void AdjustBracketingVsizeForFocus(uint32_t first, uint32_t last,
                                     const q6isp::sAEBracketingParams* params,
                                     q6isp::sAEMetaDataExt* result,
                                     const q6isp::sMetaData* meta) override;
  void SetProjectorRepeatSequence(const q6isp::sAEProjectorRepeatSequenceParams* params,
                                  q6isp::sAEMetaDataIR* result, const q6isp::sMetaData* meta,
                                  q6isp::wire::sCIspMetaDataSharedAE* host) override;
  void GetMetaDataExpManual(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                            const q6isp::CAEManualExposureGainSet* manual,
                            q6isp::wire::sCIspMetaDataSharedAE* host,
                            q6isp::wire::sCIspMetaDataSharedCTMStats* colour,
                            const q6isp::SensorConfigParams* sensor) override;
  void EstimateCurrentBrightness() override;
  void SetFaceData(const q6isp::sCIspFDProcDescr* descriptor,
                   const q6isp::sCIspFDProcFaceDescr* faces,
                   const q6isp::wire::sCIspMetaDataSharedAE* host) override;
  void SetParamsToMeetTargetEIT(uint64_t targetEIT, uint32_t tableType,
                                q6isp::EITUpdateParams* record, bool noIntegrationLimit,
                                bool unclamped, uint32_t frameArgument, uint32_t unused,
                                float sifrRatio, int32_t lowLight) override;
  void PropertyWrite(uint32_t id, uint32_t value) override;
  void PropertyRead(uint32_t id, uint32_t* value) override;
  /// Fills the infrared record from the frame and measures it.
  virtual void fdIrAE(const uint32_t (*tiles)[kAEMaxTileColumns],
                      const uint32_t (*weights)[kAEMaxTileColumns], const uint32_t* histogram,
                      sAEIRMetaData* record);

  void ResetQVNAEParams();
  void initQVNAEParams(uint32_t integrationUs, uint16_t gain, eStrobeType strobe);
  void StoreQVNAEParams(bool projector);
  void SetMiscAEParams(const sAEIRMiscParam* params);
  [[nodiscard]] uint32_t VsizeToFrameRate(uint32_t lines) const;
  [[nodiscard]] uint32_t FrameRateToVsize(uint32_t frameRate) const;
  [[nodiscard]] uint32_t ExposureToExpTimeUS(uint64_t ticks) const;
  void SetUpBktProjectorEitUpdateParam(uint32_t integration, uint32_t frameLength, uint32_t gain,
                                       uint32_t index, uint32_t count, uint64_t targetEIT,
                                       eAEBracketingMode mode);
  void computeIRExposureParameters(const uint32_t* histogram);
  [[nodiscard]] uint32_t calculateFaceAverage(const uint32_t (*tiles)[kAEMaxTileColumns],
                                              const int32_t* face, const uint32_t* windowOffset,
                                              const uint32_t* windowSize,
                                              const sCAEIRGeometry* geometry) const;
  void initIRMeta();
  void calculateNextSettings();
  /// The infrared split that both forms of SetParamsToMeetTargetEIT make, whatever their target.
  void SetParamsToMeetTargetEITForIR(q6isp::EITUpdateParams* record);

  [[nodiscard]] const sAEIRMetaData& InfraredRecord() const { return irAEMetaData; }

 private:
  friend class AEIRBracket;

  /// The projector frame's exposure that the flows of mode 4 prepare.
  struct ProjectorSetting {
    uint32_t integration;
    uint16_t analogGain;
    uint16_t digitalGain;
    uint8_t ready;
  };
  /// The face-identification exposure kept from `StoreQVNAEParams`.
  struct FaceIdExposure {
    uint32_t integrationTicks;
    uint16_t gain;
    uint32_t strobeKind;  ///< 3 with the projector, else 0.
    uint32_t faceValue;
    uint8_t stored;
  };

  void SplitAgainst(uint64_t eit256, uint32_t limit, uint32_t minimum);
  void WriteFrameBlock(q6isp::sAEMetaDataIR* result) const;
  void LogFrames(const q6isp::sAEMetaDataIR* result, uint32_t records) const;
  void WriteHostFields(q6isp::wire::sCIspMetaDataSharedAE* host) const;
  [[nodiscard]] const uint32_t* Histogram() const;
  [[nodiscard]] uint32_t ProjectorLimitUs() const;
  [[nodiscard]] uint32_t FrameTimeUs(uint32_t lines) const;

  sAEIRMetaData irAEMetaData{};
  uint32_t minIntegrationTime[2]{};   ///< µs, property 274; 0: a fifth of the projector limit.
  uint32_t projectorIntegration = 0;  ///< Ticks, 2.94 ms.
  uint32_t secretProbeCounter = 0;
  uint8_t floodOnFaceId = 0;
  uint32_t miscValues[3]{};  ///< Kind 0's two values, then kind 1's.
  uint8_t miscKind2 = 0;
  uint32_t faceDistanceClass = 2;
  FaceIdExposure faceIdExposure{};
  uint8_t forcedProjector = 0;
  uint8_t forcedFlood = 0;
  ProjectorSetting projectorSetting{};
  /// The 72-byte infrared frame block: the parameter record of the per-frame bracket's frame.
  uint32_t frameBlock[18]{};
  /// The faces of the last SetFaceData, in the detector's coordinates.
  uint32_t faceCount = 0;
  uint32_t faceMetric = 0;      ///< Descriptor word 12.
  uint32_t faces[kFaces][4]{};  ///< x, y, width, height.
};
