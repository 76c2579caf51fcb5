#include "rig/devices/aop/proximity_sensor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rig {
namespace {

namespace reg {
constexpr uint32_t kIdentity = 0, kRevision = 1, kMemoryControl = 5, kWake = 16, kStandby = 17,
                   kPulseCode = 29, kMemoryClose = 38, kMemoryOpen = 39, kWordAddress = 45,
                   kWordStrobe = 46, kWordData = 47, kTrimCode = 52, kGroupStrobe = 90,
                   kThreshold = 102, kThresholdStart = 103, kLevel = 109, kSpads = 112,
                   kStart = 113, kResult = 118, kStatus = 148, kThresholdCount = 154,
                   kSpadCount = 166, kGate = 170, kCycles = 171, kReset = 254;
}
constexpr uint8_t kChipIdentity = 0xD0;
constexpr uint8_t kResultReady = 0x0A, kSelfCheckGood = 0x20;
constexpr uint8_t kGo = 22, kGateOn = 64;
/// Hz of the oscillator's counted clock at the memory's trim code: the multiplier of index 3.
constexpr double kNominalHz = 13.09e6;
constexpr double kTrimStep = 1.0052;
constexpr double kHalfLightPath = 299'704.66 * 0.5;
constexpr double kWeight = 0.1333;
/// Ambient light: the second counter's return rate, per SPAD.
constexpr double kAmbient = 10;
/// Per group: SPADs of the weighted kind, then plain ones.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> kGroups{
    {{0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {8, 0}, {8, 0}, {8, 0}}};
/// Six-bit values of the module's serial: the alphabet has 36 characters, the second value is
/// beyond it.
constexpr uint8_t kSerial[17] = {15, 50, 33, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13};

}  // namespace

ProximitySensor::ProximitySensor(Board& board)
    : board_(board), measurement_(board, [this] { FinishMeasurement(); }) {
  FillMemory();
}

void ProximitySensor::FillMemory() {
  auto word = [&](unsigned w) { return memory_.begin() + 4 * w; };
  const uint8_t word8[] = {0x11, 0x22, kRevision, 0x01};
  std::copy(std::begin(word8), std::end(word8), word(8));
  // Words 36 and 54 hold their SPAD maps inverted: all SPADs good.
  std::fill(word(36), word(36) + 18, 0x00);
  std::fill(word(54), word(54) + 6, 0x00);
  uint8_t* block = &*word(60);
  block[4] = memory_trim_;
  block[6] = kThresholdBase << 3;
  block[7] = kThresholdStep;
  block[8] = static_cast<uint8_t>(kMemoryOffset / 0.5);
  block[10] = memory_trim_ - 4;
  block[14] = memory_trim_ - 2;
  block[16] = memory_trim_ - 1;
  *word(67) = 0x80;  // Version 2: the candidate SPADs are bytes 6 to 11.
  *word(69) = 16;
  std::copy(std::begin(kSerial), std::end(kSerial), word(92));
  *word(112) = 0x12;
  *(word(112) + 1) = 0x34;
  *word(115) = 0x56;
  *word(118) = 0x05;
}

void ProximitySensor::ListenToPin(Line& pin) {
  pin.Connect([this](bool level) {
    if ((*this)[reg::kGate] != kGateOn) return;
    if (level) {
      gate_open_ = true;
      gate_start_ = board_.now();
    } else if (gate_open_) {
      gate_open_ = false;
      const double seconds = std::chrono::duration<double>(board_.now() - gate_start_).count();
      const auto cycles = static_cast<uint32_t>(seconds * OscillatorHz());
      PutCounter(reg::kCycles, std::min<uint32_t>(cycles, 0xFFFF), 2);
    }
  });
}

double ProximitySensor::OscillatorHz() const {
  const int code = const_cast<ProximitySensor&>(*this)[reg::kTrimCode];
  return kNominalHz * (1 + oscillator_error_) * std::pow(kTrimStep, memory_trim_ - code);
}

void ProximitySensor::set_target(std::optional<double> distance, double signal) {
  target_distance_ = distance;
  target_signal_ = distance ? signal : 0;
}

bool ProximitySensor::Start(bool read) {
  if (refusals_ > 0) {
    --refusals_;
    return false;
  }
  register_byte_due_ = !read;
  return I2cRegisterChip::Start(read);
}

bool ProximitySensor::Write(uint8_t byte) {
  if (std::exchange(register_byte_due_, false) && byte == refused_register_) {
    refused_register_ = -1;
    return false;
  }
  return I2cRegisterChip::Write(byte);
}

uint8_t ProximitySensor::ReadRegister(uint32_t address) {
  switch (address) {
    case reg::kIdentity:
      return standby_ ? 0 : kChipIdentity;
    case reg::kRevision:
      return kRevision;
    case reg::kStatus:
      interrupt_.Set(false);
      break;
    default:
      break;
  }
  return I2cRegisterChip::ReadRegister(address);
}

void ProximitySensor::WriteRegister(uint32_t address, uint8_t value) {
  const uint8_t before = (*this)[address];
  I2cRegisterChip::WriteRegister(address, value);
  switch (address) {
    case reg::kReset:
      if (before == 1 && value == 0) standby_ = false;
      break;
    case reg::kMemoryControl:
      if (value == 1) (*this)[reg::kStatus] = (*this)[reg::kStatus + 1] = kSelfCheckGood;
      if (value == 9) (*this)[reg::kStatus] = (*this)[reg::kStatus + 1] = 0;
      break;
    case reg::kWordStrobe:
      if (before == 0 && value == 1) LoadMemoryWord();
      break;
    case reg::kGroupStrobe:
      if (before == 1 && value == 0) MeasureGroups();
      break;
    case reg::kThresholdStart:
      if (value == kGo) MeasureThreshold((*this)[reg::kThreshold]);
      break;
    case reg::kStart:
      if (value == kGo && !standby_) StartMeasurement();
      break;
    case reg::kStandby:
      if (value == 3) {
        standby_ = true;
        measurement_.Stop();
      }
      break;
    case reg::kWake:
      standby_ = false;
      break;
    default:
      break;
  }
}

/// Four bytes of the word at register 45 into 47 to 50, while the memory is open.
void ProximitySensor::LoadMemoryWord() {
  const bool open = (*this)[reg::kMemoryControl] == 4 && (*this)[reg::kMemoryOpen] == 1 &&
                    (*this)[reg::kMemoryClose] == 1;
  const unsigned word = (*this)[reg::kWordAddress];
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned at = 4 * word + i;
    (*this)[reg::kWordData + i] = open && at < memory_.size() ? memory_[at] : 0;
  }
}

std::pair<uint8_t, uint8_t> ProximitySensor::GroupCounts(uint8_t mask) const {
  unsigned weighted = 0;
  unsigned plain = 0;
  for (unsigned g = 0; g < kGroups.size(); ++g) {
    if ((mask >> g & 1) == 0) continue;
    weighted += kGroups[g].first;
    plain += kGroups[g].second;
  }
  return {static_cast<uint8_t>(std::min(weighted, 255u)),
          static_cast<uint8_t>(std::min(plain, 255u))};
}

void ProximitySensor::MeasureGroups() {
  const auto [weighted, plain] = GroupCounts((*this)[reg::kSpads]);
  (*this)[reg::kSpadCount] = weighted;
  (*this)[reg::kSpadCount + 1] = plain;
}

/// The count falls as the threshold rises; 384 at the module's own step.
void ProximitySensor::MeasureThreshold(uint8_t offset) {
  const int count = std::max(0, 384 + (kThresholdStep - offset) * 40);
  PutCounter(reg::kThresholdCount, static_cast<uint32_t>(count), 4);
}

void ProximitySensor::PutCounter(uint32_t reg, uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i)
    (*this)[reg + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

double ProximitySensor::Scale() const { return 1 / (OscillatorHz() / 1e6) / 64; }

uint32_t ProximitySensor::Repetitions() {
  return ((((*this)[reg::kLevel + 1]) << ((*this)[reg::kLevel] & 31)) & 0xFFFF) + 1;
}

void ProximitySensor::StartMeasurement() {
  interrupt_.Set(false);
  (*this)[reg::kStatus] = 0;
  const double pulses = (*this)[reg::kPulseCode] == 10 ? 2048 : 2304;
  const double micros = Scale() * 6 * pulses * Repetitions();
  started_ = board_.now();
  measurement_.Start(std::chrono::microseconds(static_cast<int64_t>(micros) + 1));
}

void ProximitySensor::FinishMeasurement() {
  ++measurements_;
  times_.emplace_back(started_, board_.now());
  const bool short_pulse = (*this)[reg::kPulseCode] == 10;
  const double p = short_pulse ? 1024 : 2048;
  const double q = short_pulse ? 1024 : 256;
  const uint32_t repetitions = Repetitions();
  const double n = repetitions;
  const double k = Scale();  // That of the actual oscillator.
  const auto [weighted, plain] = GroupCounts((*this)[reg::kSpads]);
  const double spads = weighted * kWeight + plain;
  const double signal = target_signal_ + kCrosstalk;
  const double distance =
      (target_signal_ * target_distance_.value_or(0) + kCrosstalk * kCrosstalkDistance) / signal -
      kMemoryOffset;
  const double ambient_counts = 3 * p * n;
  const double first = signal * spads / 1000;
  const double second = kAmbient * spads / 1000;
  auto count = [](double value) { return static_cast<uint32_t>(std::clamp(value, 0.0, 4e9)); };
  const std::array<uint32_t, 6> counters{
      count(ambient_counts + distance * p * n / (k * kHalfLightPath)),
      count(first * k * 6 * p * n),
      count(second * k * 4 * q * n),
      count(ambient_counts),
      count(first / 2 * k * 6 * p * n),
      0};
  for (size_t i = 0; i < counters.size(); ++i) PutCounter(reg::kResult + 4 * i, counters[i], 4);
  PutCounter(reg::kResult + 24, repetitions - 1, 3);
  PutCounter(reg::kResult + 27, repetitions - 1, 3);
  (*this)[reg::kSpadCount] = weighted;
  (*this)[reg::kSpadCount + 1] = plain;
  (*this)[reg::kStatus] = kResultReady;
  interrupt_.Set(true);
}

}  // namespace rig
