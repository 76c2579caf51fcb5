#include "rig/devices/aop/proximity_sensor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zizov/wire/proximity_sensor.h"

namespace rig {
namespace {

namespace chip = spu::proximity::sensor;
namespace reg = chip::reg;
namespace memory_word = chip::memory_word;
namespace module_block = chip::module_block;
namespace memory_control = chip::memory_control;
namespace status_bit = chip::status_bit;
namespace result = chip::result;
constexpr auto kResultReady =
    static_cast<uint8_t>(status_bit::kReadyA.mask() | status_bit::kReadyB.mask());
constexpr auto kSelfCheckGood = static_cast<uint8_t>(status_bit::kSelfCheck.mask());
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

void ProximitySensor::FitActiveLow() {
  active_low_ = true;
  interrupt_.Set(true);
}

void ProximitySensor::FillMemory() {
  auto word = [&](unsigned w) { return memory_.begin() + 4 * w; };
  uint8_t word8[] = {0x11, 0x22, 0, 0x01};
  word8[chip::kModuleRevisionAt] = kRevision;
  std::copy(std::begin(word8), std::end(word8), word(memory_word::kRevisionControl));
  // Both words hold their SPAD maps inverted: all SPADs good.
  std::fill(word(memory_word::kGoodSpads), word(memory_word::kGoodSpads) + 18, 0x00);
  std::fill(word(memory_word::kCandidateSpads), word(memory_word::kCandidateSpads) + 6, 0x00);
  uint8_t* block = &*word(memory_word::kModule);
  static_assert(kRevision >= 38);  // The late layout of the trim codes.
  constexpr std::array<int, 4> kTrimOffsets{-2, -4, -1, 0};
  for (size_t index = 0; index < kTrimOffsets.size(); ++index)
    block[module_block::kLateTrims[index]] =
        static_cast<uint8_t>(memory_trim_ + kTrimOffsets[index]);
  block[module_block::kThresholdBase] = kThresholdBase << 3;
  block[module_block::kThresholdStep] = kThresholdStep;
  block[module_block::kDistanceOffset] = static_cast<uint8_t>(kMemoryOffset / 0.5);
  // Version 2: the candidate SPADs are bytes 6 to 11.
  *word(memory_word::kVersion) = static_cast<uint8_t>(chip::kMemoryVersion.of(2));
  *word(memory_word::kSpadCount) = 16;
  std::copy(std::begin(kSerial), std::end(kSerial), word(memory_word::kSerial));
  *word(memory_word::kIdentification) = 0x12;
  *(word(memory_word::kIdentification) + 1) = 0x34;
  *word(memory_word::kIdentificationLast) = 0x56;
  *word(memory_word::kComplemented) = 0x05;
}

void ProximitySensor::ListenToPin(Line& pin) {
  pin.Connect([this](bool level) {
    if ((*this)[reg::kTrimPulse] != chip::kTrimPulseOn) return;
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

void ProximitySensor::Cover(bool covered) {
  if (covered) {
    if (!uncovered_) uncovered_.emplace(target_distance_, target_signal_);
    set_target(0.0, kCoverSignal);
  } else if (uncovered_) {
    set_target(uncovered_->first, uncovered_->second);
    uncovered_.reset();
  }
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
    if (--register_refusals_ == 0) refused_register_ = -1;
    return false;
  }
  return I2cRegisterChip::Write(byte);
}

uint8_t ProximitySensor::ReadRegister(uint32_t address) {
  switch (address) {
    case reg::kIdentity:
      return standby_ ? 0 : chip::kChipIdentity;
    case reg::kRevision:
      return kRevision;
    case reg::kStatus:
      SetReady(false);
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
      if (value == memory_control::kSelfCheck)
        (*this)[reg::kStatus] = (*this)[reg::kStatus + 1] = kSelfCheckGood;
      if (value == memory_control::kClose) (*this)[reg::kStatus] = (*this)[reg::kStatus + 1] = 0;
      break;
    case reg::kWordStrobe:
      if (before == 0 && value == 1) LoadMemoryWord();
      break;
    case reg::kGroupStrobe:
      if (before == 1 && value == 0) MeasureGroups();
      break;
    case reg::kThresholdStart:
      if (value == chip::kGo) MeasureThreshold((*this)[reg::kThreshold]);
      break;
    case reg::kStart:
      if (value == chip::kGo && !standby_) StartMeasurement();
      break;
    case reg::kStandby:
      if (value == chip::kEnterStandby) {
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

/// Four bytes of the word at kWordAddress into the four registers from kWordData, while the
/// memory is open.
void ProximitySensor::LoadMemoryWord() {
  const bool open = (*this)[reg::kMemoryControl] == memory_control::kOpen &&
                    (*this)[reg::kMemoryOpenB] == 1 && (*this)[reg::kMemoryOpenA] == 1;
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
  SetReady(false);
  (*this)[reg::kStatus] = 0;
  const double pulses = (*this)[reg::kPulseCode] == chip::pulse_code::kShort ? 2048 : 2304;
  const double micros = Scale() * 6 * pulses * Repetitions();
  started_ = board_.now();
  measurement_.Start(std::chrono::microseconds(static_cast<int64_t>(micros) + 1));
}

void ProximitySensor::FinishMeasurement() {
  ++measurements_;
  times_.emplace_back(started_, board_.now());
  const bool short_pulse = (*this)[reg::kPulseCode] == chip::pulse_code::kShort;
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
  const std::array<uint32_t, result::kCounters> counters{
      count(ambient_counts + distance * p * n / (k * kHalfLightPath)),
      count(first * k * 6 * p * n),
      count(second * k * 4 * q * n),
      count(ambient_counts),
      count(first / 2 * k * 6 * p * n),
      0};
  for (size_t i = 0; i < counters.size(); ++i) PutCounter(reg::kResult + 4 * i, counters[i], 4);
  PutCounter(reg::kResult + result::kRepetitionsAt, repetitions - 1, 3);
  PutCounter(reg::kResult + result::kSecondCountAt, repetitions - 1, 3);
  (*this)[reg::kSpadCount] = weighted;
  (*this)[reg::kSpadCount + 1] = plain;
  (*this)[reg::kStatus] = kResultReady;
  SetReady(true);
}

}  // namespace rig
