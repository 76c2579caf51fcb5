// The local tone-mapping driver of the current engine: one frame's colour-processing statistics
// and metadata become the engine's input (statistics, colour and scalar inputs), the engine runs,
// its result is smoothed over time or, when the camera moved, warped from the previous grid, and
// the output buffer is written. A held copy of one result lets the host freeze the tone mapping
// and release it one frame at a time.
//
// Every record lives in the object, allocated once with the filter; a frame allocates nothing.
// One file a concern: the frame (CLTMDrvLTM52.cpp), the statistics input, the colour input, the
// temporal filter, the motion compensation and the output buffer.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrv.h"
#include "q6isp/service/MotionService/CMotionService.h"

namespace q6isp {

class CLTMDrvLTM52 final : public CLTMDrv {
 public:
  CLTMDrvLTM52(const char* name, CObject* parent);
  ~CLTMDrvLTM52() override;

  int32_t InitParamsSet(uint16_t width, uint16_t height, eLTMMode mode) override;
  int32_t ResetParams(uint16_t width, uint16_t height) override;
  void DeInit() override {}
  int32_t Reset() override;
  int32_t Process(const sCLRProcHITHStat* statistics, const sMetaData* meta,
                  sLTMMetaDataBuffer* output) override;

  static float computeExposureRatio(const sMetaData* meta);
  /// Piecewise-linear resampling of (xIn, yIn) at xOut × scale, held beyond the ends.
  static void interpolate(const float* xIn, const float* yIn, int n, const float* xOut, float* yOut,
                          int m, bool uniform, float scale);

  // Statistics input.
  static void computeLocalHistograms(const sCLRProcHITHStat* statistics, sLtmComputeInput* input);
  static void computeGlobalHistogram(const sCLRProcHITHStat* statistics, sLtmComputeInput* input);
  static void computeLumaFromThumbnail(const sCLRProcHITHStat* statistics, bool fifteenBit,
                                       float gain, float lumaGain, sLtmComputeInput* input);
  static void computeThumbnailHistogram(const sCLRProcHITHStat* statistics, bool unused,
                                        float lumaGain, float exposureRatio,
                                        sLtmComputeInput* input);

  // Colour input.
  void updateColorInformation(sLtmComputeInput* input, const sCLRProcHITHStat* statistics,
                              const sMetaData* meta) const;
  static uint16_t gamutBoundaryRatio(const sCLRProcHITHStat* statistics, bool fifteenBit);
  void computeSpatialCCMWeightMap(const fdLTMMetaData* faces, sLtmComputeInput* input) const;
  static void calculateSpatialCCMWeightMapForSlowSyncFlash(const sMetaData* meta,
                                                           sLtmComputeInput* input);

  // Temporal filter.
  static void applyIIRFilter(sLtmComputeInput* state, const sLtmComputeInput* current,
                             const sIIRFilterBank* bank);
  static void applyIIRFilter(sLtmComputeOutput* state, const sLtmComputeOutput* current,
                             const sIIRFilterBank* bank);
  /// A 65-point curve read at the inputs scaled by `ratio` (previous over current exposure).
  static void ResampleToExposure(const float* previous, float ratio, float* resampled);

  // Motion compensation.
  int32_t computeHomography(const _sQuaternion* rotation, const sMetaData* meta,
                            float* homography) const;
  int32_t mapCurrentLTMGridToPreviousLTMGrid(const float* homography, const sMetaData* meta,
                                             ltmGridpoint* map, float* weights) const;
  void applySpatialFilter(sLtmComputeOutput* state, const sLtmComputeOutput* current,
                          const ltmGridpoint* map, const float* weights);

  /// The output buffer from the records chosen for the frame.
  void assembleOutputBuffer(const sLtmComputeOutput* output, const sLtmComputeInput* input,
                            const sLtmDriverMetaData* driverMetaData,
                            sLTMMetaDataBuffer* buffer) const;

  static void updateLocalMetaData(sLtmDriverMetaData* driverMetaData, const sMetaData* meta);

  const sLtmBlockLayout& blockLayoutGet() const { return blockLayout; }

 private:
  /// Resets what this driver adds to the base, leaving the update states.
  void ResetLtm52();
  void FillScalarInputs(const sMetaData& meta);
  void FollowMotion(const sMetaData& meta, bool attitudeKnown);
  void ChooseFilterBank(const sMetaData& meta);
  void Bypass();
  void RunEngine(const sMetaData& meta);
  void ChooseOutput(const sMetaData& meta);
  void FilterAndHold();

  sLtmComputeInput input{};
  sLtmComputeInput filteredInput{};
  sLtmComputeInput heldInput{};
  const sLtmComputeInput* inputUsed = nullptr;
  sLtmComputeMeta meta{};
  sLtmComputeOutput output{};
  sLtmComputeOutput filteredOutput{};
  sLtmComputeOutput heldOutput{};
  const sLtmComputeOutput* outputUsed = nullptr;
  sLtmDriverMetaData driverMeta{};
  sLtmDriverMetaData heldDriverMeta{};
  const sLtmDriverMetaData* driverMetaUsed = nullptr;
  sIIRFilterBank filterBank{};
  const sIIRFilterBank* filterBankUsed = nullptr;
  CLTMComputeLTM52* engine = nullptr;
  _sQuaternion attitude{};
  _sQuaternion previousAttitude{};
  _sQuaternion relativeAttitude{};
  bool motionValid = false;
  ltmGridpoint gridMap[ltm_grid::kLocalPoints]{};
  float gridWeights[ltm_grid::kLocalPoints]{};
  float homography[9]{};
  bool remapAllowed = false;
  sLtmBlockLayout blockLayout{};
  bool firstFrame = true;
  float curveScratch[ltm_grid::kBlocks][ltm_grid::kLocalPoints]{};
};

}  // namespace q6isp
