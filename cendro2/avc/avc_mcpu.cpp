// The encoder CPUs' share of an H.264 frame: the parameter blocks written before the pipe starts,
// and after each pipe context the results read back into the frame's coded-data header, with the
// bookkeeping that the next frame's blocks use.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/pipe/static_area.h"
#include "cendro2/wire/avc_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace avc = wire::avc;

// Bytes that stitchColoData moves as one unit. ProgramColocated in the pipe code counts the same
// 64 bytes for a macroblock, so the two must change together.
constexpr uint32_t kColocatedRecord = 64;
constexpr uint32_t kModeDecisionValue = 3, kModeDecisionConstant = 0x4126A0A4;

/// The constant table of MbInput with firmware data: rows of 16 bytes, each multiple of 8 from 0
/// to 248 eight times. Rows 0 and 1 are the unit's own; the later pairs are theirs rotated, as the
/// synthetic microcode takes them.
constexpr std::array<uint8_t, avc::kMbInputConstants> kMbInputConstantTable = [] {
  constexpr uint8_t kFirst[2][16] = {
      {0, 216, 104, 176, 208, 8, 184, 96, 120, 160, 16, 200, 168, 112, 192, 24},
      {240, 40, 152, 64, 32, 248, 72, 144, 136, 80, 224, 56, 88, 128, 48, 232}};
  std::array<uint8_t, avc::kMbInputConstants> table{};
  for (uint32_t row = 0; row < 16; ++row) {
    // A row takes its base row from its parity and starts row / 2 entries into it, wrapping at 16.
    // Row 5 uses the second base row from entry 2, so it begins 152, 64, 32 and ends 240, 40.
    for (uint32_t i = 0; i < 16; ++i) table[row * 16 + i] = kFirst[row % 2][(i + row / 2) % 16];
  }
  return table;
}();

// Copies a parameter block to consecutive registers, one 32-bit word at a time in ascending order.
// The memcpy avoids any alignment or aliasing demand on the block. Only whole words go out: a
// block of 10 bytes would write the words at 0 and 4 and drop the last two bytes, so block sizes
// need to be multiples of four.
template <typename Block>
void WriteBlock(hal::Window r, uint32_t address, const Block& block) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&block);
  for (size_t i = 0; i + 4 <= sizeof block; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    r.write32(static_cast<uint32_t>(address + i), word);
  }
}

// The reverse of WriteBlock. A smaller size reads just the front of the block and leaves the rest
// as it was; size must not exceed the block, since nothing here checks it.
template <typename Block>
void ReadBlock(hal::Window r, uint32_t address, Block& block, size_t size = sizeof(Block)) {
  auto* bytes = reinterpret_cast<uint8_t*>(&block);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const uint32_t word = r.read32(static_cast<uint32_t>(address + i));
    std::memcpy(bytes + i, &word, sizeof word);
  }
}

}  // namespace

// Builds the feature word that WriteUnitBlocks hands to the units, with gaps between the bit
// positions in use. Bit 4 needs a P slice as well as its option, and bit 20 needs monochrome video
// together with CABAC, so slice_ and pps_ must already be those of this frame. A P slice with
// mcpu_options[0] and [2] set and nothing else gives 0x10 | 0x80 = 0x90.
uint32_t CAVCController::FeatureWord() const {
  const bool p_slice = slice_->slice_type == SliceType::kP;
  const auto bit = [](bool on, unsigned position) { return (on ? 1u : 0u) << position; };
  return bit(mcpu_feature_bytes_[2] != 0, 0) | bit(enc_.mode_table_enable, 1) |
         bit(luma_variance_switches_[0], 2) | bit(enc_.mcpu_options[0] != 0 && p_slice, 4) |
         bit(luma_variance_switches_[1], 6) | bit(enc_.mcpu_options[2] != 0, 7) |
         bit(mcpu_feature_bytes_[1] != 0, 8) | bit(disable_intra_mode_ != 0, 9) |
         bit(enc_.mcpu_options[3] != 0, 10) | bit(cost_table_option_ != 0, 12) |
         bit(mcpu_feature_bytes_[0] != 0, 18) |
         bit(enc_.chroma_format_idc == 0 && pps_.entropy_coding_mode_flag == 1, 20);
}

// The second feature word, which travels inside the unit blocks instead of in a register of its
// own. Bit 6 depends on two settings: static-area selection counts only while QP modulation is on.
// Both on, with nothing else, give 0x41; the selection alone gives 0.
uint32_t CAVCController::SecondFeatureWord(const wire::CENDRO_PICMGMT_PARAMS& picture) const {
  const auto bit = [](bool on, unsigned position) { return (on ? 1u : 0u) << position; };
  return bit(enc_.qp_modulation_enable, 0) | bit(option_bytes_[0] != 0, 2) |
         bit(picture.rc_update.frame_option != 0, 4) | bit(enc_.mb_fw_data_enable, 5) |
         bit(enc_.eStaticAreasLowQpSel != 0 && enc_.qp_modulation_enable, 6) |
         bit(enc_.bFlatAreaLowQpEn, 7) | bit(enc_.bExtremeLumaQPModEn, 8) |
         bit(mcpu_feature_bytes_[3] != 0, 9);
}

// Fills the slice-related parts of two blocks that the caller has just cleared, and may split a
// slice in enc_.slice_map on a restart. A second call for the same restart splits nothing more,
// because row R then already differs from the row above it.
void CAVCController::PrepareSliceBlocks(avc::CavlcBlock& cavlc, avc::MbInputBlock& mb_input) {
  if (enc_.firmware_cavlc_headers) {
    cavlc.firmware_headers = 1;
    // The returned count must be known before the copy, since it gives the copy its length.
    // Records beyond it keep the zeros of the cleared block.
    cavlc.header_records = prepSlicHeaderForCavlc();
    std::memcpy(cavlc.records, enc_.cavlc_headers.data(),
                cavlc.header_records * sizeof(CavlcSliceHeaderRecord));
  }
  cavlc.header_bits = GetSliceHeaderForFW(cavlc.header, cavlc.nal_header);
  // A restart inside a slice begins a new one there.
  const uint32_t R = enc_.encode_row_init, H = enc_.pic_height_in_mbs;
  // Row 0 has no row above to compare with and begins a slice anyway. If the map already changes
  // between R - 1 and R, a slice starts there and no other is inserted.
  if (enc_.frames[enc_.pipe_context_id].restarted && R > 0 && R < kSliceMapRows &&
      enc_.slice_map[R] == enc_.slice_map[R - 1]) {
    CLogger::Log("insert a new slice @ %d for restart\n", R);
    // Renumbers the restart row and those after it. With the map 0 0 0 1 1 and a restart at row 1,
    // the map becomes 0 1 1 2 2 and the slice count goes from 2 to 3.
    for (uint32_t row = R; row < H && row < kSliceMapRows; ++row) ++enc_.slice_map[row];
    ++enc_.num_slices;
  }
  // The count is tested after the possible insertion, so a single-slice frame that restarts midway
  // also sends its map. With one slice the block's map stays zero, which puts the rows in slice 0.
  if (enc_.num_slices >= 2) std::memcpy(mb_input.slice_map, enc_.slice_map.data(), 256);
  mb_input.num_slices = enc_.num_slices;
  mb_input.mbs_per_slice = enc_.mbs_per_slice;
  mb_input.visible_width_in_mbs = enc_.visible_width_in_mbs;
  cavlc.mbs_per_slice = enc_.mbs_per_slice;
}

// Sets the average variance for this frame. A value from the driver is taken as it is; UINT32_MAX
// means that there is none, and then the mean of the previous frame is blended half and half with
// the filtered value so far. For 8160 macroblocks, a previous sum of 16,320,000 is a mean of 2000;
// with 1000 held before, the result is (2000 + 1000 + 1) / 2 = 1500. Frame number 0 has no
// predecessor and starts at 1000.
void CAVCController::FilterAverageVariance(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  if (picture.rc_update.average_variance == UINT32_MAX) {
    enc_.avg_var_filtered =
        frame.frame_number != 0
            ? static_cast<uint32_t>(
                  (base::DivideOrZero(enc_.prev_frame_sum_of_variance[slot], uint64_t{N}) +
                   enc_.avg_var_filtered + 1) /
                  2)
            : 1000;
    Print("2 prev_frame_sum_of_variance %d avgVar %d from driver frame %d\n",
          static_cast<int>(enc_.prev_frame_sum_of_variance[slot]), enc_.avg_var_filtered,
          frame.frame_number);
  } else {
    enc_.avg_var_filtered = picture.rc_update.average_variance;
    Print("prev_frame_sum_of_variance %d avgVar %d from driver\n",
          static_cast<int>(enc_.prev_frame_sum_of_variance[slot]), enc_.avg_var_filtered);
  }
}

// Builds the CPUs' blocks in mcpu_blocks_ and then writes them in one go. The order of the fill
// steps matters: later ones read fields that earlier ones left in the blocks. With a direct start
// setPipe calls this before the stages start; otherwise StartPipeStages calls it after writing the
// stage starts.
void CAVCController::ConfigureMCPUs(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("+ CAVCController::ConfigureMCPUs\n");
  // With a direct start the stage enables are left alone here, and StartPipeStages starts the CPUs
  // through their run words once these blocks are in place.
  if (!enc_.mcpu_direct_start) {
    for (const uint32_t enable : avc::kUnitStageEnables) r.write32(enable, 1);
  }
  // Every block starts cleared; what a frame does not fill stays 0.
  McpuBlocks& b = mcpu_blocks_;
  b = {};
  PrepareSliceBlocks(b.cavlc, b.mb_input);
  if (enc_.mb_fw_data_enable) {
    std::memcpy(b.mb_input.fw_data_parameters, picture.rc_update.mb_fw_data_parameters,
                sizeof b.mb_input.fw_data_parameters);
    std::memcpy(b.mb_input.fw_data_extra, picture.rc_update.mb_fw_data_extra,
                sizeof b.mb_input.fw_data_extra);
    std::memcpy(b.mb_input.constants, kMbInputConstantTable.data(), kMbInputConstantTable.size());
  }
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  b.mb_input.qp = qp;
  ModulateStaticAreas(picture, b.motion_est);
  // ModulateStaticAreas works on the MotionEst block, so its map mode can be copied to MbInput
  // only after that call. Swapping the two lines would send the cleared value 0.
  b.mb_input.qp_modulation.mode = b.motion_est.map_mode;
  FilterAverageVariance(picture);
  FillQpTables(picture, b.mb_input.qp_modulation);
  FillFlatAreas(b.mb_input.qp_modulation);
  // Has to come after the QP is stored in the MbInput block, because FillUnitBlocks takes the QP
  // from there for MotionEst and ReconChroma.
  FillUnitBlocks(picture);

  r.write32(wire::mb_input_control::kControlWordB, 15);
  r.set32(wire::mb_input_control::kControlWordA, wire::mb_input_control::kControlWordABit);
  if (cost_table_option_ != 0) r.write32(wire::mb_input_control::kControlWordC, 4);
  r.write32(wire::mb_input::kBitDepthConversion, 0);
  WriteUnitBlocks(FeatureWord(), SecondFeatureWord(picture));
  Print("- CAVCController::ConfigureMCPUs\n");
}

// Fills the per-unit blocks from shared sources: one QP, one tuning block and one map geometry.
// The feature words and hardware id are left to WriteUnitBlocks, which puts them into the blocks
// just before writing.
void CAVCController::FillUnitBlocks(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  McpuBlocks& b = mcpu_blocks_;
  const uint32_t qp = b.mb_input.qp;
  const bool restarted = enc_.frames[enc_.pipe_context_id].restarted;
  // A picture with per_frame_tuning set brings its own tuning bytes; otherwise the controller's
  // stored block serves. MotionEst copies from kTuningHead onwards while the other units copy from
  // the start, so either source must cover both ranges.
  const uint8_t* tuning = picture.rc_update.per_frame_tuning != 0 ? picture.rc_update.tuning_block
                                                                  : tuning_block_.data();
  const avc::StaticMapGeometry map{.words_per_row = enc_.static_area.words_per_row[0],
                                   .half_resolution = enc_.static_area.half_resolution ? 1u : 0u};
  b.mb_input.qp_modulation.map = map;

  avc::MotionEstBlock& me = b.motion_est;
  me.qp = qp;
  std::memcpy(me.tuning, tuning + avc::kTuningHead, sizeof me.tuning);
  // The bytes are those that CollectMbInput saved when the earlier run of this frame stopped
  // short. Without a restart the fields stay zero, so stale data from another frame does not reach
  // the units.
  if (restarted) std::memcpy(me.restart, restart_data_.data(), sizeof me.restart);
  me.crop_info_flag = enc_.crop_info_flag;
  me.crop_partial_mask = enc_.crop_partial_mask;
  me.visible_width_in_mbs = enc_.visible_width_in_mbs;
  me.visible_height_in_mbs = enc_.visible_height_in_mbs;
  me.map = map;

  avc::IntraEstBlock& intra = b.intra_est;
  std::memcpy(intra.tuning, tuning, sizeof intra.tuning);
  if (restarted) std::memcpy(intra.restart, restart_data_.data(), sizeof intra.restart);
  intra.crop_info_flag = enc_.crop_info_flag;
  intra.crop_partial_mask = enc_.crop_partial_mask;
  intra.visible_width_in_mbs = enc_.visible_width_in_mbs;
  intra.visible_height_in_mbs = enc_.visible_height_in_mbs;

  avc::ModeDecisionBlock& md = b.mode_decision;
  std::memcpy(md.tuning, tuning, sizeof md.tuning);
  if (enc_.mode_table_enable) {
    // Ties the stored table to the size that the block expects, so a change to one of them stops
    // the build instead of copying the wrong number of bytes.
    static_assert(sizeof mode_tables_[0] == avc::kModeTableBytes);
    std::memcpy(md.mode_table, mode_tables_[mode_class_].data(), sizeof md.mode_table);
  }
  md.controller_value = kModeDecisionValue;
  // Only the low 12 bits are sent: a cost word of 0x1234 would go out as 0x234.
  md.cost_offset = cost_words_[5] & 0xFFF;
  md.constant = kModeDecisionConstant;
  md.num_ref_idx_l0_active_minus1 = static_cast<uint32_t>(slice_->num_ref_idx_active_minus1[0]);

  std::memcpy(b.recon_luma.tuning, tuning, sizeof b.recon_luma.tuning);

  avc::ReconChromaBlock& rc = b.recon_chroma;
  rc.qp = qp;
  rc.mbs_per_slice = enc_.mbs_per_slice;
  rc.first_word = 0;
  rc.second_word = 0xFFFF'FFFF;
  // These are the last valid indices, not counts: 120 by 68 macroblocks give a last row of 67 and
  // a last column of 119. Neither dimension may be 0, or the subtraction wraps.
  rc.last_row = enc_.pic_height_in_mbs - 1;
  rc.last_column = enc_.pic_width_in_mbs - 1;
  rc.map = map;
}

// Puts the feature words and hardware id into the blocks and writes them. Five units have their
// feature word in a register directly before the block, hence the + 4; Cavlc carries it inside its
// block, and MbInput has separate addresses for the two.
void CAVCController::WriteUnitBlocks(uint32_t features, uint32_t second) {
  const hal::Window r = registers();
  McpuBlocks& b = mcpu_blocks_;
  b.mb_input.second_features = second;
  b.mb_input.hw_id = enc_.hw_id;
  b.cavlc.features = features;
  b.cavlc.second_features = second;
  b.cavlc.hw_id = enc_.hw_id;
  const auto head = [&](auto& block) {
    block.second_features = second;
    block.hw_id = enc_.hw_id;
  };
  head(b.motion_est);
  head(b.intra_est);
  head(b.mode_decision);
  head(b.recon_luma);
  head(b.recon_chroma);

  r.write32(avc::kMbInputFeatures, features);
  // The part of the MbInput block beyond kMbInputBlockSize is written just when firmware data is
  // on, the same condition under which ConfigureMCPUs fills the firmware fields.
  const size_t mb_input_size =
      enc_.mb_fw_data_enable ? sizeof b.mb_input : size_t{avc::kMbInputBlockSize};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&b.mb_input);
  for (size_t i = 0; i + 4 <= mb_input_size; i += 4) {
    uint32_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    r.write32(static_cast<uint32_t>(avc::kMbInputBlock + i), word);
  }
  if (cost_table_option_ != 0) {
    CLogger::Log("    ======== features = 0x%08x ", features);
    CLogger::Log(
        "    qpmod data offset = 0x%08x, feature offset = 0x%08x, validmb width = 0x%08x, mbi "
        "stats size = %d ",
        static_cast<int>(offsetof(avc::MbInputCostBlock, qp_modulation)),
        static_cast<int>(offsetof(avc::MbInputCostBlock, features)),
        static_cast<int>(offsetof(avc::MbInputCostBlock, visible_width_in_mbs)), 184);
    // Filled here instead of in FillUnitBlocks because it needs the feature word, and it repeats
    // the QP modulation of the MbInput block, which has to be complete by then.
    avc::MbInputCostBlock& cost = b.mb_input_cost;
    cost.features = features;
    cost.qp_modulation = b.mb_input.qp_modulation;
    cost.visible_width_in_mbs = b.mb_input.visible_width_in_mbs;
    WriteBlock(r, avc::kMbInputCostBlock, cost);
  }
  r.write32(avc::kMotionEstFeatures, features);
  WriteBlock(r, avc::kMotionEstFeatures + 4, b.motion_est);
  r.write32(avc::kIntraEstFeatures, features);
  WriteBlock(r, avc::kIntraEstFeatures + 4, b.intra_est);
  r.write32(avc::kModeDecisionFeatures, features);
  WriteBlock(r, avc::kModeDecisionFeatures + 4, b.mode_decision);
  r.write32(avc::kReconLumaFeatures, features);
  WriteBlock(r, avc::kReconLumaFeatures + 4, b.recon_luma);
  r.write32(avc::kReconChromaFeatures, features);
  WriteBlock(r, avc::kReconChromaFeatures + 4, b.recon_chroma);
  WriteBlock(r, avc::kCavlcBlock, b.cavlc);
}

// Gathers the results of one pipe context into the frame's coded-data header, the rate-control
// statistics and the state kept for a restart. It runs once per context, so a frame that takes
// several contexts adds up over several calls. If the header cannot be mapped, none of this
// happens for the context.
void CAVCController::CollectDataFromCpus(bool frame_done) {
  const hal::Window r = registers();
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  MappedMemory mapped(frame.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  Print(
      "+ CAVCController::CollectDataFromCpus pipe_context_id %d coded_data_hdr 0x%08llx, sz = "
      "%lu\n",
      enc_.pipe_context_id, static_cast<unsigned long long>(frame.coded_data_header),
      static_cast<unsigned long>(sizeof(wire::CODED_DATA_HDR)));
  if (!mapped.mapped()) return;
  auto* header = reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  CollectMbInput(*header, frame_done);
  if (enc_.mode_table_enable) {
    saved_mv_count_ = r.read32(avc::kModeDecisionMvCount);
    Print("Saved MV Count is %d\n", saved_mv_count_);
  }
  CollectReconChroma(*header);
  // The results are read over the blocks that this context was given: the next context builds
  // its own afresh, and the controller's task stack stays small.
  avc::CavlcBlock& cavlc = mcpu_blocks_.cavlc;
  ReadBlock(r, avc::kCavlcBlock, cavlc);
  CollectCavlc(cavlc, *header);
  avc::MotionEstBlock& motion_est = mcpu_blocks_.motion_est;
  ReadBlock(r, avc::kMotionEstFeatures + 4, motion_est);
  if (enc_.eStaticAreasLowQpSel != 0) CollectStaticAreas(motion_est, *header, frame_done);
  // Whether parameter-set bits were counted must be known before the flat-area step, which takes
  // it as an argument. That step runs only for a finished frame, while the static-area step runs
  // for partial ones too and is told which case it has.
  const bool sps_pps_bits = CollectCavlcBits(cavlc);
  if (enc_.bFlatAreaLowQpEn && frame_done) CollectFlatAreas(cavlc, sps_pps_bits);
  if ((enc_.verbose & CENDRO_VERBOSE_CODED_DATA_HEADER) != 0) DebugStats(*header);
}

// Merges MbInput's results with those of the frame's earlier contexts: sums add up, and the
// extremes are widened. It also saves the restart bytes when the frame is unfinished. Nothing here
// resets the totals, so they must be fresh when a new frame begins.
void CAVCController::CollectMbInput(wire::CODED_DATA_HDR& header, bool frame_done) {
  const hal::Window r = registers();
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  std::array<uint8_t, avc::kMbInputResultBytes> results;
  ReadBlock(r, avc::kMbInputFeatures, results);
  // Picks a result by its register address from the copy read above, so the callers use the same
  // address names as for live registers. The address must lie inside the range that was read.
  const auto word = [&](uint32_t address) {
    uint32_t value;
    std::memcpy(&value, results.data() + (address - avc::kMbInputFeatures), sizeof value);
    return value;
  };
  if (enc_.mb_fw_data_enable)
    std::memcpy(header.mb_input_fw_data,
                results.data() + (avc::kMbInputFwData - avc::kMbInputFeatures),
                sizeof header.mb_input_fw_data);
  // An unfinished frame will go on in another context. These bytes are kept from the IntraEst
  // registers so that FillUnitBlocks can give them back to both MotionEst and IntraEst then.
  if (!frame_done) {
    for (uint32_t i = 0; i < restart_data_.size(); i += 4) {
      const uint32_t value = r.read32(avc::kIntraEstRestart + i);
      std::memcpy(restart_data_.data() + i, &value, sizeof value);
    }
  }
  const uint32_t variance_sum = word(avc::kMbInputVarianceSum);
  enc_.variance_sum[slot] += variance_sum;
  enc_.variance_minimum = std::min(enc_.variance_minimum, word(avc::kMbInputVarianceMin));
  enc_.variance_maximum = std::max(enc_.variance_maximum, word(avc::kMbInputVarianceMax));
  Print("VarSum %d VarMax %d VarMin %d\n", static_cast<int>(enc_.variance_sum[slot]),
        enc_.variance_maximum, enc_.variance_minimum);
  // The divisor is the whole picture, so the figure is final only after the last context. With
  // 8160 macroblocks, two contexts of 4,080,000 each put 500 in the header first and 1000 after
  // the second.
  header.average_variance =
      static_cast<uint32_t>(base::DivideOrZero(enc_.variance_sum[slot], uint64_t{N}));
  header.minimum_variance = enc_.variance_minimum;
  header.maximum_variance = enc_.variance_maximum;
}

// Reads the ReconChroma results. The unit counters add to the header across contexts, whereas
// statistic4, the option words and the extra words replace what the previous context left.
void CAVCController::CollectReconChroma(wire::CODED_DATA_HDR& header) {
  avc::ReconChromaBlock& block = mcpu_blocks_.recon_chroma;
  ReadBlock(registers(), avc::kReconChromaFeatures + 4, block);
  rc_stats_.statistic4 = block.statistic;
  if (enc_.mcpu_options[2] != 0)
    std::memcpy(header.adaptive_qp_options, block.option_words, sizeof block.option_words);
  if (enc_.mcpu_options[0] != 0) {
    for (size_t i = 0; i < std::size(block.counters); ++i)
      header.unit_statistics[i] += block.counters[i];
  }
  if (enc_.mcpu_options[3] != 0)
    std::memcpy(header.adaptive_qp_words, block.extra_words, sizeof block.extra_words);
}

// Adds the first 16 words of the block to the first 16 words of the header by position, so the
// counters at the front of both structures must keep the same order. Since it adds, the header has
// to start at zero for each frame; the fields set below are plain assignments and do not depend on
// that.
void CAVCController::CollectCavlc(const avc::CavlcBlock& cavlc, wire::CODED_DATA_HDR& header) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  uint32_t words[16];
  std::memcpy(words, &cavlc, sizeof words);
  auto* counts = reinterpret_cast<uint32_t*>(&header);
  for (uint32_t i = 0; i < 16; ++i) counts[i] += words[i];
  header.header_bits = enc_.header_bits;
  header.frame_number = frame.frame_number;
  header.frame_type = static_cast<uint32_t>(frame.frame_type);
  header.non_reference = enc_.references[enc_.pipe_context_id].non_reference;
  if (enc_.mb_fw_data_enable)
    std::memcpy(header.cavlc_fw_data, cavlc.fw_data, sizeof header.cavlc_fw_data);
}

// Feeds the bits of this context to rate control and returns whether parameter-set bits were among
// them. For an IDR frame with 120 slice header bits, 45,000 residual bits and 300 header bits the
// context adds 45,420. Clearing sps_pps_in_stream keeps a restarted frame from counting the 300
// again. UpdateBits receives the running total, not the share of this context.
bool CAVCController::CollectCavlcBits(const avc::CavlcBlock& cavlc) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  bool sps_pps_bits = false;
  if (enc_.rate_control_flag != CENDRO_RC_OFF && enc_.cavlc_in_pipe) {
    uint32_t bits = cavlc.slice_header_bits + cavlc.residual_bits;
    if (enc_.sps_pps_in_stream && frame.frame_type == FrameType::kIdr) {
      bits += enc_.header_bits;
      enc_.sps_pps_in_stream = false;
      sps_pps_bits = true;
    }
    rc_stats_.bitsFromCAVLC += bits;
    const unsigned slot = enc_.lookAheadPassRcIndex != 0;
    rate_control_->UpdateBits(enc_.pipe_frame_num, rc_stats_, Engine::kEntropyCoder, slot);
    Print("CAVCController:: Pipe frame_num = %d rcStatsParam.bitsFromCAVLC = %d\n",
          enc_.pipe_frame_num, rc_stats_.bitsFromCAVLC);
  }
  if (enc_.rate_control_flag != CENDRO_RC_OFF) {
    rc_stats_.complexityIntra += cavlc.complexity_intra;
    rc_stats_.complexityInter += cavlc.complexity_inter;
  }
  return sps_pps_bits;
}

// Reorders the 24 records around the byte offset restart, 12 on each side. The two halves are
// interleaved while each keeps its own order: record 12, the first after the restart, moves to the
// front, and record 11 moves to the end. An offset too close to either end of the buffer leaves
// the data untouched.
void CAVCController::stitchColoData(std::span<std::byte> colocated, size_t restart) {
  Print("+ CAVCController::stitchColoDataAvc\n");
  constexpr uint32_t kRecords = 24, kBefore = 12;
  constexpr uint8_t kFrom[kRecords] = {12, 0,  1, 2, 13, 3,  4,  5,  14, 15, 6,  7,
                                       16, 17, 8, 9, 18, 19, 20, 10, 21, 22, 23, 11};
  // The 24 records around the restart row must all lie in the buffer.
  if (restart < kBefore * kColocatedRecord || restart > colocated.size() ||
      colocated.size() - restart < (kRecords - kBefore) * kColocatedRecord)
    return;
  // The checks above guarantee 768 bytes on both sides of restart, so this pointer and the 1536
  // bytes after it stay in the buffer. Sources and targets overlap, which is why the records are
  // copied out before any is written back.
  std::byte* const first = colocated.data() + restart - kBefore * kColocatedRecord;
  std::array<std::byte, kRecords * kColocatedRecord> copy;
  std::memcpy(copy.data(), first, copy.size());
  for (uint32_t d = 0; d < kRecords; ++d)
    std::memcpy(first + d * kColocatedRecord, copy.data() + kFrom[d] * kColocatedRecord,
                kColocatedRecord);
  Print("- CAVCController::stitchColoDataAvc\n");
}

void CAVCController::DebugStats(const wire::CODED_DATA_HDR& header) const {
  CLogger::Log("ui16_I_MbCnt is %d\n", header.ui16_I_MbCnt);
  CLogger::Log("ui16_Inter_MbCnt is %d\n", header.ui16_Inter_MbCnt);
  CLogger::Log("ui16_Skipped_MbCnt is %d\n", header.ui16_Skipped_MbCnt);
  CLogger::Log("ui32_BestInterSumSatd is %d\n", header.ui32_BestInterSumSatd);
  CLogger::Log("ui32_BestIntraSumSatd is %d\n", header.ui32_BestIntraSumSatd);
  CLogger::Log("ui32_InterNonSkippedSumSatd is %d\n", header.ui32_InterNonSkippedSumSatd);
  CLogger::Log("ui32_InterSumSatd is %d\n", header.ui32_InterSumSatd);
  CLogger::Log("ui32_IntraSumSatd is %d\n", header.ui32_IntraSumSatd);
  CLogger::Log("ui32_QpyInter is %d\n", header.ui32_QpyInter);
  CLogger::Log("ui32_QpyIntra is %d\n", header.ui32_QpyIntra);
  // The used slice entries are counted up to the first one with size 0, or to the end of the table
  // if there is none.
  uint32_t slices = 0;
  while (slices < wire::kSliceEntries && header.slices[slices].size != 0) {
    CLogger::Log("SlicesSize[%d] is %d\n", slices, header.slices[slices].size);
    ++slices;
  }
  CLogger::Log("slices_per_frame is %d\n", slices);
}

}  // namespace cendro
