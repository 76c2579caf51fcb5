// The slice headers of a transcode run: where the run's slices and slice segments begin, their
// entry points from the coders' row sizes, and each header, written by the bitstream layer and
// copied to the host's buffer for that slice, with its length in the coded-data header.
#include <algorithm>
#include <bit>

#include "cendro2/bitstream/HEVC_RPS.h"
#include "cendro2/bitstream/HEVC_Slice.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

uint32_t BitLength(uint32_t value) { return value == 0 ? 0 : 32 - std::countl_zero(value); }

/// What a header of `bits` adds to the run's header length: its start code does not count.
constexpr uint32_t kStartCodeBits = 32;
uint32_t HeaderBytesPastStartCode(uint32_t bits) {
  return bits > kStartCodeBits ? (bits - kStartCodeBits) / 8 : 0;
}

}  // namespace

bool CHEVCController::SegmentsBeginSlices(const HEVC_SLICE_HEADER_PARAMS& slice) const {
  if (slice.slice_ctbs != 0 || records_->pps.dependent_slice_segments_enabled_flag != 0)
    return true;
  // The walk of the slice headers over the whole picture, as one run codes it.
  const SliceLayout layout = LayoutOf(slice, 0);
  const uint32_t width = enc_.pic_width_in_mbs / 2;
  const uint32_t rows = enc_.pic_height_in_mbs / 2;
  for (uint32_t r = 0; r < rows;) {
    if (r != 0 && SliceOfRow(layout, r) == SliceOfRow(layout, r - 1)) {
      CLogger::Log("CHEVCController: segment at %d inside a slice without dependent segments\n",
                   r * width);
      return false;
    }
    r += SegmentLength(layout, r, rows);
  }
  return true;
}

uint32_t CHEVCController::WriteHeader(HEVC_SLICE_HEADER_PARAMS& slice, const HEVC_RPS& rps,
                                      wire::CODED_DATA_HDR& header, uint32_t entry,
                                      uint32_t destination) {
  HEVC_Slice writer(slice, records_->sps, records_->pps, rps, slice_bits_);
  const HeaderResult bits = writer.generateSliceHeaderInKF();
  if (!bits || entry >= wire::kSliceEntries) {
    CLogger::Log("CHEVCController: slice header %d not written\n", entry);
    refused_[enc_.transcode_context_id] = wire::kInvalidParameters;
    return 0;
  }
  const uint32_t bytes = *bits / 8;
  header.slices[entry].header_address = destination;
  header.slices[entry].header_length = bytes;
  MappedMemory out(destination, bytes);
  if (out.mapped())
    std::memcpy(out.bytes().data(), slice.header, std::min<size_t>(bytes, sizeof slice.header));
  CLogger::Print("copy slice header %d to 0x%08x size %d\n", entry, destination, bytes);
  return *bits;
}

uint32_t CHEVCController::WriteSliceHeadersHevc(const CENDROControllerTranscodeDoneCmd& report) {
  HevcPipeContext& current = context(enc_.transcode_context_id);
  MappedMemory mapped(current.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (!mapped.mapped()) return 0;
  auto& header = *reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  // The slice's own short-term set goes where the syntax expects it: after the SPS's sets.
  HEVC_RPS_PARAMS& rps = records_->rps;
  rps.short_term_ref_pic_set_sps_flag = current.rps.short_term_ref_pic_set_sps_flag;
  rps.short_term_ref_pic_set_idx = current.rps.short_term_ref_pic_set_idx;
  if (current.rps.short_term_ref_pic_set_sps_flag == 0 &&
      rps.strps.num_short_term_ref_pic_sets <= kMaxSpsShortTermSets)
    rps.strps.rps[rps.strps.num_short_term_ref_pic_sets] = current.rps.set;
  HEVC_RPS sets(rps);
  sets.updateNumPocTotalCurr(rps.short_term_ref_pic_set_sps_flag != 0
                                 ? rps.short_term_ref_pic_set_idx
                                 : rps.strps.num_short_term_ref_pic_sets);
  const uint32_t width = enc_.pic_width_in_mbs / 2;
  const uint32_t n = transcode_rows_;
  uint32_t total = 0;
  if (slice.slice_ctbs == 0) {
    // A run of no rows writes no header and ends as every run does.
    const SliceLayout layout = LayoutOf(slice, current.first_row / 2);
    const uint32_t b = std::max(slice.segment_rows, 1u);
    uint32_t k = slice_count_ >= report.position_count ? slice_count_ - report.position_count : 0;
    for (uint32_t r = 0; r < n;) {
      const uint32_t length = SegmentLength(layout, r, n);
      uint32_t largest = 0;
      slice.num_entry_point_offsets = length - 1;
      for (uint32_t i = 0; i + 1 < length; ++i) {
        const uint32_t size = r + i < report.size_count ? report.sizes[r + i] : 1;
        slice.entry_point_offsets[i] = size;
        largest = std::max(largest, BitLength(size - 1));
      }
      slice.offset_len_minus1 = largest > 0 ? largest - 1 : 0;
      CLogger::Print("Row: %d, numEntryPointOffsets: %d offset_len_minus1 %d\n", r, length - 1,
                     largest);
      const uint32_t address = (r + current.first_row / 2) * width;
      slice.first_slice_segment_in_pic_flag = address == 0;
      slice.slice_segment_address = address;
      const uint32_t map_row = address / width;
      slice.dependent_slice_segment_flag =
          address != 0 && SliceOfRow(layout, map_row) == SliceOfRow(layout, map_row - 1);
      // A parameter set without dependent segments would make it a slice of its own, whose
      // decoder starts its contexts afresh where the coders went on: the frame cannot be coded.
      if (slice.dependent_slice_segment_flag &&
          records_->pps.dependent_slice_segments_enabled_flag == 0) {
        CLogger::Log("CHEVCController: segment at %d inside a slice without dependent segments\n",
                     address);
        refused_[enc_.transcode_context_id] = wire::kInvalidParameters;
      }
      const uint32_t bits = WriteHeader(slice, sets, header, k, slice.header_addresses[k % 256]);
      // Under a data-rate limit the headers count with the slice data.
      if (enc_.rate_control_flag != CENDRO_RC_OFF && data_rate_limit_)
        rc_stats_.bitsFromTranscode += bits & ~7u;
      total += HeaderBytesPastStartCode(bits);
      // The state a restart on a segment bound resumes from: the bounds are the picture's rows.
      if ((layout.first_row + r) % b == 0) {
        for (uint32_t i = 0; i < saved_unit_words_.size(); ++i)
          saved_unit_words_[i] = registers().read32(wire::kHevcCoders[1].state_words() + 4 * i);
        saved_slice_word_ = registers().read32(wire::kHevcCoders[1].slice_word());
      }
      ++k;
      r += length;
    }
  } else if (slice_count_ != 0) {
    const uint32_t last = width * (enc_.pic_height_in_mbs / 2) - 1;
    uint32_t row = 0, left = width;
    for (uint32_t j = 0; j < slice_count_; ++j) {
      const uint32_t start = slice.slice_ctbs * j;
      const uint32_t end = j + 1 < slice_count_ ? slice.slice_ctbs * (j + 1) : last;
      uint32_t m = end > start ? end - start : 1;
      uint32_t entries = 0, largest = 0;
      bool at_row_end = false;
      while (m >= left && entries < HEVC_SLICE_HEADER_PARAMS::kMaxEntryPoints) {
        const uint32_t size = row < report.size_count ? report.sizes[row] : 1;
        slice.entry_point_offsets[entries++] = size;
        largest = std::max(largest, BitLength(size));
        m -= left;
        left = width;
        ++row;
        at_row_end = m == 0;
        if (m == 0) break;
      }
      if (m != 0) left -= m;
      slice.num_entry_point_offsets = entries - (at_row_end && entries != 0 ? 1 : 0);
      slice.offset_len_minus1 = largest;
      CLogger::Print("Pos: %d, numEntryPointOffsets: %d offset_len_minus1 %d\n", start,
                     slice.num_entry_point_offsets, largest);
      for (uint32_t i = 0; i < slice.num_entry_point_offsets; ++i)
        CLogger::Print("\t%d : %d\n", i, slice.entry_point_offsets[i]);
      slice.slice_segment_address = start;
      slice.first_slice_segment_in_pic_flag = start == 0;
      slice.dependent_slice_segment_flag = 0;
      total += HeaderBytesPastStartCode(
          WriteHeader(slice, sets, header, j, slice.header_addresses[j % 256]));
    }
  }
  CLogger::Print("- CHEVCController::WriteSliceHeadersHevc\n");
  return total;
}

}  // namespace cendro
