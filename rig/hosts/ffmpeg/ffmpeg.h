// The outside judge of coded video: ffmpeg, run as a program.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rig::ffmpeg {

enum class Codec { kH264, kHevc };

/// The frames of an Annex B stream in display order, as planar 4:2:0. Fails the run if ffmpeg
/// reports an error.
std::vector<uint8_t> Decode(Codec codec, std::span<const uint8_t> stream);
/// The same, decoding each slice's coding-tree rows side by side: a row starts where its slice
/// header's entry point says, so entry points that are wrong show as errors or different frames.
std::vector<uint8_t> DecodeAtEntryPoints(Codec codec, std::span<const uint8_t> stream);

/// A raw NV12 picture of `width` x `height` cropped by ffmpeg's crop filter to `crop_width` x
/// `crop_height` from (`x`, `y`), again as NV12. Fails the run if ffmpeg refuses.
std::vector<uint8_t> CropNv12(std::span<const uint8_t> picture, unsigned width, unsigned height,
                              unsigned crop_width, unsigned crop_height, unsigned x, unsigned y);

/// A raw NV12 picture of `width` x `height` converted by ffmpeg's scaler to 4 bytes a pixel, A
/// (255), R, G, B, with the full-range BT.601 matrix (the JPEG one). Fails the run if ffmpeg
/// refuses.
std::vector<uint8_t> Nv12ToArgbFullRange(std::span<const uint8_t> picture, unsigned width,
                                         unsigned height);

/// A raw 8-bit grey picture of `width` x `height` through ffmpeg's filter graph `filters`, which
/// makes it `out_width` x `out_height`, again as 8-bit grey. Fails the run if ffmpeg refuses.
std::vector<uint8_t> FilterGray(std::span<const uint8_t> picture, unsigned width, unsigned height,
                                const std::string& filters, unsigned out_width,
                                unsigned out_height);

/// The MD5 of each frame of the raw video file `path` of `pixel_format` ("gray16le", ...) at
/// `width` x `height`, as ffmpeg's framemd5 muxer gives it, one hex string a frame. Fails the run
/// if ffmpeg refuses.
std::vector<std::string> FrameMd5(const std::string& path, const char* pixel_format, unsigned width,
                                  unsigned height);

/// One parameter set or slice header as ffmpeg parsed it.
struct Header {
  /// "Sequence Parameter Set", "Slice Header", "Slice Segment Header", ...
  std::string title;
  /// By the standard's names, with their indices: "delta_poc_s0_minus1[0]". Of an element that
  /// comes more than once under one name, the last.
  std::map<std::string, int64_t> fields;
};

/// Every header of the stream, in order. Fails the run if ffmpeg cannot parse one.
std::vector<Header> TraceHeaders(Codec codec, std::span<const uint8_t> stream);

}  // namespace rig::ffmpeg
