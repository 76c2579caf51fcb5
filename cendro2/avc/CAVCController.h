// The codec controller of one H.264 client. INIT copies and checks the client's video parameters,
// writes the parameter sets into the host's header buffer and prepares the coding tables; each
// frame then passes through the low-resolution, pipe and transcode stages, which the flow
// controller starts and ends through the public operations, and each finished stage is reported
// back to it as a notification.
//
// The work is split by concern: this file holds the object and its INIT, avc_frame_flow.cpp the
// stage handlers, avc_pipe.cpp the register programming, avc_mcpu.cpp the encoder CPUs' blocks and
// statistics, avc_tables.cpp the coding tables and the slice-header images.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/dpb/H264VideoEncoderDPB.h"
#include "cendro2/flow/CCENDROCommonController.h"
#include "cendro2/pipe/static_area.h"
#include "cendro2/pipe/static_area_task.h"
#include "cendro2/wire/avc_registers.h"
#include "cendro2/wire/coded_data_header.h"
#include "cendro2/wire/common_params.h"
#include "cendro2/wire/picture_management.h"
#include "cendro2/wire/video_params.h"

namespace cendro {

/// A register write prepared at INIT.
struct RegisterWrite {
  uint32_t offset;
  uint32_t value;
};

/// The three blocks of a queued ENCODE that a stage works on, and the stage's context.
struct AvcStageRecord {
  H264_SLICE_HEADER_PARAMS* slice;
  wire::CENDRO_PICMGMT_PARAMS* picture;
  wire::CENDRO_RESTART_PARAMS* restart;
  uint32_t context;
};
static_assert(sizeof(AvcStageRecord) <= vrn::kCommandArgumentsSize);

class CAVCController final : public CCENDROCommonController {
 public:
  static constexpr size_t kStackSize = 0x3000;

  CAVCController(const char* name, CObject* parent, int priority, bool verbose);
  ~CAVCController() override;

  int Init(uint32_t codec, const sCCendroInitCmdInternalParams& parameters, int mode,
           uint32_t& result) override;
  int StartLRME(sCmdInformation* job, int mode) override;
  int StartPipe(sCmdInformation* job, int mode) override;
  int StartTranscode(sCmdInformation* job, int mode) override;
  int PipeDone(sCmdInformation* job, int mode) override;
  int TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) override;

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
  int ProcessRateControlAccumulateBits() override;
  bool GetFrameDropStatusFlag() override { return enc_.frame_drop; }
  bool IsDataRateLimitMode() override;
  void AbandonFrame() override;

 private:
  // INIT (CAVCController.cpp, avc_init.cpp).
  void SetDefaultParameters();
  uint32_t CopyVideoParameters();
  uint32_t CheckQpModulation();
  void InitStaticArea();
  void CopyBuffers();
  uint32_t CreateRateControl();
  void CreateFrameTypeAndDpbs();
  uint32_t WriteParameterSets();
  void PrepareTranscoderWords();
  void InitFlatMbLowQPParams(const wire::CENDRO_FW_RC_PARAMS& rc);
  void GetPicCropInfoFlag();
  void DebugInit() const;

  // The stages (avc_frame_flow.cpp).
  AvcStageRecord StageRecordOf(const sCmdInformation& job) const;
  void TakeFrameRecord(const AvcStageRecord& stage);
  void BeginNewFrame(const AvcStageRecord& stage);
  /// Runs `dpb`, the pipe's or the low-resolution pass's, for the stage's frame.
  bool ManageDpb(const AvcStageRecord& stage, H264VideoEncoderDPB& dpb, uint32_t timing_number);
  bool CheckReferences(const AvcStageRecord& stage);
  void TakeFrameBuffers(const AvcStageRecord& stage);
  void DecideQp(const AvcStageRecord& stage);
  void GenerateSliceHeader();
  /// What the slice header set-up carries from one frame to the next.
  struct FrameNumbering {
    std::array<uint32_t, kSequences> last_idr_poc;
    std::array<uint32_t, kSequences> frame_num_counter;
    uint32_t last_frame_num;
    uint32_t last_idr_pic_id;
    uint8_t previous_non_reference;
  };
  /// Takes a frame that is refused after the picture buffer placed it out of the buffer again.
  void TakeBackFrame(const FrameNumbering& before);
  void RefuseFrame(uint32_t status);
  void CheckBinCount(const FrameRecord& frame);
  void CollectDataFromTranscode(const CENDROControllerTranscodeDoneCmd& report);

  // Register programming (avc_pipe.cpp).
  uint32_t ContextHeight() const;
  void setPipe(const wire::CENDRO_PICMGMT_PARAMS& picture);
  /// The SNR mode of an intra frame, to the flat-area and extreme-luma switches.
  void ApplySnrMode(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void setLRME(const AvcStageRecord* stage, const wire::CENDRO_PICMGMT_PARAMS& picture, int start);
  /// The low-resolution pass's own steps, in the order setLRME takes them.
  void ResetLowResPass();
  /// A new frame's slice record, with its QP, and with rate control its picture buffer and header.
  void TakeLowResSlice(const AvcStageRecord& stage, uint32_t context);
  void ProgramLowResResultOffsets(uint32_t context);
  /// The control words of the first two reference channels.
  using LowResLumaControls = std::array<uint32_t, 2>;
  LowResLumaControls ProgramLowResReferences(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLowResGeometry(uint32_t context);
  void ProgramLowResResults(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLowResSelectors();
  void ProgramLowResSource(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLowResReferenceOutput(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLowResMotionCosts();
  void SetTranscode();
  void ProgramFixedChannelWords();
  void ProgramNeighbourRings(bool restarted);
  /// The low-resolution results that the pipe reads.
  void ProgramLowResResultInputs(const wire::CENDRO_PICMGMT_PARAMS& picture);
  /// The restart row and the context height, to the pipe and its units.
  void ProgramRows();
  void ProgramFixedFormatWords();
  /// The register lists of INIT, the transform and skip modes of the reconstruction units.
  void ProgramReconstructionUnits();
  void ProgramDeblocking();
  /// The low-resolution pass inside the pipe run, when it does not run as a stage of its own.
  void ProgramLowResPart(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramModes();
  void ProgramReferences(const wire::CENDRO_PICMGMT_PARAMS& picture);
  /// Where a reference picture in the compressed layout keeps its payload after its header.
  struct ReferenceLayout {
    uint32_t size;
    uint32_t header_stride;
  };
  /// Programs entry `n` for reference `index` of `list`, read through luma channel `channel`;
  /// answers the entry's selector word.
  uint32_t ProgramReferenceEntry(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                 const ReferenceLayout& layout, unsigned list, uint32_t index,
                                 uint32_t n, uint32_t channel);
  /// The luma, first and second chroma weight words of reference `index` of `list`, from `at`.
  void WriteReferenceWeights(uint32_t at, unsigned list, uint32_t index);
  /// The control words of the first two entries' luma and chroma channels.
  void ProgramReferenceControls();
  void ProgramSource(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramFirmwareDataChannels(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramReconstruction(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramColocated(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramNeighbours();
  void ProgramEntropyBuffers();
  void ProgramQp();
  void ProgramSliceWords();
  /// Without a separate low-resolution pass: the weights of the two selectors' references for
  /// the pipe units, and the inverse weights with which motion search and mode decision undo them.
  void ProgramMotionSearchWeights();
  void ProgramModeWords();
  void WriteList(const RegisterWrite* list, size_t count);
  void StartPipeStages();

  /// The parameter blocks of the seven units, built afresh for each pipe context.
  struct McpuBlocks {
    wire::avc::MbInputBlock mb_input;
    wire::avc::MbInputCostBlock mb_input_cost;
    wire::avc::MotionEstBlock motion_est;
    wire::avc::IntraEstBlock intra_est;
    wire::avc::ModeDecisionBlock mode_decision;
    wire::avc::ReconLumaBlock recon_luma;
    wire::avc::ReconChromaBlock recon_chroma;
    wire::avc::CavlcBlock cavlc;
  };

  // Encoder CPUs (avc_mcpu.cpp).
  void ConfigureMCPUs(const wire::CENDRO_PICMGMT_PARAMS& picture);
  uint32_t FeatureWord() const;
  uint32_t SecondFeatureWord(const wire::CENDRO_PICMGMT_PARAMS& picture) const;
  void PrepareSliceBlocks(wire::avc::CavlcBlock& cavlc, wire::avc::MbInputBlock& mb_input);
  void FilterAverageVariance(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void FillUnitBlocks(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void WriteUnitBlocks(uint32_t features, uint32_t second);
  void CollectDataFromCpus(bool frame_done);
  void CollectMbInput(wire::CODED_DATA_HDR& header, bool frame_done);
  void CollectReconChroma(wire::CODED_DATA_HDR& header);
  void CollectCavlc(const wire::avc::CavlcBlock& cavlc, wire::CODED_DATA_HDR& header);
  /// Books the frame's CAVLC bits; answers whether they included the parameter sets.
  bool CollectCavlcBits(const wire::avc::CavlcBlock& cavlc);

  // Adaptive QP (avc_adaptive_qp.cpp).
  StaticAreaGrid StaticGrid();
  uint32_t StaticMapWords() const;
  void ModulateStaticAreas(const wire::CENDRO_PICMGMT_PARAMS& picture,
                           wire::avc::MotionEstBlock& me);
  void ModulateHostStaticAreas(const wire::CENDRO_PICMGMT_PARAMS& picture,
                               wire::avc::MotionEstBlock& me);
  void FillQpTables(const wire::CENDRO_PICMGMT_PARAMS& picture, wire::avc::QpModulationData& data);
  void FillFlatAreas(wire::avc::QpModulationData& data);
  void CollectStaticAreas(const wire::avc::MotionEstBlock& me, wire::CODED_DATA_HDR& header,
                          bool frame_done);
  void CountCbp0Flags(wire::CODED_DATA_HDR& header);
  /// Counts one more sampled frame into the window; answers whether it opens a new one (always
  /// with `force`).
  bool OpenWindowFrame(bool force);
  void StartStaticAreaTask();
  /// Hands the frame's CBP0 flags to the static-area task.
  void HandCbp0FlagsToTask();
  /// Waits for the task's map of the last full window and takes it once; false when it has none.
  bool TakeTaskMap();
  void CollectFlatAreas(const wire::avc::CavlcBlock& cavlc, bool sps_pps_bits);

  static void GrowFlatAreas(FlatAreaState& flat, unsigned slot, uint32_t N, int32_t decrease);
  /// `restart` is the byte offset of the restart row in the co-located buffer.
  void stitchColoData(std::span<std::byte> colocated, size_t restart);
  void DebugStats(const wire::CODED_DATA_HDR& header) const;

  // Coding tables and slice-header images (avc_tables.cpp).
  void InitCoeffCancelCostRegs();
  void SetRoundingOffsetRegs(uint32_t mode, bool values_only);
  void InitScalingListRegs();
  void InitModeTables();
  uint32_t GetSliceHeaderForFW(std::span<uint8_t> buffer, uint32_t& word);
  uint32_t prepSlicHeaderForCavlc();

  uint32_t controller_word_ = 0;
  uint32_t lookahead_depth_ = 0;
  uint8_t option_bytes_[4] = {};  ///< +12 to +15 of the video parameters.
  uint8_t disable_skip_mode_ = 0;
  uint8_t disable_intra_mode_ = 0;
  uint8_t disable_intra_in_intra_slices_ = 0;
  uint8_t cost_table_option_ = 0;
  uint8_t pix_pck_ = 0;
  uint8_t source_option_ = 0;
  uint8_t recon_option_ = 0;
  uint8_t mcpu_start_option_ = 0;
  /// +11013, +11014, +11266 and +11267 of the video parameters: feature bits 18, 8 and 0, and
  /// bit 9 of the second word.
  uint8_t mcpu_feature_bytes_[4] = {};
  std::array<uint32_t, wire::kMcpuCostWords> cost_words_{};
  std::array<uint8_t, wire::kTuningBlockSize> tuning_block_{};
  uint8_t data_rate_limit_ = 0;
  /// Keeps intra frames' SNR mode away from the QP-modulation switches. The defaults clear it and
  /// no client setting reaches it.
  uint8_t snr_mode_off_ = 0;

  H264_SEQUENCE_HEADER_PARAMS sps_{};
  H264_PICTURE_HEADER_PARAMS pps_{};
  uint32_t sps_bits_ = 0;
  uint32_t pps_bits_ = 0;
  WriteBits header_bits_{true};
  WriteBits cavlc_bits_{true};
  H264VideoEncoderDPB* dpb_pipe_ = nullptr;
  H264VideoEncoderDPB* dpb_lowres_ = nullptr;
  void* work_block_ = nullptr;

  // Per frame.
  H264_SLICE_HEADER_PARAMS* slice_ = nullptr;
  std::array<H264_SLICE_HEADER_PARAMS, kFrameContexts> slice_stores_{};
  uint32_t colocated_destination_ = 0;
  uint32_t colocated_source_ = 0;
  uint8_t frame_option_ = 0;
  const wire::CENDRO_PICMGMT_PARAMS* current_picture_ = nullptr;
  uint8_t low_res_marker_ = 0;
  uint32_t mode_class_ = 0;
  uint32_t inter_flag_ = 0;
  std::array<uint32_t, 3> recon_index_{15, 15, 15};
  std::array<uint32_t, 2> selectors_{};
  std::array<uint32_t, 2> luma_controls_{};
  std::array<uint32_t, 2> chroma_controls_{};
  std::array<uint32_t, wire::avc::slice_words::kWords> slice_words_[kFrameContexts] = {};
  std::array<uint32_t, 2> output_progress_{};
  /// The two per-MB luma-variance statistics switches of the frame.
  std::array<bool, 2> luma_variance_switches_{};
  std::array<std::array<uint32_t, 8>, 4> lrme_offsets_{};
  /// The status of a frame context's refused frame; 0 when it was not refused.
  std::array<uint32_t, kFrameContexts> refused_{};
  int16_t pipe_values_[8] = {};
  std::array<uint8_t, 256> restart_data_{};
  uint32_t saved_mv_count_ = 0;
  McpuBlocks mcpu_blocks_{};
  /// The frame's static-area QP decrease.
  int32_t lower_delta_qp_ = 0;
  /// Frames counted into the CBP0 counts since the last map, and the count at which a map is made.
  uint32_t pipe_done_frames_ = 0;
  uint32_t lower_qp_frame_ = 0;
  /// Sampled frames in the window of CBP0 flags being filled: 0 to 3, and whether a full
  /// window handed to the static-area task still has a map to give.
  uint32_t window_frames_ = 0;
  bool task_window_full_ = false;

  // The transcode of the current context.
  uint32_t slice_counter_ = 0;
  uint32_t last_slice_offset_ = 0;
  uint32_t previous_size_ = 0;
  uint32_t accumulated_size_ = 0;
  uint32_t current_size_ = 0;
  uint32_t bytes_to_remove_ = 0;
  /// Where the next run writes, and where the frame's output buffer begins.
  uint32_t output_address_ = 0;
  uint32_t output_start_ = 0;
  uint32_t output_size_ = 0;
  uint32_t bin_count_ = 0;
  uint32_t transcode_status_ = wire::kDone;

  // Tables prepared at INIT.
  std::array<std::array<std::array<uint32_t, 25>, 18>, 3> mode_tables_{};
  std::array<std::array<uint32_t, 2>, 52> qp_costs_{};
  std::array<std::array<uint32_t, 3>, 2> global_modes_{};
  std::array<std::array<uint32_t, 3>, 52> qp_enables_{};
  std::array<RegisterWrite, 14 + 16 * 3 + 64 * 3> coeff_cancel_list_{};
  std::array<RegisterWrite, 15> rounding_list_intra_{};
  std::array<RegisterWrite, 15> rounding_list_inter_{};
  std::array<RegisterWrite, 16 * 7> scaling_list_4x4_{};
  std::array<RegisterWrite, 64 * 7> scaling_list_8x8_{};
};

}  // namespace cendro
