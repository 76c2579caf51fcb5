// The codec controller of one HEVC client. INIT copies the client's parameter-set records, checks
// the combinations that the encoder cannot run and writes the VPS, SPS and PPSs into the host's
// header buffer; each picture then passes through the LRME, pipe and transcode stages, which the
// flow controller starts and ends through the public operations. At the start of the pipe stage
// the controller follows the picture order count and chooses the picture's reference set.
//
// This file holds the object; hevc_init.cpp the INIT, hevc_frame.cpp the stages.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/flow/CCENDROCommonController.h"
#include "cendro2/hevc/HevcReferenceSets.h"
#include "cendro2/hevc/hevc_geometry.h"
#include "cendro2/wire/hevc_parameter_sets.h"
#include "cendro2/wire/hevc_slice.h"

namespace cendro {

/// The client's syntax records, as INIT copies them out of the host's video parameters.
struct HevcParameterRecords {
  HEVC_VIDEO_HEADER_PARAMS vps;
  HEVC_SEQUENCE_HEADER_PARAMS sps;
  HEVC_PICTURE_HEADER_PARAMS pps;
  HEVC_RPS_PARAMS rps;
};

class CHEVCController final : public CCENDROCommonController {
 public:
  static constexpr size_t kStackSize = 0x3000;

  CHEVCController(const char* name, CObject* parent, int priority, bool verbose);
  ~CHEVCController() override;

  int Init(uint32_t codec, const sCCendroInitCmdInternalParams& parameters, int mode,
           uint32_t& result) override;
  int StartLRME(sCmdInformation* job, int mode) override;
  int StartPipe(sCmdInformation* job, int mode) override;
  int StartTranscode(sCmdInformation* job, int mode) override;
  int PipeDone(sCmdInformation* job, int mode) override;
  int TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) override;
  int TranscodeError(int mode) override;

  /// The 64-byte offset that the even (or odd) DMA channels' bases need, with its log line.
  static uint32_t DmaChannelOffset(uint32_t width, uint32_t height, bool odd);

 protected:
  int ProcessLRMEDone() override;
  int ProcessPipeReset() override;
  int ProcessTranscodeReset() override;
  int ProcessInit(void* record) override;
  int ProcessLRMEStart(void* job) override;
  int ProcessPipeStart(void* job) override;
  int ProcessTranscodeStart(void* job) override;
  int ProcessPipeDone() override;
  int ProcessTranscodeDone(void* report) override;
  int InitEncodingParameters(void* record) override;
  int ProcessRateControlAccumulateBits() override { return 0; }
  bool GetFrameDropStatusFlag() override { return false; }
  bool IsDataRateLimitMode() override { return false; }

 private:
  struct InitRecord {
    const std::byte* video;  ///< The client's video parameters, in host memory.
    uint32_t encoder_id;
    bool mcpu_direct_start;
    bool mcpu_enable;
    CCENDROPipeMcpuController* mcpu;
    uint32_t status;
  };
  enum Stage : uint32_t { kLrme, kPipe, kTranscode, kStages };

  template <typename T>
  T Video(size_t offset) const {
    T value;
    std::memcpy(&value, init_->video + offset, sizeof value);
    return value;
  }

  // INIT (hevc_init.cpp).
  void SetDefaultParameters();
  void CopyVideoParameters();
  uint32_t WriteParameterSets();
  uint32_t CopyHeadersToHost();
  void BuildDefaultSliceMap();
  void PrepareRegisterImages();

  // The stages (hevc_frame.cpp).
  void UpdatePoc(FrameType type, uint32_t poc_lsb);
  void ChooseReferenceSet(const sCmdInformation& job, FrameType type, uint32_t poc_lsb);
  void ProgramDmaChannels(const std::byte* picture);
  void Report(Stage stage, NotificationId id, uint32_t status);

  sCommonParams enc_{};
  bool defaults_set_ = false;
  bool ready_ = false;
  InitRecord* init_ = nullptr;
  CCENDROPipeMcpuController* mcpu_ = nullptr;
  std::unique_ptr<HevcParameterRecords> records_;
  WriteBits header_bits_{true};
  HevcReferenceSets reference_sets_;
  HevcCropInfo crop_{};
  uint32_t idr_period_ = 0;
  uint32_t header_buffer_ = 0;
  uint32_t header_buffer_size_ = 0;
  bool lrme_enabled_ = false;
  bool second_engine_ = false;
  bool large_all_intra_ = false;
  bool default_slice_map_ = false;
  std::array<uint8_t, kSliceMapRows> slice_map_{};

  // The picture order count.
  uint32_t max_poc_lsb_ = 16;
  uint32_t poc_msb_ = 0;
  uint32_t last_poc_lsb_ = 0;
  uint32_t current_poc_ = 0;

  /// Register words of the two pipe contexts that INIT prepares: the SPS and PPS words.
  uint32_t sps_word_ = 0;
  uint32_t pps_word_ = 0;
  std::array<uint32_t, 8> dma_bases_{};

  std::array<uint32_t, kStages> frame_numbers_{};
  bool transcode_error_ = false;
};

}  // namespace cendro
