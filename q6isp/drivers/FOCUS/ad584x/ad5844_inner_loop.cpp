// The AD5844's inner loops: the register block written at every reset (Hall scaling, EM
// correction, Hall rotation, drive decoupling, gains and notches of the two stabiliser axes and
// the focus, the focus scale and the interaction words), its computation from the stabiliser
// calibration, and the enable / close transitions of the stabiliser and the focus loop.
#include <cmath>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "vrn/core/CLogger.h"

namespace {

namespace il {
// The chip's registers are 16 bits wide, and the blocks below lie back to back: a gain block takes
// three registers and a notch five. For X that is 0x28-0x2A, 0x2B-0x2F and 0x30-0x34, with Y
// starting at 0x35. Moving one start address would overlap its neighbour.
constexpr uint8_t kCommand = 0x1B;
constexpr uint16_t kCommandStart = 0x0204;
constexpr uint8_t kMatrix = 0x1C;  ///< 0x1C-0x27.
constexpr uint8_t kXGain = 0x28, kXNotch1 = 0x2B, kXNotch2 = 0x30;
constexpr uint8_t kYGain = 0x35, kYNotch1 = 0x38, kYNotch2 = 0x3D;
constexpr uint8_t kFocusScaleHigh = 0x42, kFocusScaleLow = 0x43;
constexpr uint8_t kSelfCoupling = 0x44, kGradientX = 0x45, kGradientY = 0x46;
constexpr uint8_t kFocusGain = 0x47, kFocusNotch1 = 0x4A, kFocusNotch2 = 0x4F;
constexpr uint8_t kStabiliserMode = 0x54, kFocusMode = 0x55, kOpen = 0x56;
constexpr uint16_t kDisabled = 0x6;
// Bit values for the mode registers. kNoSecondNotch is ORed into kEnabled, giving 0x1017, and
// kClosedBit into whatever mode is read back.
constexpr uint16_t kEnabled = 0x1015, kNoSecondNotch = 0x2, kClosedBit = 0x8;
}  // namespace il

// Saturation is to 32 bits and the final cast keeps the low 16, so value * scale has to fit an
// int16_t. At scale 16384, 1.5 becomes 24576, and the usable range is -2 to just below 2.
int16_t Fixed16(float value, float scale) {
  return static_cast<int16_t>(base::SaturateCast<int32_t>(value * scale));
}

/// The three words of a gain and second parameter (19 bits each).
std::array<uint16_t, 3> Triple(uint32_t gain, uint32_t second) {
  // The upper 16 bits of both values get a word each; the third word holds the low three bits,
  // gain in bits 15-13 and second in bits 7-5. A gain of 16385 with second 5 gives 0x0800, 0x0000
  // and 0x20A0.
  return {static_cast<uint16_t>((gain >> 3) & 0xFFFF),
          static_cast<uint16_t>((second >> 3) & 0xFFFF),
          static_cast<uint16_t>((gain & 7) << 13 | (second & 7) << 5)};
}

}  // namespace

using namespace q6isp::focus;

// Fills loopWords_ from the stabiliser calibration and writes nothing to the chip. It has to run
// after ois_ and micronsToBScaled_ are set and before InitInnerLoop, which sends the matrix.
void CAutoFocusAD5844::OisCalibrationInnerLoopDataSet() {
  const double pi = std::numbers::pi;
  // Adding pi negates both sine and cosine, which is how a Hall sign of -1 enters the matrix.
  const float theta1 =
      static_cast<float>(ois_.radiansFromXtoH[0] + (ois_.signHx[0] == -1 ? pi : 0.0));
  const float theta2 =
      static_cast<float>(ois_.radiansFromXtoH[1] + (ois_.signHx[1] == -1 ? pi : 0.0));
  // Ratio of the Y to the X sensitivity. Both r and the determinant e further down can be zero
  // with empty calibration, so divisions by them go through QuotientOrZero.
  const float r = ad584x::QuotientOrZero(static_cast<float>(ois_.micronsToB[1]),
                                         static_cast<float>(ois_.micronsToB[0]));
  auto& m = loopWords_.matrix;
  m[0] = Fixed16(ois_.hToBScaling[0], 2048.0f);
  m[1] = Fixed16(ois_.hToBScaling[1], 2048.0f);
  m[2] = Fixed16(ois_.emCorrection[0], 16384.0f);
  m[3] = Fixed16(ois_.emCorrection[1], 16384.0f);
  float a[4];
  // A Hall swap exchanges the two rows. With theta1 = 0, theta2 = pi/2 and r = 1, the result is
  // {1, 0, 0, 1} unswapped and {0, 1, 1, 0} swapped.
  if (!HallSwapped()) {
    a[0] = std::cos(theta1);
    a[1] = r * std::sin(theta1);
    a[2] = ad584x::QuotientOrZero(std::cos(theta2), r);
    a[3] = std::sin(theta2);
  } else {
    a[0] = ad584x::QuotientOrZero(std::cos(theta2), r);
    a[1] = std::sin(theta2);
    a[2] = std::cos(theta1);
    a[3] = r * std::sin(theta1);
  }
  const float phi1 = ois_.radiansFromXtoB[0];
  const float phi2 = ois_.radiansFromXtoB[1];
  // Equals sin(phi2 - phi1): 1 or -1 for perpendicular axes, and 0 for parallel ones, which makes
  // the whole decoupling matrix zero.
  const float k = std::cos(phi1) * std::sin(phi2) - std::cos(phi2) * std::sin(phi1);
  const float d[4] = {std::sin(phi2) * k, -r * std::sin(phi1) * k,
                      -ad584x::QuotientOrZero(std::cos(phi2), r) * k, std::cos(phi1) * k};
  // Rotation goes to words 4-7 and decoupling to 8-11. The smaller scale of 4096 leaves the
  // decoupling terms a range of -8 to just below 8.
  for (size_t i = 0; i < 4; ++i) {
    m[4 + i] = Fixed16(a[i], 16384.0f);
    m[8 + i] = Fixed16(d[i], 4096.0f);
  }
  const float m1 = micronsToBScaled_[0];
  const float m2 = micronsToBScaled_[1];
  auto& f = loopWords_.f;
  // The middle terms of d change places here: f[1] uses d[2] and f[2] uses d[1]. The division by
  // 256 removes the Q8 scale of micronsToBScaled_.
  f = {d[0] * m1 / 256, d[2] * m2 / 256, d[1] * m1 / 256, d[3] * m2 / 256};
  const float e = f[0] * f[3] - f[2] * f[1];
  // The 2x2 inverse of f. With d = {1, 0, 0, 1}, m1 = 512 and m2 = 256, f is {2, 0, 0, 1}, e is 2
  // and the inverse {0.5, 0, 0, 1}.
  loopWords_.inverse = {ad584x::QuotientOrZero(f[3], e), ad584x::QuotientOrZero(-f[1], e),
                        ad584x::QuotientOrZero(-f[2], e), ad584x::QuotientOrZero(f[0], e)};
}

// Spreads four 20-bit coefficients over five registers: the upper 16 bits one by one, then the
// four low nibbles together, c[0] on top. 0x12345 as c[0] gives 0x1234 and puts 5 into bits 15-12
// of the last word. The return value is that of the last write.
uint32_t CAutoFocusAD5844::NotchParamWrite(uint16_t first, const ad584x::AD5844NotchConfig& notch) {
  const auto& c = notch.coefficient;
  for (size_t i = 0; i < 4; ++i) {
    (void)WriteNow(static_cast<uint8_t>(first + i), static_cast<uint16_t>((c[i] >> 4) & 0xFFFF));
  }
  const uint16_t low = static_cast<uint16_t>((c[0] & 0xF) << 12 | (c[1] & 0xF) << 8 |
                                             (c[2] & 0xF) << 4 | (c[3] & 0xF));
  return WriteNow(static_cast<uint8_t>(first + 4), low);
}

// Programs the whole block with both loops disabled: focus at the start, the stabiliser in the
// last write. The parameters must be set beforehand. The enabled and closed flags are left alone,
// and the enable and close methods compare against them before writing.
uint32_t CAutoFocusAD5844::InitInnerLoop() {
  if (!row_.innerLoop) return 0;
  (void)WriteNow(il::kCommand, il::kCommandStart);
  (void)WriteNow(il::kCommand, 0);
  (void)WriteNow(il::kFocusMode, il::kDisabled);
  const auto& m = loopWords_.matrix;
  for (size_t i = 0; i < 4; ++i) (void)Stage(static_cast<uint8_t>(il::kMatrix + i), uint16_t(m[i]));
  (void)Send();
  for (size_t i = 4; i < 12; ++i)
    (void)Stage(static_cast<uint8_t>(il::kMatrix + i), uint16_t(m[i]));
  (void)Send();
  (void)Stage(il::kSelfCoupling, static_cast<uint16_t>(loopWords_.selfCoupling));
  (void)Stage(il::kGradientX, static_cast<uint16_t>(loopWords_.gradient[0]));
  (void)Stage(il::kGradientY, static_cast<uint16_t>(loopWords_.gradient[1]));
  (void)Send();
  const std::pair<uint8_t, const ad584x::AD5844NotchConfig*> notches[] = {
      {il::kXNotch1, &loopX_.notch(0)},         {il::kXNotch2, &loopX_.notch(1)},
      {il::kYNotch1, &loopY_.notch(0)},         {il::kYNotch2, &loopY_.notch(1)},
      {il::kFocusNotch1, &loopFocus_.notch(0)}, {il::kFocusNotch2, &loopFocus_.notch(1)}};
  for (const auto& [reg, notch] : notches) (void)NotchParamWrite(reg, *notch);
  const std::pair<uint8_t, const ad584x::CApsInnerLoopParams*> gains[] = {
      {il::kXGain, &loopX_}, {il::kYGain, &loopY_}, {il::kFocusGain, &loopFocus_}};
  for (const auto& [reg, loop] : gains) {
    // The focus gain comes from the copy in focus_, the X and Y gains from their loop objects.
    // Code that changes the focus gain must therefore update gainRegister too.
    const uint32_t gain = reg == il::kFocusGain ? focus_.gainRegister : loop->gainRegister();
    const auto words = Triple(gain, loop->secondRegister());
    for (size_t i = 0; i < 3; ++i) (void)WriteNow(static_cast<uint8_t>(reg + i), words[i]);
    (void)WriteNow(ad584x::reg::kIdentity, 0);
  }
  // Sign-extends the low 20 bits, so 0xFFFFF becomes -1. A scale of 0x12345 is then sent as 0x1234
  // and 0x5005.
  const int32_t scale = static_cast<int32_t>(focus_.innerLoopScale << 12) >> 12;
  (void)Stage(il::kFocusScaleHigh, static_cast<uint16_t>(scale >> 4));
  (void)Stage(il::kFocusScaleLow, static_cast<uint16_t>((scale & 0xF) << 12 | 5));
  (void)Stage(il::kStabiliserMode, static_cast<uint16_t>(spinHigh_ << 14 | il::kDisabled));
  return Send();
}

// Takes both axes or neither. The new parameters reach the chip with the next InitInnerLoop.
void CAutoFocusAD5844::OisInnerLoopParamSet(const sInnerLoopParams* x, const sInnerLoopParams* y) {
  if (x == nullptr || y == nullptr) return;
  loopX_.Set(x);
  loopY_.Set(y);
}

// Returns 0 when done or already in that state, and 1 when refused: a closed loop has to be opened
// before it can be disabled.
int CAutoFocusAD5844::OisInnerLoopEnable(bool on) {
  if (on == innerLoopEnabled) return 0;
  if (!on && innerLoopClosed) return 1;
  CLogger::Print("%s %s\n", "OisInnerLoopEnable", on ? "Enable" : "Disable");
  uint16_t mode = static_cast<uint16_t>(spinHigh_ << 14 | il::kDisabled);
  if (on) {
    mode = static_cast<uint16_t>(spinHigh_ << 14 | il::kEnabled);
    // One mode register serves both axes, so the bit is set only if neither uses its second notch.
    if (loopX_.notch(1).enable == 0 && loopY_.notch(1).enable == 0) mode |= il::kNoSecondNotch;
  }
  (void)Stage(il::kStabiliserMode, mode);
  (void)Send();
  innerLoopEnabled = on;
  return 0;
}

// The counterpart rule to OisInnerLoopEnable: closing is refused with 1 until the loop is enabled.
// Bring-up is enable then close, shutdown open then disable.
int CAutoFocusAD5844::OisInnerLoopClose(bool close) {
  if (close == innerLoopClosed) return 0;
  if (close && !innerLoopEnabled) return 1;
  CLogger::Print("%s %s\n", "OisInnerLoopClose", close ? "Close" : "Open");
  // Both registers are read first because kOpen is shared: bit 0 belongs to the stabiliser and bit
  // 1 to the focus. Closing here turns 0x3 into 0x2 and leaves the focus bit as it was.
  uint16_t open = 0, mode = 0;
  (void)ReadNow(il::kOpen, &open);
  (void)ReadNow(il::kStabiliserMode, &mode);
  (void)Stage(il::kStabiliserMode, static_cast<uint16_t>(mode | il::kClosedBit));
  (void)Stage(il::kOpen, static_cast<uint16_t>(close ? open & ~1u : open | 1u));
  (void)Send();
  innerLoopClosed = close;
  return 0;
}

// Depends on the caller's count alone: 39 gives 0 and 40 gives 1.
int CAutoFocusAD5844::OisInnerLoopSettled(unsigned int n) { return n > 39 ? 1 : 0; }

// --- The focus loop (its words come from the focus calibration) ---------------------------------

void CAutoFocusAD5844::ApsInnerLoopParamSet(const sInnerLoopParams* params) {
  // Null leaves both the loop and the gain register copy unchanged.
  if (params == nullptr) return;
  loopFocus_.Set(params);
  focus_.gainRegister = loopFocus_.gainRegister();
}

// Changes the gain while running, without a new InitInnerLoop. The second parameter is sent again
// unchanged, because its low bits share the third word with those of the gain.
void CAutoFocusAD5844::ApsInnerLoopGainSet(float gain) {
  loopFocus_.SetGain(gain);
  focus_.gainRegister = loopFocus_.gainRegister();
  // The triple behind 0x47 in one write; the gain's low bits before the 19-bit mask.
  const uint32_t unmasked = static_cast<uint32_t>(base::SaturateCast<int32_t>(gain * 16384.0f));
  const auto words = Triple(unmasked, loopFocus_.secondRegister());
  // High byte first, filling 0x47 to 0x49. A gain of 1.0 is 16384, so the first word is 0x0800.
  const uint8_t bytes[6] = {uint8_t(words[0] >> 8), uint8_t(words[0]),      uint8_t(words[1] >> 8),
                            uint8_t(words[1]),      uint8_t(words[2] >> 8), uint8_t(words[2])};
  (void)WriteRegister(*busController, registerAddress_, il::kFocusGain, bytes, 6);
}

// Follows the stabiliser's rule and return values, but the mode word comes from loopFocus_ and
// carries no spin bits.
int CAutoFocusAD5844::ApsInnerLoopEnable(bool on) {
  if (on == focusLoopEnabled_) return 0;
  if (!on && focusLoopClosed_) return 1;
  CLogger::Print("%s %s\n", "ApsInnerLoopEnable", on ? "Enable" : "Disable");
  (void)Stage(il::kFocusMode,
              on ? loopFocus_.EnableValue() : ad584x::CApsInnerLoopParams::kDisableValue);
  (void)Send();
  focusLoopEnabled_ = on;
  return 0;
}

int CAutoFocusAD5844::ApsInnerLoopClose(bool close) {
  if (close == focusLoopClosed_) return 0;
  if (close && !focusLoopEnabled_) return 1;
  CLogger::Print("%s %s\n", "ApsInnerLoopClose", close ? "Close" : "Open");
  // The focus owns bit 1 of kOpen, so closing it turns 0x3 into 0x1 and keeps the stabiliser's
  // bit.
  uint16_t open = 0, mode = 0;
  (void)ReadNow(il::kOpen, &open);
  (void)ReadNow(il::kFocusMode, &mode);
  (void)Stage(il::kFocusMode, static_cast<uint16_t>(mode | il::kClosedBit));
  (void)Stage(il::kOpen, static_cast<uint16_t>(close ? open & ~2u : open | 2u));
  (void)Send();
  focusLoopClosed_ = close;
  return 0;
}

int CAutoFocusAD5844::ApsInnerLoopSettled(unsigned int n) { return n > 39 ? 1 : 0; }
