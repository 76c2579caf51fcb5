// The encoder CPUs' share of an H.264 frame: the parameter blocks written before the pipe starts,
// and after each pipe context the results read back into the frame's coded-data header, with the
// bookkeeping that the next frame's blocks use.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/wire/avc_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace avc = wire::avc;

/// A unit's feature word, and its block after it.
struct UnitBlock {
  uint32_t features;
  uint32_t size;
};
constexpr UnitBlock kMotionEst{0x1184000, 2348};
constexpr UnitBlock kIntraEst{0x1241000, 1892};
constexpr UnitBlock kModeDecision{0x1261000, 2476};
constexpr UnitBlock kReconLuma{0x1281000, 632};
constexpr UnitBlock kReconChroma{0x12A1000, 1608};
constexpr uint32_t kUnitEnables[] = {0x117027C, 0x11902B4, 0x124A394, 0x126A114, 0x127A098,
                                     0x128A498, 0x129A0D4, 0x12AA724, 0x12BA0CC, 0x12DA10C};
constexpr uint32_t kIntraEstRestart = 0x1241668;
constexpr uint32_t kModeDecisionMvCount = 0x1261008;
constexpr uint32_t kMbInputResults = 624;
constexpr uint32_t kTuningHead = 208;
constexpr uint32_t kColocatedRecord = 64;

}  // namespace

void CAVCController::ConfigureMCPUs(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("+ CAVCController::ConfigureMCPUs\n");
  if (!enc_.mcpu_direct_start) {
    for (const uint32_t enable : kUnitEnables) r.write32(enable, 1);
  }
  avc::CavlcBlock cavlc{};
  avc::MbInputBlock mb_input{};
  if (enc_.firmware_cavlc_headers) {
    cavlc.header_records = prepSlicHeaderForCavlc();
    std::memcpy(cavlc.records, enc_.cavlc_headers.data(),
                cavlc.header_records * sizeof(CavlcSliceHeaderRecord));
  }
  cavlc.header_bits = GetSliceHeaderForFW(cavlc.header, cavlc.nal_header);
  // A restart inside a slice begins a new one there.
  const uint32_t R = enc_.encode_row_init, H = enc_.pic_height_in_mbs;
  if (enc_.frames[enc_.pipe_context_id].restarted && R > 0 && R < kSliceMapRows &&
      enc_.slice_map[R] == enc_.slice_map[R - 1]) {
    CLogger::Log("insert a new slice @ %d for restart\n", R);
    for (uint32_t row = R; row < H && row < kSliceMapRows; ++row) ++enc_.slice_map[row];
    ++enc_.num_slices;
  }
  if (enc_.num_slices >= 2) std::memcpy(mb_input.slice_map, enc_.slice_map.data(), 256);
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  mb_input.qp = qp;
  mb_input.num_slices = enc_.num_slices;
  mb_input.mbs_per_slice = enc_.mbs_per_slice;
  mb_input.visible_width_in_mbs = enc_.visible_width_in_mbs;
  cavlc.mbs_per_slice = enc_.mbs_per_slice;

  // The average variance that the QP lookup scales by.
  const uint32_t N = enc_.pic_width_in_mbs * H;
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

  const uint8_t* tuning = picture.rc_update.per_frame_tuning != 0 ? picture.rc_update.tuning_block
                                                                  : tuning_block_.data();
  r.write32(0x1170110, 15);
  r.set32(0x117010C, 1u << 1);
  if (cost_table_option_ != 0) r.write32(0x117011C, 4);
  r.write32(0x1170124, 0);

  const bool p_slice = slice_->slice_type == SliceType::kP;
  const uint32_t features =
      enc_.mcpu_options[6] | (enc_.mode_table_enable ? 1u : 0u) << 1 |
      (luma_variance_switches_[0] ? 1u : 0u) << 2 |
      (enc_.mcpu_options[0] != 0 && p_slice ? 1u : 0u) << 4 |
      (luma_variance_switches_[1] ? 1u : 0u) << 6 | enc_.mcpu_options[2] << 7 |
      mcpu_feature_bytes_[1] << 8 | (disable_intra_mode_ != 0 ? 1u : 0u) << 9 |
      enc_.mcpu_options[3] << 10 | (cost_table_option_ != 0 ? 1u : 0u) << 12 |
      mcpu_feature_bytes_[0] << 18 |
      (enc_.chroma_format_idc == 0 && pps_.entropy_coding_mode_flag == 1 ? 1u : 0u) << 20;
  const uint32_t second =
      (enc_.qp_modulation_enable ? 1u : 0u) | (option_bytes_[0] != 0 ? 1u : 0u) << 2 |
      (picture.rc_update.frame_option != 0 ? 1u : 0u) << 4 |
      (enc_.mb_fw_data_enable ? 1u : 0u) << 5 |
      (enc_.eStaticAreasLowQpSel != 0 && enc_.qp_modulation_enable ? 1u : 0u) << 6 |
      (enc_.bFlatAreaLowQpEn ? 1u : 0u) << 7 | (enc_.bExtremeLumaQPModEn ? 1u : 0u) << 8 |
      (mcpu_feature_bytes_[2] != 0 ? 1u : 0u) << 9;
  mb_input.second_features = second;
  mb_input.hw_id = enc_.hw_id;
  cavlc.features = features;
  cavlc.second_features = second;
  cavlc.hw_id = enc_.hw_id;

  r.write32(avc::kMbInputFeatures, features);
  const auto write_block = [&](uint32_t address, const void* block, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i + 4 <= size; i += 4) {
      uint32_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      r.write32(address + i, word);
    }
  };
  write_block(avc::kMbInputBlock, &mb_input, sizeof mb_input);
  if (cost_table_option_ != 0) {
    CLogger::Log("    ======== features = 0x%08x ", features);
    CLogger::Log(
        "    qpmod data offset = 0x%08x, feature offset = 0x%08x, validmb width = 0x%08x, mbi "
        "stats size = %d ",
        344, 0, 592, 184);
    for (uint32_t i = 0; i < 1032; i += 4) r.write32(0x1161BF8 + i, 0);
  }
  // The other units: second feature word, hw_id, QP, then the tuning data that each takes.
  for (const UnitBlock& unit : {kMotionEst, kIntraEst, kModeDecision, kReconLuma, kReconChroma}) {
    r.write32(unit.features, features);
    r.write32(unit.features + 4, second);
    r.write32(unit.features + 8, enc_.hw_id);
    r.write32(unit.features + 12, qp);
  }
  write_block(kIntraEst.features + 16, tuning, kTuningHead);
  write_block(kModeDecision.features + 16, tuning, kTuningHead);
  write_block(kReconLuma.features + 16, tuning, kTuningHead);
  write_block(kMotionEst.features + 16, tuning + kTuningHead, wire::kTuningBlockSize - kTuningHead);
  if (frame.restarted) {
    write_block(kIntraEst.features + 16 + kTuningHead, restart_data_.data(), restart_data_.size());
    write_block(kMotionEst.features + 16 + wire::kTuningBlockSize, restart_data_.data(),
                restart_data_.size());
  }
  write_block(avc::kCavlcBlock, &cavlc, sizeof cavlc);
  Print("- CAVCController::ConfigureMCPUs\n");
}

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
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;

  // MbInput: the variance.
  const uint32_t variance_sum = r.read32(avc::kMbInputFeatures + kMbInputResults - 12);
  const uint32_t variance_max = r.read32(avc::kMbInputFeatures + kMbInputResults - 8);
  const uint32_t variance_min = r.read32(avc::kMbInputFeatures + kMbInputResults - 4);
  if (!frame_done) {
    for (uint32_t i = 0; i < restart_data_.size(); i += 4) {
      const uint32_t word = r.read32(kIntraEstRestart + i);
      std::memcpy(restart_data_.data() + i, &word, sizeof word);
    }
  }
  enc_.variance_sum[slot] += variance_sum;
  enc_.variance_minimum = std::min(enc_.variance_minimum, variance_min);
  enc_.variance_maximum = std::max(enc_.variance_maximum, variance_max);
  Print("VarSum %d VarMax %d VarMin %d\n", static_cast<int>(enc_.variance_sum[slot]),
        enc_.variance_maximum, enc_.variance_minimum);
  header->average_variance =
      static_cast<uint32_t>(base::DivideOrZero(enc_.variance_sum[slot], uint64_t{N}));
  header->minimum_variance = enc_.variance_minimum;
  header->maximum_variance = enc_.variance_maximum;
  if (enc_.mode_table_enable) {
    saved_mv_count_ = r.read32(kModeDecisionMvCount);
    Print("Saved MV Count is %d\n", saved_mv_count_);
  }

  // CAVLC: the MB counts, SATD and QP sums, and the residual bits.
  uint32_t words[16];
  for (uint32_t i = 0; i < 16; ++i) words[i] = r.read32(avc::kCavlcBlock + 4 * i);
  auto* counts = reinterpret_cast<uint32_t*>(header);
  for (uint32_t i = 0; i < 16; ++i) counts[i] += words[i];
  header->header_bits = enc_.header_bits;
  header->frame_number = frame.frame_number;
  header->frame_type = static_cast<uint32_t>(frame.frame_type);
  header->non_reference = enc_.references[enc_.pipe_context_id].non_reference;
  const uint32_t residual_bits =
      r.read32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, residual_bits));

  if (enc_.rate_control_flag != CENDRO_RC_OFF && enc_.cavlc_in_pipe) {
    uint32_t bits = residual_bits;
    if (enc_.sps_pps_in_stream && frame.frame_type == FrameType::kIdr) {
      bits += enc_.header_bits;
      enc_.sps_pps_in_stream = false;
    }
    rc_stats_.bitsFromCAVLC += bits;
    rate_control_->UpdateBits(enc_.pipe_frame_num, rc_stats_, Engine::kEntropyCoder, slot);
    Print("CAVCController:: Pipe frame_num = %d rcStatsParam.bitsFromCAVLC = %d\n",
          enc_.pipe_frame_num, rc_stats_.bitsFromCAVLC);
  }
  if ((enc_.verbose & CENDRO_VERBOSE_CODED_DATA_HEADER) != 0) DebugStats(*header);
}

void CAVCController::stitchColoData(std::span<std::byte> restart_row) {
  Print("+ CAVCController::stitchColoDataAvc\n");
  constexpr uint32_t kRecords = 24, kBefore = 12;
  constexpr uint8_t kFrom[kRecords] = {12, 0,  1, 2, 13, 3,  4,  5,  14, 15, 6,  7,
                                       16, 17, 8, 9, 18, 19, 20, 10, 21, 22, 23, 11};
  // `restart_row` begins at the restart row; the records before it lie in front of the span.
  std::byte* const first = restart_row.data() - kBefore * kColocatedRecord;
  if (restart_row.size() < (kRecords - kBefore) * kColocatedRecord) return;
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
  uint32_t slices = 0;
  while (slices < wire::kSliceEntries && header.slices[slices].size != 0) {
    CLogger::Log("SlicesSize[%d] is %d\n", slices, header.slices[slices].size);
    ++slices;
  }
  CLogger::Log("slices_per_frame is %d\n", slices);
}

}  // namespace cendro
