/*
 * Fills the H.264 records that a client sends for INIT and ENCODE, and gathers the slices that
 * come back. The constructor takes all buffers from host memory, and the other methods only point
 * at them or read them. With rate_control_flag 0, EncodeRecord also picks the frame's type,
 * numbers and reference from state that the frame before left, so it must then be called once a
 * frame, in order, starting with an IDR. Collect appends to one growing stream, so frames have to
 * be collected in coding order.
 */
#include "rig/hosts/cendro2/avc_stream.h"

#include <algorithm>
#include <cstring>

#include "cendro2/wire/coded_data_header.h"
#include "rig/board/failure.h"
#include "rig/hosts/cendro2/test_picture.h"

namespace rig {
namespace {

namespace wire = cendro::wire;
using cendro::H264_PICTURE_HEADER_PARAMS;
using cendro::H264_SEQUENCE_HEADER_PARAMS;
using cendro::H264_SLICE_HEADER_PARAMS;

constexpr uint32_t kBitRate = 1'000'000;
constexpr uint32_t kEntropyBufferSize = 64 * 1024;
constexpr uint32_t kNeighbourBufferSize = 64 * 1024;
// In H.264 the value 1 turns the filter off for the whole slice, its edges included.
constexpr uint32_t kDeblockingOff = 1;

}  // namespace

// Sizes are rounded up to whole macroblocks, so 1920x1080 is handled as 1920x1088. frame_size()
// uses the rounded sizes, which must therefore be set before the sources are allocated.
AvcStream::AvcStream(HostMemory& memory, const Settings& settings)
    : StreamBuffers(memory),
      settings_(settings),
      width_(AlignUp(settings.width, 16)),
      height_(AlignUp(settings.height, 16)) {
  header_buffer_ = memory_.Allocate(settings_.header_buffer_size);
  // A reconstruction slot: luma in macroblocks, then chroma, as the picture buffer counts them.
  luma_plane_ = AlignUp(width_ * height_, 512);
  // There is one slot more than there are references, so with the default of 1 a P frame is
  // written to one slot while it reads the other.
  for (uint32_t slot = 0; slot <= settings_.references; ++slot)
    recon_.push_back(memory_.Allocate(luma_plane_ + width_ * height_ / 2));
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i)
    coded_.push_back(memory_.Allocate(settings_.coded_buffer_size));
  for (unsigned i = 0; i < kSources; ++i) sources_.push_back(memory_.Allocate(frame_size()));
  for (unsigned i = 0; i < 3; ++i) fixed_.push_back(memory_.Allocate(kNeighbourBufferSize));
  for (unsigned i = 0; i < wire::kEntropyBufferWords; ++i)
    fixed_.push_back(memory_.Allocate(kEntropyBufferSize));
}

void AvcStream::FillSyntax(wire::CENDRO_VIDEO_PARAMS& video) const {
  H264_SEQUENCE_HEADER_PARAMS& sps = video.codec.avc.SPSparams;
  sps.SizeOfStructure = sizeof sps;
  sps.profile_idc = settings_.profile_idc;
  sps.level_idc = settings_.level_idc;
  sps.chroma_format_idc = 1;
  // This gives frame_num 4 bits, and the value 4 below gives the picture order count 8 bits.
  // ChooseReferences wraps at 16 and 256 to match; change them together.
  sps.log2_max_frame_num_minus4 = 0;
  sps.pic_order_cnt_type = 0;
  sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
  sps.max_num_ref_frames = settings_.references;
  sps.pic_width_in_mbs_minus1 = width_ / 16 - 1;
  sps.pic_height_in_map_units_minus1 = height_ / 16 - 1;
  sps.frame_mbs_only_flag = 1;
  sps.direct_8x8_inference_flag = 1;
  // With 4:2:0 the offsets count pairs of luma samples: a height of 1080 coded as 1088 gives
  // bottom = 4.
  if (settings_.width != width_ || settings_.height != height_) {
    sps.CropParams.frame_cropping_flag = 1;
    sps.CropParams.offsets.right = (width_ - settings_.width) / 2;
    sps.CropParams.offsets.bottom = (height_ - settings_.height) / 2;
  }
  // The flat lists, as a decoder takes them when the stream carries none.
  for (auto& list : sps.scaling.ScalingList4x4) std::fill(std::begin(list), std::end(list), 16);
  for (auto& list : sps.scaling.ScalingList8x8) std::fill(std::begin(list), std::end(list), 16);
  sps.bFWCreatesHeader = 1;
  H264_PICTURE_HEADER_PARAMS& pps = video.codec.avc.PPSParams;
  pps.SizeOfStructure = sizeof pps;
  // Without this flag a slice header can't carry disable_deblocking_filter_idc, which EncodeRecord
  // sets.
  pps.deblocking_filter_control_present_flag = 1;
  pps.weighted_pred_flag = settings_.weighted_prediction ? 1 : 0;
  pps.bFWCreatesHeader = 1;
}

std::vector<std::byte> AvcStream::VideoParameters() const {
  // The vector starts zeroed, so a field that nothing below sets is sent as zero.
  std::vector<std::byte> bytes(wire::kAvcVideoParamsSize);
  auto& video = *reinterpret_cast<wire::CENDRO_VIDEO_PARAMS*>(bytes.data());
  video.ui32Width = width_;
  video.ui32Height = height_;
  video.BFrames = settings_.b_frames;
  video.bLrmeEnabled = settings_.separate_lrme ? 1 : 0;
  FillVideoBuffers(video, settings_.coded_buffer_size, wire::kEntropyBufferWords,
                   kEntropyBufferSize, settings_.header_buffer_size);
  video.skip_coeff_cancel = 0xFFFF;
  video.mode_8x8_transform = 2;
  video.roundingOffsetMode = settings_.rounding_mode;
  video.bEnableQPMod = settings_.qp_modulation ? 1 : 0;
  video.eStaticAreasLowQpSel = settings_.static_areas;
  video.pps_ids[0] = 0;
  FillRateControl(video, kBitRate, settings_.idr_period, settings_.non_droppable_rate,
                  settings_.frame_rate, settings_.rate_control_flag);
  for (unsigned i = 0; i < 3; ++i) video.init_qp[i] = settings_.qp[i];
  FillSyntax(video);
  return bytes;
}

std::vector<std::byte> AvcStream::EncodeRecord(uint32_t number, std::span<const uint8_t> frame,
                                               uint32_t type) {
  // The frame must already be padded to the macroblock sizes: for 1920x1080, 1920 * 1088 * 3 / 2 =
  // 3,133,440 bytes.
  if (frame.size() != frame_size()) Fail("a frame of %zu bytes", frame.size());
  // The source, semi-planar: luma, then interleaved Cb and Cr.
  const uint32_t source = NextSource(SemiPlanar(frame, width_, height_));

  std::vector<std::byte> record(sizeof(wire::CCENDROControllerAvcEncodeCmd));
  auto& command = *reinterpret_cast<wire::CCENDROControllerAvcEncodeCmd*>(record.data());
  H264_SLICE_HEADER_PARAMS& slice = command.slice;
  slice.SizeOfStructure = sizeof slice;
  slice.disable_deblocking_filter_idc = kDeblockingOff;
  slice.direct_spatial_mv_pred_flag = 1;
  // The map has one entry for each macroblock row. A height of 96 with slice_rows 2 gives 0, 0, 1,
  // 1, 2, 2. With slice_rows 0 the body never runs, which avoids the division by zero and leaves
  // the map at zero.
  for (uint32_t row = 0; settings_.slice_rows != 0 && row < height_ / 16; ++row)
    slice.slice_map[row] = static_cast<uint8_t>(row / settings_.slice_rows);
  FillPicture(command.picture, number, type, source, width_, height_, wire::kEntropyBufferWords,
              settings_.frame_rate);
  command.restart.context_height_in_mb = settings_.context_rows;
  // Comes after FillPicture, so that the frame type chosen here replaces the caller's `type`.
  if (settings_.rate_control_flag == 0) ChooseReferences(number, command);
  return record;
}

void AvcStream::ChooseReferences(uint32_t number, wire::CCENDROControllerAvcEncodeCmd& command) {
  constexpr uint32_t kI = 2, kP = 0, kIdr = 3, kPFrame = 1, kMaxFrameNum = 16, kMaxPocLsb = 256;
  // A period of 0 makes each frame an IDR, and the test for it guards the modulo. A period of 30
  // gives IDRs at 0, 30, 60.
  const bool idr = settings_.idr_period == 0 || number % settings_.idr_period == 0;
  H264_SLICE_HEADER_PARAMS& slice = command.slice;
  wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  if (idr) {
    frames_since_idr_ = 0;
    last_idr_ = number;
    // Two IDR pictures in a row must differ in idr_pic_id, so it alternates between 0 and 1.
    slice.idr_pic_id = idr_pictures_++ % 2;
  }
  // An IDR restarts at slot 0, as it reads no reference. Later frames go round the slots: with two
  // of them, 1, 0, 1.
  const unsigned slot = idr ? 0 : (previous_slot_ + 1) % static_cast<unsigned>(recon_.size());
  slice.nal_ref_idc = 1;
  slice.nal_unit_type = idr ? 5 : 1;
  slice.IdrPicFlag = idr;
  slice.slice_type = static_cast<cendro::SliceType>(idr ? kI : kP);
  // Each frame is coded as a reference, so the number rises by one a frame from 0 at the IDR, and
  // the 16th frame after it is 0 again.
  slice.frame_num = frames_since_idr_ % kMaxFrameNum;
  slice.pic_order_cnt_lsb = (number - last_idr_) % kMaxPocLsb;
  // The fields hold the count less one, so -1 stands for an empty list; a P frame has one entry in
  // list 0.
  slice.num_ref_idx_active_minus1[0] = idr ? -1 : 0;
  slice.num_ref_idx_active_minus1[1] = -1;
  // The delta counts from 26, as the PPS's initial QP offset is left at zero: a QP of 24 gives -2,
  // and 28 gives 2.
  slice.slice_qp_delta = static_cast<int32_t>(settings_.qp[idr ? 0 : 1]) - 26;
  slice.header_requested = 1;
  if (!idr && settings_.weighted_prediction) FillWeights(number, slice);
  picture.frame.frame_type = idr ? kIdr : kPFrame;
  picture.recon[0] = recon_[slot];
  picture.recon[2] = recon_[slot] + luma_plane_;
  if (!idr) {
    picture.references[0].luma_msb[0] = recon_[previous_slot_];
    picture.references[0].chroma_msb[0] = recon_[previous_slot_] + luma_plane_;
  }
  // Moves on only now, since the slot choice and the reference addresses above need the frame
  // before.
  previous_slot_ = slot;
  ++frames_since_idr_;
}

void AvcStream::FillWeights(uint32_t number, H264_SLICE_HEADER_PARAMS& slice) const {
  cendro::CENDRO_PRED_WEIGHT_TABLE& table = slice.weights;
  const uint8_t log2 = settings_.luma_log2_weight_denom;
  table.luma_log2_weight_denom = log2;
  table.chroma_log2_weight_denom = log2;
  // The weight that stands for 1.0, 64 at the default denominator of 6. That is also the largest
  // denominator whose unit fits an int8_t.
  const auto unit = static_cast<int8_t>(1 << log2);
  // The list is indexed by the frame's number, not by its distance from the IDR, so entries at IDR
  // frames go unused. With denominator 6, weight 32 and offset 10 predict half the reference plus
  // 10.
  const Settings::LumaWeight luma = number < settings_.luma_weights.size()
                                        ? settings_.luma_weights[number]
                                        : Settings::LumaWeight{unit, 0};
  table.luma_weight_flag[0][0] = 1;
  table.luma_weight[0][0] = luma.weight;
  table.luma_offset[0][0] = luma.offset;
  // Not coded: what a decoder infers without chroma weights.
  for (unsigned c = 0; c < 2; ++c) table.chroma_weight[0][0][c] = unit;
}

void AvcStream::Collect(uint32_t header_address) {
  const wire::CODED_DATA_HDR header = ReadHeader(header_address);
  // An aborted frame adds nothing to the stream, not even zero words.
  if (header.frame_type == wire::picture_management::kAborted) return;
  const uint32_t buffer = CodedBufferOf(header);
  uint32_t offset = 0;
  for (const wire::CodedSliceEntry& entry : header.slices) {
    // The first entry of size zero ends the table.
    if (entry.size == 0) break;
    const auto bytes = memory_.Bytes(buffer + offset, entry.size);
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
    // A restart's padding ends the entry written before it.
    if (entry.bytes_removed > entry.size)
      Fail("a slice of %u bytes less %u", entry.size, entry.bytes_removed);
    frames_.insert(frames_.end(), first, first + entry.size - entry.bytes_removed);
    // Steps over the whole entry, padding included, as the next slice lies behind it. An entry of
    // 1000 bytes with 24 removed appends 976 but moves the offset by 1000.
    offset += entry.size;
  }
  for (uint32_t i = 0; i < header.cabac_zero_words; ++i) {
    // Each zero word is two zero bytes followed by the emulation-prevention byte 3, which keeps a
    // run of words from looking like a start code.
    for (const uint8_t byte : {0, 0, 3}) frames_.push_back(byte);
  }
}

}  // namespace rig
