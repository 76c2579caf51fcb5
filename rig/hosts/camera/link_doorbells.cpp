/*
 * Puts the doorbells of both directions on the camera's bus as devices. A write to the camera page
 * raises a level line, which stays up until the matching value reaches the clear word. A write to
 * a hub doorbell is counted and handed to the one listener within the same bus access. The devices
 * and the clear-word handler point into this object, so the destructor takes them all away.
 */
#include "rig/hosts/camera/link_doorbells.h"

#include <string>

#include "rig/board/failure.h"
#include "rig/hosts/camera/camera_board.h"

namespace rig {
namespace {

constexpr char kPageName[] = "camera link doorbells";
constexpr uint64_t kDoorbellSize = sizeof(uint32_t);

// Devices are taken off the bus by name, so adding and removing have to build the same name, a
// different one for each address.
std::string HubDoorbellName(uint32_t host_address) {
  return "hub link doorbell " + std::to_string(host_address);
}

}  // namespace

LinkDoorbells::LinkDoorbells(CameraBoard& camera) : camera_(camera) {
  camera_.board().bus().AddDevice(kPageName, kCameraPage, kCameraPageSize, page_);
  camera_.processor().interrupts().Connect(kCameraLine, line_);
  camera_.processor().interrupts().OnWrite(kClearWord - bsp::wire::kInterruptControllerBase,
                                           [this](uint32_t value) {
                                             // The whole value is compared, not its bits: 192
                                             // drops neither the line for 128 nor one shared for
                                             // 64.
                                             if (value == kClearValue) line_.Set(false);
                                             for (const auto& [clear, line] : shared_clears_) {
                                               if (value == clear) line->Set(false);
                                             }
                                           });
}

LinkDoorbells::~LinkDoorbells() {
  camera_.board().bus().Remove(kPageName);
  for (const auto& [address, rings] : hub_rings_) {
    static_cast<void>(rings);
    camera_.board().bus().Remove(HubDoorbellName(address));
  }
  camera_.processor().interrupts().OnWrite(kClearWord - bsp::wire::kInterruptControllerBase,
                                           nullptr);
}

// Keeps the pointer, so the line has to outlive this object's clear-word handler.
void LinkDoorbells::ShareClearWord(uint32_t clear_value, Line& line) {
  shared_clears_.emplace_back(clear_value, &line);
}

void LinkDoorbells::AddHubDoorbell(uint32_t host_address) {
  // Host address 0x0D400020 becomes 0xFD400020, inside the window; 0x00400020 becomes 0xF0400020,
  // below its start, and fails.
  const uint64_t address = uint64_t{host_address} | kPeerMark;
  if (address < kPeerFirst || address + kDoorbellSize > kPeerEnd) {
    Fail("a hub doorbell at host address 0x%08x lies outside the peer window", host_address);
  }
  // A known address keeps its device and its count.
  if (hub_rings_.contains(host_address)) return;
  hub_rings_[host_address] = 0;
  hub_doorbells_.push_back(std::make_unique<HubDoorbell>(*this, host_address));
  camera_.board().bus().AddDevice(HubDoorbellName(host_address), address, kDoorbellSize,
                                  *hub_doorbells_.back());
}

unsigned LinkDoorbells::hub_rings(uint32_t host_address) const {
  const auto found = hub_rings_.find(host_address);
  return found != hub_rings_.end() ? found->second : 0;
}

uint64_t LinkDoorbells::CameraPage::Read(uint64_t offset, unsigned) {
  Fail("the camera read its link doorbell page at +0x%llx",
       static_cast<unsigned long long>(offset));
}

void LinkDoorbells::CameraPage::Write(uint64_t, unsigned, uint64_t) {
  ++owner_.camera_rings_;
  // Further writes while the line is up are counted but change nothing on it.
  owner_.line_.Set(true);
}

uint64_t LinkDoorbells::HubDoorbell::Read(uint64_t, unsigned) {
  Fail("the camera read the hub doorbell at host address 0x%08x", host_address_);
}

void LinkDoorbells::HubDoorbell::Write(uint64_t, unsigned, uint64_t value) {
  // Counted first, so the listener already sees this ring in hub_rings.
  ++owner_.hub_rings_[host_address_];
  if (owner_.hub_listener_) owner_.hub_listener_(host_address_, static_cast<uint32_t>(value));
}

}  // namespace rig
