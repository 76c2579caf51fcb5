/*
 * Fills the parts of the wire records that do not depend on the codec, using buffer addresses that
 * the derived class has already put in the protected vectors. For a frame, NextSource stores the
 * picture and FillPicture names that source, takes the next coded buffer and remembers it under
 * the frame number, which CodedBufferOf later looks up. ReadHeader has to see a coded-data header
 * before Stream is called, because until then the length of the parameter sets is 0 and Stream
 * would leave them out.
 */
#include "rig/hosts/cendro2/stream_buffers.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig {
namespace {

namespace wire = cendro::wire;

/// Time stamps in ticks of 90 kHz.
constexpr uint32_t kTimeScale = 90'000;
constexpr uint32_t kMaxQp = 51;

}  // namespace

void StreamBuffers::FillVideoBuffers(wire::CENDRO_VIDEO_PARAMS& video, uint32_t coded_size,
                                     unsigned entropy, uint32_t entropy_size,
                                     uint32_t header_size) const {
  for (uint32_t slot = 0; slot < recon_.size(); ++slot) {
    // Every pass gets the same address for a slot, so the passes share one set of reconstruction
    // buffers.
    for (unsigned pass = 0; pass < cendro::CENDROVIDEOENCODER_LOOKAHEAD_MAX_PASSES; ++pass)
      video.reference_slots[pass][slot].luma = recon_[slot];
  }
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
    video.p_apsCoded[i] = coded_[i];
    video.p_apsCodedSize[i] = coded_size;
  }
  video.p_apsSrcNbrInfo = fixed_[0];
  video.p_apsSrcNbrPixels = fixed_[1];
  video.p_apsSrcNbrData = fixed_[2];
  // The entropy buffers start at index 3 of `fixed_`, so it must hold at least 3 + `entropy`
  // addresses; nothing here checks that.
  for (unsigned i = 0; i < entropy; ++i) {
    video.p_apsCavlc[i] = fixed_[kNeighbourBuffers + i];
    video.p_apsCavlcSize[i] = entropy_size;
  }
  video.header_buffer = header_buffer_;
  video.header_buffer_size = header_size;
}

void StreamBuffers::FillRateControl(wire::CENDRO_VIDEO_PARAMS& video, uint32_t bit_rate,
                                    uint32_t idr_period, uint32_t non_droppable_rate,
                                    uint32_t frame_rate, uint32_t rate_control_flag) {
  video.rc = {.bitrate = bit_rate,
              .ui32IdrPeriod = idr_period,
              .frame_type_setting = 0,
              .reserved = 0,
              .ui32AverageNonDroppableFrameRate = non_droppable_rate,
              .ui32ExpectedFrameRate = frame_rate};
  video.ui32RCFlag = rate_control_flag;
  video.maxQP = kMaxQp;
}

uint32_t StreamBuffers::NextSource(std::span<const std::byte> semi_planar) {
  // The seventh call returns to the first source and overwrites it, so a picture stays intact only
  // for the five calls after its own.
  const uint32_t source = sources_[next_source_++ % kSources];
  memory_.WriteBytes(source, semi_planar);
  return source;
}

unsigned StreamBuffers::FillPicture(wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t number,
                                    uint32_t type, uint32_t source, uint32_t width, uint32_t height,
                                    unsigned entropy, uint32_t frame_rate) {
  picture.source.encoder_addr_src_luma = source;
  picture.source.stride_source_luma = width;
  // The stride equals the width, so the chroma follows the last luma row without a gap: for 128x96
  // it starts 12288 bytes in.
  picture.source.encoder_addr_src_chroma = source + width * height;
  picture.source.stride_source_chroma = width;
  const unsigned coded = next_coded_++ % wire::kCodedBuffers;
  picture.coded_buffer = coded;
  // A number used again replaces its earlier entry, so a lookup finds the latest buffer given to
  // that frame.
  coded_of_frame_[number] = coded;
  picture.output_address = coded_[coded];
  picture.nbr_info = fixed_[0];
  picture.nbr_pixels = fixed_[1];
  picture.nbr_data = fixed_[2];
  for (unsigned i = 0; i < entropy; ++i)
    picture.encoder_addr_entropy[i] = fixed_[kNeighbourBuffers + i];
  picture.rc_update.average_variance = UINT32_MAX;
  picture.frame.frame_number = number;
  picture.frame.frame_type = type;
  // Frame 3 at 30 frames a second gets 3 * 90000 / 30 = 9000. The product is taken in 64 bits
  // because it passes 32 bits from frame 47722 on, and a rate of 0 counts as 1 to avoid dividing
  // by zero.
  picture.frame.time_stamp = uint64_t{number} * kTimeScale / std::max(frame_rate, 1u);
  picture.frame.time_scale = static_cast<int32_t>(kTimeScale);
  return coded;
}

wire::CODED_DATA_HDR StreamBuffers::ReadHeader(uint32_t address) {
  const auto header = memory_.Read<wire::CODED_DATA_HDR>(address);
  // Once a header has given a length other than 0, later headers leave it alone.
  if (header_bytes_ == 0) header_bytes_ = header.header_bits / 8;
  return header;
}

uint32_t StreamBuffers::CodedBufferOf(const wire::CODED_DATA_HDR& header) const {
  // The frame's coded buffer is the one whose turn it was; the slices follow each other there.
  const auto turn = coded_of_frame_.find(header.frame_number);
  if (turn == coded_of_frame_.end()) Fail("a coded-data header for frame %u", header.frame_number);
  return coded_[turn->second];
}

std::vector<uint8_t> StreamBuffers::Stream() const {
  const auto bytes = memory_.Bytes(header_buffer_, header_bytes_);
  std::vector<uint8_t> stream(reinterpret_cast<const uint8_t*>(bytes.data()),
                              reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
  stream.insert(stream.end(), frames_.begin(), frames_.end());
  return stream;
}

}  // namespace rig
