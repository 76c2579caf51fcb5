/*
 * Corrects a magnetometer reading in two stages and serves the keyed properties that hold their
 * terms. Compensate works in float: it subtracts the charger's field, adds the second-order term,
 * applies the inverted trim matrix and ends with the temperature terms. Transform works in 16.16
 * integers and has its own charger vector and matrix, which a lock can freeze. Set converts
 * incoming fixed-point words into the members both stages read, and Get converts them back. Some
 * keys depend on earlier ones: the current is accepted only under version 2, and the scalar only
 * while the second-order mode is 0 or 1.
 */
#include "zizov/SPU/drivers/CompassCompensation.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "zizov/SPU/service/log.h"

namespace {

using spu::Status;

namespace key {
// 215 and 216 are gaps in the numbering, and Handles has to exclude them by hand because it tests
// a range.
inline constexpr uint32_t kZeros = 31, kPresent = 211, kVersion = 212, kCurrent = 213,
                          kCharger = 214, kSecondTerm = 217, kScalar = 218, kMatrixOn = 219,
                          kChargerOn = 220, kMatrix = 221, kFixedCharger = 222, kLock = 223,
                          kHostTerm = 224, kHostTemperature = 225, kSensorTerm = 226;
}

constexpr float kFixed = 65536.0f;
// The temperature coefficients have 8 fraction bits where the other values have 16, so 128 on the
// wire is 0.5 here.
constexpr float kFixed24 = 256.0f;

// 1.5 becomes 98304. A 16.16 value in 32 bits ends just below 32768, so larger inputs depend on
// the saturating cast.
int32_t ToFixed(float value) { return base::SaturateCast<int32_t>(value * kFixed); }

std::array<int32_t, 3> LoadTriple(spu::Bytes data, size_t offset) {
  std::array<int32_t, 3> out{};
  // A word past the end of the data reads as 0 instead of failing, so callers check the size
  // before they call.
  for (size_t i = 0; i < 3; ++i) out[i] = base::Load<int32_t>(data, offset + 4 * i).value_or(0);
  return out;
}

Status ReplyTriple(const std::array<float, 3>& value, float unit, spu::Reply& reply) {
  std::array<int32_t, 3> out;
  for (size_t i = 0; i < 3; ++i) out[i] = base::SaturateCast<int32_t>(value[i] * unit);
  return reply.Set(out);
}

// The product of two 16.16 numbers has 32 fraction bits, so it is formed in 64 bits and shifted
// back by 16. For example 0x18000 * 0x20000 (1.5 * 2.0) gives 0x30000, or 3.0; a 32-bit product
// would overflow. The shift rounds towards minus infinity.
int32_t Product(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }

}  // namespace

void CompassCompensation::SetTrims(std::span<const int8_t, 6> trims) {
  std::array<double, 6> b;
  // The largest trim, -128, is worth 0.064 in magnitude. Off-diagonal entries of a row therefore
  // add up to at most 0.128 against a diagonal of 1, so the matrix can always be inverted and the
  // division by det below never meets zero.
  for (size_t i = 0; i < 6; ++i) b[i] = trims[i] * 0.0005;
  // M = [[1, b0, b1], [b2, 1, b3], [b4, b5, 1]]; its inverse by the adjugate.
  const double det = 1 - b[3] * b[5] + b[0] * (b[3] * b[4] - b[2]) + b[1] * (b[2] * b[5] - b[4]);
  const std::array<double, 9> adjugate = {
      1 - b[3] * b[5],    b[1] * b[5] - b[0], b[0] * b[3] - b[1],
      b[3] * b[4] - b[2], 1 - b[1] * b[4],    b[1] * b[2] - b[3],
      b[2] * b[5] - b[4], b[0] * b[4] - b[5], 1 - b[0] * b[2]};
  // The work is done in double and narrowed only here. Six zero trims give det 1 and the identity
  // matrix.
  for (size_t i = 0; i < 9; ++i) inverse_[i] = static_cast<float>(adjugate[i] / det);
}

CompassCompensation::Field CompassCompensation::Compensate(Field v, bool host_matrix,
                                                           float sensor_temperature) const {
  for (size_t i = 0; i < 3; ++i) {
    // Versions 1 and 2 exclude each other: version 2 scales a per-axis vector by the current,
    // version 1 subtracts a ready-made offset. Any other version subtracts nothing for the
    // charger.
    if (version_ == 2) v[i] -= charger_[i] * current_;
    if (version_ == 1) v[i] -= bucket_offset_[i];
    // The sign of the scalar picks the coefficient set, a for negative and b otherwise. Outside
    // mode 1, Set stores the same triple in both, so the sign then makes no difference to the
    // coefficients.
    if (second_mode_ <= 1) v[i] += (scalar_ < 0 ? set_a_[i] : set_b_[i]) * scalar_;
  }
  if (!host_matrix) {
    // Each row needs the whole uncorrected vector, so the input is copied before v is overwritten.
    const Field in = v;
    for (size_t row = 0; row < 3; ++row) {
      v[row] =
          inverse_[3 * row] * in[0] + inverse_[3 * row + 1] * in[1] + inverse_[3 * row + 2] * in[2];
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    // The host term waits for a first host temperature; without that check the initial 0 would
    // count as 25 degrees below the reference. With a coefficient of 0.5 and 35 degrees it
    // subtracts 5.
    if (host_term_.enable != 0 && host_temperature_valid_)
      v[i] -= host_term_.coefficients[i] * (host_temperature_ - kReferenceTemperature);
    // The sensor temperature is used as it comes, with no reference subtracted, unlike the host's.
    if (sensor_term_.enable != 0) v[i] -= sensor_term_.coefficients[i] * sensor_temperature;
  }
  return v;
}

CompassCompensation::Vector CompassCompensation::Transform(const Vector& in) const {
  Vector v = in;
  if (fixed_charger_on_) {
    // The current is the same member the float stage uses, converted to 16.16 on each call. The
    // charger's part comes off before the matrix, so the matrix acts on the corrected vector.
    const int32_t c = ToFixed(current_);
    for (size_t i = 0; i < 3; ++i) v[i] -= Product(fixed_charger_[i], c);
  }
  if (!fixed_matrix_on_) return v;
  // Every row from the input vector, not from rows already replaced.
  Vector out{};
  for (size_t row = 0; row < 3; ++row) {
    out[row] = Product(fixed_matrix_[3 * row], v[0]) + Product(fixed_matrix_[3 * row + 1], v[1]) +
               Product(fixed_matrix_[3 * row + 2], v[2]);
  }
  return out;
}

spu::compass::RawRecord CompassCompensation::RawRecord(const Field& scaled,
                                                       Compass& compass) const {
  // Zeroed first, so a field that nothing below fills goes out as 0.
  spu::compass::RawRecord record{};
  record.kind = spu::compass::RawRecord::kKind;
  record.size = sizeof(record);
  // Copies element by element, since the record's Float is its own type; the destination must have
  // at least as many elements as the source.
  const auto put = [](std::span<const float> from, std::span<spu::compass::RawRecord::Float> to) {
    std::copy(from.begin(), from.end(), to.begin());
  };
  put(scaled, record.scaled);
  record.version = version_;
  put(charger_, record.charger);
  record.current = current_;
  record.second_mode = second_mode_;
  put(set_a_, record.set_a);
  put(set_b_, record.set_b);
  record.scalar = scalar_;
  put(inverse_, record.inverse);
  compass.DescribeTo(record);
  return record;
}

bool CompassCompensation::Handles(uint32_t key) const {
  if (key == key::kZeros) return true;
  // The temperature keys are claimed only while those terms are on; the remaining keys do not
  // depend on any state.
  if (key >= key::kHostTerm && key <= key::kSensorTerm) return temperature_terms_;
  return key >= key::kPresent && key <= key::kLock && key != 215 && key != 216;
}

// The version and the host temperature can be written but not read back: both end in the default
// case.
Status CompassCompensation::Get(uint32_t key, spu::Reply& reply) const {
  switch (key) {
    case key::kZeros:
      return reply.Set(std::array<uint32_t, 3>{});
    case key::kPresent:
      return reply.Set(uint8_t{1});
    case key::kCurrent:
      if (version_ != 2) return spu::kUnsupported;
      // The reply is 64 bits wide, so a current of 32768 or more still fits in 16.16.
      return reply.Set(base::SaturateCast<int64_t>(double{current_} * kFixed));
    case key::kCharger:
      return ReplyTriple(charger_, kFixed, reply);
    case key::kSecondTerm: {
      // Set a starts the reply and b is appended, which makes 24 bytes. The mode byte that Set
      // takes in front of them is not returned.
      SPU_TRY(ReplyTriple(set_a_, kFixed, reply));
      std::array<int32_t, 3> b;
      for (size_t i = 0; i < 3; ++i) b[i] = ToFixed(set_b_[i]);
      return reply.Append(b);
    }
    case key::kScalar:
      if (second_mode_ > 1) return spu::kUnsupported;
      return reply.Set(base::SaturateCast<int64_t>(double{scalar_} * kFixed));
    case key::kMatrixOn:
      return reply.Set(uint8_t{fixed_matrix_on_});
    case key::kChargerOn:
      return reply.Set(uint8_t{fixed_charger_on_});
    case key::kMatrix:
      return reply.Set(fixed_matrix_);
    case key::kFixedCharger:
      return reply.Set(fixed_charger_);
    case key::kLock:
      return reply.Set(uint8_t{fixed_locked_});
    case key::kHostTerm:
      if (!temperature_terms_) return spu::kUnsupported;
      return GetTemperatureTerm(host_term_, reply);
    case key::kSensorTerm:
      if (!temperature_terms_) return spu::kUnsupported;
      return GetTemperatureTerm(sensor_term_, reply);
    default:
      return spu::kUnsupported;
  }
}

Status CompassCompensation::Set(uint32_t key, spu::Bytes data) {
  // The lock covers keys 219 to 222. The lock's own key, 223, lies outside that range, so a locked
  // transform can still be unlocked.
  if (fixed_locked_ && key >= key::kMatrixOn && key <= key::kFixedCharger) return spu::kBusy;
  // Read once for the cases that need a leading byte; empty data leaves it unset and each of them
  // checks.
  const std::optional<uint8_t> byte = base::Load<uint8_t>(data);
  switch (key) {
    case key::kVersion:
      SPU_REQUIRE(byte.has_value(), spu::kBadArgument);
      version_ = *byte;
      SPU_INFO("Enable Charger Compensation - Version %u", version_);
      return spu::kOk;
    case key::kCurrent: {
      if (version_ != 2) return spu::kUnsupported;
      const std::optional<uint64_t> current = base::Load<uint64_t>(data);
      SPU_REQUIRE(current.has_value(), spu::kBadArgument);
      // 16.16 as well: 0x18000 on the wire gives 1.5.
      current_ = static_cast<float>(static_cast<double>(*current) / kFixed);
      return spu::kOk;
    }
    case key::kCharger: {
      SPU_REQUIRE(data.size() >= 16, spu::kBadArgument);
      // The first four bytes are skipped: the triple sits at offsets 4, 8 and 12, hence the
      // minimum of 16.
      const auto k = LoadTriple(data, 4);
      for (size_t i = 0; i < 3; ++i) charger_[i] = static_cast<float>(k[i]) / kFixed;
      return spu::kOk;
    }
    case key::kSecondTerm: {
      SPU_REQUIRE(byte.has_value() && data.size() >= 16, spu::kBadArgument);
      // Mode 1 carries a second triple at offset 16, so it needs 28 bytes. Both checks come before
      // the first assignment, so a rejected write changes nothing.
      SPU_REQUIRE(*byte != 1 || data.size() >= 28, spu::kBadArgument);
      second_mode_ = *byte;
      const auto a = LoadTriple(data, 4);
      const auto b = *byte == 1 ? LoadTriple(data, 16) : a;
      for (size_t i = 0; i < 3; ++i) {
        set_a_[i] = static_cast<float>(a[i]) / kFixed;
        set_b_[i] = static_cast<float>(b[i]) / kFixed;
      }
      return spu::kOk;
    }
    case key::kScalar: {
      if (second_mode_ > 1) return spu::kUnsupported;
      const std::optional<int64_t> s = base::Load<int64_t>(data);
      SPU_REQUIRE(s.has_value(), spu::kBadArgument);
      scalar_ = static_cast<float>(static_cast<double>(*s) / kFixed);
      return spu::kOk;
    }
    case key::kMatrixOn:
      SPU_REQUIRE(byte.has_value(), spu::kBadArgument);
      fixed_matrix_on_ = *byte != 0;
      // Switching the matrix off also resets it to the identity (0x10000 is 1.0), so a matrix sent
      // earlier must be sent again after an off. Switching on leaves the stored matrix alone.
      if (!fixed_matrix_on_) fixed_matrix_ = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
      return spu::kOk;
    case key::kChargerOn:
      SPU_REQUIRE(byte.has_value(), spu::kBadArgument);
      fixed_charger_on_ = *byte != 0;
      if (!fixed_charger_on_) fixed_charger_ = {};
      return spu::kOk;
    case key::kMatrix:
      SPU_REQUIRE(data.size() >= 40, spu::kBadArgument);
      // Nine words from offset 4 end at byte 40, so the size check above guarantees that each load
      // has a value to dereference.
      for (size_t i = 0; i < 9; ++i) fixed_matrix_[i] = *base::Load<int32_t>(data, 4 + 4 * i);
      return spu::kOk;
    case key::kFixedCharger:
      SPU_REQUIRE(data.size() >= 16, spu::kBadArgument);
      fixed_charger_ = LoadTriple(data, 4);
      return spu::kOk;
    case key::kLock:
      SPU_REQUIRE(byte.has_value(), spu::kBadArgument);
      fixed_locked_ = *byte != 0;
      return spu::kOk;
    case key::kHostTerm:
      if (!temperature_terms_) return spu::kUnsupported;
      return SetTemperatureTerm(data, host_term_);
    case key::kHostTemperature: {
      if (!temperature_terms_) return spu::kUnsupported;
      const std::optional<int64_t> t = base::Load<int64_t>(data);
      SPU_REQUIRE(t.has_value(), spu::kBadArgument);
      host_temperature_ = static_cast<float>(static_cast<double>(*t) / kFixed);
      // Stays set from the first temperature on; no key clears it.
      host_temperature_valid_ = true;
      return spu::kOk;
    }
    case key::kSensorTerm:
      if (!temperature_terms_) return spu::kUnsupported;
      return SetTemperatureTerm(data, sensor_term_);
    default:
      return spu::kUnsupported;
  }
}

Status CompassCompensation::SetTemperatureTerm(spu::Bytes data, Term& term) {
  SPU_REQUIRE(data.size() >= 16, spu::kBadArgument);
  // The enable word is kept whole: any non-zero value switches the term on, and Get returns the
  // same number.
  term.enable = *base::Load<uint32_t>(data);
  const auto c = LoadTriple(data, 4);
  for (size_t i = 0; i < 3; ++i) term.coefficients[i] = static_cast<float>(c[i]) / kFixed24;
  return spu::kOk;
}

Status CompassCompensation::GetTemperatureTerm(const Term& term, spu::Reply& reply) const {
  // Mirrors the layout that SetTemperatureTerm reads: the enable word, then three coefficients
  // with 8 fraction bits.
  SPU_TRY(reply.Set(term.enable));
  std::array<int32_t, 3> c;
  for (size_t i = 0; i < 3; ++i)
    c[i] = base::SaturateCast<int32_t>(term.coefficients[i] * kFixed24);
  return reply.Append(c);
}
