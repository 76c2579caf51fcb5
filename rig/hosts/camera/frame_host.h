// The host's camera driver as far as frames go. It lends a streaming channel's pools their
// buffers (host metadata, preview and sensor raw, eight of each by default), takes over "BUF_T2H",
// checks every message of the image's there as the driver would, keeps each frame it delivers and
// lends each returned buffer again, so that a stream never runs dry.
//
// A filled message must come on pin 8 x channel with the 40-byte frame record attached, carry only
// buffers of that channel's pools, in pool-slot order, and never a host-metadata buffer without an
// image beside it: anything else fails the run. The host memory that commands name comes back in
// one pool, slot 29, which a frame may carry more than once (a reprocessed frame's raw and
// metadata). Messages of unused buffers (a stop's return) are booked and lent again like the rest
// unless lending again is off.
//
// A lent buffer is filled again soon after its return, so a frame is read at its delivery: its host
// metadata is copied then, its image planes only for the first frames of a channel (they are
// megabytes each). A judge of every frame's images watches the deliveries (`Watch`): while it runs,
// the planes of the frame it is given are the delivered ones.
//
// Host pool of a channel's slot s: 31 x channel + s; slot 0 "BPMeta", 1 "Preview", 3 "SensorRaw".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "q6isp/wire/host_metadata.h"
#include "rig/hosts/vrn/buffer_lender.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class FrameHost {
 public:
  /// The host pool kinds, which are also the channel's pool slots.
  enum class Kind : uint32_t { kMetadata = 0, kPreview = 1, kRaw = 3 };
  static constexpr uint32_t kPoolsPerChannel = 31;
  /// The slot of the image's pool of host memory that commands name ("BPDummy").
  static constexpr uint32_t kNamedSlot = 29;
  static constexpr size_t kBuffersPerKind = 8;
  static constexpr uint32_t kPinsPerChannel = 8;
  /// The frame record that travels with every filled message.
  static constexpr uint32_t kRecordBytes = 40;

  /// One filled message: a frame at the host.
  struct Frame {
    uint32_t channel;
    Time time;  ///< Its arrival.
    /// The buffers it carries, by kind; the host address of the first plane, or none.
    std::optional<uint32_t> metadata, preview, raw;
    std::array<std::byte, kRecordBytes> record{};
    /// The host-metadata plane as delivered; empty without one.
    std::vector<std::byte> host_metadata;
    /// The preview and raw planes as delivered, for the first frames of the channel only.
    std::vector<std::byte> preview_copy, raw_copy;

    const std::optional<uint32_t>& Of(Kind kind) const {
      return kind == Kind::kMetadata ? metadata : kind == Kind::kPreview ? preview : raw;
    }
  };

  static constexpr uint32_t HostPool(uint32_t channel, Kind kind) {
    return kPoolsPerChannel * channel + static_cast<uint32_t>(kind);
  }

  /// Takes over "BUF_T2H" of a host whose channels exist.
  explicit FrameHost(VrnHost& host);
  FrameHost(const FrameHost&) = delete;
  FrameHost& operator=(const FrameHost&) = delete;

  /// Lends `count` buffers of one plane of `bytes` to `channel`'s pool of `kind`, and waits until
  /// the image has taken them.
  void Lend(uint32_t channel, Kind kind, uint32_t bytes, size_t count = kBuffersPerKind);
  /// Whether returned buffers are lent again (on from the start).
  void LendAgain(bool on) { lend_again_ = on; }
  /// Returned buffers that `keep` takes (given the message that brought them) are not lent again.
  using Keeper =
      std::function<bool(const BufferLender::Delivery&, const BufferLender::Returned& buffer)>;
  void KeepReturned(Keeper keep) { keep_ = std::move(keep); }
  /// How many of each channel's first frames keep copies of their image planes (1 by default).
  void KeepImages(size_t frames) { kept_images_ = frames; }
  /// Calls `watcher` at each filled message, once it is booked as the channel's newest frame and
  /// before its buffers are lent again.
  void Watch(std::function<void(const Frame&)> watcher) { watcher_ = std::move(watcher); }

  /// Forgets the frames and messages kept so far, as a long run does once it has judged them.
  void Forget();

  /// Every filled message of `channel`'s, oldest first.
  const std::vector<Frame>& frames(uint32_t channel) const { return frames_.at(channel); }
  /// Waits until `channel` has delivered `count` frames in all.
  void AwaitFrames(uint32_t channel, size_t count, Duration timeout);
  /// Every message on "BUF_T2H", filled or not, oldest first.
  const std::vector<BufferLender::Delivery>& deliveries() const { return deliveries_; }
  /// Buffers that the image holds now.
  size_t outstanding() const { return lender_.outstanding(); }
  BufferLender& lender() { return lender_; }

  /// The bytes of a buffer of `kind` lent to `channel` (its whole plane), at host address
  /// `address`, as they are now.
  std::span<const std::byte> Bytes(uint32_t channel, Kind kind, uint32_t address) const;
  /// The plane of `kind` of `frame` as delivered: the copy, or the buffer itself while `frame` is
  /// being watched. Fails the run for a plane the frame lacks or whose copy was not kept.
  std::span<const std::byte> Plane(const Frame& frame, Kind kind) const;
  /// The ISP time code of the frame's start, as its host metadata holds it (bytes 4 and 8).
  uint64_t Stamp(const Frame& frame) const;
  /// The frame's host-metadata header, as the host reads it.
  q6isp::wire::sCIspMetaDataShared Header(const Frame& frame) const;
  /// Section `section` of the frame's host metadata, where the directory places it, of the
  /// section's size; empty for a disabled section. Fails the run for one outside the buffer.
  std::span<const std::byte> Section(const Frame& frame, unsigned section) const;
  /// Whether the plane of `kind` of `frame`, as `Plane` gives it, holds `samples` (`width` x
  /// `height`, tightly packed) as 16-bit words, lines RU64(2 x width) bytes apart.
  bool Holds(const Frame& frame, Kind kind, std::span<const uint16_t> samples, uint32_t width,
             uint32_t height) const;
  /// The first delivered frame of `channel` that carries `kind`; null for none yet.
  const Frame* First(uint32_t channel, Kind kind) const;

  /// Writes `name` into `folder`: the plane of `kind` of `frame` of `channel`, byte for byte as
  /// delivered (its copy, see `KeepImages`).
  void Save(const std::filesystem::path& folder, const char* name, uint32_t channel, Kind kind,
            const Frame& frame) const;

 private:
  static constexpr uint32_t kChannels = 6;

  void Take(const BufferLender::Delivery& delivery);
  void Check(const BufferLender::Delivery& delivery) const;
  void Keep(const BufferLender::Delivery& delivery);
  uint32_t PlaneBytes(uint32_t pool) const;

  VrnHost& host_;
  BufferLender lender_;
  bool lend_again_ = true;
  Keeper keep_;
  size_t kept_images_ = 1;
  std::function<void(const Frame&)> watcher_;
  /// The frame being watched, whose buffers are still as delivered.
  const Frame* watched_ = nullptr;
  /// The plane size of each host pool that was lent to, 0 for none.
  std::array<uint32_t, kPoolsPerChannel * kChannels> plane_bytes_{};
  std::array<std::vector<Frame>, kChannels> frames_;
  std::vector<BufferLender::Delivery> deliveries_;
};

}  // namespace rig
