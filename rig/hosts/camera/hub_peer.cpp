/*
 * Plays the hub's end of the camera links on the board's clock. An outgoing message is encoded,
 * written into the link's ring A and announced by a write to the camera's doorbell page, which is
 * left out when the ring had no room. When the camera rings a link's doorbell, ring B is read
 * until it is empty, each message is logged, and requests go on to the answer methods, which work
 * out the reply at once and send it from a board timer. CreateLink has to come before anything is
 * written on a link. The timers and the doorbell listener hold a pointer to this object, so it has
 * to outlive their calls.
 */
#include "rig/hosts/camera/hub_peer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/wire.h"
#include "rig/board/failure.h"
#include "rig/hosts/camera/camera_board.h"
#include "zizov/wire/motion_packet.h"

namespace rig {
namespace {

using spu::ReportClass;
namespace link_type = spu::camera_link::type;

// LinkDoorbells takes a write anywhere in its page and ignores the value, so neither number
// changes what the rig does.
constexpr uint64_t kCameraDoorbellOffset = 0x40;
constexpr uint32_t kCameraDoorbellValue = 0x5A;
// CreateLink refuses a ring of this size or less, since no byte would be left for records.
constexpr size_t kRingHeader = 192;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
/// The format-6 ring's message type of a motion sample.
constexpr uint8_t kLegacyMotionType = 200;

// Copies the object as it lies in memory, so integers are passed as base::Le to fix their byte
// order.
template <typename T>
void Append(std::vector<std::byte>& bytes, const T& value) {
  const auto* from = reinterpret_cast<const std::byte*>(&value);
  bytes.insert(bytes.end(), from, from + sizeof value);
}

// A field that would run past the end reads as zero: in an 11-byte payload the register at bytes
// 10-11 comes out as 0.
template <typename T>
T Take(std::span<const std::byte> bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The status word that every reply built here starts with; what else a reply carries is appended
// behind it.
std::vector<std::byte> Status(int32_t status) {
  std::vector<std::byte> payload;
  Append(payload, base::Le<int32_t>(status));
  return payload;
}

/// The I2C request's fields after its leading word (`sAopIspI2CMsg`).
struct I2cRequest {
  uint8_t bus, address;
  uint16_t reg;
  uint8_t count;
  // A view into the request's payload, valid only while that message lives.
  std::span<const std::byte> data;
};
// Offsets from the start of the payload, with no padding between the fields: the two-byte register
// at 10 puts the count at 12 and the data at 13.
constexpr size_t kI2cBus = 8, kI2cAddress = 9, kI2cRegister = 10, kI2cCount = 12, kI2cData = 13;

I2cRequest I2cOf(std::span<const std::byte> payload) {
  I2cRequest request{.bus = Take<uint8_t>(payload, kI2cBus),
                     .address = Take<uint8_t>(payload, kI2cAddress),
                     .reg = Take<base::Le<uint16_t>>(payload, kI2cRegister),
                     .count = Take<uint8_t>(payload, kI2cCount)};
  // A subspan that starts past the end is undefined, so a payload of 13 bytes or less leaves the
  // data empty.
  if (payload.size() > kI2cData) request.data = payload.subspan(kI2cData);
  return request;
}

}  // namespace

HubPeer::HubPeer(CameraBoard& camera, LinkDoorbells& doorbells)
    : camera_(camera), board_(camera.board()), doorbells_(doorbells) {
  // The address alone tells which link was rung. Links not yet created are passed over, because
  // their zeroed place would match a doorbell at address 0. LinkDoorbells keeps one listener, so a
  // second peer on the same doorbells would replace this one.
  doorbells_.OnHubDoorbell([this](uint32_t address, uint32_t) {
    for (unsigned link = 0; link < kLinks; ++link) {
      if (links_[link].created && links_[link].place.doorbell == address) {
        ReadFromCamera(static_cast<Link>(link));
      }
    }
  });
}

uint32_t HubPeer::KeyOf(Link link) {
  switch (link) {
    case Link::kMotion:
      return spu::camera_link::key::kMotion;
    case Link::kControl:
      return spu::camera_link::key::kControl;
    case Link::kFaceDepth:
      return spu::camera_link::key::kHalvex;
  }
  // Reached only by a value outside the enumerators above, such as a number cast to Link.
  Fail("no camera link %u", static_cast<unsigned>(link));
}

void HubPeer::CreateLink(Link link, const LinkPlace& place) {
  if (place.size <= kRingHeader) Fail("camera link rings of %u bytes", place.size);
  LinkState& s = state(link);
  s.place = place;
  s.to_camera = HostRing(camera_.memory().Bytes(place.to_camera, place.size));
  s.from_camera = HostRing(camera_.memory().Bytes(place.from_camera, place.size));
  s.to_camera.Create(place.format);
  s.from_camera.Create(place.format);
  // Set once both rings are laid out and before the doorbell goes on the bus, so the listener
  // can't read a half-made link.
  s.created = true;
  doorbells_.AddHubDoorbell(place.doorbell);
}

// Leaves the ringing to its callers, so that SendMotionSample can put two messages behind one
// doorbell.
bool HubPeer::Put(Link link, std::span<const std::byte> bytes) {
  LinkState& s = state(link);
  if (!s.created) Fail("the hub wrote on camera link %u before it was laid out", unsigned(link));
  return s.to_camera.Write(bytes, KeyOf(link), 0, kRecordTag);
}

void HubPeer::RingCamera() {
  board_.bus().Write32(LinkDoorbells::kCameraPage + kCameraDoorbellOffset, kCameraDoorbellValue);
}

void HubPeer::Send(Link link, const hub::Message& message) {
  std::vector<std::byte> bytes = hub::Encode(message);
  if (message.report_class == ReportClass::kReply && bend_reply_) {
    // The hook is cleared before it runs, so a bend that installs the next one keeps it. It is
    // used up even if the ring then has no room.
    std::exchange(bend_reply_, nullptr)(bytes);
  }
  if (Put(link, bytes)) RingCamera();
}

// Motion samples.

void HubPeer::SendMotion(const MotionWorld& world, Duration period) {
  // Only the pointer is kept, so the world has to live for as long as samples are being sent.
  motion_world_ = &world;
  motion_period_ = period;
  board_.After(period, [this] { MotionTick(); });
}

void HubPeer::MotionTick() {
  // StopMotion only zeroes the period; the tick already waiting still comes, ends here and
  // schedules no other.
  if (motion_period_ == Duration::zero() || motion_world_ == nullptr) return;
  // The whole pause is taken at the next tick, which sends nothing. With a period of 5 ms and
  // ticks at 5 and 10 ms, a pause of 20 ms set at 7 ms moves the sample due at 10 to 30 ms, and
  // the next follows at 35. A pause added during the wait is taken when it ends.
  if (pause_ > Duration::zero()) {
    const Duration wait = pause_;
    pause_ = Duration::zero();
    board_.After(wait, [this] { MotionTick(); });
    return;
  }
  SendMotionSample(*motion_world_);
  board_.After(motion_period_, [this] { MotionTick(); });
}

void HubPeer::SendMotionSample(const MotionWorld& world) {
  const bool corrupt = std::exchange(corrupt_next_, false);
  // The bad copy carries the same sequence number as the intact one, because the number moves on
  // only after both.
  if (corrupt) static_cast<void>(Put(Link::kMotion, MotionMessage(world, true)));
  const bool put = Put(Link::kMotion, MotionMessage(world, false));
  const bool legacy = state(Link::kMotion).place.format == kLegacyFormat;
  // The cast gives the wrap of each format: 255 is followed by 0 on format 6, 65535 by 0 on format
  // 7. The number moves on even when the ring was full, so a lost sample shows as a gap.
  motion_sequence_ = legacy ? static_cast<uint8_t>(motion_sequence_ + 1)
                            : static_cast<uint16_t>(motion_sequence_ + 1);
  motion_sent_.push_back(board_.now());
  // The bad copy may have gone in where the intact one found no room, so the camera is rung in
  // that case too.
  if (put || corrupt) RingCamera();
}

std::vector<std::byte> HubPeer::MotionMessage(const MotionWorld& world, bool corrupt) {
  const MotionWorld::Truth truth = world.At(board_.now());
  spu::camera_link::OISMotionPacket packet{};
  packet.mode = spu::camera_link::OISMotionPacket::kModeConverged;
  // Board time in microseconds, the fraction dropped: 2.5 s gives 2500000.
  packet.timestamp = static_cast<uint64_t>(InSeconds(board_.now()) * 1e6);
  const auto& q = truth.attitude;  // w, x, y, z
  // The world puts w first and the packet puts it last, so no rotation, (1, 0, 0, 0), goes out as
  // (0, 0, 0, 1). The predicted attitude is the present one.
  const float attitude[4] = {static_cast<float>(q[1]), static_cast<float>(q[2]),
                             static_cast<float>(q[3]), static_cast<float>(q[0])};
  for (int i = 0; i < 4; ++i) {
    packet.attitude[i] = attitude[i];
    packet.predicted[i] = attitude[i];
  }
  for (int i = 0; i < 3; ++i) {
    packet.gravity[i] = static_cast<float>(truth.specific_force[i]);
    packet.acceleration[i] = static_cast<float>(truth.specific_force[i]);
    // The world's rates are in degrees and the packet's in radians: 90 becomes about 1.571.
    packet.rate[i] = static_cast<float>(truth.rate[i] * kRadiansPerDegree);
  }
  packet.flags = spu::camera_link::OISMotionPacket::kHasAccelerometer;
  packet.accelerometer_time = packet.timestamp;
  packet.length = sample_length_;
  // A shorter length cuts the packet's tail off, so 82 sends its first 82 bytes. The minimum keeps
  // a length above the packet's size from reading past it; the length field still says what was
  // set.
  const std::span<const std::byte> sample(reinterpret_cast<const std::byte*>(&packet),
                                          std::min<size_t>(sample_length_, sizeof packet));
  std::vector<std::byte> bytes;
  if (state(Link::kMotion).place.format == kLegacyFormat) {
    bytes = hub::EncodeLegacy(kLegacyMotionType, static_cast<uint8_t>(motion_sequence_), sample);
  } else {
    bytes = hub::Encode({.type = link_type::kMotionSample,
                         .report_class = ReportClass::kData,
                         .sequence = motion_sequence_,
                         .payload = {sample.begin(), sample.end()}});
  }
  // Flipping all eight bits changes whatever byte stands there, 0x3C to 0xC3 for one, so the copy
  // can't equal the intact message.
  if (corrupt) bytes.back() ^= std::byte{0xFF};
  return bytes;
}

// What the camera writes.

void HubPeer::ReadFromCamera(Link link) {
  LinkState& s = state(link);
  // One doorbell may stand for several records, so reading goes on until the ring has none left.
  while (const std::optional<HostRing::Record> record = s.from_camera.Read()) {
    const std::optional<hub::Message> message = hub::Decode(record->payload);
    if (!message) {
      Fail("the camera wrote a message of %zu bytes on link %u, shorter than its header says",
           record->payload.size(), static_cast<unsigned>(link));
    }
    log_.push_back({.at = board_.now(),
                    .link = link,
                    .key = record->key,
                    .length = static_cast<uint32_t>(record->payload.size()),
                    .message = *message});
    // Data and replies are only logged. A request is in the log before it is answered, so it shows
    // there even if no reply follows.
    if (message->report_class == ReportClass::kRequest) Answer(link, *message);
  }
}

void HubPeer::Answer(Link link, const hub::Message& request) {
  switch (request.type) {
    case link_type::kMotionRateSet:
    case link_type::kMotionRateGet:
      return AnswerRateRequest(request);
    case link_type::kI2cRead:
    case link_type::kI2cWrite:
      // Only the control link takes these two types as I2C; on the other links they draw from the
      // queue that AnswerHalvex fills.
      if (link == Link::kControl) return AnswerI2c(link, request);
      return AnswerHalvexRequest(request);
    default:
      // Four types in a row count as commands, kHalvexCommand + 0 to + 3, and only on this link.
      if (link == Link::kFaceDepth && request.type >= link_type::kHalvexCommand &&
          request.type < link_type::kHalvexCommand + 4) {
        return AnswerHalvexRequest(request);
      }
      return;  // Nothing the hub answers: the camera's time-out shows it.
  }
}

// Answers queue up and are used in the order given, one for each request, whether it sets or gets
// the rate.
void HubPeer::AnswerRate(int32_t status, std::optional<uint16_t> sequence, Duration delay) {
  rate_answers_.push_back({status, sequence, delay, std::nullopt});
}

void HubPeer::AnswerRateRequest(const hub::Message& request) {
  constexpr size_t kRateWord = 8;
  const bool set = request.type == link_type::kMotionRateSet;
  // The new rate is kept even when no answer is queued and the camera gets no reply.
  if (set) motion_rate_ = Take<base::Le<uint32_t>>(request.payload, kRateWord);
  if (rate_answers_.empty()) return;
  // Copied, because pop_front destroys the queue's own element.
  const PendingAnswer answer = rate_answers_.front();
  rate_answers_.pop_front();
  hub::Message reply{.type = static_cast<uint16_t>(request.type | spu::report_type::kReplyBit),
                     .report_class = ReportClass::kReply,
                     .sequence = answer.sequence.value_or(request.sequence),
                     .payload = Status(answer.status)};
  // The rate is read now and not when the delay ends, so a set that arrives in between doesn't
  // change this reply.
  if (!set) Append(reply.payload, base::Le<uint32_t>(motion_rate_));
  board_.After(answer.delay, [this, reply] { Send(Link::kMotion, reply); });
}

std::map<uint16_t, uint8_t>& HubPeer::I2cRegisters(uint8_t bus, uint8_t address) {
  // Bus and address share one key: bus 1, address 0x50 is 0x150. A device comes into being empty
  // when first named, and the reference stays good as others are added.
  return i2c_devices_[uint32_t{bus} << 8 | address];
}

// Unlike the rate requests, these need no queued answer: each gets status 0. Registers are read or
// written at once and only the reply waits.
void HubPeer::AnswerI2c(Link link, const hub::Message& request) {
  const I2cRequest i2c = I2cOf(request.payload);
  std::map<uint16_t, uint8_t>& registers = I2cRegisters(i2c.bus, i2c.address);
  hub::Message reply{.type = static_cast<uint16_t>(request.type | spu::report_type::kReplyBit),
                     .report_class = ReportClass::kReply,
                     .sequence = request.sequence,
                     .payload = Status(0)};
  for (uint16_t n = 0; n < i2c.count; ++n) {
    // Register numbers wrap, so a read of two from 0xFFFF takes 0xFFFF and then 0.
    const uint16_t reg = static_cast<uint16_t>(i2c.reg + n);
    if (request.type == link_type::kI2cRead) {
      reply.payload.push_back(std::byte{registers[reg]});
    } else if (n < i2c.data.size()) {
      registers[reg] = std::to_integer<uint8_t>(i2c.data[n]);
    }
  }
  // Taking the delay puts the 1 ms back for the reply after this one.
  const Duration delay = std::exchange(i2c_delay_, std::chrono::milliseconds(1));
  board_.After(delay, [this, link, reply] { Send(link, reply); });
}

void HubPeer::AnswerHalvex(int32_t status, Duration delay,
                           std::optional<spu::camera_link::ScannerState> state) {
  halvex_answers_.push_back({status, std::nullopt, delay, state});
}

// Without a queued answer the request goes unanswered. The reply always carries the request's own
// sequence.
void HubPeer::AnswerHalvexRequest(const hub::Message& request) {
  if (halvex_answers_.empty()) return;
  const PendingAnswer answer = halvex_answers_.front();
  halvex_answers_.pop_front();
  hub::Message reply{.type = static_cast<uint16_t>(request.type | spu::report_type::kReplyBit),
                     .report_class = ReportClass::kReply,
                     .sequence = request.sequence,
                     .payload = Status(answer.status)};
  if (reply.type == link_type::kHalvexSubscribeDetectionReply) {
    // The state is picked when the request comes, so a later Brevant doesn't alter a reply that is
    // still waiting.
    Append(reply.payload, answer.state.value_or(scanner_));
  }
  board_.After(answer.delay, [this, reply] { Send(Link::kFaceDepth, reply); });
}

void HubPeer::Brevant(const spu::camera_link::ScannerState& state) {
  scanner_ = state;
  hub::Message message{.type = link_type::kScannerState, .report_class = ReportClass::kData};
  Append(message.payload, state);
  Send(Link::kFaceDepth, message);
}

// Goes round the encoder and the bend hook, so a bend set for the next reply stays set.
void HubPeer::SendBytes(Link link, std::span<const std::byte> bytes) {
  if (Put(link, bytes)) RingCamera();
}

std::span<std::byte> HubPeer::RingBytes(Link link, bool to_camera) {
  LinkState& s = state(link);
  return to_camera ? s.to_camera.bytes() : s.from_camera.bytes();
}

void HubPeer::Ping(Link link, std::span<const std::byte> data) {
  Send(link, {.type = link_type::kPing,
              .report_class = ReportClass::kRequest,
              .payload = {data.begin(), data.end()}});
}

}  // namespace rig
