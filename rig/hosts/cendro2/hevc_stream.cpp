/*
 * Plays the host of one HEVC stream: it lays out the buffers, describes the stream for INIT, makes
 * a record for each ENCODE and joins the coded output into a byte stream. The index of the coded
 * buffer ties the stages together, since a frame's slice headers and statistics are chosen by it
 * when the record is made and its statistics are found by it again on collection. When the host
 * controls the rate and references itself, the record also depends on the last IDR and the last
 * reconstruction slot, so records must then be made in frame order. Guard bytes after the coded
 * buffers show any write past their end.
 */
#include "rig/hosts/cendro2/hevc_stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "cendro2/wire/coded_data_header.h"
#include "cendro2/wire/hevc_mcpu_images.h"
#include "rig/board/failure.h"
#include "rig/hosts/cendro2/test_picture.h"

namespace rig {
namespace {

namespace wire = cendro::wire;
using cendro::HEVC_PICTURE_HEADER_PARAMS;
using cendro::HEVC_SEQUENCE_HEADER_PARAMS;
using cendro::HEVC_SHORT_TERM_RPS;
using cendro::HEVC_SLICE_HEADER_PARAMS;
using cendro::HEVC_VIDEO_HEADER_PARAMS;

constexpr uint32_t kBufferSize = 256 * 1024;
/// The headers of a frame's slice segments, each in an area of its own: as many as the slice
/// record has addresses for, each as long as the longest header the firmware copies.
constexpr uint32_t kSegmentHeaders =
                       std::extent_v<decltype(HEVC_SLICE_HEADER_PARAMS::header_addresses)>,
                   kSegmentHeaderSize = sizeof(HEVC_SLICE_HEADER_PARAMS::header);
/// Bytes after each coded buffer, which nothing may write.
constexpr uint32_t kGuardBytes = 256;
// Also fills the statistics areas at the start, so that blocks the firmware has not written stand
// out.
constexpr std::byte kGuard{0xA5};
constexpr uint32_t kNalIdr = 19, kNalTrail = 1;
constexpr uint32_t kSliceP = 0, kSliceI = 2;
constexpr uint32_t kFrameIdr = 3, kFrameP = 1;
constexpr uint32_t kLevel = 90;  ///< Level 3.
constexpr uint32_t kSourceFormat420 = 1 << 2;
constexpr uint32_t kMaxPocLsb = 256;
constexpr uint32_t kFirmwareDecides = 5;
constexpr unsigned kReferenceSets = 4, kGopOfThreeSets = 10;
/// Entropy streams: two of each context.
constexpr unsigned kEntropyBuffers = 4;

/// A set of one picture `before` pictures back and, unless 0, one `after` ahead, both used.
void SetOf(HEVC_SHORT_TERM_RPS& set, int32_t before, int32_t after = 0) {
  // Clears what an earlier use left, since the fields of the picture ahead are written only when
  // there is one.
  set = {};
  set.num_negative_pics = 1;
  // The syntax elements hold distances less one while the derived fields hold signed ones: 3
  // pictures back is stored as 2 here and as -3 in DeltaPocS0.
  set.delta_poc_s0_minus1[0] = static_cast<uint32_t>(before - 1);
  set.used_by_curr_pic_s0_flag[0] = 1;
  set.NumNegativePics = 1;
  set.DeltaPocS0[0] = -before;
  set.UsedByCurrPicS0[0] = 1;
  if (after != 0) {
    set.num_positive_pics = 1;
    set.delta_poc_s1_minus1[0] = static_cast<uint32_t>(after - 1);
    set.used_by_curr_pic_s1_flag[0] = 1;
    set.NumPositivePics = 1;
    set.DeltaPocS1[0] = after;
    set.UsedByCurrPicS1[0] = 1;
  }
  set.NumDeltaPocs = after != 0 ? 2 : 1;
}

}  // namespace

// The coded height is the height rounded up to whole 32-row blocks: 1080 becomes (1080 + 31) / 32
// * 32 = 1088. The buffers are sized by it, not by the visible height.
HevcStream::HevcStream(HostMemory& memory, const Settings& settings)
    : StreamBuffers(memory), settings_(settings), coded_height_((settings.height + 31) / 32 * 32) {
  if (settings.width % 32 != 0 || settings.height % 8 != 0)
    Fail("the HEVC host codes pictures of whole 32-pixel columns and 8-pixel rows");
  header_buffer_ = memory_.Allocate(settings_.header_buffer_size);
  // A reconstruction slot: luma in 16x16 tiles, a band of tiles a stride, then chroma.
  const uint32_t bands = coded_height_ / 16;
  // A band of tiles takes 16 rows of the width, rounded up to 512 bytes: a width of 416 gives
  // 6656, and 16 bands give 106496. ChooseReferences works out the same figure to find the chroma,
  // so the two must change together.
  const uint32_t luma = AlignUp(((settings_.width * 16 + 0x1F0) & ~511u) * bands, 512);
  for (unsigned slot = 0; slot < kSlots; ++slot)
    recon_.push_back(memory_.Allocate(luma + ChromaPlane() * bands));
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
    coded_.push_back(memory_.Allocate(settings_.coded_buffer_size + kGuardBytes));
    std::ranges::fill(GuardOf(i), kGuard);
    slice_headers_.push_back(memory_.Allocate(kSegmentHeaders * kSegmentHeaderSize));
  }
  for (unsigned i = 0; i < kSources; ++i)
    sources_.push_back(memory_.Allocate(settings_.width * coded_height_ * 3 / 2));
  // Neighbours (three), entropy streams (four), the coders' temporary buffers (two).
  for (unsigned i = 0; i < 9; ++i) fixed_.push_back(memory_.Allocate(FixedSize()));
  // Without the setting no area is made, and the empty list is what tells Collect to leave the
  // block variances out.
  for (unsigned i = 0; settings_.luma_variance_statistics && i < wire::kCodedBuffers; ++i) {
    statistics_.push_back(memory_.Allocate(StatisticsSize()));
    std::ranges::fill(memory_.Bytes(statistics_.back(), StatisticsSize()), kGuard);
  }
}

// One record for each 32x32 block of the coded picture: 416x256 has 13 * 8 = 104.
uint32_t HevcStream::StatisticsSize() const {
  const uint32_t blocks = settings_.width / 32 * (coded_height_ / 32);
  return AlignUp(blocks * sizeof(wire::HevcBlockStatistics), 64);
}

// Spreads the records, which come block by block, over a raster of 16x16 blocks that is twice as
// wide and twice as high as the grid of 32x32 blocks.
std::vector<uint32_t> HevcStream::BlockVariances(unsigned buffer) const {
  const uint32_t columns = settings_.width / 32, rows = coded_height_ / 32;
  std::vector<uint32_t> blocks(size_t{4} * columns * rows);
  for (uint32_t i = 0; i < columns * rows; ++i) {
    wire::HevcBlockStatistics record;
    std::memcpy(&record,
                memory_.Bytes(statistics_.at(buffer) + i * sizeof record, sizeof record).data(),
                sizeof record);
    // A 32x32 block's four, in z order, go to two rows of two.
    for (uint32_t quarter = 0; quarter < 4; ++quarter) {
      // With 13 columns, record 14 is column 1 of row 1, so its last quarter goes to x = 3, y = 3,
      // which is entry 3 * 26 + 3 = 81.
      const uint32_t x = i % columns * 2 + quarter % 2, y = i / columns * 2 + quarter / 2;
      blocks[size_t{y} * columns * 2 + x] = record.luma_variance[quarter];
    }
  }
  return blocks;
}

// Expects a planar frame of exactly the visible size; EncodeRecord checks that first.
std::vector<uint8_t> HevcStream::Padded(std::span<const uint8_t> frame) const {
  const uint32_t width = settings_.width, height = settings_.height;
  std::vector<uint8_t> padded;
  padded.reserve(size_t{width} * coded_height_ * 3 / 2);
  // Each plane's last row repeats down to the coded height.
  const auto plane = [&](std::span<const uint8_t> rows, uint32_t w, uint32_t h, uint32_t coded) {
    padded.insert(padded.end(), rows.begin(), rows.end());
    // For 1080 rows coded as 1088 this adds 8 luma rows, and 4 to each chroma plane.
    for (uint32_t y = h; y < coded; ++y) padded.insert(padded.end(), rows.end() - w, rows.end());
  };
  const size_t luma = size_t{width} * height, chroma = luma / 4;
  plane(frame.first(luma), width, height, coded_height_);
  plane(frame.subspan(luma, chroma), width / 2, height / 2, coded_height_ / 2);
  plane(frame.subspan(luma + chroma, chroma), width / 2, height / 2, coded_height_ / 2);
  return padded;
}

// The fixed minimum governs small pictures: 416x256 needs 212992 bytes and gets 262144, while
// 1920x1088 gets 4177920.
uint32_t HevcStream::FixedSize() const {
  // Room for a picture coded in PCM, twice over.
  return std::max(kBufferSize, 2 * settings_.width * coded_height_);
}

// The chroma bytes of one 16-row luma band, not of the whole picture: a width of 416 gives 26 *
// 128 = 3328, half of the band's luma. The constructor multiplies it by the bands.
uint32_t HevcStream::ChromaPlane() const { return (((settings_.width + 31) >> 4) & ~1u) * 128; }

// Fills the parameter sets into a zeroed structure. The VPS comes first because the SPS copies its
// profile, level and picture ordering limits, which have to agree.
void HevcStream::FillSyntax(wire::CENDRO_VIDEO_PARAMS& video) const {
  wire::HevcSyntaxRecords& records = video.codec.hevc;
  HEVC_VIDEO_HEADER_PARAMS& vps = records.VPSparams;
  vps.SizeOfStructure = sizeof vps;
  vps.vps_base_layer_internal_flag = 1;
  vps.vps_base_layer_available_flag = 1;
  vps.vps_temporal_id_nesting_flag = 1;
  vps.PTL.general_profile_idc = 1;
  vps.PTL.general_profile_compatibility_flag[1] = 1;
  vps.PTL.general_level_idc = kLevel;
  // Held at 1 or more, which leaves room for a reference beside the current picture even if the
  // setting is 0.
  vps.ordering.max_dec_pic_buffering_minus1[0] = std::max(settings_.max_references, 1u);
  vps.ordering.max_num_reorder_pics[0] = settings_.b_frames;
  vps.bFWCreatesHeader = 1;

  HEVC_SEQUENCE_HEADER_PARAMS& sps = records.SPSparams;
  sps.SizeOfStructure = sizeof sps;
  sps.sps_temporal_id_nesting_flag = 1;
  sps.PTL = vps.PTL;
  sps.chroma_format_idc = 1;
  sps.pic_width_in_luma_samples = settings_.width;
  sps.pic_height_in_luma_samples = coded_height_;
  // Rows below the visible picture are cut off by the window, in chroma rows.
  sps.ConfWindowParams.conformance_window_flag = coded_height_ != settings_.height;
  // One chroma row stands for two luma rows: 1088 coded and 1080 visible give an offset of 4.
  sps.ConfWindowParams.offsets.bottom = (coded_height_ - settings_.height) / 2;
  sps.picWidthInCtbsY = settings_.width / 32;
  sps.picHeightInCtbsY = coded_height_ / 32;
  // Gives 4 + 4 = 8 bits of picture order count, hence the wrap at kMaxPocLsb, 256. The two must
  // change together.
  sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
  sps.ordering.max_dec_pic_buffering_minus1[0] = vps.ordering.max_dec_pic_buffering_minus1[0];
  sps.ordering.max_num_reorder_pics[0] = vps.ordering.max_num_reorder_pics[0];
  // Coding blocks of 8 to 32, transforms of 4 to 32, PCM of 8 bits from 8 to 32.
  sps.log2_min_luma_coding_block_size_minus3 = 0;
  // Two doublings from 8 make the coding-tree block 32, which the divisions by 32 throughout rely
  // on.
  sps.log2_diff_max_min_luma_coding_block_size = 2;
  sps.log2_min_transform_block_size_minus2 = 0;
  sps.log2_diff_max_min_transform_block_size = 3;
  sps.pcm_enabled_flag = 1;
  sps.pcm_sample_bit_depth_luma_minus1 = 7;
  sps.pcm_sample_bit_depth_chroma_minus1 = 7;
  sps.log2_min_pcm_luma_coding_block_size_minus3 = 0;
  sps.log2_diff_max_min_pcm_luma_coding_block_size = 2;
  sps.pcm_loop_filter_disabled_flag = 1;
  sps.bFWCreatesHeader = 1;

  HEVC_PICTURE_HEADER_PARAMS& pps = records.PPSParams;
  pps.SizeOfStructure = sizeof pps;
  pps.init_qp_minus26 = 0;
  // Each coding-tree row becomes a substream of its own, which is what gives a slice header entry
  // points to decode from.
  pps.entropy_coding_sync_enabled_flag = 1;
  pps.weighted_pred_flag = settings_.weighted_prediction ? 1 : 0;
  pps.weighted_bipred_flag = settings_.weighted_bipred ? 1 : 0;
  // Also on when the segment rows are deliberately left unset, so that the PPS permits segments in
  // both cases.
  pps.dependent_slice_segments_enabled_flag =
      settings_.segment_rows != 0 || settings_.unset_segment_rows ? 1 : 0;
  pps.deblocking_filter_control_present_flag = 1;
  pps.pps_deblocking_filter_disabled_flag = 1;
  pps.bFWCreatesHeader = 1;

  auto& rps = records.RPSparams;
  // The firmware picks a set by the picture's distance from the anchor: with one picture between
  // anchors, all four are {-1}; with three, set k mod 3 = 0 is {-3}, 1 {-1, +2} and 2 {-2, +1}.
  if (settings_.b_frames == 2) {
    rps.strps.num_short_term_ref_pic_sets = kGopOfThreeSets;
    // Ten sets, so k is 0 for sets 0, 3, 6 and 9; those are given no picture ahead.
    for (unsigned i = 0; i < kGopOfThreeSets; ++i) {
      const unsigned k = i % 3;
      SetOf(rps.strps.rps[i], k == 0 ? 3 : k, k == 0 ? 0 : 3 - static_cast<int32_t>(k));
    }
  } else {
    rps.strps.num_short_term_ref_pic_sets = kReferenceSets;
    for (unsigned i = 0; i < kReferenceSets; ++i) SetOf(rps.strps.rps[i], 1);
  }
}

// Starts from zeroed bytes, so a field not set here or by the helpers reaches the firmware as 0.
std::vector<std::byte> HevcStream::VideoParameters() const {
  std::vector<std::byte> bytes(sizeof(wire::CENDRO_VIDEO_PARAMS));
  auto& video = *reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(bytes.data());
  video.ui32Width = settings_.width;
  video.ui32Height = settings_.height;
  FillVideoBuffers(video, settings_.coded_buffer_size, kEntropyBuffers, FixedSize(),
                   settings_.header_buffer_size);
  // The last two of the nine fixed buffers, after three for neighbours and four for entropy
  // streams. The order of allocation in the constructor decides these indices.
  video.tmp_bitstream_addr[0] = fixed_[7];
  video.tmp_bitstream_addr[1] = fixed_[8];
  video.tmp_bitstream_size = FixedSize();
  video.input_bitdepth = 8;
  video.source_format = kSourceFormat420;
  // Offers ids 0 to pps_ids - 1, the same range that EncodeRecord goes through frame by frame.
  for (uint32_t k = 0; k < settings_.pps_ids; ++k) video.pps_ids[k] = k;
  video.pps_count = settings_.pps_ids;
  FillRateControl(video, settings_.bit_rate, settings_.idr_period, 0xCDCDCDCDu,
                  settings_.frame_rate, settings_.rate_control_flag);
  video.BFrames = settings_.b_frames;
  video.bLrmeEnabled = settings_.separate_lrme ? 1 : 0;
  video.adaptive_weighted_prediction = settings_.weighted_prediction ? 1 : 0;
  video.stitching_task = settings_.stitching_task ? 1 : 0;
  // A limit in bytes turns on both the limit and frame dropping; EncodeRecord sends the figures
  // with each frame. Collect notes the frames that end aborted.
  video.dataRateLimitEnable = settings_.limit_bytes != 0 ? 1 : 0;
  video.bUseFrameDrop = settings_.limit_bytes != 0 ? 1 : 0;
  video.init_qp[0] = settings_.qp[0];
  video.init_qp[1] = video.init_qp[2] = settings_.qp[1];
  video.max_num_ref_frames = settings_.max_references;
  video.frame_type_byte = 1;  // Closed GOPs.
  if (settings_.luma_variance_statistics) video.EnableSelStatsFlags |= 1u << 1;
  FillSyntax(video);
  // Runs last, so a test's changes override everything filled in above.
  if (settings_.adjust) settings_.adjust(video);
  return bytes;
}

// Copies the frame, padded and with its chroma interleaved, into the next source buffer and builds
// the command around it. Each call moves the buffers on, so it is made once for each frame sent.
std::vector<std::byte> HevcStream::EncodeRecord(uint32_t number, std::span<const uint8_t> frame) {
  if (frame.size() != frame_size()) Fail("a frame of %zu bytes", frame.size());
  const uint32_t width = settings_.width, height = coded_height_;
  const uint32_t source = NextSource(SemiPlanar(Padded(frame), width, height));

  std::vector<std::byte> record(sizeof(wire::CCENDROControllerHevcEncodeCmd));
  auto& command = *reinterpret_cast<wire::CCENDROControllerHevcEncodeCmd*>(record.data());
  HEVC_SLICE_HEADER_PARAMS& slice = command.slice;
  slice.SizeOfStructure = sizeof slice;
  slice.first_slice_segment_in_pic_flag = 1;
  slice.pic_output_flag = 1;
  slice.short_term_ref_pic_set_sps_flag = 1;
  // Five less 4 leaves a single merge candidate.
  slice.five_minus_max_num_merge_cand = 4;
  slice.wp.luma_log2_weight_denom = settings_.luma_log2_weight_denom;
  slice.wp.chroma_log2_weight_denom = settings_.luma_log2_weight_denom;
  slice.slice_deblocking_filter_disabled_flag = 1;
  // Left unset, the count goes out as 0; otherwise a setting of 0 means the whole picture in one
  // segment, 8 rows for a coded height of 256.
  slice.segment_rows = settings_.unset_segment_rows  ? 0
                       : settings_.segment_rows != 0 ? settings_.segment_rows
                                                     : height / 32;
  slice.slice_ctbs = settings_.slice_ctbs;
  // With three ids, frames 0 to 3 use 0, 1, 2 and 0. The floor of 1 avoids a division by zero when
  // no ids are set.
  slice.slice_pic_parameter_set_id = number % std::max(settings_.pps_ids, 1u);
  wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  // The index of the coded buffer given to this frame also selects its slice headers and
  // statistics below, so that no two coded buffers share them.
  const unsigned coded = FillPicture(picture, number, kFirmwareDecides, source, width, height,
                                     kEntropyBuffers, settings_.frame_rate);
  // Each slice segment's header gets a part of the coded buffer's header area.
  for (uint32_t k = 0; k < kSegmentHeaders; ++k)
    slice.header_addresses[k] = slice_headers_[coded] + k * kSegmentHeaderSize;
  if (settings_.luma_variance_statistics) picture.source.stats_DMA_addr = statistics_[coded];
  // The map has a byte for each of the first 256 coding-tree rows; the rows below them have
  // none and belong to the slice of the last.
  const uint32_t mapped = std::min<uint32_t>(height / 32, std::size(slice.slice_map));
  // With 3 rows a slice, rows 0 to 2 map to slice 0 and rows 3 to 5 to slice 1. A setting of 0
  // ends the loop before the division and leaves the map zero.
  for (uint32_t row = 0; settings_.slice_rows != 0 && row < mapped; ++row)
    slice.slice_map[row] = static_cast<uint8_t>(row / settings_.slice_rows);
  command.rps.short_term_ref_pic_set_sps_flag = 1;

  picture.rc_update.low_res_marker = settings_.global_motion ? 1 : 0;
  // Two limits after the rate word: their sizes in bytes, then their windows.
  const std::array<uint32_t, 4> limits = {settings_.limit_bytes, 0, settings_.limit_window, 0};
  std::memcpy(reinterpret_cast<std::byte*>(&picture.rc_update) + 4, limits.data(), sizeof limits);
  picture.fast_p_allowed = settings_.fast_p ? 1 : 0;
  command.context.context_height_in_mb = settings_.context_rows;
  // Only with a flag of 0 does the host choose types and references itself; the frame type given
  // to FillPicture is then replaced.
  if (settings_.rate_control_flag == 0) ChooseReferences(number, command);
  return record;
}

// Makes each picture an IDR or a P picture that refers to the one before it. It relies on the IDR
// number and the slot left by the previous call, so frames must come in order without gaps.
void HevcStream::ChooseReferences(uint32_t number, wire::CCENDROControllerHevcEncodeCmd& command) {
  const uint32_t width = settings_.width, height = coded_height_;
  // A period of 0 makes every frame an IDR, and testing it first avoids the division by zero. A
  // period of 30 gives IDRs at 0, 30 and 60.
  const bool idr = settings_.idr_period == 0 || number % settings_.idr_period == 0;
  if (idr) last_idr_ = number;
  HEVC_SLICE_HEADER_PARAMS& slice = command.slice;
  slice.nal_unit_type = idr ? kNalIdr : kNalTrail;
  slice.slice_type = static_cast<cendro::SliceType>(idr ? kSliceI : kSliceP);
  // Counts from the last IDR and wraps: frame 300 after an IDR at 0 gets 300 - 256 = 44.
  slice.slice_pic_order_cnt_lsb = (number - last_idr_) % kMaxPocLsb;
  // The field is the count less one, so -1 means an empty list and 0 a single reference. List 1
  // stays empty, as there are no B pictures here.
  slice.num_ref_idx_active_minus1[0] = idr ? -1 : 0;
  slice.num_ref_idx_active_minus1[1] = -1;
  // Relative to the PPS's initial QP, which is 26 because init_qp_minus26 is 0: a QP of 30 is sent
  // as 4.
  slice.slice_qp_delta = static_cast<int32_t>(settings_.qp[idr ? 0 : 1]) - 26;
  wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  picture.frame.frame_type = idr ? kFrameIdr : kFrameP;
  const uint32_t luma_plane = AlignUp(((width * 16 + 0x1F0) & ~511u) * (height / 16), 512);
  // An IDR starts again at slot 0 and later pictures move on by one, so with more than one slot a
  // picture is not rebuilt over its own reference.
  const unsigned slot = idr ? 0 : (previous_slot_ + 1) % kSlots;
  picture.recon[0] = recon_[slot];
  picture.recon[2] = recon_[slot] + luma_plane;
  if (!idr) {
    picture.references[0].luma_msb[0] = recon_[previous_slot_];
    picture.references[0].chroma_msb[0] = recon_[previous_slot_] + luma_plane;
  }
  // Updated after the references are set, as they need the slot of the picture before.
  previous_slot_ = slot;
}

// Appends one finished frame to the stream. It has to be called in the order the frames were
// coded, and before the frame's buffers are used again.
void HevcStream::Collect(uint32_t header_address) {
  const wire::CODED_DATA_HDR header = ReadHeader(header_address);
  // An aborted frame has its number noted and adds no bytes and no variances.
  if (header.frame_type == wire::picture_management::kAborted) {
    dropped_.push_back(header.frame_number);
    return;
  }
  const uint32_t buffer = CodedBufferOf(header);
  variances_.push_back(
      {.frame_number = header.frame_number, .average = header.average_variance, .blocks = {}});
  if (!statistics_.empty()) {
    // The position among the coded buffers is also that of the statistics area. For an address not
    // among them the index would be one past the end, and at() in BlockVariances throws.
    const auto index = std::ranges::find(coded_, buffer) - coded_.begin();
    variances_.back().blocks = BlockVariances(static_cast<unsigned>(index));
  }
  uint32_t offset = 0;
  for (const wire::CodedSliceEntry& entry : header.slices) {
    // The first entry of size 0 ends the list.
    if (entry.size == 0) break;
    const auto head = memory_.Bytes(entry.header_address, entry.header_length);
    const auto* h = reinterpret_cast<const uint8_t*>(head.data());
    frames_.insert(frames_.end(), h, h + entry.header_length);
    const auto bytes = memory_.Bytes(buffer + offset, entry.size);
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
    // A restart realigns the output after the entry's data: the size counts that padding.
    frames_.insert(frames_.end(), first, first + entry.size - entry.bytes_removed);
    // Moves on by the full size, padding included: an entry of 1000 bytes with 8 removed gives the
    // stream 992, and the next one starts at 1000.
    offset += entry.size;
  }
}

// The guard starts right after the size the firmware is told, so a single byte too many already
// lands in it.
std::span<std::byte> HevcStream::GuardOf(unsigned buffer) const {
  return memory_.Bytes(coded_.at(buffer) + settings_.coded_buffer_size, kGuardBytes);
}

// Compares the guards with the fill from the constructor. They are not filled again, so a damaged
// one keeps showing for the life of the stream.
bool HevcStream::GuardsIntact() const {
  for (unsigned i = 0; i < coded_.size(); ++i)
    if (std::ranges::any_of(GuardOf(i), [](std::byte b) { return b != kGuard; })) return false;
  return true;
}

}  // namespace rig
