// The H.264 half of the host driver for one client: it lays out the client's buffers in host
// memory, fills the video parameters with the syntax records that INIT codes, fills each
// ENCODE's slice record and picture-management parameters, and puts the stream together from
// what the firmware and the encoder left: the parameter sets from the header buffer, then each
// frame's slices by its coded-data header's table, less their padding, then the CABAC zero words
// that the header asks for.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cendro2/wire/picture_management.h"
#include "cendro2/wire/video_params.h"
#include "rig/hosts/cendro2/stream_buffers.h"
#include "rig/hosts/vrn/host_memory.h"

namespace rig {

class AvcStream : public StreamBuffers {
 public:
  struct Settings {
    uint32_t width = 128;
    uint32_t height = 96;
    uint32_t profile_idc = 100;
    /// 30 holds pictures up to 1,620 macroblocks; 40 up to 8,192.
    uint32_t level_idc = 30;
    uint32_t rate_control_flag = 2;
    uint32_t qp[3] = {24, 28, 30};  ///< I, P, B.
    uint32_t idr_period = 30;
    uint32_t frame_rate = 30;
    /// Frames a second that a player may not drop; 0xCDCDCDCD: all of them.
    uint32_t non_droppable_rate = 0xCDCDCDCD;
    uint32_t b_frames = 0;
    uint32_t references = 1;
    /// The low-resolution search as a stage of its own, ahead of the pipe.
    bool separate_lrme = false;
    /// MB rows the pipe codes a context before the frame restarts; 0 for the whole picture.
    uint32_t context_rows = 0;
    /// MB rows a slice; 0 for one slice a picture.
    uint32_t slice_rows = 0;
    uint32_t rounding_mode = 0;
    /// Per-MB QP modulation, and its static-area selection (0 off).
    bool qp_modulation = false;
    uint32_t static_areas = 0;
    uint32_t header_buffer_size = 1024;
    uint32_t coded_buffer_size = 64 * 1024;
    /// P slices of host-chosen references carry explicit weights: frame n's luma weight and
    /// offset over its reference are luma_weights[n] (the default weight past its end), in units
    /// of 2^-luma_log2_weight_denom; chroma keeps the default weight.
    bool weighted_prediction = false;
    uint8_t luma_log2_weight_denom = 6;
    struct LumaWeight {
      int8_t weight, offset;
    };
    std::vector<LumaWeight> luma_weights;
  };

  /// The buffers are taken from `memory` at once.
  AvcStream(HostMemory& memory, const Settings& settings);

  const Settings& settings() const { return settings_; }
  /// The frame's size in bytes as planar 4:2:0.
  size_t frame_size() const { return width_ * height_ * 3 / 2; }

  /// The video parameters of INIT.
  std::vector<std::byte> VideoParameters() const;
  /// An ENCODE of `frame` (planar 4:2:0, display order `number`) that leaves the type to the
  /// firmware unless `type` is given. The source goes to the next of the source buffers.
  std::vector<std::byte> EncodeRecord(uint32_t number, std::span<const uint8_t> frame,
                                      uint32_t type = 5);

  /// Appends the frame that the ENCODE with coded-data header `header` produced.
  void Collect(uint32_t header);

 private:
  void FillSyntax(cendro::wire::CENDRO_VIDEO_PARAMS& video) const;
  /// With rate control off the host numbers each frame and chooses its buffers: an IDR every
  /// idr_period frames, else a P frame from the frame before.
  void ChooseReferences(uint32_t number, cendro::wire::CCENDROControllerAvcEncodeCmd& command);
  /// The explicit weights of a P slice over its one reference.
  void FillWeights(uint32_t number, cendro::H264_SLICE_HEADER_PARAMS& slice) const;

  Settings settings_;
  uint32_t width_, height_;
  uint32_t luma_plane_ = 0;
  uint32_t frames_since_idr_ = 0;
  uint32_t idr_pictures_ = 0;
};

}  // namespace rig
