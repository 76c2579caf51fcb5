/*
 * Turns I2C traffic on two ports into register and coil state, and that state back into
 * measurement bytes. RegisterPort assembles 16-bit words for WriteRegister and ReadRegister;
 * StreamPort hands a finished drive frame to TakeDriveFrame at Stop and fetches its answer from
 * Frame when a read starts. The codes in drive_ feed stabiliserUm, its position feeds hall, and
 * those samples fill Frame. No time constant enters, so a new drive shows at full displacement in
 * the next frame, unless HoldHall has pinned the samples.
 */
#include "rig/devices/camera/chips/ad5840/ad5840_chip.h"

#include <algorithm>
#include <cmath>

#include "q6isp/drivers/FOCUS/ad5840/wire/ad5840.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

// Moves the field's top bit to bit 15, then shifts back so that the sign is copied down; bits
// above the field drop out. With 11 bits, 0x7FF gives -1 and 0x400 gives -1024.
int16_t SignExtend(uint16_t value, unsigned bits) {
  const unsigned shift = 16 - bits;
  return static_cast<int16_t>(static_cast<int16_t>(value << shift) >> shift);
}

/// A 12-bit two's-complement sample, rounded and held in range.
int16_t Sample(double value) {
  return static_cast<int16_t>(std::clamp(std::lround(value), -2048L, 2047L));
}

}  // namespace

Ad5840Chip::Ad5840Chip(Board& board, const Ad5840Variant& variant, const Ad5840Module& module)
    : board_(board), variant_(variant), module_(module) {
  registers_[ad5840::reg::kRevision] = variant.revision;
}

void Ad5840Chip::Attach(I2cBus& bus) {
  bus.Attach(ad5840::kRegisterPort, registerPort_);
  bus.Attach(ad5840::kStreamPort, streamPort_);
}

uint16_t Ad5840Chip::reg(uint8_t number) const {
  const auto found = registers_.find(number);
  return found != registers_.end() ? found->second : 0;
}

int16_t Ad5840Chip::focusDrive() const {
  const uint16_t value = reg(variant_.focusDrive);
  // Here the sign sits in its own register, but the code is still two's complement, not a
  // magnitude: with the negative sign, a code of all ones is -1.
  if (variant_.signRegister && reg(ad5840::reg::kRevision) < 2) {
    const bool negative = reg(ad5840::reg::kFocusSign) == ad5840::kFocusNegative;
    const auto magnitude = static_cast<uint16_t>(value & ad5840::kFocusCodeBitsEarly);
    return static_cast<int16_t>(negative ? magnitude | ~ad5840::kFocusCodeBitsEarly : magnitude);
  }
  return SignExtend(value & ad5840::kFocusCodeBits, 11);
}

std::array<double, 2> Ad5840Chip::stabiliserUm() const {
  std::array<double, 2> position{};
  for (size_t j = 0; j < 2; ++j) {
    // Each coil pushes along its own direction, so the codes are not x and y. On the AD5840
    // default module, drives {433, 0} give 25.6 µm along 3π/4, about (-18.1, 18.1).
    const double um = drive_[j] / module_.codesPerMicron[j];
    position[0] += um * std::cos(module_.driveRadians[j]);
    position[1] += um * std::sin(module_.driveRadians[j]);
  }
  return position;
}

std::array<int16_t, 2> Ad5840Chip::hall() const {
  if (heldHall_) return *heldHall_;
  // The position in the Hall sensors' own axes: the inverse of their direction matrix.
  const auto [x, y] = stabiliserUm();
  const double a = std::cos(module_.hallRadians[0]), b = std::cos(module_.hallRadians[1]);
  const double c = std::sin(module_.hallRadians[0]), d = std::sin(module_.hallRadians[1]);
  // Equals the sine of the angle between the two Hall directions, so they must not be parallel;
  // the AD5840 default module gives -1.
  const double det = a * d - b * c;
  const std::array<double, 2> along{(d * x - b * y) / det, (a * y - c * x) / det};
  std::array<int16_t, 2> samples{};
  for (size_t i = 0; i < 2; ++i) {
    // The coils' direct pickup, in counts, which comes on top of what the movement causes.
    const double coils =
        module_.hallPerDrive[i][0] * drive_[0] + module_.hallPerDrive[i][1] * drive_[1];
    samples[i] = Sample(module_.neutralHall[i] + along[i] / module_.micronsPerHallCount[i] + coils);
  }
  return samples;
}

uint16_t Ad5840Chip::temperatureCode() const {
  const double code =
      std::round(module_.temperatureCodeAtZero + module_.temperatureCodePerC * temperature_);
  // Clamped while still a double, because converting an out-of-range double to an integer is
  // undefined. At 25 °C the default coefficients give 2133.55, so 2134.
  return static_cast<uint16_t>(std::clamp(code, 0.0, 4095.0));
}

std::vector<uint8_t> Ad5840Chip::Frame() const {
  const auto [x, y] = hall();
  const auto hx = static_cast<uint16_t>(x) & 0xFFFu;
  const auto hy = static_cast<uint16_t>(y) & 0xFFFu;
  const uint16_t t = temperatureCode();
  // Two 12-bit samples share three bytes: Hall {-1, 2} packs as FF F0 02. The temperature follows,
  // high byte first.
  return {static_cast<uint8_t>(hx >> 4), static_cast<uint8_t>((hx & 0xF) << 4 | hy >> 8),
          static_cast<uint8_t>(hy & 0xFF), static_cast<uint8_t>(t >> 8),
          static_cast<uint8_t>(t & 0xFF)};
}

uint16_t Ad5840Chip::ReadRegister(uint8_t number) const {
  if (number == ad5840::reg::kIdentity) return variant_.identity;
  if (number == variant_.temperature) return temperatureCode();
  return reg(number);
}

void Ad5840Chip::WriteRegister(uint8_t number, uint16_t value) {
  // Logged before the identity and revision are turned away, so writes() lists those attempts too.
  writes_.push_back({board_.now(), number, value});
  if (number == ad5840::reg::kIdentity || number == ad5840::reg::kRevision) return;
  registers_[number] = value;
}

void Ad5840Chip::TakeDriveFrame(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != ad5840::drive_frame::kLength) {
    Fail("%s at 0x%02x: a drive frame of %zu bytes; it has 3", variant_.name, ad5840::kStreamPort,
         bytes.size());
  }
  driveFrames_.push_back(bytes);
  namespace f = ad5840::drive_frame;
  const auto x = static_cast<uint16_t>(f::kHighX.in(bytes[0]) << 8 | bytes[1]);
  const auto y = static_cast<uint16_t>(f::kHighY.in(bytes[0]) << 8 | bytes[2]);
  drive_ = {SignExtend(x, 11), SignExtend(y, 11)};
  driveMode_ = static_cast<uint8_t>(f::kMode.in(bytes[0]));
}

bool Ad5840Chip::RegisterPort::Start(bool read) {
  // A write begins with a register number. A read keeps selected_, so it continues from the
  // register chosen by an earlier write.
  selecting_ = !read;
  low_ = false;
  return true;
}

bool Ad5840Chip::RegisterPort::Write(uint8_t byte) {
  if (selecting_) {
    selected_ = byte;
    selecting_ = false;
    low_ = false;
    return true;
  }
  if (!low_) {
    high_ = byte;
    low_ = true;
    return true;
  }
  // A register changes only once both bytes are in; a lone high byte is dropped at the next Start.
  // The number then moves on, so one transfer can fill successive registers.
  chip_.WriteRegister(selected_++, static_cast<uint16_t>(high_ << 8 | byte));
  low_ = false;
  return true;
}

uint8_t Ad5840Chip::RegisterPort::Read() {
  const uint16_t value = chip_.ReadRegister(selected_);
  if (!low_) {
    low_ = true;
    return static_cast<uint8_t>(value >> 8);
  }
  low_ = false;
  ++selected_;
  return static_cast<uint8_t>(value & 0xFF);
}

bool Ad5840Chip::StreamPort::Start(bool read) {
  reading_ = read;
  bytes_.clear();
  next_ = 0;
  // Built once here, so the bytes of one read all describe the same moment.
  if (read) bytes_ = chip_.Frame();
  return true;
}

bool Ad5840Chip::StreamPort::Write(uint8_t byte) {
  bytes_.push_back(byte);
  return true;
}

uint8_t Ad5840Chip::StreamPort::Read() { return next_ < bytes_.size() ? bytes_[next_++] : 0xFF; }

void Ad5840Chip::StreamPort::Stop() {
  if (reading_) {
    // Past the frame's end next_ stands still, so the count logged is at most the frame's length.
    chip_.frameReads_.push_back(next_);
  } else if (!bytes_.empty()) {
    chip_.TakeDriveFrame(bytes_);
  }
  bytes_.clear();
  reading_ = false;
}

}  // namespace rig::camera
