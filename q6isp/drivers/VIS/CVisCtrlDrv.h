// Gyro video stabilisation of one streaming channel. Once a frame, on algorithm control's task,
// `Process` gathers the frame's motion samples from the motion service and the stabiliser's lens
// positions from the lens service, runs the stabilisation core over them and programs the warps
// it gives into the back end's warp block; it copies its inputs and results into the host's
// debug and warp sections. Algorithm control makes one per channel, resets it at channel start and
// sets its flags from property 2050; only its task touches the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/drivers/VIS/gvs_records.h"
#include "q6isp/drivers/VIS/vis_sections.h"
#include "vrn/core/CObject.h"

namespace q6isp {
struct sMetaData;
}
using q6isp::sMetaData;
struct sMotionDataMeta;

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
  /// `hostMetaData`: the first plane of the host metadata, empty without it.
  void Process(std::span<std::byte> hostMetaData, const sMetaData* metaData,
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

  // The steps of `Process` (CVisCtrlDrv.cpp) and its samples (vis_samples.cpp).
  void StampSections(vis::Sections& sections);
  void WaitForMotion(const sMetaData& metaData, const _sVisProcessFrameInfo& frame,
                     uint64_t newest);
  void FetchMotion(const sMetaData& metaData, uint64_t newest);
  void InitialiseCore(const sMetaData& metaData, const _sVisProcessFrameInfo& frame,
                      uint32_t orientation);
  _sGvsRect ValidInputRect(const _sVisProcessFrameInfo& frame, const sGdcMetaInfo* meta) const;
  void TrackStabiliserMode(vis::Sections& sections);
  void LoadCharacterization(uint32_t orientation);
  void DescribeFrame(const sMetaData& metaData, const _sVisProcessFrameInfo& frame);
  void CopyNewMotion();
  float MeanGravityZ(double frameTime) const;
  std::optional<uint64_t> NewestLensSample() const;
  bool LensSamplesHeld() const;
  void FetchLensPositions();
  void ProgramWarps(CISPBESProcDrv* backEnd, const _sVisProcessFrameInfo& frame, float aspect,
                    int* dmaArgument, uint32_t dmaCount, uint32_t* result, GDCHeader* gdcHeader,
                    GDCTable* gdcTable, bool withGdc);
  float ZoomFactor(const _sVisProcessFrameInfo& frame) const;
  static double IspHz();
  double SampleTimeSeconds(const sMotionDataMeta& sample) const;
  double SampleTimeMs(const sMotionDataMeta& sample) const;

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
