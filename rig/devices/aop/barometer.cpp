/*
 * Simulates a barometer chip backwards: from the pressure and temperature it is to show, it finds
 * the raw readings that the compensation formula turns into those values. A write to the measure
 * register reaches Reprogram, which stops or starts the converter timer, and the timer calls
 * Convert. Convert stores the result in the registers and raises the interrupt when that is
 * enabled; reading the result lowers it again. The format decides the trims, the formula and the
 * width of the raw values, so set_format and Compensate must agree on them.
 */
#include "rig/devices/aop/barometer.h"

#include <cmath>
#include <cstring>

#include "rig/board/failure.h"
#include "zizov/wire/barometer.h"

namespace rig {
namespace {

namespace baro = spu::barometer;
namespace reg = baro::reg;

/// The selector registers' values of each format.
constexpr uint8_t kFormatA = 0xC3, kFormatAB = 0x00, kFormatB = 0x40, kFormatBB = 0x01;

// Synthetic trims, one set a format: plausible for the family, not from any real part. Format A's
// last two bytes are the selector registers themselves, so they hold the selectors' values.
constexpr baro::TrimsA kTrimsA = {.t1 = 27504,
                                  .t2 = 26435,
                                  .t3 = -1000,
                                  .p1 = 36477,
                                  .p2 = -10685,
                                  .p3 = 3024,
                                  .p4 = 2855,
                                  .p5 = 140,
                                  .p6 = -7,
                                  .p7 = 15500,
                                  .p8 = -14600,
                                  .p9 = 6000,
                                  .p10 = static_cast<int8_t>(kFormatA),
                                  .unused = kFormatAB};
constexpr baro::TrimsB kTrimsB = {.t1 = 27000,
                                  .t2 = 19000,
                                  .t3 = -7,
                                  .p1 = 4764,
                                  .p2 = 16000,
                                  .p3 = 10,
                                  .p4 = 1,
                                  .p5 = 20000,
                                  .p6 = 20000,
                                  .p7 = 3,
                                  .p8 = -6,
                                  .p9 = 16000,
                                  .p10 = 2,
                                  .p11 = -60,
                                  .unused = 0};

/// Oversampling 0 skips the measurement; else 2^(setting - 1) passes of 2 ms.
double PassesMs(uint32_t setting) {
  // Setting 1 gives 2 ms, 3 gives 8 ms and 7 gives 128 ms.
  return setting == 0 ? 0.0 : 2.0 * std::ldexp(1.0, setting - 1);
}

/// The standby time of normal mode, by the code in bits 5-7 of the config register.
constexpr double kStandbyMs[] = {0.5, 62.5, 125, 250, 500, 1000, 2000, 4000};

/// The raw value in [0, limit) whose image under `f` lies nearest `target`; `f` is monotonic.
template <typename F>
uint32_t Invert(F f, double target, uint32_t limit) {
  // Bisects until low and high are neighbours and then takes the closer one, low on a tie. A
  // target outside the range of `f` ends at the nearer end of the raw values.
  uint32_t low = 0, high = limit - 1;
  const bool rising = f(high) > f(low);
  while (high - low > 1) {
    const uint32_t middle = low + (high - low) / 2;
    // On a rising function a middle value below the target moves low up; on a falling one it moves
    // high down. Both occur, since format A's formula subtracts the raw pressure.
    if ((f(middle) < target) == rising) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return std::fabs(f(low) - target) <= std::fabs(f(high) - target) ? low : high;
}

}  // namespace

Barometer::Barometer(Board& board, Format format)
    : format_(format), converter_(board, [this] { Convert(); }) {
  set_identity(baro::kChipId, baro::kRevision);
  set_format(format);
}

void Barometer::set_identity(uint8_t chip_id, uint8_t revision) {
  (*this)[reg::kChipId] = chip_id;
  (*this)[reg::kRevision] = revision;
}

void Barometer::set_format(Format format) {
  format_ = format;
  const bool a = format == Format::kA;
  (*this)[reg::kFormat] = a ? kFormatA : kFormatB;
  (*this)[reg::kFormatB] = a ? kFormatAB : kFormatBB;
  // Must hold the trims of either format, so a longer set needs a larger array.
  std::byte trims[26] = {};
  if (a) {
    std::memcpy(trims, &kTrimsA, sizeof kTrimsA);
    // This writes the two selector registers a second time, which is harmless only while p10 and
    // unused in kTrimsA hold the same values as above.
    for (size_t i = 0; i < sizeof kTrimsA; ++i) (*this)[reg::kTrimsA + i] = uint8_t(trims[i]);
  } else {
    std::memcpy(trims, &kTrimsB, sizeof kTrimsB);
    for (size_t i = 0; i < sizeof kTrimsB; ++i) (*this)[reg::kTrimsB + i] = uint8_t(trims[i]);
  }
}

uint8_t Barometer::ReadRegister(uint32_t address) {
  // Reading any single byte of the result is enough to lower the interrupt.
  if (address >= reg::kResult && address < reg::kResult + sizeof(baro::Result))
    interrupt_.Set(false);
  return I2cRegisterChip::ReadRegister(address);
}

uint32_t Barometer::RegisterAfter(uint32_t address) const {
  // Lets a burst read run through the result byte by byte. The last byte fails this test, so the
  // base class decides what follows it.
  if (address >= reg::kResult && address + 1 < reg::kResult + sizeof(baro::Result))
    return address + 1;
  return I2cRegisterChip::RegisterAfter(address);
}

void Barometer::WriteRegister(uint32_t address, uint8_t value) {
  I2cRegisterChip::WriteRegister(address, value);
  // The value must be stored first, because Reprogram reads it back from the register. A write to
  // the config register alone does not come here, so a new standby time waits for the next write
  // to the measure register.
  if (address == reg::kMeasure) Reprogram();
}

/// A forced conversion runs once; normal mode converts every measurement and standby time.
void Barometer::Reprogram() {
  const uint8_t measure = (*this)[reg::kMeasure];
  // Bits 5-7 and 2-4 hold the two oversampling settings. With 0x24 both are 1, so the time is 1 +
  // 2 + 2 + 0.5 = 5.5 ms.
  const double measurement_ms = 1.0 + PassesMs(measure >> 5) + PassesMs(measure >> 2 & 7) + 0.5;
  const auto measurement = std::chrono::duration_cast<Duration>(
      std::chrono::duration<double, std::milli>(measurement_ms));
  switch (measure & baro::measure::kModeMask) {
    case baro::measure::kSleep:
      converter_.Stop();
      break;
    case baro::measure::kNormal: {
      // Shifting a byte by 5 leaves 0-7, which stays within the eight entries. Code 1 and a
      // measurement of 5.5 ms make a period of 68 ms.
      const double standby = kStandbyMs[(*this)[reg::kConfig] >> 5];
      converter_.StartPeriodic(std::chrono::duration_cast<Duration>(
          std::chrono::duration<double, std::milli>(measurement_ms + standby)));
      break;
    }
    default:  // Forced: once.
      converter_.Start(measurement);
      break;
  }
}

void Barometer::Convert() {
  ++conversions_;
  baro::Result result{};
  // When zero_next_ is set, the result stays all zeros for this one conversion; the flag is
  // cleared below either way.
  if (!zero_next_) {
    const uint32_t raw_t = RawTemperature();
    // Pressure compensation depends on temperature, so the raw temperature has to be found first.
    const uint32_t raw_p = RawPressure(raw_t);
    // Format A's 20-bit values are left-aligned in three bytes, low byte first: 0x12345 becomes
    // 0x123450 and is stored as 50, 34, 12. Format B uses all 24 bits.
    const unsigned shift = format_ == Format::kA ? 4 : 0;
    for (size_t i = 0; i < 3; ++i) {
      result.pressure[i] = static_cast<uint8_t>(raw_p << shift >> 8 * i);
      result.temperature[i] = static_cast<uint8_t>(raw_t << shift >> 8 * i);
    }
  }
  zero_next_ = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&result);
  for (size_t i = 0; i < sizeof result; ++i) (*this)[reg::kResult + i] = bytes[i];
  uint8_t& measure = (*this)[reg::kMeasure];
  // After a one-time conversion the mode bits go back to 0, which shows that it is over. The
  // register is changed directly and not through WriteRegister, so the timer is not programmed
  // again.
  if ((measure & baro::measure::kModeMask) != baro::measure::kNormal)
    measure &= static_cast<uint8_t>(~baro::measure::kModeMask);
  if (((*this)[reg::kInterruptControl] & 1) != 0) interrupt_.Set(true);
}

uint32_t Barometer::RawTemperature() const {
  // The limit matches the width that Convert stores: 20 bits for format A, 24 for B.
  const uint32_t limit = format_ == Format::kA ? 1u << 20 : 1u << 24;
  return Invert([this](uint32_t raw) { return TemperatureOf(raw); }, temperature_, limit);
}

uint32_t Barometer::RawPressure(uint32_t raw_t) const {
  const uint32_t limit = format_ == Format::kA ? 1u << 20 : 1u << 24;
  // The raw temperature stays fixed during the search, so the pressure is matched for the very
  // pair of values that Convert stores, including the rounding of the temperature.
  return Invert([&](uint32_t raw) { return Compensate(raw, raw_t).first; }, pressure_, limit);
}

// The raw pressure of 0 is only a filler, since the second value depends on raw_t alone in both
// formats.
double Barometer::TemperatureOf(uint32_t raw) const { return Compensate(0, raw).second; }

std::pair<double, double> Barometer::Compensate(uint32_t raw_p, uint32_t raw_t) const {
  const double P = raw_p, T = raw_t;
  if (format_ == Format::kA) {
    const baro::TrimsA& c = kTrimsA;
    const double s1 = (T / 16384.0 - c.t1 / 1024.0) * c.t2;
    const double s2 = std::pow(T / 131072.0 - c.t1 / 8192.0, 2) * c.t3;
    // This value carries the temperature into the pressure terms as well. Divided by 5120 it is
    // the temperature itself: 128000 gives 25.
    const double fine = s1 + s2;
    double a = fine / 2.0 - 64000.0;
    double b = a * a * c.p6 / 32768.0 + a * c.p5 * 2.0;
    b = b / 4.0 + c.p4 * 65536.0;
    a = (c.p3 * a * a / 524288.0 + c.p2 * a) / 524288.0;
    a = (1.0 + a / 32768.0) * c.p1;
    // The pressure is divided by this value below, so zero returns early with a pressure of 0.
    if (a == 0) return {0.0, fine / 5120.0};
    double p = (1048576.0 - P - b / 4096.0) * 6250.0 / a;
    p += (c.p9 * p * p / 2147483648.0 + c.p8 * p / 32768.0 +
          std::pow(p / 256.0, 3) * c.p10 / 131072.0 + c.p7) /
         16.0;
    return {p, fine / 5120.0};
  }
  const baro::TrimsB& c = kTrimsB;
  // The trim t1 times 256 is the raw value at which the temperature is 0, here 27000 * 256 =
  // 6912000. The other trims are scaled by powers of two in the same way.
  const double d = T - std::ldexp(double(c.t1), 8);
  const double t = d * std::ldexp(double(c.t2), -30) + d * d * std::ldexp(double(c.t3), -48);
  const double p1 = std::ldexp(double(c.p1) - 16384.0, -20);
  const double p2 = std::ldexp(double(c.p2) - 16384.0, -29);
  const double p3 = std::ldexp(double(c.p3), -32), p4 = std::ldexp(double(c.p4), -37);
  const double p5 = std::ldexp(double(c.p5), 3), p6 = std::ldexp(double(c.p6), -6);
  const double p7 = std::ldexp(double(c.p7), -8), p8 = std::ldexp(double(c.p8), -15);
  const double p9 = std::ldexp(double(c.p9), -48), p10 = std::ldexp(double(c.p10), -48);
  const double p11 = std::ldexp(double(c.p11), -65);
  // A cubic in the raw pressure whose lower coefficients vary with temperature. At t = 0 only p5,
  // p1, p9 and p11 remain.
  const double pressure = p5 + p6 * t + p7 * t * t + p8 * t * t * t +
                          P * (p1 + p2 * t + p3 * t * t + p4 * t * t * t) + P * P * (p9 + p10 * t) +
                          P * P * P * p11;
  return {pressure, t};
}

}  // namespace rig
