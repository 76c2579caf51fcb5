/*
 * Models the PMU as byte registers behind an SPMI slave, with timers for what takes time. Write
 * and Read split a burst into bytes for WriteOne and ReadOne, which pass bridge pages to their
 * PmuBridge and keep the rest here. Some writes start a timer, whose callback later posts a result
 * in the registers or raises a slave line on the master. Scenario calls such as SetTemperature and
 * DriveInput set what the driver will then read.
 */
#include "rig/devices/camera/pmu/camera_pmu.h"

#include <algorithm>
#include <cmath>

#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"

namespace rig::camera {
namespace {

namespace pmu = q6isp::wire::pemberk;
namespace sib = q6isp::wire::pemberk_bridge;

constexpr uint8_t kTemperatureChannels[] = {88, 89, 90, 91, 92, 93, 112, 113, 114, 115, 116};
constexpr uint8_t kFirstBridgePage = 0x30;
/// The channel register's value before the first conversion, and the reset of 0x1401.
constexpr uint8_t kNotActive = 1;

}  // namespace

CameraPmu::CameraPmu(Board& board, SpmiMaster& master, uint8_t revision)
    : board_(board),
      master_(master),
      revision_(revision),
      idle_(board,
            [this] {
              (*this)[pmu::kPowerState] = kPowerStateOn;
              // Raised after the state register is set, so whoever the line wakes already reads
              // the new state.
              master_.RaiseSlaveLine(pmu::kIdleLine);
            }),
      active_(board, [this] { master_.RaiseSlaveLine(pmu::kActiveLine); }),
      converting_(board, [this] { Convert(); }) {
  (*this)[pmu::kRevision] = revision;
  (*this)[pmu::kOtpTrim] = kOtpTrim;
  (*this)[pmu::kActiveRequest] = kNotActive;
  (*this)[pmu::kAdcTemperatureOffset] = kTemperatureOffsetWord >> 8;
  (*this)[pmu::kAdcTemperatureOffset + 1] = kTemperatureOffsetWord & 0xFF;
  // Each bridge latches its own bit in the event register, bridge 2 as 0x04, and the bit stays
  // until the driver clears it in WriteOne.
  for (unsigned b = 0; b < bridges_.size(); ++b) {
    bridges_[b] = std::make_unique<PmuBridge>(
        board, b, pmu::IsB0(revision), [this](unsigned line) { master_.RaiseSlaveLine(line); },
        [this, b] { (*this)[sib::kEvent] |= uint8_t(1u << b); });
  }
  // Comes last, when the reset values and the bridges that an access needs are in place.
  master.Attach(pmu::kSlave, *this);
}

CameraPmu::~CameraPmu() { master_.Detach(pmu::kSlave); }

void CameraPmu::Enable() { idle_.Start(kIdleDelay); }

void CameraPmu::SetTemperature(double celsius) {
  const uint16_t offset = kTemperatureOffsetWord & pmu::kAdcTemperatureOffsetMask;
  // Inverts the linear scale on which the offset word is the reading at 100 degrees; each count
  // away from it is kCelsiusPerCount.
  const auto raw =
      static_cast<uint16_t>(std::lround(offset + (celsius - 100.0) / kCelsiusPerCount));
  for (const uint8_t channel : kTemperatureChannels) adc_[channel] = raw;
}

void CameraPmu::DriveInput(unsigned k, bool level) {
  const uint16_t reg = k < pmu::kGpiosInLowRegister ? pmu::kGpioInputLow : pmu::kGpioInputHigh;
  const base::Bit bit{k % pmu::kGpiosInLowRegister};
  (*this)[reg] = uint8_t(bit.with((*this)[reg], level));
  // Raised after the input bit is stored, and also when the level has not changed.
  master_.RaiseSlaveLine(k + pmu::kFirstGpio + pmu::kGpioLineOffset);
}

std::vector<uint8_t> CameraPmu::WritesTo(uint16_t address) const {
  std::vector<uint8_t> values;
  for (const WriteRecord& record : writes_) {
    if (record.address == address) values.push_back(record.value);
  }
  return values;
}

bool CameraPmu::IsBridge(uint16_t address) const {
  const unsigned page = address >> 8;
  // Each bridge has one page of 256 registers: address 0x3105 is register 0x05 of bridge 1.
  return page >= kFirstBridgePage && page < kFirstBridgePage + bridges_.size();
}

bool CameraPmu::IsSlot(uint16_t address) const { return (address >= 0x1261 && address <= 0x127C); }

bool CameraPmu::Write(uint16_t address, std::span<const uint8_t> data) {
  // A FIFO window keeps its address; everything else advances.
  const bool window = IsBridge(address) && (address & 0xFF) >= sib::kLpCommandWindow;
  if (address == pmu::kTestUnlock) {
    // The code must arrive as one write of exactly its length; other data at this address locks
    // the slots again.
    unlocked_ = data.size() == sizeof(pmu::kTestUnlockCode) &&
                std::equal(data.begin(), data.end(), pmu::kTestUnlockCode);
  }
  for (const uint8_t byte : data) {
    WriteOne(address, byte);
    if (!window) ++address;
  }
  return true;
}

bool CameraPmu::Read(uint16_t address, std::span<uint8_t> data) {
  const bool window = IsBridge(address) && (address & 0xFF) >= sib::kLpCommandWindow;
  for (uint8_t& byte : data) {
    byte = ReadOne(address);
    if (!window) ++address;
  }
  return true;
}

void CameraPmu::WriteOne(uint16_t address, uint8_t value) {
  // Logged before the checks below, so WritesTo also reports writes that are then ignored.
  writes_.push_back({board_.now(), address, value});
  if (IsBridge(address))
    return bridges_[(address >> 8) - kFirstBridgePage]->Write(address & 0xFF, value);
  // Ones clear their event bits: writing 0x05 drops bits 0 and 2.
  if (address == sib::kEvent) {
    (*this)[address] &= uint8_t(~value);
    return;
  }
  if (address == pmu::kRevision || address == pmu::kAdcStatus) return;
  if (IsSlot(address) && !unlocked_) return;
  if (address == pmu::kTestExit && value == 0) unlocked_ = false;
  // Only the change from non-zero to zero starts the delay, so this must look at the old value
  // before the store at the end.
  if (address == pmu::kActiveRequest && value == 0 && (*this)[address] != 0) {
    active_.Start(kActiveDelay);
  }
  if (address == pmu::kAdcChannel) {
    (*this)[pmu::kAdcStatus] = 0;
    // The done flag is cleared first, so a poll during the delay cannot take the previous result
    // for the new one.
    converting_.Start(kAdcDelay);
  }
  (*this)[address] = value;
}

uint8_t CameraPmu::ReadOne(uint16_t address) {
  if (IsBridge(address)) return bridges_[(address >> 8) - kFirstBridgePage]->Read(address & 0xFF);
  return (*this)[address];
}

void CameraPmu::Convert() {
  // The channel is read when the delay ends, not when it starts. A channel without a set value
  // converts to 0.
  const auto found = adc_.find((*this)[pmu::kAdcChannel]);
  // The 12-bit reading is split: 0xABC puts 0xC in the low result field and 0xAB in the next
  // register. The done flag follows once both are stored.
  const uint16_t raw = found != adc_.end() ? found->second : 0;
  (*this)[pmu::kAdcResult] = uint8_t(pmu::kAdcResultLow.of(raw & 0x0F));
  (*this)[pmu::kAdcResult + 1] = uint8_t(raw >> 4);
  (*this)[pmu::kAdcStatus] = uint8_t(pmu::kAdcDone.mask());
}

}  // namespace rig::camera
