// The end of an HEVC pipe run: whether the context finished the picture or stopped at a row, what
// the micro-processors left for the coded-data header, and the report to the flow controller.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kPipeProgress = 0x1120028;
/// SEB5's statistics words: the frame's bits and counts.
constexpr uint32_t kSeb5Words = 30;

}  // namespace

int CHEVCController::ProcessPipeDone() {
  HevcPipeContext& current = context(enc_.pipe_context_id);
  CLogger::Print("+ CHEVCController::ProcessPipeDone thread:%ld, contextID:%d\n", 0L,
                 enc_.pipe_context_id);
  if (refused_[enc_.pipe_context_id] != 0) {
    Notify(NOTIFICATION_GET_PIPE_STATS_DONE, current.frame_number, true,
           refused_[enc_.pipe_context_id], large_all_intra_, 0);
    return 0;
  }
  const uint32_t row = registers().read32(kPipeProgress) >> 16;
  const uint32_t next = (row | 1) + 1;
  current.frame_done = next == enc_.pic_height_in_mbs;
  CLogger::Print("ProcessPipeDone currMbRow %d pic_height_in_mbs %d frame_done %d\n", row,
                 enc_.pic_height_in_mbs, current.frame_done);
  compressed_restart_words_ = {registers().read32(0x1130254), registers().read32(0x1130258)};
  CollectDataFromCpus();
  if (!current.frame_done) {
    CLogger::Print("frame not done!\n");
    current.first_row = enc_.encode_row_init;
    enc_.encode_row_init = current.row_limit != 0 ? next / 2 : next;
  } else {
    CLogger::Print("frame done!\n");
    ++frame_counter_;
    ++enc_.pipe_frame_num;
    current.first_row = enc_.encode_row_init;
    enc_.encode_row_init = 0;
  }
  const uint32_t ctb_row = std::min<uint32_t>(next / 2, kSliceMapRows) - (next >= 2 ? 1 : 0);
  const uint32_t slice_number = current.slice.slice_map[std::min(ctb_row, kSliceMapRows - 1)];
  CLogger::Print("PipeDone: currCtuRow = %d, curr_slice_number = %d \n", ctb_row, slice_number);
  Notify(NOTIFICATION_GET_PIPE_STATS_DONE, current.frame_number, current.frame_done, wire::kDone,
         large_all_intra_, slice_number);
  CLogger::Print("- CHEVCController::ProcessPipeDone thread:%ld\n", 0L);
  return 0;
}

void CHEVCController::CollectDataFromCpus() {
  HevcPipeContext& current = context(enc_.pipe_context_id);
  MappedMemory mapped(current.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (!mapped.mapped()) return;
  CLogger::Print(
      "+ CHEVCController::hevcCollectDataFromCpus pipe_context_id %d coded_data_hdr "
      "0x%llx\n",
      enc_.pipe_context_id, static_cast<unsigned long long>(current.coded_data_header));
  auto& header = *reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  const hal::Window r = registers();
  const uint32_t mb_input = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window;
  const uint32_t seb5 = wire::LayoutOf(wire::McpuUnit::kSeb5).data_window;
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  enc_.variance_sum[pass] += r.read32(mb_input + 0x0C);
  const uint32_t mbs = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  header.average_variance = mbs != 0 ? static_cast<uint32_t>(enc_.variance_sum[pass] / mbs) : 0;
  header.minimum_variance = enc_.variance_minimum;
  header.maximum_variance = enc_.variance_maximum;
  std::array<uint32_t, kSeb5Words> w{};
  for (uint32_t k = 0; k < kSeb5Words; ++k) w[k] = r.read32(seb5 + 4 * k);
  header.ui16_I_MbCnt += w[9];
  header.ui16_Inter_MbCnt += w[10];
  header.ui16_Skipped_MbCnt += w[15];
  header.ui32_BestInterSumSatd += w[12];
  header.ui32_BestIntraSumSatd += w[11];
  header.ui32_InterSumSatd += w[8];
  header.ui32_IntraSumSatd += w[7];
  CLogger::Print("Droppable P Measure: residualBits = %d, intraCount = %d\n", w[1], w[9]);
  header.header_bits = enc_.header_bits;
  header.frame_number = current.frame_number;
  header.frame_type = static_cast<uint32_t>(current.frame_type);
  CLogger::Print("- CHEVCController::hevcCollectDataFromCpus\n");
}

}  // namespace cendro
