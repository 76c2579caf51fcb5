// The commands of the loopback image, which exists to exercise the framework's host link. Each is
// a Header and one of the records below, which the image fills in and sends back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loopback {

struct Header {
  uint32_t id;
  int32_t result;
};

template <typename Body>
struct Message {
  Header header{Body::kId, -99};
  Body body;
};

inline constexpr int32_t kUnknownCommand = 2;

// The controller.

struct Increment {
  static constexpr uint32_t kId = 0x01;
  uint32_t value;
};
/// Is answered from a semaphore of the controller's, after the command processor has returned.
struct Deferred {
  static constexpr uint32_t kId = 0x02;
  uint32_t unused;
};
/// Sends `word` on the notification channel. The result is the call's, and `word` its answer.
struct Notify {
  static constexpr uint32_t kId = 0x03;
  uint32_t word;
  int32_t patience_ms;  ///< Three times this; negative: no limit.
};
/// Prints "line N\n" for N from 0, then one error of `error_length` letters, if that is not 0.
struct Flood {
  static constexpr uint32_t kId = 0x04;
  uint32_t lines;
  uint32_t error_length;
};
struct Malloc {
  static constexpr uint32_t kId = 0x05;
  uint64_t size;
  uint32_t tag;
  uint32_t mode;
  uint32_t address;
  uint32_t handle;
};
struct Free {
  static constexpr uint32_t kId = 0x06;
  uint32_t address;
};
/// Takes the inter-processor token, then gives it back.
struct PassToken {
  static constexpr uint32_t kId = 0x07;
  uint32_t unused;
};
/// Of the door-bell of "BUF_T2H", or with `commands` of "IO".
struct Cadence {
  static constexpr uint32_t kId = 0x0d;
  uint32_t microseconds;
  uint32_t commands;
};
inline constexpr const char* kBundleFileNames[] = {"bank0", "bank1",
                                                   "a file whose name is longer than 32 bytes"};
/// Lays out a bundle named "loopback dump" with a directory "regs" and three files of the given
/// sizes and names, writes the pattern of each file's number into it, 100 bytes past its end, and
/// sets its last tag to 0xABCD0000 + the number. The bundle lives until the next one. The image
/// fills in the outputs.
struct Bundle {
  static constexpr uint32_t kId = 0x08;
  uint32_t directories, files, data_size;
  uint32_t file_sizes[3];
  uint32_t address;
  uint32_t directory;
  uint32_t file[3];
};

// Frames: a filter fills lent buffers and posts them to a sink, which gives them to the host.

inline constexpr uint32_t kImagePool = 0;     ///< Two planes.
inline constexpr uint32_t kMetadataPool = 2;  ///< One plane.
inline constexpr uint32_t kDroppingPool = 3;  ///< One plane; lets go of each buffer at once.
inline constexpr uint32_t kMaxPools = 5;
inline constexpr uint32_t kPoolDepth = 80;
inline constexpr uint32_t kImagePlaneSizes[] = {4096, 2048};
inline constexpr uint32_t kMetadataPlaneSizes[] = {256};
inline constexpr uint32_t kFramePin = 3;
/// Bytes at the end of each plane that are not payload.
inline constexpr uint32_t kPlaneSlack = 16;

constexpr std::byte Pattern(uint32_t seed, size_t offset) {
  return static_cast<std::byte>(seed * 37 + offset * 7 + (offset >> 8));
}

struct Power {
  static constexpr uint32_t kId = 0x10;
  uint32_t on;
};
/// A frame is an image buffer, a null and a metadata buffer; its message and the seed of its
/// pattern are its number, which counts from 0 at power-on.
struct Produce {
  static constexpr uint32_t kId = 0x11;
  uint32_t frames;
  uint32_t hold;  ///< Keep a reference to the last frame's image until ReleaseHeld.
};
struct ReleaseHeld {
  static constexpr uint32_t kId = 0x12;
  /// First hand the held buffer over again, with this many more metadata buffers.
  uint32_t extra_buffers;
};
/// Takes a free buffer, sets the payload of its planes and releases it. The result is -1 when there
/// is none.
struct Drop {
  static constexpr uint32_t kId = 0x13;
  uint32_t pool;
  uint32_t payload;
};
/// As Drop, with the pool detached from the manager while the buffer is released, as a pool's
/// deletion detaches it; it is attached again after.
struct DropDetached {
  static constexpr uint32_t kId = 0x18;
  uint32_t pool;
};
struct Recycle {
  static constexpr uint32_t kId = 0x14;
  uint32_t pool;
  uint32_t mode;
};
struct InFlight {
  static constexpr uint32_t kId = 0x15;
  uint32_t pool;
  uint32_t count;
};
/// Hands the host a frame of two null buffers, whose message is `length` bytes (at most 64) of the
/// pattern of `number`.
struct HandOverNothing {
  static constexpr uint32_t kId = 0x16;
  uint32_t number;
  uint32_t length;
};
/// Takes a metadata buffer with a release callback and retains it once, makes a proxy of it, then
/// releases the proxy once and the buffer three times. After each of those four releases the image
/// notes the buffer's retain count and how often the callback has run.
struct Releases {
  static constexpr uint32_t kId = 0x17;
  int32_t retain[4];
  uint32_t callbacks[4];
};

// The media bus, on endpoint 0.

/// Inverts every byte of the buffers and sends the message back to kReportSap.
inline constexpr uint32_t kInvertSap = 0;
/// Keeps the last message for BusReport.
inline constexpr uint32_t kReportSap = 1;

struct BusOpen {
  static constexpr uint32_t kId = 0x20;
  uint32_t endpoint;
  uint32_t in_ring, in_size;
  uint32_t out_ring, out_size;
  uint32_t doorbell;
  int32_t interrupt;
  uint64_t acknowledge;  ///< A bus address.
};
struct BusClose {
  static constexpr uint32_t kId = 0x21;
  uint32_t unused;
};
struct BusState {
  static constexpr uint32_t kId = 0x22;
  uint32_t endpoint;
  uint32_t state;
};
struct BusPing {
  static constexpr uint32_t kId = 0x23;
  uint32_t unused;
};
struct BusMalloc {
  static constexpr uint32_t kId = 0x24;
  uint32_t size;
  uint32_t index, handle, address;
};
struct BusFree {
  static constexpr uint32_t kId = 0x25;
  uint32_t address, index;
};
struct BusBuffer {
  uint32_t address, size, index;
};
/// The payload is the pattern of its length.
struct BusSend {
  static constexpr uint32_t kId = 0x26;
  uint32_t sap;
  uint32_t payload_length;
  BusBuffer buffer;
};
/// What kReportSap has received.
struct BusReport {
  static constexpr uint32_t kId = 0x27;
  uint32_t messages;
  uint32_t payload_length;
  uint32_t payload_is_pattern;
  BusBuffer buffer;
};

}  // namespace loopback
