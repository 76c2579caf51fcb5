// The camera and aopfw on one board: the links' rings in the camera's host memory, which the hub
// sees at its own window, and the doorbells between them (labelled synthetic: the links'
// placement, 16 KiB rings each way, the camera's doorbell registers at 0x01A0_0000 + 4k).
#include "rig/hosts/camera/peer_board.h"

#include <cstring>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

namespace link = spu::camera_link;
using q6isp::wire::AopEndpointCommand;

// Indexed by link number, as places_ and rings_ are; the names only label the snoop's rings.
constexpr const char* kLinkNames[PeerBoard::kLinks] = {"motion", "control", "face-depth"};
constexpr uint32_t kDoorbellStride = sizeof(uint32_t);
/// The hub's motion service on its "tza" endpoint.
constexpr uint32_t kMotionService = 0x10000017;

// Views the bytes of `value` in place, without a copy. A temporary passed here lives until the end
// of the full expression, so the span may be used within that one call but not be kept.
template <typename T>
std::span<const std::byte> BytesOf(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

}  // namespace

// True when every status of the three passes and the fusion step is 0. PlaceLinks runs on past a
// refused step, so this is where a caller learns of it.
bool PeerBoard::Placement::right() const {
  for (unsigned k = 0; k < kLinks; ++k) {
    if (rings[k] != 0 || endpoints[k] != 0 || streaming[k] != 0) return false;
  }
  return fusion == 0;
}

PeerBoard::PeerBoard(Board& board) : PeerBoard(board, Fitting{}) {}

// The members are built in their declared order: the camera comes first, because the client, the
// hub's window and the doorbell lines are made from it. The chips of board 172 exist only when the
// fitting names that board.
PeerBoard::PeerBoard(Board& board, const Fitting& fitting)
    : board_(board),
      camera_(board, "q6isp",
              fitting.board == board172::kPlatformId ? board172::Settings()
                                                     : CameraBoard::DefaultSettings()),
      board172_(fitting.board == board172::kPlatformId ? std::make_unique<Board172>(camera_)
                                                       : nullptr),
      client_(camera_.host()),
      aop_(board),
      hub_window_(board, camera_.memory(), kHubWindow, "the hub's view of host memory"),
      camera_lines_(camera_),
      snoop_(board) {
  // The rings go first: WireDoorbells reads the camera_doorbell addresses that PlaceRings stores
  // in places_.
  PlaceRings(fitting);
  WireDoorbells();
}

// The callback holds `this` and uses the snoop and the camera's lines, which are destroyed before
// aop_. It is taken off here, while they all still exist.
PeerBoard::~PeerBoard() { aop_.peripherals().camera_doorbells().OnWrite(nullptr); }

Board172& PeerBoard::board172() {
  if (board172_ == nullptr) Fail("board %u has no board 172 chips", camera_.board_number());
  return *board172_;
}

// Allocates both rings of each link from the camera's host memory and has the snoop watch them.
// With the default size that is 3 links of 2 rings, 96 KiB in all. The doorbells come to lie at
// 0x01A0_0000, 0x01A0_0004 and 0x01A0_0008.
void PeerBoard::PlaceRings(const Fitting& fitting) {
  for (unsigned k = 0; k < kLinks; ++k) {
    LinkPlace& place = places_[k];
    place.size = fitting.ring_size;
    place.ring_a = memory().Allocate(place.size);
    place.ring_b = memory().Allocate(place.size);
    place.camera_doorbell = kCameraDoorbell + kDoorbellStride * k;
    rings_[k][kToCamera] =
        snoop_.Watch(Format("%s ring A", kLinkNames[k]), memory().Bytes(place.ring_a, place.size));
    rings_[k][kToHub] =
        snoop_.Watch(Format("%s ring B", kLinkNames[k]), memory().Bytes(place.ring_b, place.size));
  }
}

/// The hub's writes to the camera's doorbell page raise line 103; the camera's to its doorbell of
/// link k raise the hub's line 21 + k. The snoop looks before either side is told.
void PeerBoard::WireDoorbells() {
  // The line has to be added before the first ring, since Ring fails on a line it does not know.
  camera_lines_.Add(CameraDoorbellLines::kHubLine, CameraDoorbellLines::kHubClear);
  // Offset and value are ignored: the links share one camera line, and camera_rings tells them
  // apart by register offset.
  aop_.peripherals().camera_doorbells().OnWrite([this](uint64_t, uint64_t) {
    snoop_.Look();
    camera_lines_.Ring(CameraDoorbellLines::kHubLine);
  });
  // In this direction each link has a line of its own: 21, 22 and 23. `k` is captured by value
  // because the listener outlives the loop.
  for (unsigned k = 0; k < kLinks; ++k) {
    hub_doorbells_[k] = std::make_unique<PeerWindowDoorbell>(
        board_, places_[k].camera_doorbell, [this, k](uint32_t) {
          snoop_.Look();
          aop_.coprocessor().wrapper().Raise(kernel::wire::ExternalInterrupt(kHubLine + k));
        });
  }
}

// The camera's ready state is awaited before the hub is booted.
void PeerBoard::Boot() {
  camera_.Boot();
  client_.AwaitReady();
  aop_.Boot();
}

// Goes over all links once per step, so each link has its rings on both sides before the first one
// streams. A status other than 0 is recorded and does not stop the later steps.
PeerBoard::Placement PeerBoard::PlaceLinks() {
  constexpr Link kOrder[] = {Link::kMotion, Link::kControl, Link::kFaceDepth};
  Placement placement;
  for (const Link link : kOrder) placement.rings[Index(link)] = PlaceHubLink(link);
  for (const Link link : kOrder) placement.endpoints[Index(link)] = SetCameraEndpoint(link);
  for (const Link link : kOrder) placement.streaming[Index(link)] = StreamHubLink(link, true);
  // The camera-fusion client of the motion link on: the hub's stabilisation packets begin.
  placement.fusion = SetLinkProperty(link::property::kMotionRate,
                                     BytesOf(link::LinkValue{Index(Link::kMotion), 1}))
                         .status;
  return placement;
}

// Tells the hub where its rings and doorbells are. Ring addresses pass through hub_window_,
// because the hub does not see host memory at the camera's addresses. Outbound is ring A, which
// the hub writes. For link 2 the doorbell is 0x2_2B44_C048 and the interrupt 23.
uint32_t PeerBoard::PlaceHubLink(Link link) {
  const LinkPlace& place = this->place(link);
  const unsigned k = Index(link);
  link::IspRingConfig config{};
  config.link = k;
  config.doorbell_address = kHubDoorbellPage + kHubDoorbellOffset + kDoorbellStride * k;
  config.doorbell_value = kHubDoorbellValue;
  config.outbound_address = hub_window_.AddressOf(place.ring_a);
  config.outbound_size = place.size;
  config.interrupt = kHubLine + k;
  config.inbound_address = hub_window_.AddressOf(place.ring_b);
  config.inbound_size = place.size;
  const uint32_t status = SetLinkProperty(link::property::kRings, BytesOf(config)).status;
  // The hub lays both rings out afresh.
  snoop_.Restart(ring(link, kToCamera));
  snoop_.Restart(ring(link, kToHub));
  return status;
}

// The camera's counterpart of PlaceHubLink: the same two rings, but as plain host addresses and
// with the roles turned round, so that it reads ring A and writes ring B.
uint16_t PeerBoard::SetCameraEndpoint(Link link) {
  const LinkPlace& place = this->place(link);
  AopEndpointCommand command{};
  command.endpoint = Index(link);
  command.rings.read_address = place.ring_a;
  command.rings.read_length = place.size;
  command.rings.write_address = place.ring_b;
  command.rings.write_length = place.size;
  command.rings.notifier_register = place.camera_doorbell;
  command.rings.notifier_value = kCameraDoorbellValue;
  return static_cast<uint16_t>(
      client_.Call(q6isp::wire::CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, command).status);
}

// Switching off leaves the snoop's place in both rings as it is; only switching on restarts it.
uint32_t PeerBoard::StreamHubLink(Link link, bool on) {
  const uint32_t status =
      SetLinkProperty(link::property::kStreaming, BytesOf(link::LinkValue{Index(link), on})).status;
  // Streaming on resets both rings.
  if (on) {
    snoop_.Restart(ring(link, kToCamera));
    snoop_.Restart(ring(link, kToHub));
  }
  return status;
}

RingSnoop::RingId PeerBoard::ring(Link link, Direction direction) const {
  return rings_.at(Index(link)).at(direction);
}

// The offset must match the doorbell address that PlaceHubLink gave the hub: link 1 is counted at
// 0x44.
unsigned PeerBoard::camera_rings(Link link) {
  return aop_.peripherals().camera_doorbells().rings(kHubDoorbellOffset +
                                                     kDoorbellStride * Index(link));
}

AopHost::Reply PeerBoard::SetLinkProperty(uint32_t property, std::span<const std::byte> value) {
  return hub().SetProperty("misc", kLinkControl, property, value);
}

AopHost::Reply PeerBoard::GetLinkProperty(uint32_t property) {
  return hub().GetProperty("misc", kLinkControl, property);
}

AopHost::Reply PeerBoard::LinkCommand(uint16_t command, std::span<const std::byte> input) {
  return hub().Call("misc", kLinkControl, command, input);
}

uint32_t PeerBoard::MotionInterval() {
  const AopHost::Reply reply =
      hub().GetProperty("tza", kMotionService, link::property::kMotionRateRead);
  // An error and a payload too short for the value both give 0, and the size is checked before the
  // load is dereferenced.
  if (reply.status != 0 || reply.payload.size() < sizeof(uint32_t)) return 0;
  return base::Load<uint32_t>(reply.payload).value();
}

// The link number goes in front as a single byte: link 1 with data AA BB sends 01 AA BB. Without
// data the link byte goes alone.
uint32_t PeerBoard::Ping(Link link, std::span<const std::byte> data) {
  std::vector<std::byte> input = {std::byte{static_cast<uint8_t>(Index(link))}};
  input.insert(input.end(), data.begin(), data.end());
  return LinkCommand(link::command::kPing, input).status;
}

std::optional<link::PingRecord> PeerBoard::PingRecord(Link link) {
  const std::byte input[] = {std::byte{static_cast<uint8_t>(Index(link))}};
  const AopHost::Reply reply = LinkCommand(link::command::kPingRecord, input);
  // A refused command and a short reply look the same to the caller: no record.
  if (reply.status != 0 || reply.payload.size() < sizeof(link::PingRecord)) return std::nullopt;
  return *base::Load<link::PingRecord>(reply.payload);
}

// Records that do not decode are left out, so the result can be shorter than the snoop's own list.
// Each time is the one the snoop noted for the record.
std::vector<std::pair<Time, hub::Message>> PeerBoard::Messages(Link link,
                                                               Direction direction) const {
  std::vector<std::pair<Time, hub::Message>> messages;
  for (const RingSnoop::Record* record : snoop_.RecordsOf(ring(link, direction))) {
    if (std::optional<hub::Message> message = hub::Decode(record->payload))
      messages.emplace_back(record->at, std::move(*message));
  }
  return messages;
}

}  // namespace rig
