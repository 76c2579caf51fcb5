#include "rig/fuzz/camera_links.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "q6isp/wire/command.h"
#include "rig/hosts/aop/host_ring.h"
#include "rig/hosts/camera/hub_messages.h"
#include "vrn/wire/ring.h"
#include "zizov/wire/camera_link.h"
#include "zizov/wire/motion_packet.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using spu::camera_link::OISMotionPacket;
namespace link_type = spu::camera_link::type;

/// The camera-to-hub doorbell of link k, as a host address (the camera reaches it in the peer
/// window), and what the camera writes there.
constexpr uint32_t kHubDoorbell = 0x01A0'0000;
constexpr uint32_t kHubDoorbellValue = 0x5A;
/// The hub rings the camera at 0x40 + 4 k of its doorbell page.
constexpr uint64_t kCameraDoorbell = 0x40;
constexpr uint32_t kCameraDoorbellValue = 0x5A;
constexpr uint32_t kKeys[HubPeer::kLinks] = {spu::camera_link::key::kMotion,
                                             spu::camera_link::key::kControl,
                                             spu::camera_link::key::kHalvex};
/// The types that the hub sends, and some that it never does.
constexpr uint16_t kTypes[] = {link_type::kMotionSample,
                               link_type::kPing,
                               link_type::kPingReply,
                               link_type::kScannerState,
                               link_type::kMotionRateSetReply,
                               link_type::kMotionRateGetReply,
                               link_type::kI2cReadReply,
                               link_type::kI2cWriteReply,
                               link_type::kHalvexMessage,
                               1,
                               255};
/// A sample's length byte: whole, without rates, without bias and rates.
constexpr uint8_t kSampleLengths[] = {94, 82, 78};
constexpr size_t kMutatedHead = 64;

float BentFloat(Mutator& m, float value) {
  switch (m.Below(8)) {
    case 0:
      return std::numeric_limits<float>::quiet_NaN();
    case 1:
      return std::numeric_limits<float>::infinity();
    case 2:
      return -std::numeric_limits<float>::infinity();
    case 3:
      return std::bit_cast<float>(static_cast<uint32_t>(m.Interesting(32)));
    default:
      return value;
  }
}

}  // namespace

CameraLinks::CameraLinks(CameraBoard& camera)
    : camera_(camera), client_(camera.host()), doorbells_(camera), hub_(camera, doorbells_) {}

void CameraLinks::Place(camera_records::HostPlaces& places) {
  for (unsigned k = 0; k < HubPeer::kLinks; ++k) {
    Rings& rings = rings_[k];
    if (rings.to_camera == 0) {
      rings.to_camera = camera_.memory().Allocate(kRingSize);
      rings.from_camera = camera_.memory().Allocate(kRingSize);
    }
    const uint32_t doorbell = kHubDoorbell + 4 * k;
    hub_.CreateLink(static_cast<HubPeer::Link>(k), {.to_camera = rings.to_camera,
                                                    .from_camera = rings.from_camera,
                                                    .size = kRingSize,
                                                    .doorbell = doorbell});
    AopEndpointCommand setup{};
    setup.endpoint = k;
    setup.rings = {.read_address = rings.to_camera,
                   .read_length = kRingSize,
                   .write_address = rings.from_camera,
                   .write_length = kRingSize,
                   .notifier_register = doorbell | static_cast<uint32_t>(LinkDoorbells::kPeerMark),
                   .notifier_value = kHubDoorbellValue};
    places.motion[k] = setup.rings;
    const auto answer = client_.Call(CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, setup);
    if (answer.status != Status::kDone)
      Fail("the camera refused endpoint %u of its links: %u, %u bytes", k, unsigned(answer.status),
           answer.length);
  }
}

void CameraLinks::SendBent(Mutator& m) {
  const unsigned k = m.OneIn(2) ? 0 : static_cast<unsigned>(m.Below(HubPeer::kLinks));
  const std::span<std::byte> ring = camera_.memory().Bytes(rings_[k].to_camera, kRingSize);
  if (mending_[k]) return;
  if (m.OneIn(16)) return BendRingHeader(m, ring, k);
  HostRing to_camera(ring);
  const uint32_t key = m.OneIn(8) ? static_cast<uint32_t>(m.MutateWord(kKeys[k], 32)) : kKeys[k];
  const uint32_t tag = m.OneIn(8) ? static_cast<uint32_t>(m.Interesting(32)) : HubPeer::kRecordTag;
  if (to_camera.Write(BentMessage(m), key, 0, tag)) {
    camera_.board().bus().Write32(LinkDoorbells::kCameraPage + kCameraDoorbell + 4 * k,
                                  kCameraDoorbellValue);
  }
}

void CameraLinks::BendRingHeader(Mutator& m, std::span<std::byte> ring, unsigned k) {
  // The ring's size, or either index, as a faulty hub leaves them; the camera is rung.
  static constexpr size_t kWords[] = {offsetof(vrn::wire::RingHeader, data_size),
                                      offsetof(vrn::wire::RingHeader, read_index),
                                      offsetof(vrn::wire::RingHeader, write_index)};
  const size_t at = m.Pick(std::span<const size_t>(kWords));
  uint32_t word = 0;
  std::memcpy(&word, ring.data() + at, sizeof word);
  const uint32_t bent = static_cast<uint32_t>(m.MutateWord(word, 32));
  std::memcpy(ring.data() + at, &bent, sizeof bent);
  camera_.board().bus().Write32(LinkDoorbells::kCameraPage + kCameraDoorbell + 4 * k,
                                kCameraDoorbellValue);
  // The hub mends its word once the camera has been rung; what the camera made of it stays.
  mending_[k] = true;
  camera_.board().After(camera_.board().Jitter(std::chrono::microseconds(200)),
                        [this, ring, at, word, k] {
                          std::memcpy(ring.data() + at, &word, sizeof word);
                          mending_[k] = false;
                        });
}

std::vector<std::byte> CameraLinks::BentMessage(Mutator& m) {
  hub::Message message{.type = m.Pick(std::span<const uint16_t>(kTypes)),
                       .report_class = static_cast<spu::ReportClass>(m.Below(4)),
                       .sequence = sequence_++};
  if (m.OneIn(8)) message.sequence = static_cast<uint16_t>(m.MutateWord(message.sequence, 16));
  if (message.type == link_type::kMotionSample) {
    message.payload = Sample(m);
  } else {
    message.payload.resize(m.Below(64));
    for (std::byte& byte : message.payload) byte = static_cast<std::byte>(m.Below(256));
  }
  std::vector<std::byte> bytes = hub::Encode(message);
  if (m.OneIn(3)) {
    const size_t size = std::min(kMutatedHead, bytes.size());
    std::vector<std::byte> head(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    m.MutateBytes(head, head.size());
    head.resize(size);
    std::ranges::copy(head, bytes.begin());
  }
  if (m.OneIn(8)) bytes.resize(m.Below(bytes.size() + 1));
  return bytes;
}

std::vector<std::byte> CameraLinks::Sample(Mutator& m) {
  OISMotionPacket packet{};
  packet.mode = OISMotionPacket::kModeConverged;
  packet.timestamp = static_cast<uint64_t>(InSeconds(camera_.board().now()) * 1e6);
  const float rest[4] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) {
    packet.attitude[i] = BentFloat(m, rest[i]);
    packet.predicted[i] = BentFloat(m, rest[i]);
  }
  packet.gravity[2] = BentFloat(m, 1.0f);
  packet.acceleration[2] = BentFloat(m, 1.0f);
  packet.flags = OISMotionPacket::kHasAccelerometer;
  packet.accelerometer_time = packet.timestamp;
  const uint8_t length = m.Pick(std::span<const uint8_t>(kSampleLengths));
  packet.length = m.OneIn(4) ? static_cast<uint8_t>(m.Below(256)) : length;
  const auto bytes = base::BytesOf(packet);
  return {bytes.begin(), bytes.begin() + length};
}

}  // namespace rig
