// The transcode of an HEVC picture: the two entropy coders read the pipe's streams and write
// alternate coding-tree rows into their temporary buffers; at the end of the run the rows are
// stitched in order into the client's output buffer, grouped into slices, given their headers,
// and the run is reported to the flow controller.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kOn = 0x80000001;
namespace control = wire::pipe_control;
namespace configuration = wire::hevc_coder_configuration;
constexpr uint32_t kRowLayout = static_cast<uint32_t>(wire::hevc_coder_slice::kRowLayout.mask());

constexpr uint32_t Mask(base::Bit bit) { return static_cast<uint32_t>(bit.mask()); }
constexpr uint32_t kRowAlignment = 64;
// The channels of the transcode: the two entropy streams that the pipe wrote, and the row buffer
// that the coders read and write in place. Words of a channel: control at +0, address, size, an
// offset whose low 6 bits the channel keeps, a word cleared at set-up, and per-context counters.
constexpr uint32_t kEntropyStreams[2] = {
    wire::entropy_channels::kHevcInputs,
    wire::entropy_channels::Stream(wire::entropy_channels::kHevcInputs, 1)};
constexpr uint32_t kRowBufferRead = wire::row_buffer_channels::kRead,
                   kRowBufferWrite = wire::row_buffer_channels::kWrite;
namespace ch = wire::dma_channel;
using wire::dma_channel::kAddress;
using wire::dma_channel::kSize;
constexpr uint32_t kOffset = wire::dma_channel::kProgress, kCleared = 0x18;
constexpr uint32_t kContextCounters = 0x1C;
constexpr uint32_t kOffsetKept = 0x3F;
/// The pipe control's option bit that each transcode set-up sets.
constexpr uint32_t kTranscodeOptionBit = 0x40;

}  // namespace

int CHEVCController::ProcessTranscodeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  const wire::CENDRO_PICMGMT_PARAMS& picture = CommandOf(job).picture;
  enc_.transcode_context_id = job.context_id & 1;
  CLogger::Print(" + CHEVCController::ProcessTranscodeStart thread:%ld contextID %d\n", 0L,
                 enc_.transcode_context_id);
  if (refused_[enc_.transcode_context_id] != 0) {
    // The pipe refused the picture and programmed nothing: the coders must not run on the
    // state of an earlier one. The stage ends at once and its done step reports the refusal.
    CLogger::Print(" - CHEVCController::ProcessTranscodeStart refused\n");
    return 1;
  }
  ProcessTranscodeReset();
  enc_.pass_two = picture.rc_update.pass_word == 2;
  transcode_pass_ = picture.rc_update.pass_word == 1 ? 1 : 0;
  frame_numbers_[kTranscode] = picture.frame.frame_number;
  transcode_error_ = false;
  HevcPipeContext& current = context(enc_.transcode_context_id);
  if (current.restarted) {
    const uint32_t aligned = (current_address_ + kRowAlignment - 1) & ~(kRowAlignment - 1);
    bytes_to_remove_ = aligned - current_address_;
    current_address_ = aligned;
    CLogger::Print("restart transcode contextID %d bitstreamAddr 0x%08x, bytes_to_be_removed: %d\n",
                   enc_.transcode_context_id, current_address_, bytes_to_remove_);
  } else {
    slice_count_ = last_slice_offset_ = run_bytes_ = earlier_bytes_ = bytes_to_remove_ = 0;
    frame_failed_ = false;
    frame_refusal_ = 0;
    rc_stats_.bitsFromTranscode = 0;
    current_address_ = output_start_ = current.output_address;
    output_size_ = current.output_size;
    CLogger::Print(
        "set buffers contextID %d index %d pPicParams->sOutput.Coded 0x%08x "
        "EncCommParams.bitstream_addr_dst[index] 0x%08x\n",
        enc_.transcode_context_id, picture.coded_buffer, picture.output_address,
        enc_.p_apsCoded[picture.coded_buffer % wire::kCodedBuffers]);
  }
  used_before_run_ = current_address_ - output_start_;
  if (stitching_flags_ != nullptr) stitching_flags_->Clear();
  SetTranscodeCommon();
  SetTranscode(0);
  SetTranscode(1);
  StartStitchingTask();
  CLogger::Print(" - CHEVCController::ProcessTranscodeStart\n");
  return 0;
}

void CHEVCController::SetTranscodeCommon() {
  const hal::Window r = registers();
  const HevcPipeContext& current = context(enc_.transcode_context_id);
  const uint32_t c = enc_.transcode_context_id;
  const uint32_t row_stride =
      ((((records_->sps.pic_width_in_luma_samples + 31) >> 3) & ~3u) + 0x7F) & ~0x7Fu;
  r.write32(kRowBufferRead + kAddress, current.row_buffer);
  r.write32(kRowBufferRead + kSize, row_stride);
  r.write32(kRowBufferRead + kCleared, 0);
  r.write32(kRowBufferRead, kOn);
  const uint32_t restart_offset =
      current.restarted ? ((enc_.pic_width_in_mbs / 2) * 4 + 0x7F) & ~0x7Fu : 0;
  for (const uint32_t channel : {kRowBufferRead, kRowBufferWrite}) {
    const uint32_t offset = channel + kOffset;
    r.write32(offset, (r.read32(offset) & kOffsetKept) | restart_offset);
  }
  r.write32(kRowBufferWrite + kCleared, 0);
  r.write32(kRowBufferWrite + kAddress, current.row_buffer);
  r.write32(kRowBufferWrite + kSize, row_stride);
  r.write32(kRowBufferWrite, kOn);
  constexpr std::array<std::pair<uint32_t, uint32_t>, 12> kFixed{{
      {kEntropyStreams[0] + ch::kConfigA, 0x3800010},
      {kEntropyStreams[1] + ch::kConfigA, 0x3900010},
      {kEntropyStreams[0] + ch::kConfigB, 0x2AC0004},
      {kEntropyStreams[1] + ch::kConfigB, 0x2B00004},
      {kRowBufferRead + ch::kConfigA, 0x3F00010},
      {kRowBufferRead + ch::kConfigB, 0x2CC0004},
      {kRowBufferWrite + ch::kConfigA, 0x1C80008},
      {kRowBufferWrite + ch::kConfigB, 0x3750004},
      {wire::kHevcCoders[0].output + ch::kConfigA, 0x1880010},
      {wire::kHevcCoders[0].output + ch::kConfigB, 0x35B0004},
      {wire::kHevcCoders[1].output + ch::kConfigA, 0x1980010},
      {wire::kHevcCoders[1].output + ch::kConfigB, 0x35F0004},
  }};
  for (const auto& [offset, value] : kFixed) r.write32(offset, value);
  for (unsigned stream = 0; stream < 2; ++stream) {
    const uint32_t channel = kEntropyStreams[stream];
    Print("HEVC:: encoder_addr_entropy[%d][%d]:%08x\n", c, stream, entropy_[2 * stream + c]);
    r.write32(channel + kAddress, entropy_[2 * stream + c]);
    r.write32(channel + kSize, entropy_sizes_[2 * stream + c]);
    r.write32(channel, kOn);
    const uint32_t counter = channel + kContextCounters + 4 * c;
    r.write32(counter, r.read32(counter) & kOffsetKept);
  }
  r.set32(control::kOptionBits, kTranscodeOptionBit);
  if (current.restarted) {
    const uint32_t b = std::max(current.slice.segment_rows, 1u);
    const wire::HevcCoder& second = wire::kHevcCoders[1];
    if ((current.first_row / 2) % b == 0) r.write32(second.slice_word(), saved_slice_word_);
    for (uint32_t i = 0; i < saved_unit_words_.size(); ++i)
      r.write32(second.state_words() + 4 * i, saved_unit_words_[i]);
  }
}

void CHEVCController::SetTranscode(unsigned unit) {
  const hal::Window r = registers();
  const wire::HevcCoder& coder = wire::kHevcCoders[unit];
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  const HevcPipeContext& current = context(enc_.transcode_context_id);
  const HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  const PrintSwitchScope prints(*this, (enc_.verbose & CENDRO_VERBOSE_TRANSCODER) != 0);
  Print("+ CHEVCController::SetTranscode xc_index:%d\n", unit);
  r.write32(coder.stage_word(), 0);
  r.write32(coder.picture_size(), PictureSizeWord(0x1FFF));
  Print("HEVC_XCCONFIG0_PICSIZE + %x: %x\n", coder.start - wire::kHevcCoders[0].start,
        PictureSizeWord(0x1FFF));
  r.write32(coder.sequence(), (sps.chroma_format_idc & 3) |
                                  (sps.log2_min_luma_coding_block_size_minus3 & 3) << 4 |
                                  (sps.log2_diff_max_min_luma_coding_block_size & 3) << 6 |
                                  (sps.log2_min_transform_block_size_minus2 & 3) << 8 |
                                  (sps.log2_diff_max_min_transform_block_size & 3) << 10 |
                                  (sps.max_transform_hierarchy_depth_inter & 3) << 12 |
                                  (sps.max_transform_hierarchy_depth_intra & 3) << 14 |
                                  uint32_t{sps.pcm_enabled_flag} << 17 |
                                  uint32_t{sps.strong_intra_smoothing_enabled_flag} << 28);
  r.write32(coder.picture(), uint32_t{pps.constrained_intra_pred_flag} << 16 |
                                 (pps.transform_skip_enabled_flag & 1u) << 17 |
                                 uint32_t{pps.cu_qp_delta_enabled_flag} << 18 |
                                 uint32_t{pps.range.chroma_qp_offset_list_enabled_flag} << 19 |
                                 (pps.diff_cu_qp_delta_depth & 3) << 20 |
                                 (pps.range.diff_cu_chroma_qp_offset_depth & 3) << 22 |
                                 uint32_t{pps.transquant_bypass_enabled_flag} << 24 |
                                 (pps.range.chroma_qp_offset_list_len_minus1 & 7) << 28 |
                                 uint32_t{pps.entropy_coding_sync_enabled_flag} << 31);
  r.write32(coder.reference_counts(),
            (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[0]) & 0xF) |
                (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[1]) & 0xF) << 4);
  r.write32(coder.bit_depths(),
            (sps.bit_depth_luma_minus8 & 0xFu) | (sps.bit_depth_chroma_minus8 & 0xFu) << 4);
  Print("HEVC:: curr_bitstream_addr_dst:%08x\n", current_address_);
  Print("HEVC:: tmp_bitstream_addr_dst[%d]:%08x\n", unit, temporary_[unit]);
  const uint32_t output = coder.output;
  r.write32(output + kAddress, temporary_[unit]);
  r.write32(output + kSize, output_size_ / 2);
  r.write32(output + 0x24, 0);
  r.write32(output, kOn);
  r.write32(output + 0x18, (output_size_ / 52) & 0x7FFFFC0);
  // The run begins at the row its pipe run was programmed from. The transcode may start before
  // that pipe run ends or after it: the row recorded at the end, or the row the next run goes on
  // from, is that row in only one of the two orders.
  r.write32(coder.first_row(), (current.run_start_row + 2 * unit) & 0xFFF);
  const bool layout_word = slice.multi_slice == 1 || slice.segment_rows == 1;
  if (unit == 1) {
    const int32_t qp = std::max(0, records_->pps.init_qp_minus26 + slice.slice_qp_delta +
                                       6 * static_cast<int32_t>(sps.bit_depth_luma_minus8) + 26);
    const bool chroma_offsets = (context(0).image[wire::hevc_parameters::kPps] >> 19 & 1) != 0;
    const uint32_t word =
        uint32_t{slice.slice_sao_luma_flag} << 8 | uint32_t{slice.slice_sao_chroma_flag} << 9 |
        (static_cast<uint32_t>(slice.slice_type) & 3) << 10 |
        uint32_t{slice.mvd_l1_zero_flag} << 12 | (static_cast<uint32_t>(qp) & 0x3F) << 13 |
        ((5 - slice.five_minus_max_num_merge_cand) & 7) << 20 |
        uint32_t{slice.cabac_init_flag} << 23 |
        uint32_t{chroma_offsets && slice.cu_chroma_qp_offset_enabled_flag} << 24 |
        (layout_word ? kRowLayout : 0);
    r.write32(coder.slice_word(), word);
  } else if (layout_word) {
    r.set32(coder.slice_word(), kRowLayout);
  }
  r.set32(coder.configuration(), Mask(configuration::kStartFirst));
  r.set32(coder.configuration(), Mask(configuration::kStartSecond));
  r.write32(coder.stage_word(), 0);
  if (unit == 1) {
    const uint32_t word = r.read32(control::kHevcTranscode);
    r.write32(control::kHevcTranscode, (word & Mask(control::kHevcTranscodeStart)) |
                                           static_cast<uint32_t>(control::kHevcTranscodeContext.of(
                                               (enc_.transcode_context_id & 1) != 0)));
    r.set32(control::kHevcTranscode, Mask(control::kHevcTranscodeStart));
    for (const wire::HevcCoder& each : wire::kHevcCoders) r.write32(each.start, wire::kHevcCoderGo);
    Print("HEVC:: XC SourceGo.all %d\n", wire::kHevcCoderGo);
  }
  Print("- CHEVCController::SetTranscode\n");
}

SliceLayout CHEVCController::LayoutOf(const HEVC_SLICE_HEADER_PARAMS& slice,
                                      uint32_t first_row) const {
  return {.map = slice.slice_map,
          .map_step = slice_map_step_,
          .multi_slice = slice.multi_slice,
          .segment_rows = slice.segment_rows,
          .first_row = first_row};
}

CENDROControllerTranscodeDoneCmd CHEVCController::WithSliceOffsets(
    const CENDROControllerTranscodeDoneCmd& report) {
  const HevcPipeContext& current = context(enc_.transcode_context_id);
  const SliceLayout layout = LayoutOf(current.slice, current.first_row / 2);
  const uint32_t count = std::min<uint32_t>(report.position_count, slice_offsets_.size());
  std::copy_n(report.positions, count, slice_offsets_.begin());
  const uint32_t n = transcode_rows_;
  uint32_t running = 0;
  uint32_t group = 0;
  for (uint32_t r = 0; r < n; ++group) {
    const uint32_t length = SegmentLength(layout, r, n);
    for (uint32_t i = r; i < r + length && i < report.size_count; ++i) running += report.sizes[i];
    r += length;
    // The next slice starts where this group's bytes end.
    if (r < n && group + 1 < count) slice_offsets_[group + 1] = running;
  }
  CENDROControllerTranscodeDoneCmd grouped = report;
  grouped.position_count = count;
  grouped.positions = slice_offsets_.data();
  return grouped;
}

int CHEVCController::ProcessTranscodeDone(void* argument) {
  const auto& report = *static_cast<const CENDROControllerTranscodeDoneCmd*>(argument);
  const hal::Window r = registers();
  HevcPipeContext& current = context(enc_.transcode_context_id);
  CLogger::Print("+ CHEVCController::ProcessTranscodeDone thread:%ld, contextID %d\n", 0L,
                 enc_.transcode_context_id);
  if (refused_[enc_.transcode_context_id] != 0) {
    // Nothing was coded: no bytes, slices or headers to collect.
    Notify(NOTIFICATION_GET_TRANSCODE_STATS_DONE, current.frame_number, true,
           refused_[enc_.transcode_context_id], 0, 0);
    return 0;
  }
  earlier_bytes_ += run_bytes_;
  run_bytes_ = r.read32(wire::kHevcCoders[0].bytes()) + r.read32(wire::kHevcCoders[1].bytes());
  CLogger::Print("CHEVCController::ProcessHevcTranscodeDone:: Encoder %d frame_num %d size %d\n",
                 enc_.encoder_id, enc_.transcode_frame_num, run_bytes_);
  const uint32_t row =
      (r.read32(wire::kHevcCoders[0].rows()) + r.read32(wire::kHevcCoders[1].rows()) -
       (enc_.mcpu_direct_start ? 1u : 0u)) &
      0xFFFF;
  const bool frame_done = row + current.first_row == enc_.pic_height_in_mbs;
  CLogger::Print("ProcessHevcTranscodeDone currMbRow %d pic_height_in_mbs %d frame_done %d\n", row,
                 enc_.pic_height_in_mbs, frame_done);
  // The rows that the run's slices and headers cover are those its pipe run coded. The context's
  // height alone misses the rows of a run that takes the rest of the picture, which it does when
  // fewer than 6 rows would remain after it.
  transcode_rows_ = RowsToStitch();
  const CENDROControllerTranscodeDoneCmd grouped = WithSliceOffsets(report);
  CollectDataFromTranscode(grouped);
  const uint32_t header_bytes = WriteSliceHeadersHevc(grouped);
  uint32_t status = wire::kDone;
  // The padding in front of a restarted run takes room in the buffer too.
  const uint64_t frame_bytes = uint64_t{used_before_run_} + run_bytes_;
  if (frame_bytes > output_size_) {
    CLogger::Log("bitstream size overflow, buffer size: %d, bitstream size: %d\n", output_size_,
                 static_cast<uint32_t>(frame_bytes));
    status = wire::kOutputTooSmall;
  }
  // The coders list at most 128 row sizes each: a run with more coding-tree rows than its sizes
  // could not join them all, so its bytes are short and the frame is not reported as coded. `row`
  // counts 16-pixel rows, one fewer when the micro-processors were started by register. The frame
  // is reported by its last run, so a failed or refused run fails the runs that follow it too.
  if (transcode_error_ || report.size_count < (row + 1) / 2) frame_failed_ = true;
  if (frame_failed_) status = wire::kTranscoderError;
  if (refused_[enc_.transcode_context_id] != 0)
    frame_refusal_ = refused_[enc_.transcode_context_id];
  if (frame_refusal_ != 0) status = frame_refusal_;
  Print("bitsFromTranscode %d frame %d header bits %d\n", rc_stats_.bitsFromTranscode,
        enc_.transcode_frame_num, 8 * header_bytes);
  if (use_cavlc_bits_) CountTranscodedFrame(current, frame_done);
  const uint32_t last_row = std::min<uint32_t>(((current.first_row + row) >> 1), kSliceMapRows);
  const uint32_t slice_number = last_row != 0 ? current.slice.slice_map[last_row - 1] : 0;
  Notify(NOTIFICATION_GET_TRANSCODE_STATS_DONE, current.frame_number, frame_done, status, 0,
         slice_number);
  CLogger::Print("- CHEVCController::ProcessTranscodeDone thread:%ld\n", 0L);
  return 0;
}

void CHEVCController::CollectDataFromTranscode(const CENDROControllerTranscodeDoneCmd& report) {
  HevcPipeContext& current = context(enc_.transcode_context_id);
  MappedMemory mapped(current.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (!mapped.mapped()) return;
  auto& header = *reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  if (bytes_to_remove_ != 0 && slice_count_ != 0) {
    wire::CodedSliceEntry& entry = header.slices[slice_count_ - 1];
    entry.bytes_removed = static_cast<uint8_t>(bytes_to_remove_);
    entry.size += bytes_to_remove_;
  }
  bytes_to_remove_ = 0;
  Print("slice count %d\n", report.position_count);
  for (uint32_t i = 0; i < report.position_count; ++i) Print("slice pos %d\n", report.positions[i]);
  Print("size count %d\n", report.size_count);
  for (uint32_t i = 0; i < report.size_count; ++i) Print("size %d\n", report.sizes[i]);
  StitchRun(report);
  // Each position starts a slice of the table; without any the run continues the last one.
  if (report.position_count != 0) {
    for (uint32_t i = 0; i < report.position_count && slice_count_ < wire::kSliceEntries; ++i) {
      if (i > 0) {
        const uint32_t bytes = report.positions[i] - report.positions[i - 1];
        header.slices[slice_count_ - 1].size = bytes;
        current_address_ += bytes;
      }
      ++slice_count_;
    }
    const uint32_t last = report.positions[report.position_count - 1];
    header.slices[slice_count_ - 1].size = run_bytes_ - last;
    current_address_ += run_bytes_ - last;
  } else if (slice_count_ != 0) {
    header.slices[slice_count_ - 1].size += run_bytes_;
    current_address_ += run_bytes_;
  }
  Print("[last]: slice_count = %d, remove = %d\n", slice_count_, bytes_to_remove_);
  Print("slice count is:%d\n", slice_count_);
  for (uint32_t i = 0; i < slice_count_; ++i)
    Print("slice %d offset %d\n", i, header.slices[i].size);
  if (enc_.rate_control_flag != CENDRO_RC_OFF) BookTranscodedBits(header);
  Print("- CHEVCController::CollectDataFromTranscode\n");
}

void CHEVCController::CountTranscodedFrame(const HevcPipeContext& current, bool frame_done) {
  if (context_switch_in_frame_ || current.mid_frame_switch) {
    CLogger::Print(frame_done ? "frame done!\n" : "frame not done!\n");
    if (!frame_done) return;
  }
  ++enc_.transcode_frame_num;
  ++transcoded_frames_[transcode_pass_];
}

}  // namespace cendro
