// The IMX303's calibration records from its module memory: the field converters, the distortion
// record (two layouts, two projects) through descriptor tables, the stabiliser record, and the
// getters that hand the records out.
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

using Kind = sNvmDataMap::Kind;

constexpr uint8_t kProjectQM = 13;
constexpr uint8_t kProjectJD = 14;
constexpr uint32_t kC4Version = 0xC401;
constexpr uint32_t kC3Version = 0xC301;
// Both slots lie beyond what the tables write: the 0xC401 rows end at byte 1184 and the 0xC301
// rows at byte 1588, so neither layout can overwrite them.
constexpr size_t kTemperatureSlot = 1724;  ///< f64: the derived lens temperature.
constexpr size_t kProjectFactorSlot = 1732;

uint16_t BE16(const uint8_t* nvm, size_t at) {
  return static_cast<uint16_t>(nvm[at] << 8 | nvm[at + 1]);
}
int16_t S16(const uint8_t* nvm, size_t at) { return static_cast<int16_t>(BE16(nvm, at)); }

// The test for 64 keeps the shift defined, since shifting a 64-bit value by 64 is undefined in
// C++.
uint64_t Mask(uint32_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

// Bit i + f is the sign, and a set bit means positive. With i > 0 the sign applies to the integer
// alone and the fraction is added on top. For AS 7.24, 0x82800001 gives 2 + 0.5 = 2.5, while
// 0x02800001 gives -2 + 0.5 = -1.5. With i == 0 the sign applies to the fraction instead. An
// all-zero field therefore yields the offset minus one fraction step, not exactly the offset.
double ConvertAsDouble(uint64_t raw, uint32_t i, uint32_t f, double scale, double offset) {
  const uint64_t fraction = raw & Mask(f);
  const uint64_t integer = (raw >> f) & Mask(i);
  const double sign = ((raw >> (i + f)) & 1) != 0 ? 1.0 : -1.0;
  // The stored fraction counts from 1.
  const double part = f == 0 ? -1.0 : (static_cast<double>(fraction) - 1.0) / std::ldexp(1.0, f);
  if (i > 0) return offset + scale * part + sign * static_cast<double>(integer);
  return offset + sign * scale * part;
}

// Only the integer part is two's complement; the fraction is then added upwards. In QS 8.8, 0xFF80
// is -1 + 0.5 = -0.5. The masks drop bits above i + f, so a sign-extended input gives the same
// result, and the final division by 2^s scales the whole sum.
double ConvertQsDouble(uint64_t raw, uint32_t i, uint32_t f, uint32_t s) {
  uint64_t integer = (raw >> f) & Mask(i);
  int64_t whole = static_cast<int64_t>(integer);
  if (i > 0 && i < 64 && ((integer >> (i - 1)) & 1) != 0) whole -= int64_t{1} << i;
  const double fraction = f == 0 ? 0.0 : static_cast<double>(raw & Mask(f)) / std::ldexp(1.0, f);
  return (static_cast<double>(whole) + fraction) / std::ldexp(1.0, s);
}

// There is no sign bit here, and a zero fraction counts as 0, where the AS conversion would give
// -1 / 2^f.
double ConvertADouble(uint64_t raw, uint32_t i, uint32_t f, double scale, double offset) {
  const uint64_t integer = (raw >> f) & Mask(i);
  const uint64_t fraction = raw & Mask(f);
  const double part =
      (f > 0 && fraction > 0) ? (static_cast<double>(fraction) - 1.0) / std::ldexp(1.0, f) : 0.0;
  return offset + static_cast<double>(integer) + scale * part;
}

// The distortion descriptor tables, built once from the layout's runs.

constexpr sNvmDataMap Field(uint32_t source, uint32_t size, uint32_t destination, Kind kind,
                            uint32_t i, uint32_t f, float offset = 0.0F) {
  return {source, size, destination, kind, i, f, 0, 1.0F, offset};
}

// A row goes to the running destination, which then advances by `width`, so the order of the Add
// calls is the layout of the record: dropping or swapping one moves or mixes up the fields after
// it. N is a capacity that the calls must not exceed; `count` may stay below it.
template <size_t N>
struct MapTable {
  std::array<sNvmDataMap, N> rows{};
  size_t count = 0;
  uint32_t destination = 0;
  uint32_t width = 4;
  constexpr void Add(uint32_t source, uint32_t size, Kind kind, uint32_t i, uint32_t f,
                     float offset = 0.0F) {
    rows[count++] = Field(source, size, destination, kind, i, f, offset);
    destination += width;
  }
};

// Fills all 40 rows: 8 single values, then 32 coefficients. From destination 4, just after the
// version word, 40 floats end at byte 164, where the first chart block starts.
constexpr auto C4Base(bool qm) {
  MapTable<40> t;
  t.destination = 4;
  t.Add(0x05E0, 4, Kind::kAS, 7, 24);
  t.Add(0x05E4, 4, Kind::kAS, 7, 24);
  t.Add(0x05E8, 4, Kind::kAS, 1, 30, qm ? 4.0F : 6.6F);
  t.Add(0x05EC, 2, Kind::kAS, 1, 14, 2.8F);
  for (uint32_t a = 0x05EE; a < 0x05F6; a += 2) t.Add(a, 2, Kind::kAS, 1, 14);
  for (uint32_t a = 0x05F6; a < 0x0676; a += 4) t.Add(a, 4, Kind::kAS, 7, 24);
  return t;
}

// Block k takes 204 bytes, room for 51 floats, whichever project is read. Source strides differ by
// run: 4 bytes a chart for the pairs, 20 for the five 4-byte fields and 10 for the five 2-byte
// ones.
constexpr auto C4Chart(uint32_t k, bool qm) {
  MapTable<51> t;
  t.destination = 164 + 204 * k;
  t.Add(0x0676 + 4 * k, 2, Kind::kAS, 1, 14);
  t.Add(0x0678 + 4 * k, 2, Kind::kAS, 1, 14);
  for (uint32_t n = 0; n < 5; ++n) t.Add(0x068A + 20 * k + 4 * n, 4, Kind::kAS, 1, 30, 4.0F);
  for (uint32_t base : {0x06EEU, 0x0720U, 0x0752U}) {
    for (uint32_t n = 0; n < 5; ++n) t.Add(base + 10 * k + 2 * n, 2, Kind::kQS, 16, 0);
  }
  for (uint32_t n = 0; n < 5; ++n) {
    // Each two-byte source pair is split into two one-byte fields in different formats, and each
    // still fills a full float slot.
    t.Add(0x0784 + 10 * k + 2 * n, 1, Kind::kQS, 8, 0);
    t.Add(0x0785 + 10 * k + 2 * n, 1, Kind::kAS, 5, 2, -32.0F);
  }
  for (uint32_t base : {0x07B6U, 0x07E8U, 0x081AU}) {
    for (uint32_t n = 0; n < 5; ++n) t.Add(base + 10 * k + 2 * n, 2, Kind::kQS, 8, 8);
  }
  // These four rows come last so that, when they are left out, the other fields keep their
  // offsets. The slots then hold the zeros of the loader's memset.
  if (qm) {
    t.Add(0x084C + 4 * k, 2, Kind::kQS, 16, 0);
    t.Add(0x084E + 4 * k, 2, Kind::kQS, 16, 0);
    t.Add(0x0860 + 4 * k, 2, Kind::kQS, 16, 0);
    t.Add(0x0862 + 4 * k, 2, Kind::kQS, 16, 0);
  }
  return t;
}

/// One coefficient set of the older layout: five 4-byte and two 6-byte fields.
template <size_t N>
constexpr void C3Coefficients(MapTable<N>& t, uint32_t at) {
  // Integer and fraction bits add up to 31, leaving bit 31 for the sign. The 6-byte fields use 1 +
  // 46 + 1 = 48 bits, more than a float's 24-bit significand can hold, which is why this layout is
  // stored as doubles. A set takes 5 * 4 + 2 * 6 = 32 bytes, the 0x20 stride used by the caller.
  constexpr uint32_t kIntegerBits[5] = {8, 7, 6, 5, 2};
  for (uint32_t n = 0; n < 5; ++n)
    t.Add(at + 4 * n, 4, Kind::kASDouble, kIntegerBits[n], 31 - kIntegerBits[n]);
  t.Add(at + 20, 6, Kind::kASDouble, 1, 46);
  t.Add(at + 26, 6, Kind::kASDouble, 1, 46);
}

// The 68 rows are 8 single values, 4 sets of 7 and 4 sets of 8. As doubles from destination 4 they
// end at 4 + 68 * 8 = 548, the start of the chart blocks.
constexpr auto C3Base(bool qm) {
  MapTable<68> t;
  t.destination = 4;
  t.width = 8;
  t.Add(0x05E0, 4, Kind::kASDouble, 7, 24);
  t.Add(0x05E4, 4, Kind::kASDouble, 7, 24);
  t.Add(0x05E8, 4, Kind::kASDouble, 1, 30, qm ? 4.0F : 6.6F);
  t.Add(0x05EC, 2, Kind::kASDouble, 1, 14, 2.8F);
  for (uint32_t a = 0x05EE; a < 0x05F6; a += 2) t.Add(a, 2, Kind::kASDouble, 1, 14);
  for (uint32_t set = 0; set < 4; ++set) C3Coefficients(t, 0x05F6 + 0x20 * set);
  // The approximation sets add a sixth 4-byte field before the two 6-byte ones (orders 2-16).
  for (uint32_t set = 0; set < 4; ++set) {
    // A set here takes 6 * 4 + 2 * 6 = 36 bytes, hence the 0x24 stride. The 0xC401 layout keeps
    // per-chart values at these same addresses, so reading a module with the other layout's table
    // gives plausible numbers and no error.
    const uint32_t at = 0x07B6 + 0x24 * set;
    constexpr uint32_t kIntegerBits[6] = {8, 7, 6, 5, 2, 2};
    for (uint32_t n = 0; n < 6; ++n)
      t.Add(at + 4 * n, 4, Kind::kASDouble, kIntegerBits[n], 31 - kIntegerBits[n]);
    t.Add(at + 24, 6, Kind::kASDouble, 1, 46);
    t.Add(at + 30, 6, Kind::kASDouble, 1, 46);
  }
  return t;
}

// Up to 26 doubles fill the 208-byte block. Unlike in the 0xC401 layout, the run at 0x0720 has
// 4-byte fields, and 0x0784 holds whole 2-byte values rather than byte pairs.
constexpr auto C3Chart(uint32_t k, bool qm) {
  MapTable<26> t;
  t.destination = 548 + 208 * k;
  t.width = 8;
  t.Add(0x0676 + 4 * k, 2, Kind::kASDouble, 1, 14);
  t.Add(0x0678 + 4 * k, 2, Kind::kASDouble, 1, 14);
  for (uint32_t n = 0; n < 5; ++n) {
    t.Add(0x068A + 20 * k + 4 * n, 4, Kind::kASDouble, 1, 30, qm ? 4.0F : 6.6F);
  }
  for (uint32_t n = 0; n < 5; ++n) t.Add(0x06EE + 10 * k + 2 * n, 2, Kind::kQSDouble, 16, 0);
  for (uint32_t n = 0; n < 5; ++n) t.Add(0x0720 + 20 * k + 4 * n, 4, Kind::kASDouble, 15, 16);
  for (uint32_t n = 0; n < 5; ++n) t.Add(0x0784 + 10 * k + 2 * n, 2, Kind::kQSDouble, 8, 8);
  if (qm) {
    t.Add(0x084C + 4 * k, 2, Kind::kQSDouble, 16, 0);
    t.Add(0x084E + 4 * k, 2, Kind::kQSDouble, 16, 0);
    t.Add(0x0860 + 4 * k, 2, Kind::kQSDouble, 16, 0);
    t.Add(0x0862 + 4 * k, 2, Kind::kQSDouble, 16, 0);
  }
  return t;
}

template <typename Table>
void Apply(const CImageSensorIMX303& sensor, uint8_t* record, const Table& table) {
  sensor.ParseDataByMap(record, table.rows.data(), static_cast<int>(table.count));
}

// Copies bytes because the slots at 1724 and 1732 are not multiples of 8, so a direct double store
// could be misaligned.
void PutDouble(uint8_t* record, size_t at, double value) { std::memcpy(record + at, &value, 8); }

}  // namespace

// Converters.

float CImageSensorIMX303::ConvertQS(uint32_t value, uint32_t integerBits, uint32_t fractionBits,
                                    uint32_t shift) {
  return static_cast<float>(ConvertQsDouble(value, integerBits, fractionBits, shift));
}

float CImageSensorIMX303::ConvertAS(uint32_t value, uint32_t integerBits, uint32_t fractionBits,
                                    float scale, float offset) {
  return static_cast<float>(ConvertAsDouble(value, integerBits, fractionBits, scale, offset));
}

// Joins the low `highBits` of `high` with the top `lowBits` of the 16-bit `low`, then
// sign-extends: flipping the top bit and subtracting its weight maps 0xFF80 to 0x7F80 - 0x8000 =
// -128. `low` must therefore be left-justified in its 16 bits. Widths that don't fit return 0.
int32_t CImageSensorIMX303::ConvertWord(uint32_t high, uint32_t highBits, uint32_t low,
                                        uint32_t lowBits) {
  const uint32_t bits = highBits + lowBits;
  if (bits == 0 || bits > 32 || lowBits > 16) return 0;
  const uint64_t joined =
      ((uint64_t{high} & Mask(highBits)) << lowBits) | ((low & 0xFFFF) >> (16 - lowBits));
  const uint64_t top = uint64_t{1} << (bits - 1);
  return static_cast<int32_t>(static_cast<int64_t>(joined ^ top) - static_cast<int64_t>(top));
}

// A skipped row leaves its destination as it was, so callers clear the record first. Destinations
// are not checked against the record's size; the tables have to stay within it.
void CImageSensorIMX303::ParseDataByMap(void* record, const sNvmDataMap* map, int count) const {
  auto* out = static_cast<uint8_t*>(record);
  for (int n = 0; n < count; ++n) {
    const sNvmDataMap& field = map[n];
    if (!(field.size == 1 || field.size == 2 || field.size == 4 || field.size == 6 ||
          field.size == 8)) {
      CLogger::Print("%s: unsupported data type %d\n", "ParseDataByMap", int(field.size));
      continue;
    }
    if (field.source + field.size > kNvmBytes) continue;
    uint64_t raw = 0;
    for (uint32_t i = 0; i < field.size; ++i) raw = raw << 8 | nvm[field.source + i];
    // Sign extension matters for kInteger, where 0xFFFF becomes -1. The other kinds mask the bits
    // they need. One-, four- and six-byte integers stay unsigned.
    if (field.size == 2)
      raw = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(raw)));
    double value = 0.0;
    switch (field.kind) {
      case Kind::kInteger:
        value = static_cast<double>(static_cast<int64_t>(raw));
        break;
      case Kind::kAS:
      case Kind::kASDouble:
        value =
            ConvertAsDouble(raw, field.integerBits, field.fractionBits, field.scale, field.offset);
        break;
      case Kind::kQS:
      case Kind::kQSDouble:
        value = ConvertQsDouble(raw, field.integerBits, field.fractionBits, field.shift);
        break;
      case Kind::kA:
        value =
            ConvertADouble(raw, field.integerBits, field.fractionBits, field.scale, field.offset);
        break;
      default:
        continue;
    }
    // The kind alone sets the stored width: 8 bytes for the two double kinds and 4 for the rest,
    // kInteger included. A table's `width` has to agree with its kinds, or neighbouring fields
    // overlap or leave gaps.
    if (field.kind == Kind::kQSDouble || field.kind == Kind::kASDouble) {
      std::memcpy(out + field.destination, &value, sizeof value);
    } else {
      const auto single = static_cast<float>(value);
      std::memcpy(out + field.destination, &single, sizeof single);
    }
  }
}

// Records.

void CImageSensorIMX303::ModuleInfoGetQM() {
  // The factor must be set before the stabiliser values are loaded, because their gains and biases
  // are scaled by it. `aps` and `distortion` must already point to their buffers, as their loaders
  // begin by clearing them.
  oisFudge = OisFudgeFactor();
  OisCalDataLoadFromNVM();
  ApsCalDataLoadFromNVM();
  DistortionCalDataLoadFromNVM();
  // No extrinsic-base record is ever created, so its loader has nothing to fill.
}

// The stored factor is an unsigned 8.8 pair, so bytes 1 and 128 give 1.5. Bit 2 of byte 986
// selects the pair at 999 over the one at 902. Blank bytes give 0, which the stabiliser loader
// handles separately.
float CImageSensorIMX303::OisFudgeFactor() const {
  if (LayoutByte() >= 64 && nvm[2] != 10) return 1.0F;
  if ((nvm[986] & 4) != 0) return static_cast<float>(nvm[999] + nvm[1000] / 256.0);
  return static_cast<float>(nvm[902] + nvm[903] / 256.0);
}

// Layout bytes from 80 up leave the version word at zero, 64 to 79 select 0xC401 and lower ones
// 0xC301; a 10 in byte 2 forces 0xC301 whatever the layout byte. For a project other than the two
// known ones, only the version is written before the final step.
void CImageSensorIMX303::DistortionCalDataLoadFromNVM() {
  std::memset(distortion, 0, kDistortionBytes);
  const bool newest = LayoutByte() >= 80 && nvm[2] != 10;
  if (!newest) {
    const bool c4 = LayoutByte() >= 64 && LayoutByte() < 80 && nvm[2] != 10;
    const uint32_t version = c4 ? kC4Version : kC3Version;
    std::memcpy(distortion, &version, sizeof version);
    const uint8_t project = nvm[1];
    if (project == kProjectQM || project == kProjectJD) {
      const bool qm = project == kProjectQM;
      if (c4) {
        Apply(*this, distortion, C4Base(qm));
        for (uint32_t k = 0; k < 5; ++k) Apply(*this, distortion, C4Chart(k, qm));
      } else {
        Apply(*this, distortion, C3Base(qm));
        for (uint32_t k = 0; k < 5; ++k) Apply(*this, distortion, C3Chart(k, qm));
      }
    }
  }
  PostDistortionCaldataLoad();
}

// Both offsets reach the same value, the third focus's sensor temperature in the third chart
// block: 548 + 2 * 208 + 19 * 8 = 1116 for doubles and 164 + 2 * 204 + 26 * 4 = 676 for floats. It
// has to run after the tables are applied. With no table applied the input is 0 and the slot gets
// -9.7984.
void CImageSensorIMX303::PostDistortionCaldataLoad() {
  uint32_t version = 0;
  std::memcpy(&version, distortion, sizeof version);
  double t = 0.0;
  if (version == kC3Version) {
    std::memcpy(&t, distortion + 1116, sizeof t);
  } else {
    float single = 0.0F;
    std::memcpy(&single, distortion + 676, sizeof single);
    t = single;
  }
  PutDouble(distortion, kTemperatureSlot, 0.4111 * t - 9.7984);
  if (nvm[1] == kProjectJD) PutDouble(distortion, kProjectFactorSlot, 2.55);
  if (nvm[1] == kProjectQM) PutDouble(distortion, kProjectFactorSlot, 1.07);
}

void CImageSensorIMX303::OisCalDataLoadFromNVM() {
  OisValues& o = oisValues;
  o = OisValues{};
  const double k = oisFudge;
  o.actuatorBit = (nvm[9] >> 3) & 1;
  o.present = 1;
  o.hallToAngle = (nvm[9] >> 4) == 1 ? 5.1667e-6F : 5.2313e-6F;
  o.typeWords[0] = nvm[924];
  o.typeWords[1] = nvm[925];
  const double scale = std::trunc(k * 312.32);
  // Zero words or a zero factor would leave no usable gain, so 2048 takes its place. With a factor
  // of 1 the scale is 312; a ratio word of 256 and a code of 1000 then give 65536 / 1000 * 312,
  // about 20447.
  const auto gain = [&](size_t ratioAt, size_t codeAt) {
    const double g = BE16(nvm, ratioAt) / 256.0 * BE16(nvm, codeAt);
    const double product = g != 0.0 ? 65536.0 / g * scale : 0.0;
    return product != 0.0 ? base::SaturateCast<int32_t>(product) : 2048;
  };
  o.gainX = gain(946, 926);
  o.gainY = gain(948, 928);
  const auto ratio = [&](size_t over, size_t under) {
    return BE16(nvm, under) != 0 ? static_cast<double>(BE16(nvm, over)) / BE16(nvm, under) : 0.0;
  };
  // The two axes have opposite signs. If both words of the quotient are equal and the ratio word
  // is 250, X becomes -1536; the same words on Y give 1536. A ratio word of 256 or a zero divisor
  // means no cross term.
  o.crossX = base::SaturateCast<int32_t>(-(ratio(926, 896) * (256.0 - BE16(nvm, 946))) * 256.0);
  o.crossY = base::SaturateCast<int32_t>(ratio(928, 898) * (256.0 - BE16(nvm, 948)) * 256.0);
  const auto scaled = [&](size_t at) {
    return k != 0.0 ? base::SaturateCast<uint16_t>(BE16(nvm, at) / k / 1.22) : uint16_t{0};
  };
  o.hallBias[0] = scaled(896);
  o.hallBias[1] = scaled(898);
  const size_t angleAt[4] = {935, 939, 905, 909};
  for (size_t i = 0; i < 4; ++i) {
    // Three bytes form an unsigned 16.8 number of degrees: 0, 45, 128 is 45.5 degrees, stored as
    // about 0.794 rad.
    const uint8_t* b = nvm + angleAt[i];
    const double degrees = b[0] * 256.0 + b[1] + b[2] / 256.0;
    o.angles[i] = static_cast<float>(degrees * std::numbers::pi / 180.0);
  }
  const bool alternate = nvm[1] == kProjectQM && nvm[2] == 13 && (nvm[986] & 2) != 0;
  o.hallOffsetX = S16(nvm, alternate ? 987 : 920);
  o.hallOffsetY = S16(nvm, alternate ? 989 : 922);
  // The sum is computed as int, so it cannot wrap before it is halved: a word of 1000 gives 1012,
  // and the largest, 65535, gives 33279.
  o.focusWord = static_cast<uint16_t>((BE16(nvm, (nvm[0] & 14) != 0 ? 1219 : 1212) + 1024) / 2);
  o.focusFlag = 1;
  // Has to follow the assignments above, since it reads the offsets, cross terms, gains and
  // angles.
  OisEndStops();
  if (LayoutByte() >= 64 && nvm[2] != 10) {
    o.controller = 2;
  } else {
    const uint8_t kind = nvm[9] >> 5;
    o.controller = kind == 1 ? 5 : kind == 2 ? 6 : 2;
  }
  o.moduleByte = nvm[9];
}

// Bytes 960 to 975 hold four pairs of signed words. Each pair is corrected for offset and cross
// term, scaled by the gains and projected through the first two angles, with cosines for the first
// two stops and sines for the last two. If all 16 bytes are zero, the default of plus or minus
// 23040 is used instead.
void CImageSensorIMX303::OisEndStops() {
  OisValues& o = oisValues;
  constexpr int32_t kStop = 23040;
  bool blank = true;
  for (size_t i = 960; i < 976; ++i) blank = blank && nvm[i] == 0;
  if (blank) {
    o.endStops[0] = kStop;
    o.endStops[1] = -kStop;
    o.endStops[2] = kStop;
    o.endStops[3] = -kStop;
    return;
  }
  const double s = (LayoutByte() == 0x30 || LayoutByte() > 63) ? 818.0 : 1024.0;
  const double c0 = std::cos(o.angles[0]);
  const double c1 = std::cos(o.angles[1]);
  const double s0 = std::sin(o.angles[0]);
  const double s1 = std::sin(o.angles[1]);
  for (size_t stop = 0; stop < 4; ++stop) {
    const size_t at = 960 + 4 * stop;
    const double a =
        (S16(nvm, at) - o.hallOffsetX / 256.0 + s * o.crossX / 65536.0) * o.gainX / 256.0;
    const double b =
        (S16(nvm, at + 2) - o.hallOffsetY / 256.0 + s * o.crossY / 65536.0) * o.gainY / 256.0;
    const bool xAxis = stop < 2;
    const double value = xAxis ? a * c0 + b * c1 : a * s0 + b * s1;
    int32_t limited = base::SaturateCast<int32_t>(value);
    // The limit only widens the range: a computed 20000 on an even stop becomes 23040, while 30000
    // stays. Odd stops mirror this on the negative side.
    limited = stop % 2 == 0 ? std::max(limited, kStop) : std::min(limited, -kStop);
    o.endStops[stop] = limited;
  }
}

// Here and in the other getters, 0 means success and 1 failure.
uint32_t CImageSensorIMX303::OisCalDataGet(q6isp::sOisCalData* record) {
  if (record == nullptr || ois == nullptr) return 1;
  WriteOisRecord(record);
  return 0;
}

// Reloads the full set because the gains, the biases and, through the gains, the end stops depend
// on the factor. When there is no stabiliser record, the factor stays unchanged.
uint32_t CImageSensorIMX303::OisCalFudgeFactorSet(float factor) {
  if (ois == nullptr) return 1;
  oisFudge = factor;
  OisCalDataLoadFromNVM();
  return 0;
}

namespace {
/// The debug override that marks modules of the known C3040 batch as lacking focus data.
bool C3040Override(const uint8_t* nvm) {
  // Starts at zero so that the override stays off when there is no environment object.
  uint32_t argument = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(0, &argument);
  return (argument & 1) != 0 && nvm[4] == 0x30 && nvm[5] == 0x40;
}
}  // namespace

// The record is filled before the override is checked, so a return of 1 can come with data already
// written; callers have to go by the return value.
uint32_t CImageSensorIMX303::ApsCalDataGet(q6isp::sApsCalData* record) {
  if (record == nullptr || aps == nullptr) return 1;
  WriteApsRecord(record);
  return C3040Override(nvm) ? 1 : 0;
}

uint32_t CImageSensorIMX303::DistCalDataGet(q6isp::sDistortionCalData* record) {
  if (record == nullptr || distortion == nullptr) return 1;
  WriteDistortionRecord(record);
  return C3040Override(nvm) ? 1 : 0;
}

uint32_t CImageSensorIMX303::ExtBaseCalDataGet(q6isp::sExtBaseCalData*) { return 1; }
