// What the H.264 and HEVC halves of the host driver share for one client: the buffers that the
// video parameters and each ENCODE's picture-management parameters name (the header buffer, the
// coded buffers and the sources, each taken in turn, the neighbour and entropy buffers), the coded
// buffer that each frame was given, and the stream put together from the parameter sets in the
// header buffer and the frames collected after them.
//
// Each half allocates its buffers itself, in its own order and sizes, and keeps here what it got.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "cendro2/wire/coded_data_header.h"
#include "cendro2/wire/picture_management.h"
#include "cendro2/wire/video_params.h"
#include "rig/hosts/vrn/host_memory.h"

namespace rig {

class StreamBuffers {
 public:
  /// The parameter sets that INIT wrote, then the frames collected.
  std::vector<uint8_t> Stream() const;
  /// The bytes of the parameter sets that INIT wrote.
  uint32_t header_bytes() const { return header_bytes_; }
  uint32_t coded_buffer(unsigned index) const { return coded_.at(index); }

 protected:
  /// The sources taken in turn.
  static constexpr unsigned kSources = 6;
  /// Neighbour information, pixels and data: the first three fixed buffers.
  static constexpr unsigned kNeighbourBuffers = 3;

  explicit StreamBuffers(HostMemory& memory) : memory_(memory) {}

  /// The buffers of the video parameters: the reconstruction slots for both passes, coded
  /// buffers of `coded_size` bytes, the neighbour buffers, `entropy` entropy buffers of
  /// `entropy_size` bytes after them, and the header buffer of `header_size` bytes.
  void FillVideoBuffers(cendro::wire::CENDRO_VIDEO_PARAMS& video, uint32_t coded_size,
                        unsigned entropy, uint32_t entropy_size, uint32_t header_size) const;
  /// The rate-control record of the video parameters, the rate-control flag and the QP ceiling.
  static void FillRateControl(cendro::wire::CENDRO_VIDEO_PARAMS& video, uint32_t bit_rate,
                              uint32_t idr_period, uint32_t non_droppable_rate, uint32_t frame_rate,
                              uint32_t rate_control_flag);

  /// Writes `semi_planar` to the next source and answers its address.
  uint32_t NextSource(std::span<const std::byte> semi_planar);
  /// The buffers of an ENCODE of frame `number` from `source` (`width` by `height` samples of
  /// luma, chroma after them), with the next coded buffer, and its number, type and time stamp;
  /// answers the coded buffer's index.
  unsigned FillPicture(cendro::wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t number, uint32_t type,
                       uint32_t source, uint32_t width, uint32_t height, unsigned entropy,
                       uint32_t frame_rate);
  /// The coded-data header at `address`; the first one gives the bytes of the parameter sets.
  cendro::wire::CODED_DATA_HDR ReadHeader(uint32_t address);
  /// The coded buffer that the frame of `header` was given.
  uint32_t CodedBufferOf(const cendro::wire::CODED_DATA_HDR& header) const;

  HostMemory& memory_;
  uint32_t header_buffer_ = 0;
  std::vector<uint32_t> recon_;
  std::vector<uint32_t> coded_;
  std::vector<uint32_t> sources_;
  /// The neighbour buffers, then the entropy buffers, then what else the codec needs.
  std::vector<uint32_t> fixed_;
  uint32_t last_idr_ = 0;
  unsigned previous_slot_ = 0;
  std::vector<uint8_t> frames_;

 private:
  unsigned next_source_ = 0;
  unsigned next_coded_ = 0;
  std::map<uint32_t, unsigned> coded_of_frame_;
  uint32_t header_bytes_ = 0;
};

/// `value` rounded up to a multiple of `alignment`.
inline uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace rig
