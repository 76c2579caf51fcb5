/*
 * Answers the chip's AUX window registers and plays the receiver's DPCD behind them. A write with
 * the start bit runs Command, whose timer later runs Finish to move data bytes to or from the
 * DPCD. Writes to the link-start registers are only watched here and left for the chip to store;
 * they set the started flag and the countdown of status reads that trained() depends on.
 */
#include "rig/devices/camera/sensors/base/lpdp_aux.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig::camera::sensors {

namespace {

constexpr size_t kDataBytes = 16;

}  // namespace

LpdpAuxBridge::LpdpAuxBridge(Board& board, SensorModel& chip)
    : board_(board),
      chip_(chip),
      window_(chip.description().aux),
      busy_(board, [this] { Finish(); }) {
  if (!window_.present()) Fail("%s has no AUX window", chip.description().name);
  bytes_[kReady] = 1;
  chip_.ConnectAux(this);
}

LpdpAuxBridge::~LpdpAuxBridge() { chip_.ConnectAux(nullptr); }

bool LpdpAuxBridge::LinkStartHeld(uint32_t written_address, uint8_t written_value) const {
  return std::ranges::all_of(window_.link_start, [&](const Register& reg) {
    const uint32_t value = reg.address == written_address ? written_value : chip_.Value(reg);
    return value == 1;
  });
}

// The registers are checked again because a software reset of the chip rewrites them without
// passing through AuxWrite, which leaves started_ set. UINT32_MAX stands for no pending write.
bool LpdpAuxBridge::trained() const {
  return started_ && reads_to_train_ == 0 && LinkStartHeld(UINT32_MAX, 0);
}

std::optional<uint8_t> LpdpAuxBridge::AuxRead(uint32_t address) {
  // An address below the base wraps to a huge offset, so one unsigned comparison checks both ends.
  if (address - window_.base < AuxWindow::kSize) {
    if (address - window_.base == kReady) ++ready_reads_;
    return bytes_[address - window_.base];
  }
  if (window_.link_status != 0 && address - window_.link_status < window_.link_result.size()) {
    return trained() ? window_.link_result[address - window_.link_status] : 0;
  }
  return std::nullopt;
}

bool LpdpAuxBridge::AuxWrite(uint32_t address, uint8_t value) {
  const uint32_t offset = address - window_.base;
  if (offset < AuxWindow::kSize) {
    // The reply status and the ready flag are the bridge's own.
    if (offset >= kStatus && offset <= kReady) return true;
    bytes_[offset] = value;
    if (offset == kCommand && (value & kStart) != 0) Command();
    return true;
  }
  for (const Register& reg : window_.link_start) {
    if (reg.address != address) continue;
    // The chip stores this byte only after the false below, hence the value is passed in. The
    // countdown reloads only when the link goes from stopped to started; a repeated 1 keeps it.
    const bool held = LinkStartHeld(address, value);
    if (held && !started_) reads_to_train_ = training_delay_;
    started_ = held;
  }
  return false;
}

void LpdpAuxBridge::SetHung(bool hung) {
  hung_ = hung;
  if (!hung) bytes_[kReady] = 1;
}

void LpdpAuxBridge::Command() {
  bytes_[kReady] = 0;
  if (hung_) {
    std::fill_n(&bytes_[kStatus], 3, uint8_t{0});
    return;
  }
  busy_.Start(board_.Jitter(kBusyTime));
}

void LpdpAuxBridge::Finish() {
  const uint8_t command = bytes_[kCommand];
  const uint32_t address = (uint32_t{bytes_[0]} & 0xF) << 16 | uint32_t{bytes_[1]} << 8 | bytes_[2];
  // A low nibble of 0xF gives 16 bytes, which from 0x10 end exactly at the window's last byte,
  // 0x1F.
  const uint8_t length = static_cast<uint8_t>((command & 0x0F) + 1);
  const bool write = (command & kWrite) != 0;
  log_.push_back({.at = board_.now(), .address = address, .length = length, .write = write});
  if (write) {
    for (uint8_t i = 0; i < length; ++i) dpcd(address + i) = bytes_[kData + i];
  } else {
    const bool lane_status = address <= kLaneStatus && kLaneStatus < address + length;
    for (uint8_t i = 0; i < length && i < kDataBytes; ++i)
      bytes_[kData + i] = DpcdRead(address + i);
    // Counted after the data bytes are filled: with a delay of 3, three status reads give zeros
    // and the fourth gives 0x77, 0x07.
    if (lane_status && started_ && reads_to_train_ > 0) --reads_to_train_;
  }
  bytes_[kStatus] = 1;
  bytes_[kStatus + 1] = 0;
  bytes_[kStatus + 2] = 0;
  bytes_[kReady] = 1;
}

uint8_t LpdpAuxBridge::DpcdRead(uint32_t address) {
  address &= kDpcdMask;
  if (address >= kLaneStatus && address < kLaneStatusEnd) {
    if (symbol_lock_lost_ && started_) return kPartialStatus[address - kLaneStatus];
    return trained() ? kTrainedStatus[address - kLaneStatus] : 0;
  }
  const auto found = dpcd_.find(address);
  return found != dpcd_.end() ? found->second : 0;
}

}  // namespace rig::camera::sensors
