/*
 * Carries doorbells both ways between the camera and its peers. Towards the camera, Ring raises an
 * interrupt level that stays up until the camera writes the matching clear value. Towards a peer,
 * a write to a small bus device is counted and handed to a listener. Both classes register
 * themselves with the board's objects and withdraw in their destructors, so the camera and the
 * board must outlive them.
 */
#include "rig/hosts/camera/peer_doorbells.h"

#include <string>

#include "rig/board/failure.h"
#include "vrn/bsp/wire/memory_map.h"

namespace rig {
namespace {

/// The peer window's mark on a host address, and the window's bounds.
constexpr uint64_t kPeerMark = 0xF000'0000;
// The end is exclusive: the last doorbell that fits starts at 0xFFEF_FFFC.
constexpr uint64_t kPeerFirst = 0xF100'0000, kPeerEnd = 0xFFF0'0000;
constexpr uint64_t kDoorbellSize = sizeof(uint32_t);

std::string DoorbellName(uint32_t host_address) {
  return Format("peer doorbell at host address 0x%08x", host_address);
}

}  // namespace

CameraDoorbellLines::CameraDoorbellLines(CameraBoard& camera) : camera_(camera) {
  // The hook takes an offset from the controller's base, hence the subtraction. The whole written
  // value is compared, so 128 lowers the line that was added with 128.
  camera_.processor().interrupts().OnWrite(kClearWord - bsp::wire::kInterruptControllerBase,
                                           [this](uint32_t value) {
                                             for (const auto& entry : entries_) {
                                               if (value == entry->clear_value)
                                                 entry->level.Set(false);
                                             }
                                           });
}

CameraDoorbellLines::~CameraDoorbellLines() {
  camera_.processor().interrupts().OnWrite(kClearWord - bsp::wire::kInterruptControllerBase,
                                           nullptr);
}

void CameraDoorbellLines::Add(int line, uint32_t clear_value) {
  // A second Add for a line changes nothing; the first clear value stays.
  if (TryFind(line) != nullptr) return;
  // Each entry has its own allocation, so the level given to Connect keeps its address when the
  // vector grows.
  entries_.push_back(std::make_unique<Entry>(Entry{.line = line, .clear_value = clear_value}));
  camera_.processor().interrupts().Connect(line, entries_.back()->level);
}

void CameraDoorbellLines::Ring(int line) {
  Entry& entry = Find(line);
  // Rings on a line that is already up still count: two before a clear make 2 rings but one raised
  // level.
  ++entry.rings;
  entry.level.Set(true);
}

// A line that was not added reads as down here and as 0 in rings(), whereas Ring fails on it.
bool CameraDoorbellLines::level(int line) const {
  const Entry* entry = TryFind(line);
  return entry != nullptr && entry->level.level();
}

unsigned CameraDoorbellLines::rings(int line) const {
  const Entry* entry = TryFind(line);
  return entry != nullptr ? entry->rings : 0;
}

CameraDoorbellLines::Entry& CameraDoorbellLines::Find(int line) {
  for (const auto& entry : entries_) {
    if (entry->line == line) return *entry;
  }
  Fail("a peer rang camera line %d, which no doorbell drives", line);
}

const CameraDoorbellLines::Entry* CameraDoorbellLines::TryFind(int line) const {
  for (const auto& entry : entries_) {
    if (entry->line == line) return entry.get();
  }
  return nullptr;
}

PeerWindowDoorbell::PeerWindowDoorbell(Board& board, uint32_t host_address, Listener listener)
    : board_(board),
      host_address_(host_address),
      name_(DoorbellName(host_address)),
      listener_(std::move(listener)) {
  // Host address 0x01A0_0004 becomes 0xF1A0_0004 in the window.
  const uint64_t address = uint64_t{host_address} | kPeerMark;
  if (address < kPeerFirst || address + kDoorbellSize > kPeerEnd)
    Fail("a peer doorbell at host address 0x%08x lies outside the peer window", host_address);
  board_.bus().AddDevice(name_, address, kDoorbellSize, *this);
}

PeerWindowDoorbell::~PeerWindowDoorbell() { board_.bus().Remove(name_); }

uint64_t PeerWindowDoorbell::Read(uint64_t, unsigned) {
  Fail("the camera read the peer doorbell at host address 0x%08x", host_address_);
}

void PeerWindowDoorbell::Write(uint64_t, unsigned, uint64_t value) {
  // Counted before the listener runs, so a listener that asks for rings() finds this write
  // included.
  ++rings_;
  if (listener_) listener_(static_cast<uint32_t>(value));
}

}  // namespace rig
