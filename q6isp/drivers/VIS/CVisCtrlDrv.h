// Gyro video stabilisation of one streaming channel. Once a frame, on algorithm control's task,
// `Process` gathers the frame's motion samples from the motion service and the stabiliser's lens
// positions from the lens service, runs the stabilisation core over them and programs the warps
// it gives into the back end's warp block; it copies its inputs and results into the host's
// debug and warp sections. Algorithm control makes one per channel, resets it at channel start and
// sets its flags from property 2050; only its task touches the fields.
#pragma once

#include <cstdint>

#include "q6isp/drivers/VIS/gvs_records.h"
#include "vrn/core/CObject.h"

struct sMetaData;
struct GDCHeader;
struct GDCTable;
struct sGdcMetaInfo;
class CISPBESProcDrv;
namespace q6isp::wire {
struct sCIspMetaDataShared;
}

class CVisCtrlDrv : public CObject {
 public:
  /// The frame geometry from algorithm control.
  struct _sVisProcessFrameInfo {
    uint16_t inputWidth, inputHeight;
    uint16_t outputWidth, outputHeight;
    uint16_t destinationWidth, destinationHeight;
  };

  CVisCtrlDrv(const char* name, CObject* parent, uint32_t channel);

  /// Channel start: the next frame builds the options and loads the characterisation again.
  void ChannelStartReset();
  /// Property 2050: bit 0 enabled, bit 1 dump.
  void PropertySet(uint32_t value);

  /// One frame. The three distortion-correction arguments are all given when a mesh is applied
  /// in the same pass.
  void Process(q6isp::wire::sCIspMetaDataShared* hostMetaData, const sMetaData* metaData,
               CISPBESProcDrv* backEnd, _sVisProcessFrameInfo* frame, int* dmaArgument,
               uint32_t dmaCount, uint32_t* status, GDCHeader* gdcHeader, GDCTable* gdcTable,
               const sGdcMetaInfo* gdcMeta);

  int Info() const override;

  // What the host's sections and the tests read.
  const _sGVSStorageCore& core() const { return core_; }
  const GVSWarp* warps() const { return warps_; }
  float longestMotionWaitMs() const { return longestWaitMs_; }

 private:
  static constexpr uint32_t kMotionRing = 128;

  /// One attitude sample kept between frames.
  struct MotionEntry {
    _sQuaternion attitude;
    double time;
    uint8_t valid;
  };

  // The steps of `Process`, one file a concern.
  void StampSections(q6isp::wire::sCIspMetaDataShared* hostMetaData);
  void WaitForMotion(const sMetaData& metaData, const _sVisProcessFrameInfo& frame,
                     uint64_t newest);
  void FetchMotion(const sMetaData& metaData, uint64_t newest);
  void InitialiseCore(const sMetaData& metaData, const _sVisProcessFrameInfo& frame,
                      uint32_t orientation);
  _sGvsRect ValidInputRect(const _sVisProcessFrameInfo& frame, const GDCHeader* header,
                           const GDCTable* table, const sGdcMetaInfo* meta) const;
  void TrackStabiliserMode(q6isp::wire::sCIspMetaDataShared* hostMetaData);
  void LoadCharacterization(uint32_t orientation);
  void DescribeFrame(const sMetaData& metaData, const _sVisProcessFrameInfo& frame);
  void FetchLensPositions();
  void ProgramWarps(CISPBESProcDrv* backEnd, const _sVisProcessFrameInfo& frame, float aspect,
                    int* dmaArgument, uint32_t dmaCount, uint32_t* result, GDCHeader* gdcHeader,
                    GDCTable* gdcTable, bool withGdc);
  float ZoomFactor(const _sVisProcessFrameInfo& frame) const;
  double SampleTimeSeconds(const struct sMotionDataMeta& sample) const;
  double SampleTimeMs(const struct sMotionDataMeta& sample) const;

  // Fields, in the order they are kept.
  uint32_t writeIndex_ = 0, readIndex_ = 0, copiedIndex_ = 0;
  MotionEntry motion_[kMotionRing] = {};
  float gravity_[kMotionRing][3] = {};
  _sGVSStorageCore core_{};
  _sGVSFrameDesc frameDesc_{};
  _sGVSPicInData picIn_{};
  GVSWarp warps_[kGVSMaxWarps] = {};
  uint8_t initialised_ = 0;
  uint32_t characterizationLoaded_ = 0;
  _sGVSOptionIn options_{};
  uint64_t lastLensIndex_ = 0;
  std::byte debugBlock0_[q6isp::wire::sCIspMetaDataSharedVisDebug::kDebugBlock0Size] = {};
  std::byte debugBlock1_[q6isp::wire::sCIspMetaDataSharedVisDebug::kDebugBlock1Size] = {};
  // Settings.
  uint8_t dump_ = 0;
  uint8_t enabled_ = 0;
  int32_t motionTimeOffsetMs_ = 0;
  int32_t lensShiftMode_ = -1;  ///< −1 automatic, 0 off, other on.
  uint32_t lastStabiliserMode_ = 0;
  int32_t samplesOverride_ = -1;
  int32_t rowStepExponentOverride_ = -1;
  float cropFraction_ = -1.0f;
  uint64_t lastMotionIndex_ = 0;  ///< 0: none fetched yet.
  float longestWaitMs_ = 0.0f;
  uint32_t channel_;
};
