/*
 * Simulates the sensor as a byte-level state machine on SPI and a periodic sampler that share the
 * register array and the FIFO. A rate write sets the sampler's interval, and each sample turns the
 * world's state into a frame if the FIFO is enabled and has room. Exchange drains frames through
 * the FIFO port, and the interrupt follows the fill level whenever no data phase is open.
 */
#include "rig/devices/aop/imu.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "base/bits.h"

namespace rig {
namespace {

using namespace std::chrono_literals;

using namespace spu::imu::reg;
using spu::imu::kAddressMask;
namespace fifo_control = spu::imu::fifo_control;
namespace rate = spu::imu::rate;
namespace frame_flags = spu::imu::frame;
using spu::imu::Frame;

constexpr uint8_t kFrameHeader = spu::imu::frame::kValid;
constexpr uint8_t kEmpty = spu::imu::frame::kInvalid;
constexpr size_t kTemperatureAt = offsetof(Frame, temperature), kAccelAt = offsetof(Frame, accel),
                 kGyroAt = offsetof(Frame, gyro);
/// What the master clocks out to read.
constexpr uint8_t kReadFiller = 0xFF;
constexpr uint8_t kSelectAccel = rate::kAccelOnly, kSelectBoth = rate::kBoth;
/// Sampling intervals by rate code.
constexpr Duration kIntervals[] = {1250us, 2500us, 5000us, 10000us, 20000us};
constexpr double kGyroRanges[] = {2000, 1000, 500, 250};  // Degrees per second, by code.
/// A count of the gyroscope is 3997 / 65536 degrees per second at 2000.
constexpr double kGyroCountsPerDpsAt2000 = 65536.0 / 3997;

void Put16(std::span<uint8_t> out, int16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

}  // namespace

Imu::Imu(Board& board, const MotionWorld& world)
    : board_(board), world_(world), sampler_(board, [this] { Sample(); }) {
  registers_[kManufacturer] = spu::imu::kManufacturerCode;
  SetIdentity(spu::imu::kBmi262, spu::imu::kWideRevisionA);
}

void Imu::SetIdentity(uint8_t device_id, uint8_t revision) {
  registers_[kDeviceId] = device_id;
  registers_[kRevision] = revision;
}

// Full scale depends on the identity as well as on the range code, so SetIdentity changes the
// scale of later frames. Code 1 on a wide revision means 16 g, hence 32768 / 16 = 2048 counts a g.
double Imu::CountsPerG() const {
  const auto code = spu::imu::kRangeCode.as<uint8_t>(registers_[kAccelRange]);
  const uint8_t id = registers_[kDeviceId];
  const uint8_t revision = registers_[kRevision];
  double range;
  if (id == spu::imu::kBmi262 && revision == spu::imu::kEarlyRevision) {
    constexpr double kRanges[] = {26, 13, 6, 3};
    range = kRanges[code];
  } else if (id == spu::imu::kBmi282 || revision == spu::imu::kWideRevisionA ||
             revision == spu::imu::kWideRevisionB) {
    constexpr double kRanges[] = {32, 16, 8, 4};
    range = kRanges[code];
  } else {
    constexpr double kRanges[] = {16, 8, 4, 2};
    range = kRanges[code];
  }
  return 32768 / range;
}

double Imu::CountsPerDps() const {
  // Halving the range doubles the counts: about 16.4 per degree per second at 2000, about 32.8 at
  // 1000.
  return kGyroCountsPerDpsAt2000 * 2000 /
         kGyroRanges[spu::imu::kRangeCode.in(registers_[kGyroRange])];
}

std::optional<Duration> Imu::Interval() const {
  const uint8_t word = registers_[kRate];
  const uint32_t code = rate::kCode.in(word);
  // Rate codes of 5 and above have no interval and stop sampling, just as an empty selection does.
  if (rate::kSelection.in(word) == 0 || code >= std::size(kIntervals)) return std::nullopt;
  return kIntervals[code];
}

bool Imu::AccelSelected() const {
  const uint32_t selection = rate::kSelection.in(registers_[kRate]);
  return selection == kSelectAccel || selection == kSelectBoth;
}

void Imu::Select() { phase_ = Phase::kAddress; }

void Imu::Deselect() {
  // The phase must return to kAddress first, or UpdateInterrupt would leave the line as it was.
  phase_ = Phase::kAddress;
  UpdateInterrupt();
}

uint8_t Imu::Exchange(uint8_t byte) {
  switch (phase_) {
    case Phase::kAddress:
      address_ = byte & kAddressMask;
      phase_ = Phase::kFirstData;
      return 0;
    case Phase::kFirstData:
      // Only the first data byte decides the direction. A write therefore cannot begin with 0xFF,
      // though later bytes of a write may be 0xFF.
      if (byte != kReadFiller) {
        phase_ = Phase::kWrite;
        WriteRegister(address_++, byte);
        return 0;
      }
      phase_ = Phase::kRead;
      [[fallthrough]];
    case Phase::kRead: {
      const uint8_t address = address_;
      // The FIFO port does not advance the address, so a long read keeps streaming frames; a
      // register read moves on by one a byte.
      const uint8_t value = address == kFifoData ? ReadFifo() : ReadRegister(address_++);
      return bend_ ? bend_(address, value) : value;
    }
    case Phase::kWrite:
      WriteRegister(address_++, byte);
      return 0;
  }
  return 0;
}

uint8_t Imu::ReadRegister(uint8_t address) { return registers_[address & kAddressMask]; }

void Imu::WriteRegister(uint8_t address, uint8_t value) {
  address &= kAddressMask;
  if (address <= kRevision) return;  // Read only.
  registers_[address] = value;
  // Disabling the FIFO also drops the rest of a half-read frame: with the offset at its end, the
  // next read takes a fresh one.
  if (address == kFifoControl && !fifo_control::kEnable.in(value)) {
    fifo_.clear();
    read_offset_ = kFrameBytes;
  }
  if (address == kRate) Reschedule();
  UpdateInterrupt();
}

/// A frame is taken whole as its first byte is read; an empty FIFO gives empty frames.
uint8_t Imu::ReadFifo() {
  // The frame leaves the FIFO here, so a transaction that stops partway does not put it back; the
  // next FIFO read continues with its remaining bytes.
  if (read_offset_ >= kFrameBytes) {
    reading_.fill(0);
    reading_[0] = reading_[1] = kEmpty;
    if (!fifo_.empty()) {
      reading_ = fifo_.front();
      fifo_.pop_front();
    }
    read_offset_ = 0;
  }
  return reading_[read_offset_++];
}

void Imu::Reschedule() {
  const std::optional<Duration> interval = Interval();
  // Rewriting the current rate returns here, so the running sampler keeps its phase.
  if (interval == interval_) return;
  interval_ = interval;
  if (interval) {
    sampler_.StartPeriodic(*interval);
  } else {
    sampler_.Stop();
  }
}

void Imu::Sample() {
  if (!fifo_control::kEnable.in(registers_[kFifoControl])) return;
  ++frames_;
  // A full FIFO keeps its old frames and loses the new one. A pending invalid mark then waits for
  // the next frame that is stored.
  if (fifo_.size() >= kFifoFrames) {
    ++overflows_;
    return;
  }
  fifo_.push_back(MakeFrame());
  UpdateInterrupt();
}

Imu::Frame Imu::MakeFrame() {
  const MotionWorld::Truth truth = world_.At(board_.now());
  Frame frame{};
  frame[0] = mark_invalid_ ? kEmpty : kFrameHeader;
  // The gyroscope is sampled only when both sensors are selected; the axes of an unselected sensor
  // stay zero.
  const bool gyro = rate::kSelection.in(registers_[kRate]) == kSelectBoth;
  frame[1] = (mark_invalid_ ? 0 : frame_flags::kTemperature) |
             (AccelSelected() ? frame_flags::kAccel : 0) | (gyro ? frame_flags::kGyro : 0) |
             static_cast<uint8_t>(frame_flags::kRateTag.of(rate::kCode.in(registers_[kRate])));
  mark_invalid_ = false;
  // Zero counts stand for 25 °C, at 512 counts a degree: 30 °C gives 2560.
  Put16(std::span(frame).subspan(kTemperatureAt, 2), Quantise(celsius_ - 25, 512, 0));
  for (size_t axis = 0; axis < 3; ++axis) {
    if (AccelSelected()) {
      Put16(std::span(frame).subspan(kAccelAt + 2 * axis, 2),
            Quantise(truth.specific_force[axis], CountsPerG(), noise_.accel_g));
    }
    if (gyro) {
      Put16(std::span(frame).subspan(kGyroAt + 2 * axis, 2),
            Quantise(truth.rate[axis] + gyro_bias_[axis], CountsPerDps(), noise_.gyro_dps));
    }
  }
  return frame;
}

int16_t Imu::Quantise(double value, double counts_per_unit, double sigma) {
  // A sigma of zero draws nothing from the board's random source, so turning noise off also shifts
  // what later draws return.
  if (sigma > 0) value += std::normal_distribution<double>(0, sigma)(board_.random());
  const double counts = std::round(value * counts_per_unit);
  // Clamping comes before the cast, which is undefined for a double outside the target's range. At
  // 2048 counts a g, 20 g would be 40,960 and becomes 32,767.
  return static_cast<int16_t>(std::clamp(counts, -32768.0, 32767.0));
}

void Imu::UpdateInterrupt() {
  const uint32_t watermark = fifo_control::kWatermark.in(registers_[kFifoControl]);
  // The line waits for a transaction's end, so that a read in progress is not interrupted.
  if (phase_ != Phase::kAddress) return;
  // A watermark of zero keeps the line low. Otherwise it is a level that falls once reads bring
  // the FIFO below the watermark and the transaction ends.
  interrupt_.Set(watermark != 0 && fifo_.size() >= watermark);
}

}  // namespace rig
