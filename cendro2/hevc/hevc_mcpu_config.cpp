// The HEVC micro-processors' per-frame configuration: the parameter images of MbInput, MotionEst,
// MD5, RCR5, BEF5 and SEB5, built in the controller's frame and copied word by word into the
// units' data memories, with the few stage registers that the units drive. The adaptive
// quantisation that fills most of the MbInput and MotionEst words is in hevc_adaptive_qp.cpp.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/hevc/hevc_mcpu_frame.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

// Byte offset of a field in the client's video parameters, as Video<T>() expects it.
#define VP(field) offsetof(wire::CENDRO_VIDEO_PARAMS, field)

namespace cendro {
namespace {

using wire::McpuUnit;

uint32_t DataWindow(McpuUnit unit) { return wire::LayoutOf(unit).data_window; }

/// Copies `bytes` of an image, word by word, to a unit's data memory.
void WriteWords(hal::Window r, uint32_t at, const void* image, size_t bytes) {
  // Goes through memcpy, so the image needs no alignment. Bytes after the last whole word are not
  // written, which makes image sizes multiples of four a requirement.
  const auto* words = static_cast<const std::byte*>(image);
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, words + i, sizeof word);
    r.write32(at + static_cast<uint32_t>(i), word);
  }
}

namespace mb_input = wire::mb_input;
namespace mb_control = wire::mb_input_control;

/// The units' stage enable words, which the set-up writes when the units are not register-started.
constexpr uint32_t kUnitStageEnables[] = {mb_input::kStageEnable,
                                          wire::motion_est::kStageEnable,
                                          wire::hevc_units::kStageEnables[0],
                                          wire::hevc_units::kStageEnables[1],
                                          wire::hevc_units::kStageEnables[2],
                                          wire::hevc_units::kStageEnables[3],
                                          wire::hevc_units::kStageEnables[4]};

/// The colour-range rows h0 to h5 by selection (1 to 3) and output bit depth (8, 10, 12).
constexpr int32_t kColourRange[3][3][6] = {
    {{3517, 16, 0, 3598, 16, 0}, {3507, 64, 0, 3587, 64, 0}, {3504, 256, 0, 3584, 256, 0}},
    {{4769, 0, -16, 4662, 0, -16}, {4783, 0, -64, 4676, 0, -64}, {4786, 0, -256, 4680, 0, -256}},
    {{0, -1024, -1024, 8192, 1023, 1023},
     {0, -1024, -1024, 8192, 1023, 1023},
     {0, -1024, 1023, 8192, 1023, 1023}}};

/// The word at the frame option byte: the byte and the three that follow it.
uint32_t FrameOptionWord(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  // Non-zero if any of the four bytes is set. McpuFeatures2 uses both this word and the option
  // byte alone, and the two can differ.
  uint32_t word;
  std::memcpy(&word, &picture.rc_update.frame_option, sizeof word);
  return word;
}

// Keeps the two's-complement bits that fit the field: -16 under 0x7FF becomes 0x7F0.
uint32_t Masked(int32_t value, uint32_t mask) {
  return static_cast<uint32_t>(static_cast<uint16_t>(value)) & mask;
}

}  // namespace

// Takes the client's settings and returns the per-client state to its start: frame counts,
// static-area counters and mode word. The image and ring buffers are created on first need and
// kept when this runs again.
void CHEVCController::CopyMcpuSettings() {
  const uint32_t flags = Video<uint32_t>(VP(EnableSelStatsFlags));
  // Flag bits 0 to 5 go to switches 0 to 5, and bit 27 goes to switch 6.
  for (unsigned bit = 0; bit < 6; ++bit) statistics_switches_[bit] = (flags >> bit & 1) != 0;
  statistics_switches_[6] = (flags >> 27 & 1) != 0;
  skip_threshold_ = Video<uint8_t>(VP(bSkipThrdEn)) != 0;
  qp_modulation_chroma_ = Video<uint8_t>(VP(bEnableQPModChroma)) != 0;
  md5_init_word_ = Video<uint32_t>(VP(tuning_words));
  source_format_word_ = Video<uint32_t>(VP(source_format));
  mcpu_pass_ = {};
  ib_mode_ = accumulated_cbp0_frames_ = 0;
  previous_idr_ = false;
  mcpu_mode_word_ = 1;
  cbp0_window_counter_ = 0;
  if (!mcpu_images_) mcpu_images_ = std::make_unique<McpuImages>();
  // The ring's buffers exist only for clients with static areas, and live as long as the client.
  if (!cbp0_storage_ && Video<uint32_t>(VP(eStaticAreasLowQpSel)) != 0)
    cbp0_storage_ = std::make_unique<Cbp0Storage>();
}

// True when no earlier frame of this look-ahead pass has been counted, or when a reset is
// requested.
bool CHEVCController::FirstMcpuFrame(const wire::CENDRO_PICMGMT_PARAMS& picture) const {
  // A restarted run continues a frame that its first run already counted.
  const uint32_t begun = mcpu_pass_[enc_.lookAheadPassRcIndex != 0].frames;
  // A restarted run takes its own frame off the count: with one frame counted, a restart of it
  // gives 0 and still is the first frame. The test for zero keeps the subtraction from wrapping.
  const uint32_t before = begun - (context(enc_.pipe_context_id).restarted && begun != 0 ? 1 : 0);
  return before == 0 || picture.rc_update.reset_request != 0;
}

// Builds all unit images for one frame and writes them out. The MbInput image comes first because
// the other images copy its feature words, the modulation units follow if QP modulation is on, and
// BEF5 and SEB5 are written in either case.
int CHEVCController::ConfigureMCPUs(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  Print("+ CHEVCController::ConfigureMCPUs\n");
  HevcPipeContext& current = context(enc_.pipe_context_id);
  if (current.restarted) {
    Print("insert a new slice @ %d for restart\n", enc_.encode_row_init);
    // The restart row begins a slice of its own, and the higher count reaches the slice map test
    // and the images below.
    ++enc_.num_slices;
  }
  McpuImages& images = *mcpu_images_;
  // Words that no step fills for this frame are therefore zero, not left from the frame before.
  images = {};
  EnableStagesForUnits(images);
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  const uint32_t qp = enc_.qp[pass];
  Print("======= slice per frame = %d, slices_map_rows[255] = %d \n", enc_.num_slices,
        current.slice.slice_map[wire::kHevcSliceMapBytes - 1]);
  images.mb_input.slice_insertion_ctus = current.slice.slice_ctbs;
  Print("mbinputMem.sliceInsertionCtuNum %d\n", images.mb_input.slice_insertion_ctus);
  images.mb_input.qp = qp;
  // Follows the QP up to 15, stays at 15 up to QP 20, then falls by one per step to 0 at QP 35. QP
  // 10 gives 10, QP 18 gives 15 and QP 30 gives 5.
  images.mb_input.qp_strength = qp < 16 ? qp : qp <= 20 ? 15 : qp <= 34 ? 35 - qp : 0;
  images.mb_input.diff_cu_qp_delta_depth = records_->pps.diff_cu_qp_delta_depth;
  images.mb_input.features = McpuFeatures(picture);
  images.mb_input.features2 = McpuFeatures2(picture);
  // Without QP modulation the units keep last frame's words but for BEF5's and SEB5's.
  if (enc_.qp_modulation_enable) {
    // A restarted run keeps the static-area mode that was chosen when the frame began, so both
    // parts of the frame agree.
    if (!current.restarted) ChooseStaticAreaMode(picture, images);
    ModulateVariance(picture, images);
    DecideFlatAreas(images);
    DecideDeringingAndLowVariance(images);
    WriteModulationUnits(picture, images);
  }
  const hal::Window r = registers();
  images.bef5 = {.features = images.mb_input.features, .features2 = images.mb_input.features2};
  WriteWords(r, DataWindow(McpuUnit::kBef5), &images.bef5, sizeof images.bef5);
  FillSeb5Image(images);
  // Counted once per frame, and at the end, so that during the steps above FirstMcpuFrame still
  // sees the number of earlier frames.
  if (!current.restarted) ++mcpu_pass_[pass].frames;
  return Print("- CHEVCController::ConfigureMCPUs\n");
}

// Completes and writes the images of the four units that depend on QP modulation. The motion image
// is filled before the MD5 image, which copies ib_send_mode from it.
void CHEVCController::WriteModulationUnits(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                           McpuImages& images) {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  ProgramMbInputStage();
  const hal::Window r = registers();
  images.mb_input.qp_offset = qp_bit_depth_offset_;
  images.mb_input.height_in_8 = crop_.height_in_8;
  images.mb_input.width_in_8 = crop_.width_in_8;
  images.mb_input.low_variance_mode = low_variance_mode_;
  images.mb_input.hardware_word = enc_.hw_id;
  images.mb_input.slice_count = enc_.num_slices;
  Print("    ======== features = 0x%08x \n", images.mb_input.features);
  Print(
      "    qpmod data offset = 0x%08x, feature offset = 0x%08x, validmb width = 0x%08x, mbi "
      "stats size = %d \n",
      16, 0, 180, 252);
  const uint32_t mb_input = DataWindow(McpuUnit::kMbInput);
  r.write32(mb_input, images.mb_input.features);
  // Continues after the feature word written above, so together the two writes cover the whole
  // image.
  WriteWords(r, mb_input + 4, reinterpret_cast<const std::byte*>(&images.mb_input) + 4,
             sizeof images.mb_input - 4);
  FillMotionEstImage(picture, images);
  CopyRegions(images);
  WriteWords(r, DataWindow(McpuUnit::kMotionEst), &images.motion_est, sizeof images.motion_est);
  WriteStaticBorder(images);

  const HEVC_SEQUENCE_HEADER_PARAMS& s = sps();
  const FwParamSettings& f = fw_settings_;
  // Flips the lowest bit of the mode: 0 becomes 1 and 1 becomes 0.
  const uint32_t snr_byte = static_cast<uint8_t>(picture.snr_mode) ^ 1u;
  const uint32_t rows = enc_.context_height_in_mb;
  // A visible size of zero falls back to the sequence's luma size, and the variance class is 1
  // unless an earlier step set it. half_row_init is half the context height when the initial row
  // is a multiple of that height, 0 included, and half the initial row otherwise: with 68 rows,
  // row 0 gives 34 and row 20 gives 10.
  images.md5 = {
      .init_word = md5_init_word_,
      .visible_offx = f.visible_offx,
      .visible_offy = f.visible_offy,
      .visible_width = f.visible_width != 0 ? f.visible_width : s.pic_width_in_luma_samples,
      .visible_height = f.visible_height != 0 ? f.visible_height : s.pic_height_in_luma_samples,
      .height_in_8 = crop_.height_in_8,
      .width_in_8 = crop_.width_in_8,
      .ib_send_mode = images.motion_est.ib_send_mode,
      .variance_class = images.variance_class_set ? images.mb_input.variance_class : 1,
      .qp = qp,
      .reserved = 0,
      .snr_byte = snr_byte,
      .features = images.mb_input.features,
      .features2 = images.mb_input.features2,
      .half_row_init =
          base::Remainder(enc_.encode_row_init, rows) == 0 ? rows / 2 : enc_.encode_row_init / 2,
      .qp_offset = qp_bit_depth_offset_};
  // One bit per macroblock, with the width rounded up to even and then to 32-bit words: 120
  // macroblocks take 4 words and 160 take 5.
  const uint32_t words_per_row = ((enc_.pic_width_in_mbs + 1) / 2 * 2 + 31) >> 5;
  // The static flag is turned off for selection 2 together with mode word 3 or 7; other
  // combinations leave it at 1.
  const bool static_off = enc_.eStaticAreasLowQpSel == 2 &&
                          (enc_.static_area.mode_word == 3 || enc_.static_area.mode_word == 7);
  images.rcr5 = {.features = images.mb_input.features,
                 .features2 = images.mb_input.features2,
                 .slice_type = static_cast<uint32_t>(current.slice.slice_type),
                 .static_flag = static_off ? 0u : 1u,
                 .reserved0 = {},
                 .height_in_8 = crop_.height_in_8,
                 .width_in_8 = crop_.width_in_8,
                 .reserved1 = {},
                 .half_resolution = enc_.static_area.half_resolution ? 1u : 0u,
                 .static_flag_words_per_row = words_per_row};
  WriteWords(r, DataWindow(McpuUnit::kMd5), &images.md5, sizeof images.md5);
  WriteWords(r, DataWindow(McpuUnit::kRcr5), &images.rcr5, sizeof images.rcr5);
  SwapBlockSsdArea();
}

void CHEVCController::EnableStagesForUnits(McpuImages& images) {
  const hal::Window r = registers();
  // Units with direct start get no stage enables here. Otherwise their stages are set to 1 and the
  // coders' stage words to 0.
  if (!enc_.mcpu_direct_start) {
    for (const uint32_t offset : kUnitStageEnables) r.write32(offset, 1);
    for (const wire::HevcCoder& coder : wire::kHevcCoders) r.write32(coder.stage_word(), 0);
  }
  // With a single slice the map stays zero, as the cleared image left it.
  if (enc_.num_slices > 1)
    std::memcpy(images.mb_input.slice_map, context(enc_.pipe_context_id).slice.slice_map,
                wire::kHevcSliceMapBytes);
}

// Packs the first feature word from client settings, slice type and the picture's update record.
// It changes no state, and ConfigureMCPUs passes the result on to the other units' images.
uint32_t CHEVCController::McpuFeatures(const wire::CENDRO_PICMGMT_PARAMS& picture) const {
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  // Reads four bytes from scene_change on, so the comparison with 3 below covers the whole word
  // and not just its first byte.
  uint32_t scene_word;
  std::memcpy(&scene_word, &picture.rc_update.scene_change, sizeof scene_word);
  // Its bytes drive separate bits: the lowest sets bit 14, the second bit 17 and the third bit 16.
  // A value of 0x100 sets bit 17 alone.
  const uint32_t source = picture.rc_update.source_id;
  const uint32_t option_word = FrameOptionWord(picture);
  const auto bit = [](bool on, unsigned position) { return uint32_t{on} << position; };
  using wire::hevc_feature::kLumaVarianceCurrent, wire::hevc_feature::kLumaVarianceOther;
  return bit(fw_settings_.lambda_modulation, 0) |
         bit(luma_variance_switches_[0], kLumaVarianceCurrent.shift) |
         bit(VisibleWindowDiffers(), 3) |
         bit(statistics_switches_[0] && slice.slice_type == SliceType::kP, 4) |
         bit(luma_variance_switches_[1], kLumaVarianceOther.shift) |
         bit(statistics_switches_[2], 7) | bit(skip_threshold_, 8) |
         bit(fw_settings_.disable_intra, 9) | bit(statistics_switches_[3], 10) |
         bit(mcpu_mode_word_ != 1, 11) | bit(enc_.bit_depth == 10, 13) |
         bit((source & 0xFF) != 0, 14) | bit(scene_word == 3, 15) |
         bit((source >> 16 & 0xFF) != 0, 16) | bit((source >> 8 & 0xFF) != 0, 17) |
         bit(option_word > 0, 19);
}

// Packs the second feature word. Static areas set bits 6 and 14 together and count only under QP
// modulation; deringing in bit 10 gives way as soon as any byte of the option word is set.
uint32_t CHEVCController::McpuFeatures2(const wire::CENDRO_PICMGMT_PARAMS& picture) const {
  const auto bit = [](bool on, unsigned position) { return uint32_t{on} << position; };
  const bool qp_mod = enc_.qp_modulation_enable;
  const bool static_areas = qp_mod && enc_.eStaticAreasLowQpSel != 0;
  const bool frame_option = picture.rc_update.frame_option != 0;
  const bool no_option_word = FrameOptionWord(picture) == 0;
  return bit(qp_mod, 0) | bit(qp_modulation_chroma_, 1) | bit(fw_override_, 2) |
         bit(frame_option, 3) | bit(static_areas, 6) | bit(static_areas, 14) |
         bit(enc_.bFlatAreaLowQpEn, 7) | bit(enc_.bExtremeLumaQPModEn, 8) |
         bit(modulation_.variance, 9) | bit(modulation_.deringing && no_option_word, 10) |
         bit(alternate_mode_, 11) | bit(ultra_flat_, 13) |
         bit(!luma_variance_switches_[0] && enc_.bit_depth != 10 &&
                 (source_option_ != 0 || !crop_.active),
             15);
}

void CHEVCController::ProgramMbInputStage() {
  const hal::Window r = registers();
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  // The QP sits in bits 16 to 21, so a QP of 30 writes 0x1E9904.
  if (alternate_mode_) r.write32(mb_control::kControlWordC, 0x9904 | (qp & 63) << 16);
  const uint32_t input_depth = fw_settings_.input_bit_depth, output_depth = enc_.bit_depth;
  // Converts between 8 and 10 bits in either direction; equal depths and all other pairs write 0.
  r.write32(mb_input::kBitDepthConversion, input_depth == 10 && output_depth == 8   ? 0x22
                                           : input_depth == 8 && output_depth == 10 ? 0x11
                                                                                    : 0);
  const uint32_t c = source_format_word_ >> 5 & 3;  // The colour-range selection.
  if (c != 0) {
    // Picks the table row from the luma depth: 8 bits take row 0, 10 bits row 1, and 12 bits or
    // more row 2.
    const uint32_t depth = sps().bit_depth_luma_minus8 >= 4 ? 2 : sps().bit_depth_luma_minus8 >= 2;
    const int32_t* h = kColourRange[c - 1][depth];
    // Two 13-bit fields with bits 15 and 31 set on top. Selection 1 at 8 bits has 3517 and 3598,
    // which gives 0x8E0E8DBD. Selection 0 writes zero instead, which clears both top bits.
    r.write32(mb_input::kColourRange,
              Masked(h[0], 0x1FFF) | Masked(h[3], 0x1FFF) << 16 | 0x80008000);
    r.write32(mb_input::kColourRange + 4, Masked(h[1], 0x7FF) | Masked(h[2], 0x7FF) << 16);
    r.write32(mb_input::kColourRange + 8, Masked(h[4], 0x7FF) | Masked(h[5], 0x7FF) << 16);
  } else {
    r.write32(mb_input::kColourRange, 0);
  }
  const uint32_t chroma = sps().chroma_format_idc;
  // Non-zero only for 4:2:0 output: source format 2 gives 1 | 4 = 5, source format 3 gives 4, and
  // other sources give 0.
  uint32_t conversion = 0;
  if (chroma == 1 && source_chroma_format_ == 2) conversion = 1;
  if (chroma == 1 && (source_chroma_format_ == 2 || source_chroma_format_ == 3)) conversion |= 4;
  r.write32(mb_input::kFormatConversion, conversion);
  r.write32(mb_control::kControlWordB, 2);
  // Read back and extended by one bit, so the other control bits keep their values.
  r.write32(mb_control::kControlWordA,
            r.read32(mb_control::kControlWordA) | mb_control::kControlWordABit);
  r.write32(wire::bef_stage::kMcpuSetUpWord, 3);
}

// Shares one block SSD area in the RCR5 data memory between clients. It returns early when the
// client has no static areas, when the host supplies the QP table, or when the area already
// belongs to this client.
void CHEVCController::SwapBlockSsdArea() {
  if (enc_.eStaticAreasLowQpSel == 0 || enc_.host_qp_lut ||
      g_LastBlkSSDClientID == static_cast<int32_t>(enc_.encoder_id))
    return;
  const hal::Window r = registers();
  const uint32_t area = DataWindow(McpuUnit::kRcr5) + wire::kHevcBlockSsdArea;
  // The outgoing client's area goes back into that client's own buffer.
  if (g_LastBlkSSDClientID >= 0 && g_LastBlkSSDBuffer != nullptr) {
    // The outgoing buffer must hold kHevcBlockSsdBytes. Saving comes before the write below, which
    // would otherwise overwrite the other client's values.
    for (uint32_t i = 0; i < wire::kHevcBlockSsdBytes; i += 4) {
      const uint32_t word = r.read32(area + i);
      std::memcpy(g_LastBlkSSDBuffer + i, &word, sizeof word);
    }
  }
  // Allocated once, on the client's first frame with static areas.
  if (!block_ssd_) block_ssd_ = std::make_unique<std::array<std::byte, 3264>>();
  // A newly allocated buffer is zero-filled, so a client's first frame starts from a cleared area.
  WriteWords(r, area, block_ssd_->data(), block_ssd_->size());
}

void CHEVCController::FillSeb5Image(McpuImages& images) {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  const hal::Window r = registers();
  wire::HevcSeb5Image& seb5 = images.seb5;
  seb5.height_in_8 = crop_.height_in_8;
  seb5.width_in_8 = crop_.width_in_8;
  seb5.slice_ctbs = current.slice.slice_ctbs;
  seb5.multi_slice = current.slice.multi_slice;
  seb5.segment_rows = current.slice.segment_rows;
  // The context height and restart row are read back from the registers, so the pipe geometry must
  // be programmed before this image is built.
  seb5.context_height = r.read32(wire::pipe_geometry::kContextHeight);
  seb5.start_row = r.read32(wire::pipe_geometry::kRestartRow);
  seb5.features = images.mb_input.features;
  seb5.features2 = images.mb_input.features2;
  seb5.slice_count = enc_.num_slices;
  const bool slices = enc_.num_slices > 1;
  if (slices) std::memcpy(seb5.slice_map, current.slice.slice_map, wire::kHevcSliceMapBytes);
  // A single-slice frame copies just the part sized by kHevcSeb5SingleSliceBytes and skips the
  // slice map, which is filled only for several slices.
  WriteWords(r, DataWindow(McpuUnit::kSeb5), &seb5,
             slices ? sizeof seb5 : wire::kHevcSeb5SingleSliceBytes);
}

}  // namespace cendro
