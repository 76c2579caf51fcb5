// The codec controller of one HEVC client. INIT copies the client's parameter-set records, checks
// the combinations that the encoder cannot run and writes the VPS, SPS and PPSs into the host's
// header buffer; each picture then passes through the LRME, pipe and transcode stages, which the
// flow controller starts and ends through the public operations. At the start of the pipe stage
// the controller follows the picture order count and chooses the picture's reference set.
//
// This file holds the object; hevc_init.cpp the INIT, hevc_frame.cpp the start of the pipe stage,
// hevc_lrme.cpp the LRME stage, hevc_pipe.cpp the pipe's registers, hevc_pipe_done.cpp the end of
// the pipe stage, hevc_transcode.cpp the transcode and hevc_slice_headers.cpp its slice headers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "cendro2/bitstream/HEVC_RPS.h"
#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/dpb/H265VideoEncoderDPB.h"
#include "cendro2/flow/CCENDROCommonController.h"
#include "cendro2/hevc/HevcReferenceSets.h"
#include "cendro2/hevc/HevcSliceSetup.h"
#include "cendro2/hevc/hevc_geometry.h"
#include "cendro2/hevc/hevc_slice_layout.h"
#include "cendro2/pipe/static_area.h"
#include "cendro2/pipe/static_area_task.h"
#include "cendro2/wire/coded_data_header.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/hevc_mcpu_images.h"
#include "cendro2/wire/hevc_parameter_sets.h"
#include "cendro2/wire/hevc_slice.h"
#include "cendro2/wire/picture_management.h"

namespace cendro {

/// What one pipe context keeps of the picture it codes.
struct HevcPipeContext {
  HEVC_SLICE_HEADER_PARAMS slice;
  wire::sSliceRpsBlock rps;
  /// What the decoded-picture buffer chose for the picture.
  ReferenceFrameInfoData references;
  /// Word k mirrors HEVC parameter register k (wire::hevc_parameters).
  std::array<uint32_t, 128> image;
  bool restarted;
  /// The LRME pass of the context resumes a picture at the LRME restart row.
  bool lrme_restarted;
  bool frame_done;
  /// The frame's update record asks rate control to begin anew.
  bool reset_request;
  /// The host switches contexts within this frame.
  bool mid_frame_switch;
  /// Where the pipe writes the picture's co-located motion.
  uint32_t colocated_destination;
  uint32_t first_row;
  /// The macroblock row its latest pipe run was programmed to start at and the height it was
  /// given: the transcode of that run delivers those rows, up to the picture's end.
  uint32_t run_start_row;
  uint32_t run_height;
  uint32_t row_limit;
  uint32_t frame_number;
  FrameType frame_type;
  uint32_t coded_data_header;
  uint32_t output_address;
  uint32_t output_size;
  uint32_t row_buffer;
};

/// A region of interest of the picture, in 16-pixel blocks, with the host's record.
struct HevcRegion {
  uint32_t x0, y0, width, height;
  /// In hundredths.
  uint32_t confidence;
  std::array<std::byte, 64> record;
};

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
  void AbandonFrame() override { enc_.encode_row_init = 0; }
  void SetStitchingPtrAndSemas(sStitchingTaskArgs* record, _sStitchingFlagsType* flags) override;

  /// Which client's data was last in RCR5's block-distortion area, and that client's own buffer,
  /// which receives the area when another client takes it over; -1 and null for none.
  static int32_t g_LastBlkSSDClientID;
  static std::byte* g_LastBlkSSDBuffer;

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
  int ProcessRateControlAccumulateBits() override;
  bool GetFrameDropStatusFlag() override { return frame_dropped_; }
  bool IsDataRateLimitMode() override;

 private:
  enum Stage : uint32_t { kLrme, kPipe, kTranscode, kStages };

  /// Runs or posts a stage's command between its entry and exit lines; a post carries a copy of
  /// the `record_size` bytes at `argument`.
  int RunStage(const char* name, const char* banner, int code, void* argument, int mode,
               size_t record_size);

  // INIT (hevc_init.cpp).
  void SetDefaultParameters();
  void CopyVideoParameters();
  void CopyBuffersAndOptions();
  uint32_t WriteParameterSets();
  uint32_t CopyHeadersToHost();
  void BuildDefaultSliceMap();
  void CreateExtraHeaderWriter();
  void PrepareRegisterImages();

  // The verbose dumps (hevc_debug.cpp).
  void DebugInit();
  void DebugEncode(const HEVC_SLICE_HEADER_PARAMS& slice);
  void DumpInitParameters() const;

  // QP decisions of INIT (hevc_rate_setup.cpp).
  uint32_t CheckStaticAndFlatAreas();
  /// The static-area state words, and for the task's selection the task with its queue.
  void StartStaticAreaTask();
  void CreateRateControl();
  uint32_t CreateFrameTypeAndDpbs();

  // The start of the pipe stage (hevc_frame.cpp).
  wire::CCENDROControllerHevcEncodeCmd& CommandOf(const sCmdInformation& job) const {
    return *static_cast<wire::CCENDROControllerHevcEncodeCmd*>(job.command);
  }
  void TakePictureBuffers(const wire::CENDRO_PICMGMT_PARAMS& picture);
  [[nodiscard]] bool BeginPicture(const sCmdInformation& job, HevcPipeContext& context);
  /// Whether fixed-size slices, if any, cover whole coding-tree rows; logs when they do not.
  [[nodiscard]] bool SlicesOfWholeRows(const HEVC_SLICE_HEADER_PARAMS& slice) const;
  /// False when a segment of the picture would begin inside a slice, which needs dependent
  /// segments that the picture parameter set does not allow.
  [[nodiscard]] bool SegmentsBeginSlices(const HEVC_SLICE_HEADER_PARAMS& slice) const;
  void ResumePicture(const wire::CCENDROControllerHevcEncodeCmd& command, HevcPipeContext& context);
  void UpdatePoc(FrameType type, uint32_t poc_lsb);

  // The rest of a pass's set-up (hevc_pass_options.cpp).
  void TakeRegions(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void DecidePassKind(const sCmdInformation& job, const HevcPipeContext& context);
  void RestartHints();
  void SettleHints(HEVC_SLICE_HEADER_PARAMS& slice);
  void MarkLongTermReference(const HEVC_SLICE_HEADER_PARAMS& slice);
  void ScheduleCbp0Samples();

  // The firmware's choice of references and QP (hevc_references.cpp).
  [[nodiscard]] bool ChooseReferences(const sCmdInformation& job, HevcPipeContext& context);
  void ChooseReferenceSet(const sCmdInformation& job, HevcPipeContext& context, uint32_t poc_lsb);
  [[nodiscard]] bool ManageDPB(const sCmdInformation& job, HevcPipeContext& context);
  /// A B picture after a refused frame: its later reference, or none when the anchor after it was
  /// refused, and then both lists refer to the newest picture before it.
  std::optional<uint32_t> KeepOnCodedPictures(H265ManageDPBBufferParams& frame,
                                              ReferenceFrameInfoData& result,
                                              ReferencePointers& pointers);
  int ManageLrmeDPB(wire::CENDRO_PICMGMT_PARAMS& picture);
  /// The picture buffer's view of the frame; a bit rate that its data-rate limits lower is
  /// written back into the picture's update record.
  H265ManageDPBBufferParams HevcDpbFrameOf(wire::CENDRO_PICMGMT_PARAMS& picture,
                                           const HevcPipeContext& context) const;
  void PrepareSliceHeader(const sCmdInformation& job, HevcPipeContext& context);
  /// The same for a context whose stage keeps the slice set-up `setup`.
  void PrepareSliceHeader(HevcSliceSetup& setup, uint32_t temporal_id, uint32_t hierarchical_number,
                          HevcPipeContext& context);
  void DecideRateControlledQp(HevcPipeContext& context);
  void ProgramDmaChannels(const std::byte* picture);
  void DecideQp(const sCmdInformation& job, HevcPipeContext& context);
  void PrepareImageWords(HevcPipeContext& context);
  void RcrFifoPush();
  void ResetPipe();
  void ResetLargeAllIntra();
  HevcPipeContext& context(uint32_t index) { return (*contexts_)[index & 1]; }
  const HevcPipeContext& context(uint32_t index) const { return (*contexts_)[index & 1]; }

  // The pipe's registers (hevc_pipe.cpp, hevc_pipe_references.cpp, hevc_pipe_channels.cpp).
  /// The full programming of a run, or the short one of a P frame that repeats the last one's
  /// configuration.
  enum class PipeRun { kFull, kFastP };
  static constexpr uint32_t kLowResContextChannels = wire::low_res_channels::kResultCount;
  const HEVC_SEQUENCE_HEADER_PARAMS& sps() const { return records_->sps; }
  uint32_t PictureSizeWord(uint32_t field_mask) const;
  uint32_t ReferenceLumaStride() const { return (enc_.width * 16 + 0x1F0) & ~511u; }
  uint32_t ReferenceChromaSize() const;
  uint32_t SecondChromaPlaneSize() const;
  uint32_t LowResResultSize() const;
  uint32_t LowResStride() const;
  uint32_t CompressedHeaderStride() const;
  uint32_t CompressedPayloadSize() const;
  /// The compressed writer's second word at the top of a frame.
  uint32_t FirstCompressedWord() const;
  void setPipe(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void setPipe4PFrame(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ApplySnrMode(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void WriteFixedChannelWords();
  void SelectContexts();
  void ProgramNeighbourRestart();
  void ProgramGeometry();
  void ProgramEnginePictureSize();
  void ProgramLowResResults(PipeRun run);
  void ProgramReferences(const wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t l0, uint32_t l1);
  void ProgramSlot(const wire::PicMgmtReferenceList& list, bool list1, uint32_t index, unsigned s);
  /// A list-0 entry's luma words go to slot 1 as well when the search range doubles slot 0.
  void ProgramReferenceAddresses(const wire::PicMgmtReferenceList& list, bool list1, unsigned entry,
                                 unsigned s);
  void ProgramSearchWords();
  void ProgramContextHeight(PipeRun run);
  void ProgramSource(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void ProgramFirmwareData(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void FindPpsVariant();
  /// Where PPS id `id` stands in the table of INIT; one past the table when absent.
  uint32_t PpsVariantOf(uint32_t id) const;
  /// Word 4 of a context's register image for the PPS at `variant`.
  uint32_t PpsImageWord(uint32_t variant) const;
  void ProgramReconstruction(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void ProgramSecondChromaPlane(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void ProgramScaledLowRes(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void ProgramColocated(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  /// Bytes of a picture's co-located motion.
  uint32_t ColocatedSize() const;
  void ProgramLowResChannelWords();
  void ProgramNeighbours(PipeRun run);
  void ProgramEntropy();
  void WriteCompressedChannelWords();
  void ProgramMotionOptions();
  /// The pipe's weighted prediction by its reference slots; the low-resolution engine's words
  /// too when that search runs inside the pipe.
  void ProgramPipeWeights(bool low_resolution_engine);
  /// The parameter registers' weighted-prediction word: the two picture flags and `table`'s
  /// denominators.
  void WriteWeightedPredictionWord(const CENDRO_PRED_WEIGHT_TABLE& table);
  /// The three weight words of reference slot `slot`: luma, Cb and Cr, each weight with its
  /// offset, of reference `index` of `list` in `table`.
  void WriteSlotWeights(uint32_t slot, const CENDRO_PRED_WEIGHT_TABLE& table, unsigned list,
                        unsigned index);
  void ProgramParameterRegisters(bool colocated_read, uint32_t colocated_source);
  void StartPipe(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);
  void StartUnits(const wire::CENDRO_PICMGMT_PARAMS& picture);
  /// Sets the stages up to run without the micro-processors.
  int ConfigureNoMCPUs();

  // The micro-processors' per-frame configuration (hevc_mcpu_config.cpp, hevc_adaptive_qp.cpp).
  /// What one frame's configuration builds before it is written to the units.
  struct McpuImages;
  /// The adaptive-quantisation state that a rate-control pass carries from frame to frame.
  struct McpuPassState {
    uint32_t average_variance = 0;
    uint32_t flat_mb_min_qp = 0;
    uint32_t unpredictability = 100;
    float deringing = 0;
    uint32_t previous_slice_type = 2;
    uint32_t initial_flat_qp = 0;
    uint32_t static_border_qp_base = 0;
    uint32_t frames = 0;  ///< Frames whose first run was configured; 0 before the first.
  };
  /// Sets the units up for the frame; returns its exit print.
  int ConfigureMCPUs(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void CopyMcpuSettings();
  /// The feature words F and G of the frame.
  uint32_t McpuFeatures(const wire::CENDRO_PICMGMT_PARAMS& picture) const;
  uint32_t McpuFeatures2(const wire::CENDRO_PICMGMT_PARAMS& picture) const;
  void EnableStagesForUnits(McpuImages& images);
  /// MbInput's stage registers and the images of MbInput, MotionEst, MD5 and RCR5.
  void WriteModulationUnits(const wire::CENDRO_PICMGMT_PARAMS& picture, McpuImages& images);
  void ChooseStaticAreaMode(const wire::CENDRO_PICMGMT_PARAMS& picture, McpuImages& images);
  /// Static-area selection 3: the host's own map, when it sends one, else the map from the counts.
  void TakeHostStaticMap(const wire::CENDRO_PICMGMT_RC_UPDATE_DATA& rc,
                         wire::HevcMotionEstImage& me);
  /// The intra-block mode of the frame for selections 1 and 2 (and the others but 3).
  void ChooseIbMode(uint32_t select, bool reset_request);
  void ApplyIbMode(uint32_t select, bool reset_request, McpuImages& images);
  /// The task's map of its last full window, with its log line; false when it has none.
  bool TakeStaticAreaMap();
  void SendStaticAreaMap(McpuImages& images);
  void ModulateVariance(const wire::CENDRO_PICMGMT_PARAMS& picture, McpuImages& images);
  void DecideFlatAreas(McpuImages& images);
  void DecideDeringingAndLowVariance(McpuImages& images);
  void ProgramMbInputStage();
  void FillMotionEstImage(const wire::CENDRO_PICMGMT_PARAMS& picture, McpuImages& images);
  void CopyRegions(McpuImages& images);
  void WriteStaticBorder(const McpuImages& images);
  void SwapBlockSsdArea();
  void FillSeb5Image(McpuImages& images);
  bool FirstMcpuFrame(const wire::CENDRO_PICMGMT_PARAMS& picture) const;
  StaticAreaGrid StaticGrid();
  /// Rows of the static-area map that its words hold.
  uint32_t StaticRows() const;
  void PackBorderRows(wire::HevcMotionEstImage& image) const;
  uint32_t LowVarianceBlocks() const;

  // The micro-processors' firmware parameters (hevc_fw_params.cpp).
  /// The client's settings that the four stages take, from INIT.
  struct FwParamSettings {
    std::array<uint32_t, 3> motion_lambdas;  ///< Full-pel, sub-pel and low-resolution weights.
    uint32_t rounding_mode;
    uint32_t sao_enable, sao_luma_offset, sao_chroma_offset, sao_offset_config;
    std::array<uint32_t, 15> sao_override;  ///< A bit mask, then 14 values.
    uint32_t visible_offx, visible_offy, visible_width, visible_height;
    uint32_t input_bit_depth;
    uint8_t client_option;  ///< Bits 21 to 26 of the motion search's pass word.
    bool lambda_modulation, disable_intra, no_bipred;
  };
  void CopyFwParamSettings();
  /// The pass's QP and whether the visible window differs from the coded picture.
  uint32_t FwParamQp() const;
  bool VisibleWindowDiffers() const;
  /// Each returns its exit print.
  int SetMdFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture);
  int SetMeFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture);
  int SetRcrFwParams(const wire::CENDRO_PICMGMT_PARAMS& picture);
  int SetBefFwParams();
  void SetSaoRDDOffsetParams();
  void WriteDecisionLambdas(uint32_t qp);
  void WriteDecisionRounding(bool intra);
  void WriteDecisionPictureKind(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void WriteDecisionModeGroups();
  void WriteDecisionTail(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void WriteMotionSearchGroups(uint32_t picture_kind);
  /// Steps 22 of the full and the short programming.
  void ProgramFirmwareParameters(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run);

  // The LRME stage (hevc_lrme.cpp).
  void setLRME(wire::CCENDROControllerHevcEncodeCmd& command, int start);

  // The end of the pipe stage (hevc_pipe_done.cpp).
  void CollectDataFromCpus();
  void AdaptRcr5Offset();
  void AverageStatistics(const HevcPipeContext& context, std::span<const uint32_t> words);
  void BookPipeStatistics(std::span<const uint32_t> words);
  void stitchColoData(const HevcPipeContext& context);
  void LowerStaticAreaQp(const HevcPipeContext& context, wire::CODED_DATA_HDR& header);
  /// The frame's CBP0 flags, on the frames that the static-area window samples.
  void CollectCbp0Flags(const HevcPipeContext& context, wire::CODED_DATA_HDR& header);
  /// Hands the frame's `count` flag words to the static-area task, when its ring has room.
  void QueueCbp0Flags(const HevcPipeContext& context, uint32_t count);
  /// The most that static areas may take off the slice's QP under data-rate limits.
  int32_t LowerQpCap() const;

  // Rate control's side of a coded frame (hevc_rate_setup.cpp).
  void BookTranscodedBits(const wire::CODED_DATA_HDR& header);
  void HandleDPBForFrameDrop();

  // The transcode (hevc_transcode.cpp, hevc_slice_headers.cpp).
  void SetTranscodeCommon();
  void SetTranscode(unsigned unit);
  void CollectDataFromTranscode(const CENDROControllerTranscodeDoneCmd& report);
  bool StitchingTaskInUse() const;
  void StartStitchingTask();
  /// The coding-tree rows that the current transcode run delivers.
  uint32_t RowsToStitch() const;
  /// Brings the run's rows into the output unless the stitching task already has.
  void StitchRun(const CENDROControllerTranscodeDoneCmd& report);
  /// How many of the run's rows, in order, fit both their temporary buffer and the output.
  uint32_t RowsThatFit(const CENDROControllerTranscodeDoneCmd& report) const;
  void StitchByDma(const CENDROControllerTranscodeDoneCmd& report, uint32_t rows,
                   uint32_t free_slots);
  void StitchByProcessor(const CENDROControllerTranscodeDoneCmd& report, uint32_t rows);
  void CountTranscodedFrame(const HevcPipeContext& context, bool frame_done);
  // The separate LRME pass.
  void ResetLrmeChannels();
  /// The neighbour buffers' sizes: INIT's, and again those of the LRME pass's two result areas.
  void SizeNeighbourBuffers();
  void PrepareLrmeLargeAllIntra();
  void TakeLrmeSlice(wire::CCENDROControllerHevcEncodeCmd& command);
  void TakeLrmeContext(const wire::CCENDROControllerHevcEncodeCmd& command);
  void ProgramLrmeResults();
  void ProgramLrmeSlot(const wire::CENDRO_PICMGMT_PARAMS& picture, unsigned list, uint32_t entry,
                       unsigned slot);
  void ProgramLrmeReferences(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLrmeRows();
  void ProgramLrmeWeights();
  void ProgramLrmeSource(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLrmeScaledPicture(const wire::CENDRO_PICMGMT_PARAMS& picture);
  void ProgramLrmeSearch();
  /// Adds the pass's result words into its frame's slot; the slot moves on once a pass completes.
  void AccumulateLrmeResults(bool complete, uint32_t row);
  void PrepareLrmeRegisterImages(uint32_t pps_id);
  void EstimateGlobalMotion();
  void EstimateWeights();
  /// The LRME context's slice codes explicit weights.
  bool SliceIsWeighted(const HEVC_SLICE_HEADER_PARAMS& slice) const;
  void ProgramLrmeDoneWeights();
  void processLowResMeStats(uint32_t width, uint32_t height);
  /// The layout of a run that begins at the picture's coding-tree row `first_row`.
  SliceLayout LayoutOf(const HEVC_SLICE_HEADER_PARAMS& slice, uint32_t first_row) const;
  /// The report with each slice's start offset worked out from the grouping of its rows.
  CENDROControllerTranscodeDoneCmd WithSliceOffsets(const CENDROControllerTranscodeDoneCmd& report);
  uint32_t WriteSliceHeadersHevc(const CENDROControllerTranscodeDoneCmd& report);
  /// Answers the header's length in bits with its start code; 0 when it could not be written.
  uint32_t WriteHeader(HEVC_SLICE_HEADER_PARAMS& slice, const HEVC_RPS& rps,
                       wire::CODED_DATA_HDR& header, uint32_t entry, uint32_t destination);

  std::unique_ptr<HevcParameterRecords> records_;
  WriteBits header_bits_{true};
  HevcReferenceSets reference_sets_;
  HevcSliceSetup slice_setup_;
  /// The LRME stage runs ahead of the pipe: it prepares its slices on a set-up of its own.
  HevcSliceSetup lrme_slice_setup_;
  uint32_t lrme_temporal_id_ = 0;
  /// The first list-0 reference that the picture buffer chose last.
  uint32_t refPocL0_ = 0;
  HevcCropInfo crop_{};
  uint32_t header_buffer_ = 0;
  uint32_t header_buffer_size_ = 0;
  bool lrme_enabled_ = false;
  bool second_engine_ = false;
  bool large_all_intra_ = false;
  bool default_slice_map_ = false;
  bool compressed_pictures_ = false;
  uint8_t compressed_option_ = 0;

  // Rate control and the picture buffers, from INIT.
  std::unique_ptr<H265VideoEncoderDPB> dpb_;
  std::unique_ptr<H265VideoEncoderDPB> lrme_dpb_;
  HIERARCHICAL_MODE hierarchical_mode_ = HIERARCHICAL_MODE::kNone;
  bool ultra_flat_ = false;
  bool data_rate_limit_ = false;
  bool use_frame_drop_ = false;
  /// The QP range that the client allows.
  uint32_t min_qp_ = 0;
  uint32_t max_qp_ = 51;
  /// What static areas take off the picture's QP.
  int32_t lower_delta_qp_ = 0;

  // Rate control's view of the coded frames.
  static constexpr unsigned kAveragedStatistics = 5;
  /// The stream's first IDR still has the parameter sets' bits to book.
  bool first_frame_ = true;
  bool frame_dropped_ = false;
  /// The last frame was dropped: the next one must not take an SPS set that names it.
  bool follows_drop_ = false;
  /// A frame was refused since the last IDR: it never reached the decoder, which an SPS set may
  /// still name, so each frame codes its own set from the pictures that the buffer holds.
  bool follows_refusal_ = false;
  /// Coding-tree rows per byte of the slice map.
  uint32_t slice_map_step_ = 1;
  /// The LRME's lambda scale, 1,024 for one, and the two option values of its mode word and
  /// source; nothing in the host's records sets them.
  uint32_t lrme_lambda_scale_ = 1024;
  uint32_t lrme_mode_option_ = 0;
  uint32_t lrme_source_option_ = 0;
  /// Frames per rate-control pass: through the pipe, and through the transcode.
  std::array<uint32_t, 2> pipe_frames_{};
  std::array<uint32_t, 2> transcoded_frames_{};
  std::array<uint32_t, 2> intra_count_{};
  std::array<uint32_t, 2> flat_area_measure_{};
  std::array<std::array<int32_t, kAveragedStatistics>, 2> averaged_statistics_{};
  /// In sixteenths of a QP step.
  int32_t rcr5_offset_ = -144;
  uint32_t rcr5_kept_word_ = 0;

  /// The LRME stage's results of the last four frames, by frame counter modulo 4.
  std::array<std::array<uint32_t, 8>, 4> lrme_results_{};
  uint32_t lrme_slot_ = 0;
  /// The writer of the extra header, when the client asks for one, and its area.
  static constexpr size_t kExtraHeaderBytes = 0x440;
  std::unique_ptr<WriteBits> extra_header_bits_;
  std::array<std::byte, kExtraHeaderBytes> extra_header_{};

  // The kind of each pass.
  std::array<HevcRegion, wire::kRegionRecords> regions_{};
  uint32_t region_count_ = 0;
  bool bFastPFrame_ = false;
  bool bLightReset_ = false;
  /// Whether each start of the units loads their images again; no INIT asks for it.
  bool bForceMcpuReload_ = false;
  /// 0xCDCDCDCD until the first picture.
  uint32_t last_frame_type_ = 0xCDCDCDCD;
  uint32_t last_source_id_ = 0;
  /// The frame-kind hint, its value at INIT, and the hint that the LRME mode word carries.
  int32_t kind_hint_ = -1;
  int32_t kind_hint_initial_ = -1;
  int32_t lrme_hint_ = -1;
  /// In POC units; 0 for no periodic long-term reference.
  uint32_t ltrPeriod_ = 0;
  uint32_t gop_m_ = 1;
  uint32_t expected_frame_rate_ = 0;
  StaticAreaSchedule cbp0_schedule_{};
  /// The pass of the frame being transcoded: 1 for a look-ahead pass.
  unsigned transcode_pass_ = 0;
  bool context_switch_in_frame_ = false;
  std::array<uint8_t, kSliceMapRows> slice_map_{};

  // The picture order count.
  uint32_t maxPocLsb_ = 16;
  uint32_t poc_msb_ = 0;
  uint32_t last_poc_lsb_ = 0;
  uint32_t currentPoc_ = 0;

  /// Register words of the two pipe contexts that INIT prepares: the SPS and PPS words.
  uint32_t sps_word_ = 0;
  uint32_t pps_word_ = 0;
  std::array<uint32_t, 8> dma_bases_{};

  std::array<uint32_t, kStages> frame_numbers_{};

  std::unique_ptr<std::array<HevcPipeContext, 2>> contexts_;
  uint32_t qp_bit_depth_offset_ = 0;
  bool hierarchyVariant_ = false;
  uint32_t frame_counter_ = 0;
  uint32_t pps_variant_ = 0;
  bool colocated_read_ = false;
  bool global_motion_ = false;
  /// The pipe keeps and programs the slots' global motion: a separate LRME with search range 7.
  bool global_motion_mode_ = false;
  /// Weights come from the LRME's histograms, with exact offsets also at 10 bits.
  bool adaptive_weights_ = false;
  bool exact_offsets_ = false;
  std::array<uint32_t, 4> slot_words_{};
  std::array<uint32_t, 4> luma_shadows_{};
  std::array<uint32_t, 4> chroma_shadows_{};
  uint32_t l0_count_ = 0;
  /// Slots that carried explicit weights in the last run.
  uint32_t weighted_slots_ = 0;
  bool alternate_mode_ = false;
  /// The QP-modulation switches that live here rather than in the common parameters, and the
  /// client's values of those that an SNR-mode intra frame may turn off and restore (the common
  /// parameters keep those of flat areas and extreme luma).
  struct Modulation {
    bool variance, low_variance, deringing;
  };
  struct SavedModulation {
    bool qp_modulation, variance, low_variance, deringing, ultra_flat;
    uint32_t static_area_select;
  };
  Modulation modulation_{};
  SavedModulation saved_modulation_{};
  /// The status of a context's refused picture; 0 when it was not refused.
  std::array<uint32_t, 2> refused_{};
  /// The status of the picture that the separate LRME pass refused before it ran; 0 when none.
  uint32_t lrme_refused_ = 0;
  uint32_t l1_count_ = 0;

  // Buffers of the client, from INIT.
  std::array<uint32_t, 4> entropy_{};  ///< Stream 0 of contexts 0 and 1, then stream 1.
  std::array<uint32_t, 4> entropy_sizes_{};
  std::array<uint32_t, 2> temporary_{};
  uint32_t temporary_size_ = 0;
  uint32_t nbr_info_ = 0;
  uint32_t nbr_pixels_ = 0;
  uint32_t row_buffer_ = 0;
  uint32_t nbr_info_size_ = 0;
  uint32_t nbr_pixel_size_ = 0;
  uint32_t nbr_pixel_bytes_ = 512;
  uint8_t me_option_ = 0;
  uint8_t source_option_ = 0;
  uint8_t pix_pck_ = 0;
  uint32_t search_range_ = 0;
  uint32_t source_chroma_format_ = 1;
  uint32_t num_fp_cpu_cand_ = 0;
  bool stitching_task_ = false;
  /// Cleared for good once register-started units ran.
  bool pio_stitching_ = true;
  sStitchingTaskArgs* stitching_ = nullptr;
  _sStitchingFlagsType* stitching_flags_ = nullptr;
  bool compressed_source_ = false;
  bool fw_override_ = false;
  uint8_t reference_attribute_ = 0;
  uint8_t low_res_attribute_ = 0;
  /// The per-block luma-variance statistics switches of the frame: the current frame's, the
  /// other's.
  std::array<bool, 2> luma_variance_switches_{};
  bool use_cavlc_bits_ = false;
  std::array<uint32_t, 2> compressed_restart_words_{};
  std::array<uint32_t, wire::kHevcCoderStateWords> saved_unit_words_{};
  FwParamSettings fw_settings_{};
  /// Written by mode decision's parameters and read by the reconstruction's of the same picture.
  uint16_t roundingOffset1_ = 0;
  uint16_t roundingOffset2_ = 0;
  uint32_t saved_slice_word_ = 0;

  // The micro-processors' configuration.
  /// The images of the frame being configured; made at INIT, so no frame needs a large stack.
  std::unique_ptr<McpuImages> mcpu_images_;
  std::array<McpuPassState, 2> mcpu_pass_{};
  /// Seven statistics switches from bits 0 to 5 and 27 of EnableSelStatsFlags.
  std::array<bool, 7> statistics_switches_{};
  bool skip_threshold_ = false;
  bool qp_modulation_chroma_ = false;
  uint32_t md5_init_word_ = 0;
  /// The client's source format word: bits 5 and 6 select the colour range.
  uint32_t source_format_word_ = 0;
  /// The controller's mode word; the units' feature bit 11 says it is not 1.
  uint32_t mcpu_mode_word_ = 1;
  /// The static-area state of the frames between maps: IB mode, the frames counted without
  /// coded coefficients and whether the last frame was an IDR.
  uint32_t ib_mode_ = 0;
  uint32_t accumulated_cbp0_frames_ = 0;
  bool previous_idr_ = false;
  int32_t previous_lower_delta_qp_ = 0;
  int32_t static_border_delta_qp_ = 0;
  /// The low-variance and de-ringing modes of the frame.
  uint32_t low_variance_mode_ = 0;
  uint32_t deringing_mode_ = 0;
  /// The frame is the first of its pass, or rate control restarts at it.
  bool flat_first_frame_ = true;
  /// Frames seen by the static-area window, and the ring of CBP0 flag buffers with its storage.
  static constexpr uint32_t kCbp0FlagWords = _CavlcCbp0FlagBufQueueType::kBufferBytes / 4;
  uint32_t cbp0_window_counter_ = 0;
  /// This client's block-distortion area while another's is in RCR5's memory.
  std::unique_ptr<std::array<std::byte, 3264>> block_ssd_;

  // The transcode of the current context. A restarted run writes at `current_address_`, behind
  // the earlier runs' bytes and the padding that realigned them.
  uint32_t current_address_ = 0;
  uint32_t output_size_ = 0;
  uint32_t bytes_to_remove_ = 0;
  uint32_t run_bytes_ = 0;
  uint32_t earlier_bytes_ = 0;
  uint32_t slice_count_ = 0;
  uint32_t last_slice_offset_ = 0;
  uint32_t transcode_rows_ = 0;
  /// Where the frame's output buffer begins, and how much of it lies in front of the current run:
  /// the earlier runs' bytes and the padding that realigned them.
  uint32_t output_start_ = 0;
  uint32_t used_before_run_ = 0;
  /// A run of the frame lacked rows or its coders reported an error: a later run of the same
  /// frame does not make its bytes whole.
  bool frame_failed_ = false;
  /// The refusal of a run of the frame whose slices could not be coded; 0 while none was refused.
  uint32_t frame_refusal_ = 0;
  std::array<uint32_t, wire::kMaxSlicePositions> slice_offsets_{};
  WriteBits slice_bits_{true};
};

}  // namespace cendro
