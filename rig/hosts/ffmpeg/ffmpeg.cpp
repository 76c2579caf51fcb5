/*
 * Runs the ffmpeg program through the shell and exchanges data with it in memory files, whose
 * descriptors the child process inherits. Each command runs to its end before its output is read,
 * and a status other than 0 goes to Fail together with the text ffmpeg wrote to its error stream.
 * The stream functions share Run, which returns that text: DecodeWith takes any text as an error,
 * while TraceHeaders parses it as its result. The raw-picture functions build their own commands,
 * since they must state the pixel format and size that raw data lacks.
 */
#include "rig/hosts/ffmpeg/ffmpeg.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <sys/mman.h>
#include <unistd.h>

#include "rig/board/failure.h"

namespace rig::ffmpeg {
namespace {

/// A file without a name, which a child process can open by its path.
class MemoryFile {
 public:
  // The flags are 0, so the descriptor is not closed on exec and the child can still open it. If
  // memfd_create fails, the write to descriptor -1 fails too, so one check covers both, as well as
  // a short write.
  explicit MemoryFile(std::span<const uint8_t> contents = {}) : file_(memfd_create("video", 0)) {
    if (write(file_, contents.data(), contents.size()) != std::ssize(contents)) {
      Fail("cannot make a file for ffmpeg");
    }
  }
  // The destructor closes the descriptor, so a copy would close it twice.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { close(file_); }

  // The number is resolved in the process that opens the path, so it works only in a child that
  // inherited the descriptor. On Linux this opens the file afresh at offset 0, although the
  // constructor's write left this descriptor at the end.
  std::string path() const { return "/dev/fd/" + std::to_string(file_); }

  template <typename Container>
  Container Contents() const {
    // The parentheses matter: they ask for as many zero elements as the file has bytes, where
    // braces would make a list of two elements. pread then reads from offset 0 whatever the file
    // position.
    Container contents(lseek(file_, 0, SEEK_END), 0);
    if (pread(file_, contents.data(), contents.size(), 0) != std::ssize(contents)) {
      Fail("cannot read what ffmpeg wrote");
    }
    return contents;
  }

 private:
  int file_;
};

/// Answers ffmpeg's messages.
std::string Run(Codec codec, std::span<const uint8_t> stream, const char* level,
                const std::string& output_options, const char* threads = "-threads 1") {
  const MemoryFile input(stream), messages;
  // The thread options stand before -i, so they apply to the decoder. -y is needed because the
  // output path already exists, and ffmpeg would otherwise refuse to overwrite it. The options
  // reach the shell unquoted, so spaces in them separate arguments.
  const std::string command =
      Format("ffmpeg -nostdin -hide_banner -nostats -loglevel %s %s -f %s -i %s -y %s 2>%s", level,
             threads, codec == Codec::kH264 ? "h264" : "hevc", input.path().c_str(),
             output_options.c_str(), messages.path().c_str());
  const int status = std::system(command.c_str());
  const auto text = messages.Contents<std::string>();
  if (status != 0) Fail("ffmpeg refused the stream:\n%s", text.c_str());
  return text;
}

// ffmpeg can conceal damage and still exit with 0, so at level "error" any message at all counts
// as failure. The passthrough mode keeps the frames as decoded, with none repeated or dropped to
// even out the frame rate.
std::vector<uint8_t> DecodeWith(Codec codec, std::span<const uint8_t> stream, const char* threads) {
  const MemoryFile frames;
  const std::string errors =
      Run(codec, stream, "error", "-fps_mode passthrough -f rawvideo " + frames.path(), threads);
  if (!errors.empty()) Fail("ffmpeg found errors in the stream:\n%s", errors.c_str());
  return frames.Contents<std::vector<uint8_t>>();
}

}  // namespace

// ffmpeg's crop takes the size first and then the offset. With 4:2:0 chroma it rounds odd values
// down by default, so an `x` of 5 crops from column 4.
std::vector<uint8_t> CropNv12(std::span<const uint8_t> picture, unsigned width, unsigned height,
                              unsigned crop_width, unsigned crop_height, unsigned x, unsigned y) {
  const MemoryFile input(picture), output, messages;
  const std::string command = Format(
      "ffmpeg -nostdin -hide_banner -nostats -loglevel error -f rawvideo -pix_fmt nv12 -s %ux%u "
      "-i %s -vf crop=%u:%u:%u:%u -f rawvideo -pix_fmt nv12 -y %s 2>%s",
      width, height, input.path().c_str(), crop_width, crop_height, x, y, output.path().c_str(),
      messages.path().c_str());
  const int status = std::system(command.c_str());
  if (status != 0) Fail("ffmpeg refused the crop:\n%s", messages.Contents<std::string>().c_str());
  return output.Contents<std::vector<uint8_t>>();
}

// Gives four bytes a pixel in the order A, R, G, B. Both ranges are set to full so that luma 0 to
// 255 is not stretched as if it were 16 to 235.
std::vector<uint8_t> Nv12ToArgbFullRange(std::span<const uint8_t> picture, unsigned width,
                                         unsigned height) {
  const MemoryFile input(picture), output, messages;
  const std::string command = Format(
      "ffmpeg -nostdin -hide_banner -nostats -loglevel error -f rawvideo -pix_fmt nv12 -s %ux%u "
      "-i %s -vf scale=in_color_matrix=bt601:in_range=full:out_range=full:"
      "flags=accurate_rnd+full_chroma_int -f rawvideo -pix_fmt argb -y %s 2>%s",
      width, height, input.path().c_str(), output.path().c_str(), messages.path().c_str());
  const int status = std::system(command.c_str());
  if (status != 0) {
    Fail("ffmpeg refused the conversion:\n%s", messages.Contents<std::string>().c_str());
  }
  return output.Contents<std::vector<uint8_t>>();
}

// `filters` goes to the shell as it stands, so a filter graph with spaces or semicolons must bring
// its own quotes.
std::vector<uint8_t> FilterGray(std::span<const uint8_t> picture, unsigned width, unsigned height,
                                const std::string& filters, unsigned out_width,
                                unsigned out_height) {
  const MemoryFile input(picture), output, messages;
  const std::string command = Format(
      "ffmpeg -nostdin -hide_banner -nostats -loglevel error -f rawvideo -pix_fmt gray -s %ux%u "
      "-i %s -vf %s -f rawvideo -pix_fmt gray -y %s 2>%s",
      width, height, input.path().c_str(), filters.c_str(), output.path().c_str(),
      messages.path().c_str());
  const int status = std::system(command.c_str());
  if (status != 0)
    Fail("ffmpeg refused %s:\n%s", filters.c_str(), messages.Contents<std::string>().c_str());
  std::vector<uint8_t> result = output.Contents<std::vector<uint8_t>>();
  // Gray has one byte a pixel, so the size shows whether the filters gave the expected dimensions;
  // the product is widened first so that it cannot overflow 32 bits.
  if (result.size() != size_t{out_width} * out_height) {
    Fail("ffmpeg gave %zu bytes for %ux%u", result.size(), out_width, out_height);
  }
  return result;
}

// Unlike its neighbours it reads a file that exists under `path`, and gives one hash for each
// frame in the file's order.
std::vector<std::string> FrameMd5(const std::string& path, const char* pixel_format, unsigned width,
                                  unsigned height) {
  const MemoryFile output, messages;
  const std::string command = Format(
      "ffmpeg -nostdin -hide_banner -nostats -loglevel error -f rawvideo -pixel_format %s "
      "-video_size %ux%u -i %s -f framemd5 -y %s 2>%s",
      pixel_format, width, height, path.c_str(), output.path().c_str(), messages.path().c_str());
  if (std::system(command.c_str()) != 0) {
    Fail("ffmpeg refused the framemd5 of %s:\n%s", path.c_str(),
         messages.Contents<std::string>().c_str());
  }
  // A frame's line: stream, dts, pts, duration, size, hash; '#' lines are the header.
  std::istringstream lines(output.Contents<std::string>());
  std::vector<std::string> hashes;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Cuts after the last comma or space: "0, 0, 0, 1, 12288, ab12" gives "ab12".
    hashes.push_back(line.substr(line.find_last_of(", ") + 1));
  }
  return hashes;
}

std::vector<uint8_t> Decode(Codec codec, std::span<const uint8_t> stream) {
  return DecodeWith(codec, stream, "-threads 1");
}

// With two slice threads ffmpeg's HEVC decoder can start wavefront rows at the slice header's
// entry points, so wrong offsets can show up here that a single thread would pass over.
std::vector<uint8_t> DecodeAtEntryPoints(Codec codec, std::span<const uint8_t> stream) {
  return DecodeWith(codec, stream, "-threads 2 -thread_type slice");
}

// The packets are copied, not decoded, and -copyinkf keeps those that come before the first key
// frame. The filter logs at level "info", which is why Run gets that level here.
std::vector<Header> TraceHeaders(Codec codec, std::span<const uint8_t> stream) {
  std::istringstream lines(
      Run(codec, stream, "info", "-c copy -copyinkf -bsf:v trace_headers -f null -"));
  std::vector<Header> headers;
  bool in_packets = false;  // The parameter sets are first shown as the stream's extradata.
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("[trace_headers")) continue;
    const std::string text = line.substr(line.find("] ") + 2);
    char name[100];
    long value = 0;
    if (text.starts_with("Packet:")) {
      in_packets = true;
    } else if (!in_packets) {
      continue;
    } else if (std::sscanf(text.c_str(), "%*d %99s %*s = %ld", name, &value) == 2) {
      // A line such as "8 profile_idc 01100100 = 100" sets profile_idc to 100; the position and
      // the bits are skipped and do not count towards the 2. A field that repeats within a header
      // keeps its last value, and one before any title is dropped.
      if (!headers.empty()) headers.back().fields[name] = value;
    } else if (text.ends_with(" Set") || text.ends_with(" Header") || text == "Filler Data") {
      // A title opens a new header, which collects the fields up to the next title.
      headers.push_back({.title = text});
    }
  }
  return headers;
}

}  // namespace rig::ffmpeg
