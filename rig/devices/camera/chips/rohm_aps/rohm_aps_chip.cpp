/*
 * Plays a focus chip whose lens position is worked out on demand and not stepped. A write to the
 * drive register fixes where the lens is now and gives it a new rest, and lensUm lets it decay
 * toward that rest as board time passes. The control face turns bus bytes into register reads and
 * writes; the sensor face takes one Frame at each read start. Frame runs the module's calibration
 * backwards, from position to the readings that would yield it.
 */
#include "rig/devices/camera/chips/rohm_aps/rohm_aps_chip.h"

#include <algorithm>
#include <cmath>

#include "q6isp/drivers/FOCUS/rohm_aps/wire/rohm_aps.h"

namespace rig::camera {
namespace {

double Cubic(const std::array<double, 4>& c, double x) {
  return c[0] + c[1] * x + c[2] * x * x + c[3] * x * x * x;
}

/// The h at which the increasing cubic c reaches z, by Newton's method from the linear guess.
double InverseCubic(const std::array<double, 4>& c, double z) {
  double h = (z - c[0]) / c[1];
  // A fixed number of steps with no test of convergence: c[1] and the slope along the way must not
  // be zero.
  for (int i = 0; i < 30; ++i) {
    const double slope = c[1] + 2 * c[2] * h + 3 * c[3] * h * h;
    h -= (Cubic(c, h) - z) / slope;
  }
  return h;
}

void PutWord(std::vector<uint8_t>& frame, size_t at, int value) {
  // Clamped first, so that an outsized value sticks at the limit instead of wrapping. -2 is stored
  // as FF FE.
  const auto word = static_cast<uint16_t>(std::clamp(value, -32768, 32767));
  frame[at] = static_cast<uint8_t>(word >> 8);
  frame[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

void PutTwelve(std::vector<uint8_t>& frame, size_t at, long value) {
  // Twelve bits, right-aligned in two bytes: -1 is stored as 0F FF.
  const auto word = static_cast<uint16_t>(std::clamp(value, -2048L, 2047L)) & 0xFFF;
  frame[at] = static_cast<uint8_t>(word >> 8);
  frame[at + 1] = static_cast<uint8_t>(word & 0xFF);
}

}  // namespace

RohmApsChip::RohmApsChip(Board& board, const RohmApsVariant& variant, const RohmApsModule& module)
    : board_(board), variant_(variant), module_(module) {
  registers_[rohm_aps::reg::kIdentity] = variant.kind;
  registers_[rohm_aps::reg::kVersion] = variant.version;
  // Must come before RestUm, which reads this register; an absent one would count as code 0 and
  // not as zero current.
  registers_[rohm_aps::reg::kDrive] = rohm_aps::kZeroCurrent;
  lens_ = RestUm();
}

void RohmApsChip::Attach(I2cBus& bus) {
  bus.Attach(rohm_aps::kAddress, control_);
  bus.Attach(rohm_aps::kSensorAddress, sensor_);
}

void RohmApsChip::HoldLens(double um) {
  held_ = true;
  lens_ = um;
  lensAt_ = board_.now();
}

double RohmApsChip::RestUm() const {
  const int code = reg(rohm_aps::reg::kDrive) & rohm_aps::kCodeMask;
  const double current = (code - rohm_aps::kZeroCurrent) / module_.countsPerMa;
  // The sag's share is 0 at 1 g, half at 0 g and the whole at -1 g. The stops then bound the
  // result.
  const double z =
      Cubic(module_.positionOfCurrent, current) + (1.0 - gravity_) / 2.0 * module_.sagUm;
  return std::clamp(z, module_.bottomStopUm, module_.topStopUm);
}

double RohmApsChip::lensUm() {
  if (held_) return lens_;
  const double elapsedMs = InSeconds(board_.now() - lensAt_) * 1000.0;
  const double rest = RestUm();
  // After one settleMs the lens has covered 63 % of the way. This holds only while the rest has
  // not changed since lensAt_.
  return rest + (lens_ - rest) * std::exp(-elapsedMs / module_.settleMs);
}

void RohmApsChip::Settle() {
  // Call this before changing the drive or gravity; otherwise the time already passed would be
  // replayed toward the new rest and the lens would jump. The position comes first, since lensUm
  // still needs the old lensAt_.
  lens_ = lensUm();
  lensAt_ = board_.now();
}

double RohmApsChip::Drift(double z1) const {
  double p = 0;
  // The polynomial has no constant term: the first coefficient multiplies z1, the next z1 squared.
  double power = z1;
  for (const double a : module_.drift) {
    p += a * power;
    power *= z1;
  }
  return p;
}

double RohmApsChip::HalfDifference(double um) const {
  // What the sensors carry beyond the true reading: the temperature drift, whose position term
  // the driver evaluates at the position of the drifted reading itself.
  const double dT = temperature_ - module_.calibrationTempC;
  const double truth = InverseCubic(module_.sensorCubic, um);
  double h = truth;
  // The drift depends on the reading it shifts, so h is found by repeated substitution. At the
  // calibration temperature dT is 0 and h stays at the true value.
  for (int i = 0; i < 30; ++i) {
    const double z1 =
        std::clamp(Cubic(module_.sensorCubic, h), module_.bottomStopUm, module_.topStopUm);
    h = truth + module_.rho * dT * Drift(z1);
  }
  return h + module_.beta * dT + module_.beta2 * dT * dT;
}

int16_t RohmApsChip::CoilReading() const {
  // The resistance grows by 0.4 % of its reference value per degree: 10 degrees above the
  // reference gives 1.04 times.
  const double ohms =
      module_.coilOhmsAtReference * (1.0 + 0.004 * (temperature_ - module_.coilReferenceC));
  const double volts = ohms * 1.9138 / 3000.0;
  return static_cast<int16_t>(std::lround(volts * 4095.0 / 1.2));
}

std::vector<uint8_t> RohmApsChip::Frame() {
  const double z = lensUm();
  if (variant_.tableSensor) {
    std::vector<uint8_t> frame(rohm_aps::k64303LongFrameLength, 0);
    for (size_t s = 0; s < 2; ++s) {
      const RohmApsModule::TableSensor& t = module_.tableSensors[s];
      const double q1 = -t.first / 256.0;
      const double q0 = -t.reference / 256.0;
      const double offset = t.chi * q1 + t.beta / 256.0 * q0 + q0 * q0 * t.d2 / 4096.0;
      // Solves z = c0 / 64 + c1 / 16384 x (reading - offset) for the reading; c1 must not be zero.
      const double reading = (z - t.c0 / 64.0) * 16384.0 / t.c1 + offset;
      PutTwelve(frame, 2 * s, std::lround(reading));
    }
    return frame;
  }
  std::vector<uint8_t> frame(rohm_aps::kFrameLength, 0);
  const long twice = std::lround(2.0 * HalfDifference(z));
  const long common = std::lround(module_.commonMode);
  // The odd count goes to one side so that a - b is exactly twice: 7 splits into +4 and -3.
  // Halving each side alone would lose it.
  const long a = common + twice - twice / 2;
  const long b = common - twice / 2;
  PutWord(frame, 0, static_cast<int>(a));
  PutWord(frame, 2, static_cast<int>(b));
  return frame;
}

uint16_t RohmApsChip::reg(uint8_t number) const {
  const auto found = registers_.find(number);
  return found != registers_.end() ? found->second : 0;
}

uint16_t RohmApsChip::ReadRegister(uint8_t number) {
  // Worked out at the read from the temperature now; a value written to this register is stored
  // but not returned. The table variant reads it as plain storage.
  if (number == rohm_aps::reg::kCoil && !variant_.tableSensor) {
    ++coilReads_;
    return static_cast<uint16_t>(CoilReading());
  }
  return reg(number);
}

void RohmApsChip::WriteRegister(uint8_t number, uint16_t value) {
  // Logged before the identity and version are refused, so ignored writes show up too.
  writes_.push_back({board_.now(), number, value});
  if (number == rohm_aps::reg::kIdentity || number == rohm_aps::reg::kVersion) return;
  // Must precede the store below, while RestUm still sees the old code.
  if (number == rohm_aps::reg::kDrive) Settle();
  registers_[number] = value;
}

bool RohmApsChip::ControlFace::Start(bool read) {
  // A read start keeps the selected register, so a repeated start reads the one just chosen.
  if (!read) {
    selecting_ = true;
    data_.clear();
  }
  half_ = 0;
  return true;
}

bool RohmApsChip::ControlFace::Write(uint8_t byte) {
  if (selecting_) {
    selected_ = byte;
    selecting_ = false;
    return true;
  }
  data_.push_back(byte);
  // Each full pair is stored and moves on to the next register. A lone last byte is never stored;
  // the next write start drops it.
  if (data_.size() == 2) {
    chip_.WriteRegister(selected_, static_cast<uint16_t>(data_[0] << 8 | data_[1]));
    data_.clear();
    ++selected_;
  }
  return true;
}

uint8_t RohmApsChip::ControlFace::Read() {
  if (half_ == 0) {
    half_ = 1;
    // The whole word is latched with the high byte, so both halves belong to one measurement and a
    // coil read counts once.
    reading_ = chip_.ReadRegister(selected_);
    return static_cast<uint8_t>(reading_ >> 8);
  }
  half_ = 0;
  ++selected_;
  return static_cast<uint8_t>(reading_ & 0xFF);
}

bool RohmApsChip::SensorFace::Start(bool read) {
  next_ = 0;
  if (read) {
    // Taken once per read, so all bytes describe the same instant.
    bytes_ = chip_.Frame();
    ++chip_.frameReads_;
  }
  return true;
}

uint8_t RohmApsChip::SensorFace::Read() { return next_ < bytes_.size() ? bytes_[next_++] : 0xFF; }

void RohmApsChip::SensorFace::Stop() {
  // next_ counts only bytes taken from the frame, as Read stops advancing it at the end. Clearing
  // it keeps one read from counting twice.
  if (next_ > 4) ++chip_.longFrameReads_;
  next_ = 0;
}

}  // namespace rig::camera
