/*
 * Receives the image's buffer messages and turns the filled ones into stored frames. The lender
 * calls Take for each delivery, which runs Check, then Keep with its copies and the watcher, then
 * books the message and lends the buffers out again. That order matters, because a buffer's
 * contents are only dependable until it is lent again. The reading methods all go through Plane,
 * which chooses between a stored copy and the live buffer.
 */
#include "rig/hosts/camera/frame_host.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "rig/board/failure.h"

namespace rig {
namespace {

// Doubles as the initial value of `plane_bytes_`, so a pool counts as unlent until Lend records a
// size for it.
constexpr uint32_t kUnlent = 0;

}  // namespace

FrameHost::FrameHost(VrnHost& host) : host_(host), lender_(host) {
  lender_.Consume([this](const BufferLender::Delivery& delivery) { Take(delivery); });
}

void FrameHost::Lend(uint32_t channel, Kind kind, uint32_t bytes, size_t count) {
  if (channel >= kChannels) Fail("the frame host has no channel %u", channel);
  const uint32_t pool = HostPool(channel, kind);
  // Bytes and Keep size a plane from this entry, so it is set before any buffer goes out. There is
  // one size per pool: lending again with another size also changes how the earlier buffers are
  // read.
  plane_bytes_[pool] = bytes;
  std::vector<BufferLender::Buffer> buffers;
  const uint32_t planes[] = {bytes};
  for (size_t n = 0; n < count; ++n) buffers.push_back(lender_.Allocate(pool, planes));
  lender_.Lend(buffers);
  lender_.AwaitTaken();
}

// Destroys the stored frames, so pointers and spans into them become invalid. Counting starts over
// as well: AwaitFrames waits for new frames, and the next frames of each channel keep image copies
// again.
void FrameHost::Forget() {
  for (std::vector<Frame>& frames : frames_) frames.clear();
  deliveries_.clear();
}

void FrameHost::AwaitFrames(uint32_t channel, size_t count, Duration timeout) {
  host_.board().RunUntil([&] { return frames_.at(channel).size() >= count; }, timeout,
                         "frames at the host");
}

uint32_t FrameHost::PlaneBytes(uint32_t pool) const {
  return pool < plane_bytes_.size() ? plane_bytes_[pool] : kUnlent;
}

std::span<const std::byte> FrameHost::Bytes(uint32_t channel, Kind kind, uint32_t address) const {
  const uint32_t bytes = PlaneBytes(HostPool(channel, kind));
  if (bytes == kUnlent) Fail("channel %u was lent no buffer of kind %u", channel, uint32_t(kind));
  return host_.memory().Bytes(address, bytes);
}

std::span<const std::byte> FrameHost::Plane(const Frame& frame, Kind kind) const {
  const std::optional<uint32_t>& buffer = frame.Of(kind);
  if (!buffer)
    Fail("a frame of channel %u without a plane of kind %u", frame.channel, uint32_t(kind));
  if (kind == Kind::kMetadata) return frame.host_metadata;
  // The live buffer is recognised by the frame's address, so a copy of the watched frame does not
  // qualify and falls through to its stored planes.
  if (&frame == watched_) return Bytes(frame.channel, kind, *buffer);
  const std::vector<std::byte>& copy = kind == Kind::kRaw ? frame.raw_copy : frame.preview_copy;
  if (copy.empty()) {
    Fail("the plane of kind %u of a frame of channel %u was not kept (KeepImages)", uint32_t(kind),
         frame.channel);
  }
  return copy;
}

q6isp::wire::sCIspMetaDataShared FrameHost::Header(const Frame& frame) const {
  const auto header = base::Load<q6isp::wire::sCIspMetaDataShared>(Plane(frame, Kind::kMetadata));
  if (!header)
    Fail("the host metadata of a frame of channel %u is shorter than its header", frame.channel);
  return *header;
}

uint64_t FrameHost::Stamp(const Frame& frame) const {
  const q6isp::wire::sCIspMetaDataShared header = Header(frame);
  return uint64_t{header.timeCodeHigh} << 32 | header.timeCodeLow;
}

std::span<const std::byte> FrameHost::Section(const Frame& frame, unsigned section) const {
  if (section >= q6isp::wire::kHostMetaDataSectionCount) Fail("there is no section %u", section);
  const uint32_t offset = Header(frame).sectionOffset[section];
  if (offset == 0) return {};
  const std::span<const std::byte> buffer = Plane(frame, Kind::kMetadata);
  const uint32_t size = q6isp::wire::kHostMetaDataSectionSize[section];
  // The offset is tested first so that the subtraction cannot wrap. In a buffer of 1000 bytes, a
  // section of 200 at 900 fails because only 100 bytes remain.
  if (offset > buffer.size() || size > buffer.size() - offset) {
    Fail("section %u of channel %u's host metadata (%u bytes at %u) is outside its %zu bytes",
         section, frame.channel, size, offset, buffer.size());
  }
  return buffer.subspan(offset, size);
}

const FrameHost::Frame* FrameHost::First(uint32_t channel, Kind kind) const {
  for (const Frame& frame : frames_.at(channel)) {
    // The pointer leads into the channel's vector, so a later frame of that channel may invalidate
    // it by making the vector grow.
    if (frame.Of(kind)) return &frame;
  }
  return nullptr;
}

bool FrameHost::Holds(const Frame& frame, Kind kind, std::span<const uint16_t> samples,
                      uint32_t width, uint32_t height) const {
  if (!frame.Of(kind) || height == 0 || samples.size() != size_t{width} * height) return false;
  const size_t line_bytes = size_t{width} * sizeof(uint16_t);
  // Rounds a line up to a multiple of 64 bytes: a width of 1104 gives 2208 bytes of samples and a
  // stride of 2240. The last line needs no padding, so the size test below asks for its samples
  // only.
  const size_t stride = (line_bytes + 63) / 64 * 64;
  const std::span<const std::byte> got = Plane(frame, kind);
  if (got.size() < stride * (height - 1) + line_bytes) return false;
  for (uint32_t row = 0; row < height; ++row) {
    if (std::memcmp(got.data() + row * stride, samples.data() + size_t{row} * width, line_bytes) !=
        0) {
      return false;
    }
  }
  return true;
}

void FrameHost::Save(const std::filesystem::path& folder, const char* name, uint32_t channel,
                     Kind kind, const Frame& frame) const {
  if (!frame.Of(kind) || frame.channel != channel) {
    Fail("the frame has no buffer of kind %u of channel %u to save as %s", uint32_t(kind), channel,
         name);
  }
  const std::span<const std::byte> bytes = Plane(frame, kind);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void FrameHost::Take(const BufferLender::Delivery& delivery) {
  if (delivery.kind == vrn::wire::BufferMessageKind::kFilled) {
    // Check comes first because Keep relies on it: the pin must name an existing channel and the
    // record must have its full length before it is copied.
    Check(delivery);
    Keep(delivery);
  }
  deliveries_.push_back(delivery);
  if (!lend_again_) return;
  std::vector<BufferLender::Buffer> again;
  for (const BufferLender::Returned& buffer : delivery.buffers) {
    // An entry without planes has no buffer to lend. The keeper is asked only while lending again
    // is on, and a buffer it takes stays out of the next lending.
    if (!buffer.planes.empty() && !(keep_ && keep_(delivery, buffer))) again.push_back(buffer);
  }
  if (!again.empty()) lender_.Lend(again);
}

// A filled message as the host's driver accepts it.
void FrameHost::Check(const BufferLender::Delivery& delivery) const {
  const uint32_t channel = delivery.pin / kPinsPerChannel;
  if (delivery.pin % kPinsPerChannel != 0 || channel >= kChannels) {
    Fail("a frame came on pin %u, which no channel delivers on", delivery.pin);
  }
  if (delivery.attached.size() != kRecordBytes) {
    Fail("a frame of channel %u came with %zu bytes of record, not %u", channel,
         delivery.attached.size(), kRecordBytes);
  }
  uint32_t last_slot = 0;
  bool first = true, metadata = false, image = false;
  for (const BufferLender::Returned& buffer : delivery.buffers) {
    if (buffer.planes.empty()) continue;
    // For a pool below the channel's range this unsigned subtraction wraps, but the next test
    // fails the run before the slot is used. On pin 24, channel 3, pool 96 is slot 3.
    const uint32_t slot = buffer.pool - kPoolsPerChannel * channel;
    if (buffer.pool / kPoolsPerChannel != channel) {
      Fail("a frame on pin %u carries a buffer of pool %u, another channel's", delivery.pin,
           buffer.pool);
    }
    // Slots must rise strictly, except that the named slot may repeat: 0, 3, 29, 29 passes, while
    // 3, 1 or 0, 0 fails.
    if (!first && (slot < last_slot || (slot == last_slot && slot != kNamedSlot))) {
      Fail("a frame of channel %u carries pool slot %u after slot %u", channel, slot, last_slot);
    }
    first = false;
    last_slot = slot;
    metadata |= slot == static_cast<uint32_t>(Kind::kMetadata);
    image |= slot != static_cast<uint32_t>(Kind::kMetadata);
  }
  if (metadata && !image) Fail("channel %u sent host metadata without its frame", channel);
}

void FrameHost::Keep(const BufferLender::Delivery& delivery) {
  const uint32_t channel = delivery.pin / kPinsPerChannel;
  std::vector<Frame>& kept = frames_.at(channel);
  Frame frame{.channel = channel, .time = delivery.time};
  std::memcpy(frame.record.data(), delivery.attached.data(), kRecordBytes);
  for (const BufferLender::Returned& buffer : delivery.buffers) {
    if (buffer.planes.empty()) continue;
    // Only the three kinds have a field in the frame. A buffer of another slot, such as the named
    // one, matches no case and is left out, though it still appears in `deliveries_`.
    switch (static_cast<Kind>(buffer.pool - kPoolsPerChannel * channel)) {
      case Kind::kMetadata:
        frame.metadata = buffer.planes[0];
        break;
      case Kind::kPreview:
        frame.preview = buffer.planes[0];
        break;
      case Kind::kRaw:
        frame.raw = buffer.planes[0];
        break;
    }
  }
  const auto copy = [&](const std::optional<uint32_t>& buffer, Kind kind) {
    // A buffer that another lent to a pool the frame host never lent to (the hostile host's) has
    // a size the frame host does not know: the frame is kept without its bytes.
    if (PlaneBytes(HostPool(channel, kind)) == kUnlent) return std::vector<std::byte>{};
    const std::span<const std::byte> bytes = Bytes(channel, kind, *buffer);
    return std::vector<std::byte>(bytes.begin(), bytes.end());
  };
  if (frame.metadata) frame.host_metadata = copy(frame.metadata, Kind::kMetadata);
  // The size is read before this frame is added, so with a setting of 1 only the frame at index 0
  // gets image copies.
  if (kept.size() < kept_images_) {
    if (frame.preview) frame.preview_copy = copy(frame.preview, Kind::kPreview);
    if (frame.raw) frame.raw_copy = copy(frame.raw, Kind::kRaw);
  }
  kept.push_back(std::move(frame));
  if (!watcher_) return;
  // Set only after the frame has been moved into the vector, since Plane compares addresses. The
  // watcher must not call Forget, which would destroy the frame it is holding.
  watched_ = &kept.back();
  watcher_(kept.back());
  watched_ = nullptr;
}

}  // namespace rig
