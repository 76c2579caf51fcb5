// The HEVC half of the host driver for one client: it lays out the client's buffers in host
// memory, fills the video parameters with the syntax records that INIT codes, fills each
// ENCODE's slice record, reference set and picture-management parameters, and puts the stream
// together from what the firmware and the encoder left: the parameter sets from the header buffer,
// then for each frame each slice's header from its own buffer followed by the slice's data, less
// its padding.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cendro2/wire/picture_management.h"
#include "cendro2/wire/video_params.h"
#include "rig/hosts/cendro2/stream_buffers.h"
#include "rig/hosts/vrn/host_memory.h"

namespace rig {

class HevcStream : public StreamBuffers {
 public:
  struct Settings {
    uint32_t width = 128;  ///< A multiple of 32.
    /// A multiple of 8; the coded picture is a multiple of 32 high, cropped by the SPS window.
    uint32_t height = 96;
    uint32_t qp[2] = {24, 28};  ///< I, P.
    uint32_t idr_period = 30;
    /// 0: the host chooses each frame's type and references; 2: the firmware does, with a
    /// fixed QP by slice type.
    uint32_t rate_control_flag = 2;
    uint32_t frame_rate = 30;
    uint32_t bit_rate = 1'000'000;
    /// The references that INIT gives the picture buffer.
    uint32_t max_references = 1;
    /// B pictures between anchors; with 2 the SPS carries the ten sets of a GOP of three.
    uint32_t b_frames = 0;
    /// The low-resolution motion search runs as a stage of its own.
    bool separate_lrme = false;
    /// P slices carry explicit weights, which the firmware estimates from the low-resolution
    /// pass, with this luma denominator (2 to the power).
    bool weighted_prediction = false;
    uint8_t luma_log2_weight_denom = 6;
    /// B slices carry explicit weights too, one set for each list.
    bool weighted_bipred = false;
    /// Each picture asks the firmware for the global motion of its references.
    bool global_motion = false;
    /// Lets a P frame that repeats the last one's configuration take the short programming.
    bool fast_p = false;
    /// The stitching task joins the coders' rows while the transcode runs.
    bool stitching_task = false;
    /// INIT writes PPSs with ids 0 to this less one; frame n names PPS n modulo the count.
    uint32_t pps_ids = 1;
    /// Coding-tree rows per slice; 0 for one slice.
    uint32_t slice_rows = 0;
    /// Coding-tree rows per slice segment; 0 for the whole picture.
    uint32_t segment_rows = 0;
    /// Leaves the slice record's segment height at 0, which the firmware reads as a segment
    /// every row, instead of giving it `segment_rows` or the picture's height.
    bool unset_segment_rows = false;
    /// Macroblock rows the pipe codes in one run before it stops and the frame restarts;
    /// 0 for the whole picture.
    uint32_t context_rows = 0;
    /// Coding-tree blocks per slice when slices have a fixed size; 0 for slices by rows.
    uint32_t slice_ctbs = 0;
    /// A data-rate limit of `limit_bytes` in any `limit_window` (0.1 ms units), with frame
    /// drops; none when 0.
    uint32_t limit_bytes = 0;
    uint32_t limit_window = 0;
    /// Asks for statistics switch 1: the pipe writes each block's luma variance into a buffer of
    /// the frame's own, which the host reads back with the frame.
    bool luma_variance_statistics = false;
    uint32_t header_buffer_size = 1024;
    uint32_t coded_buffer_size = 64 * 1024;
    /// Changes the client's video parameters last, for options that nothing above covers.
    std::function<void(cendro::wire::CENDRO_VIDEO_PARAMS&)> adjust;
  };

  HevcStream(HostMemory& memory, const Settings& settings);

  const Settings& settings() const { return settings_; }
  size_t frame_size() const { return settings_.width * settings_.height * 3 / 2; }
  std::vector<std::byte> VideoParameters() const;
  /// An ENCODE of `frame` (planar 4:2:0, display order `number`).
  std::vector<std::byte> EncodeRecord(uint32_t number, std::span<const uint8_t> frame);
  /// Appends the frame that the ENCODE with coded-data header `header` produced.
  void Collect(uint32_t header);
  /// What a collected frame reported of its luma variance.
  struct FrameVariance {
    uint32_t frame_number;
    /// The coded-data header's average over the frame's 16x16 blocks.
    uint32_t average;
    /// Each 16x16 block's, in raster order, from the statistics buffer; empty unless asked for.
    std::vector<uint32_t> blocks;
  };
  const std::vector<FrameVariance>& variances() const { return variances_; }
  /// Display numbers of the frames that the firmware dropped, in the order they ended.
  const std::vector<uint32_t>& dropped() const { return dropped_; }
  /// Nothing was written past the end of any coded buffer.
  bool GuardsIntact() const;

 private:
  static constexpr unsigned kSlots = 4;

  void FillSyntax(cendro::wire::CENDRO_VIDEO_PARAMS& video) const;
  /// With rate control off: an IDR every IDR period, else a P picture from the one before.
  void ChooseReferences(uint32_t number, cendro::wire::CCENDROControllerHevcEncodeCmd& command);
  uint32_t ChromaPlane() const;
  /// Of each neighbour, entropy-stream and temporary buffer.
  uint32_t FixedSize() const;
  std::span<std::byte> GuardOf(unsigned buffer) const;
  uint32_t StatisticsSize() const;
  /// Each 16x16 block's luma variance from the statistics buffer of coded buffer `buffer`.
  std::vector<uint32_t> BlockVariances(unsigned buffer) const;
  /// The visible frame grown to the coded height.
  std::vector<uint8_t> Padded(std::span<const uint8_t> frame) const;

  Settings settings_;
  const uint32_t coded_height_;
  std::vector<uint32_t> slice_headers_;
  /// The statistics buffer of each coded buffer, when the statistics are asked for.
  std::vector<uint32_t> statistics_;
  std::vector<FrameVariance> variances_;
  std::vector<uint32_t> dropped_;
};

}  // namespace rig
