#include "rig/hosts/vrn/buffer_lender.h"

#include <algorithm>

namespace rig {

namespace wire = vrn::wire;
namespace argument = wire::buffer_argument;

BufferLender::BufferLender(VrnHost& host) : host_(host) { Resume(); }

BufferLender::~BufferLender() { Pause(); }

void BufferLender::Pause() { host_.channel(wire::kBuffersToHostChannel).Serve({}); }

void BufferLender::Resume() {
  host_.channel(wire::kBuffersToHostChannel).Serve(std::bind_front(&BufferLender::Receive, this));
}

BufferLender::Buffer BufferLender::Allocate(uint32_t pool, std::span<const uint32_t> plane_sizes) {
  Buffer buffer{.pool = pool, .tag = next_tag_++};
  for (const uint32_t size : plane_sizes) buffer.planes.push_back(host_.memory().Allocate(size));
  return buffer;
}

void BufferLender::Book(const Buffer& buffer) {
  if (!lent_.emplace(buffer.tag, buffer).second) Fail("buffer %#lx is lent already", buffer.tag);
}

void BufferLender::LendInSlot(const Buffer& buffer) {
  const auto tag = static_cast<uint32_t>(buffer.tag);
  Book({buffer.pool, tag, {buffer.planes.at(0)}});
  Send({buffer.planes[0], tag, buffer.pool}, 0);
}

void BufferLender::Lend(std::span<const Buffer> buffers) {
  while (!buffers.empty()) {
    const auto batch = buffers.first(std::min(buffers.size(), wire::kMaxBuffersPerMessage));
    buffers = buffers.subspan(batch.size());

    wire::BufferMessage message{.kind = wire::BufferMessageKind::kUnused};
    for (const Buffer& buffer : batch) {
      if (!buffer.planes.empty()) Book(buffer);
      wire::vrnInterProcBuffDescr& descriptor = message.body.descriptors[message.body.count++];
      descriptor.pool_index = buffer.pool;
      descriptor.tag = buffer.tag;
      for (const uint32_t plane : buffer.planes) {
        descriptor.plane_address[descriptor.plane_count++] = plane;
      }
    }
    SendMessage(message, sizeof(message));
  }
}

void BufferLender::SendMessage(const wire::BufferMessage& message, uint32_t length) {
  const uint32_t address = host_.memory().Allocate(sizeof(message));
  host_.memory().Write(address, message);
  Send({address, length, argument::kMessage}, address);
}

void BufferLender::Send(const Slot& request, uint32_t expected_address) {
  const auto check = [&memory = host_.memory(), expected_address](const Slot& answer) {
    if (answer != Slot{expected_address, 0, argument::kAnswer}) {
      Fail("lent buffers were answered with %#x, %#x, %#x", answer.address, answer.length,
           answer.argument);
    }
    memory.Free(expected_address);
  };
  host_.channel(wire::kBuffersToTargetChannel).Send(request, check);
}

void BufferLender::AwaitTaken() {
  const HostChannel& channel = host_.channel(wire::kBuffersToTargetChannel);
  host_.board().RunUntil([&] { return channel.idle(); }, VrnHost::kDefaultTimeout,
                         "the image to take the lent buffers");
}

BufferLender::Delivery BufferLender::Next(Duration timeout) {
  host_.board().RunUntil([this] { return waiting() != 0; }, timeout, "buffers from the image");
  Delivery delivery = std::move(deliveries_.front());
  deliveries_.pop_front();
  return delivery;
}

Slot BufferLender::Receive(const Slot& slot) {
  const auto message = host_.memory().Read<wire::BufferMessage>(slot.address);
  const bool unused = message.kind == wire::BufferMessageKind::kUnused;
  const uint32_t flags = argument::kMessage | (unused ? argument::kUnused : 0);
  const uint32_t attached_length = unused ? 0 : message.body.attached_length;
  if (slot.length != sizeof(message) || (slot.argument & ~argument::kIndexMask) != flags ||
      message.body.count > wire::kMaxBuffersPerMessage ||
      attached_length > wire::kMaxAttachedBytes) {
    Fail("the buffer message at %#x is malformed", slot.address);
  }

  Delivery delivery{.kind = message.kind,
                    .pin = slot.argument & argument::kIndexMask,
                    .attached = {message.body.attached, message.body.attached + attached_length},
                    .time = host_.board().now()};
  for (uint32_t i = 0; i < message.body.count; ++i) {
    delivery.buffers.push_back(Settle(message.body.descriptors[i]));
  }
  if (consumer_) {
    consumer_(delivery);
  } else {
    deliveries_.push_back(std::move(delivery));
  }
  return {.address = slot.address};
}

void BufferLender::Name(std::span<const Buffer> buffers) {
  for (const Buffer& buffer : buffers) named_.emplace(buffer.tag, buffer);
}

namespace {

/// Whether `descriptor` gives `buffer` back as it was booked: in its pool, with its planes (or
/// the first of them, the rest 0).
bool AsBooked(const wire::vrnInterProcBuffDescr& descriptor, const BufferLender::Buffer& buffer) {
  if (descriptor.pool_index != buffer.pool || descriptor.plane_count > wire::kMaxPlanes)
    return false;
  for (uint32_t plane = 0; plane < descriptor.plane_count; ++plane) {
    const uint32_t address = plane < buffer.planes.size() ? buffer.planes[plane] : 0;
    if (descriptor.plane_address[plane] != address) return false;
  }
  return true;
}

}  // namespace

BufferLender::Returned BufferLender::Settle(const wire::vrnInterProcBuffDescr& descriptor) {
  if (descriptor.plane_count == 0) return {};
  const uint64_t tag = descriptor.tag;
  std::optional<Buffer> booked;
  if (const auto lent = lent_.find(tag);
      lent != lent_.end() && AsBooked(descriptor, lent->second)) {
    booked = lent->second;
    lent_.erase(lent);
  } else {
    // A named buffer comes back with as many of its planes as the image took.
    const auto [first, last] = named_.equal_range(tag);
    const auto named = std::find_if(
        first, last, [&](const auto& entry) { return AsBooked(descriptor, entry.second); });
    if (named != last) {
      booked = named->second;
      booked->planes.resize(std::min<size_t>(booked->planes.size(), descriptor.plane_count));
      named_.erase(named);
    } else if (lent_.contains(tag)) {
      Fail("buffer %#lx came back otherwise than it was lent", tag);
    } else if (first != last) {
      Fail("buffer %#lx came back otherwise than it was named", tag);
    } else {
      Fail("the image returned buffer %#lx, which it does not hold", tag);
    }
  }

  Returned returned{*std::move(booked)};
  for (uint32_t plane = 0; plane < descriptor.plane_count; ++plane) {
    returned.payloads.push_back(descriptor.plane_word[plane] & wire::plane_word::kPayloadMask);
    returned.cleaned |= (descriptor.plane_word[plane] & wire::plane_word::kCleaned) != 0;
  }
  return returned;
}

}  // namespace rig
