// The LM3566's firing operations: torch, pre-flash, main flash, torch level and the individual
// flashlight, with the current limits or an override applied, on one or both chips; and the
// current read-backs.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeLM3566.h"
#include "q6isp/drivers/STROBE/wire/lm3566.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = q6isp::wire::lm3566;
using q6isp::strobe::CoolCode;
using q6isp::strobe::CurrentOfCode;
using q6isp::strobe::kLM3566Scales;
using q6isp::strobe::WarmCode;

// One in 16.16 fixed point, the format of the limits and scales handled here.
constexpr uint32_t kOne = 0x10000;
// With this word SetStrobe leaves the current registers alone, unless an override is set.
constexpr uint16_t kKeepCurrents = 0xFFFE;
// Added to an enable value when the module's NTC setting is on; the no-LED and idle values go out
// without it.
constexpr uint32_t kNtcAdd = 0x10;
/// A flash code at this or above fires its colour alone in the scaled path.
constexpr uint32_t kFlashAloneCode = 0x5E;
// The top seven-bit code. The flash conversions share it, both as a ceiling and as a mask.
constexpr uint32_t kTorchMaxCode = 0x7F;
constexpr float kFlashMaxAmps = 1.5f;
// This equals 0xF302, so the default main-flash limit gives a factor of exactly 1 before the scale
// is applied.
constexpr float kMainFlashFullScale = 62210.0f;
/// The main-flash limit at which the codes go out as given.
constexpr uint32_t kMainFlashDefault = 0xF302;
// 50 mA in 16.16. TorchLike passes codes through untouched only when limit, scale and the codes'
// own sum all match the default.
constexpr uint32_t kTorchDefault = 50 * kOne;

/// The 8.8 mA halves of an override word, as 16.16 mA.
uint32_t CoolHalf(uint32_t word) { return (word >> 16) << 8; }
uint32_t WarmHalf(uint32_t word) { return (word & 0xFFFF) << 8; }

}  // namespace

// On these two boards each chip serves one colour, the primary cool and the secondary warm,
// instead of one LED of each. The firing methods ask this before choosing words and enable values.
bool CStrobeLM3566::Split() const {
  return platform_ == CSystemConfigurator::kBoardZ7v ||
         platform_ == CSystemConfigurator::kBoardZ7vB;
}

uint32_t CStrobeLM3566::TorchCurrentOf(uint32_t code) const {
  return CurrentOfCode(kLM3566Scales.torch, code);
}
uint32_t CStrobeLM3566::FlashCurrentOf(uint32_t code) const {
  return CurrentOfCode(kLM3566Scales.flash, code);
}

// Takes 16.16 mA and gives a code from 0 to 0x7F. Under 1 mA the result is 0 and over 179 mA it is
// the top code, so callers need not clamp first. A result of 0 does not itself switch an LED off;
// the callers settle that through the enable value.
uint32_t CStrobeLM3566::LEDConvertCurrentToTorchRegister(uint32_t milliamps16) const {
  const float milliamps = static_cast<float>(milliamps16) / 65536.0f;
  if (milliamps < 1.0f) {
    CLogger::Print("%s: inputmAmps: 0x%08x, value is < 1mA\n", "LEDConvertCurrentToTorchRegister",
                   milliamps16);
    return 0;
  }
  if (milliamps > 179.0f) {
    CLogger::Log("Requested Torch Current > 179mA, val= %.1f mA\n", static_cast<double>(milliamps));
    return kTorchMaxCode;
  }
  // The cast drops the fraction, so a current between two steps gets the lower code.
  const auto code =
      static_cast<uint32_t>((milliamps - kLM3566Scales.torch.offset) / kLM3566Scales.torch.slope);
  return code & kTorchMaxCode;
}

// Works in amperes, unlike the torch conversion. At the 1.5 A ceiling the quotient is about
// 127.002 and truncates to 0x7F, so the mask does not wrap a current that passed the check above.
// Example: 0.75 A gives 0.7391 / 0.011725, about 63.04, hence code 63.
uint32_t CStrobeLM3566::FlashCode(float amperes) const {
  if (amperes < 0.0109f) return 0;
  if (amperes > kFlashMaxAmps) {
    CLogger::Log("Requested Strobe Curr (per driver)  > 1.5A, val= %f A\n",
                 static_cast<double>(amperes));
    return kTorchMaxCode;
  }
  return static_cast<uint32_t>((amperes - 0.0109f) / 0.011725f) & kTorchMaxCode;
}

// Writes one chip's torch registers in one of four orders. Each order loads the currents before
// the enable register, so the LEDs come on with the new codes and not the previous ones. They
// differ in where the NTC and IVFM writes fall, and any letter other than A, B or C runs the last
// one.
void CStrobeLM3566::ProgramTorchChip(char sequence, CSMBusController* bus, uint8_t address,
                                     uint16_t word, uint8_t enable, uint8_t ivfm,
                                     uint8_t ntc) const {
  switch (sequence) {
    case 'A':
    case 'B':
      WritePair(bus, address, reg::kTorchCurrent, word);
      WriteByte(bus, address, reg::kNtc, 0x00);
      WriteByte(bus, address, reg::kIvfm, ivfm);
      WriteByte(bus, address, reg::kEnable, enable);
      // Sequence A passes the NTC register through 0x01 before its final value; B goes there
      // straight from 0x00.
      if (sequence == 'A') WriteByte(bus, address, reg::kNtc, 0x01);
      WriteByte(bus, address, reg::kNtc, ntc);
      break;
    case 'C':
      WritePair(bus, address, reg::kTorchCurrent, word);
      WriteByte(bus, address, reg::kEnable, enable);
      WriteByte(bus, address, reg::kNtc, 0x00);
      WriteByte(bus, address, reg::kIvfm, ivfm);
      WriteByte(bus, address, reg::kNtc, 0x01);
      WriteByte(bus, address, reg::kNtc, ntc);
      break;
    default:  // 'D'
      WriteByte(bus, address, reg::kNtc, 0x00);
      WritePair(bus, address, reg::kTorchCurrent, word);
      WriteByte(bus, address, reg::kNtc, 0x01);
      WriteByte(bus, address, reg::kNtc, ntc);
      WriteByte(bus, address, reg::kEnable, enable);
      break;
  }
}

/// The torch and the pre-flash: the same steps over different limits, sequences and flags.
void CStrobeLM3566::TorchLike(unsigned int word, bool preFlash) {
  const char* operation = preFlash ? "SetPreFlash" : "SetTorch";
  // Clamped, not masked: a word of 0x8000 or more gives the top cool code.
  uint32_t cool = std::min<uint32_t>(word >> 8, kTorchMaxCode);
  uint32_t warm = word & kTorchMaxCode;
  if (!powered_) powered_ = true;
  uint8_t ntc = 0;
  uint8_t ivfm = 0;
  // Both bytes are obtained before any torch register is written, and the same pair then goes to
  // each chip. The torch and the pre-flash ask for them in opposite order and with a different NTC
  // argument.
  if (preFlash) {
    ntc = NtcByte(false);
    ivfm = IvfmByte(operation, false);
  } else {
    ivfm = IvfmByte(operation, false);
    ntc = NtcByte(true);
  }
  // Zero means no override. The pre-flash and the torch have separate sources, so setting one does
  // not affect the other.
  const uint32_t override = preFlash ? totalStrobeOverride[0] : settings_.torchOverride;
  const uint32_t maximum = preFlash ? limits_.preFlashMax : limits_.torchMax;
  const uint32_t scale = preFlash ? limits_.preFlashScale : limits_.torchScale;
  // The currents of each LED after the codes are chosen, mA, and how they were.
  float coolMa = 0.0f;
  float warmMa = 0.0f;
  eTorchPath path = eTorchPath::kGiven;
  // An override replaces the word's mix and bypasses limit and scale altogether. The fractional mA
  // values are kept beside the codes because the enable choice below tests currents, not codes.
  if (override != 0) {
    path = eTorchPath::kOverride;
    coolMa = static_cast<float>(CoolHalf(override)) / 65536.0f;
    warmMa = static_cast<float>(WarmHalf(override)) / 65536.0f;
    cool = LEDConvertCurrentToTorchRegister(CoolHalf(override));
    warm = LEDConvertCurrentToTorchRegister(WarmHalf(override));
  } else {
    const uint32_t i1 = TorchCurrentOf(cool);
    const uint32_t i2 = TorchCurrentOf(warm);
    coolMa = static_cast<float>(i1);
    warmMa = static_cast<float>(i2);
    // Codes go out as given only if the limit is 50 mA, the scale is one and the two currents add
    // up to exactly 50 mA. Any other case is rescaled, even with default limits.
    if (!(maximum == kTorchDefault && scale == kOne && i1 + i2 == 50)) {
      path = eTorchPath::kRescaled;
      // Dividing by the present sum makes the new total equal limit times scale while the cool to
      // warm ratio stays. With 20 and 30 mA, a 100 mA limit and a scale of one, f is 2 and the
      // currents become 40 and 60 mA. Feeding the resulting codes back in therefore does not
      // compound the scaling.
      const float f = static_cast<float>(maximum) / static_cast<float>((i1 + i2) * 65536.0) *
                      static_cast<float>(scale) / 65536.0f;
      const auto rescaled1 = base::SaturateCast<uint32_t>(f * static_cast<float>(i1));
      const auto rescaled2 = base::SaturateCast<uint32_t>(f * static_cast<float>(i2));
      coolMa = static_cast<float>(rescaled1);
      warmMa = static_cast<float>(rescaled2);
      cool = LEDConvertCurrentToTorchRegister(rescaled1 << 16);
      warm = LEDConvertCurrentToTorchRegister(rescaled2 << 16);
    }
  }
  const uint32_t ntcAdd = moduleSettings.ntcEnable != 0 ? kNtcAdd : 0;
  // The enable value of one LED pair by the path's rule; for a colour-wired chip, of one colour.
  const auto enableOf = [&](float led1, float led2) -> uint8_t {
    // The threshold for leaving an LED out depends on the path: 2 mA for given codes, exactly zero
    // after rescaling, 1 mA for an override, which matches the converter's floor. The order of
    // tests matters when both currents are low: given codes then light LED1, an override lights
    // LED2, and two rescaled zeros enable both.
    switch (path) {
      case eTorchPath::kGiven:
        if (led2 < 2.0f) return static_cast<uint8_t>(reg::kTorchLed1 + ntcAdd);
        if (led1 < 2.0f) return static_cast<uint8_t>(reg::kTorchLed2 + ntcAdd);
        break;
      case eTorchPath::kRescaled:
        if (led2 == 0.0f && led1 != 0.0f) return static_cast<uint8_t>(reg::kTorchLed1 + ntcAdd);
        if (led1 == 0.0f && led2 != 0.0f) return static_cast<uint8_t>(reg::kTorchLed2 + ntcAdd);
        break;
      case eTorchPath::kOverride:
        if (led1 < 1.0f) return static_cast<uint8_t>(reg::kTorchLed2 + ntcAdd);
        if (led2 < 1.0f) return static_cast<uint8_t>(reg::kTorchLed1 + ntcAdd);
        break;
    }
    return static_cast<uint8_t>(reg::kTorchBothLeds + ntcAdd);
  };
  const auto colourEnable = [&](float current) -> uint8_t {
    // Same thresholds as above, applied to the single colour that a chip carries on a split board.
    const bool off = path == eTorchPath::kGiven      ? current < 2.0f
                     : path == eTorchPath::kRescaled ? current == 0.0f
                                                     : current < 1.0f;
    return off ? reg::kEnableIdle : static_cast<uint8_t>(reg::kTorchBothLeds + ntcAdd);
  };
  const uint16_t pairWord = q6isp::strobe::CodeWord(cool, warm);
  uint16_t words[2] = {pairWord, pairWord};
  uint8_t enables[2] = {enableOf(coolMa, warmMa), enableOf(coolMa, warmMa)};
  // A split chip's enable follows its own colour. For the torch its code also fills both halves of
  // the word: cool 0x20 and warm 0x10 become 0x2020 for the primary and 0x1010 for the secondary.
  if (Split()) {
    enables[0] = colourEnable(coolMa);
    enables[1] = colourEnable(warmMa);
    if (!preFlash) {
      words[0] = q6isp::strobe::CodeWord(cool, cool);
      words[1] = q6isp::strobe::CodeWord(warm, warm);
    }
  }
  char primarySequence = 'A';
  char secondarySequence = 'A';
  // The primary's order varies only for the torch: B on ordinary boards, C on split boards after
  // rescaling. The pre-flash, and the secondary chip throughout, use A.
  if (!preFlash && !Split()) primarySequence = 'B';
  if (!preFlash && Split() && path == eTorchPath::kRescaled) primarySequence = 'C';
  ProgramTorchChip(primarySequence, busController, kPrimaryAddress, words[0], enables[0], ivfm,
                   ntc);
  if (secondaryBus_ != nullptr) {
    ProgramTorchChip(secondarySequence, secondaryBus_, kSecondaryAddress, words[1], enables[1],
                     ivfm, ntc);
  }
  torchOn_ = true;
  // A pre-flash sets torchOn_ but leaves the per-LED flags as they were. LEDTorchCurrentsGet needs
  // one of those flags before it reads currents from the stored codes.
  if (!preFlash) {
    for (bool& on : ledOn_) on = true;
  }
  // The stored word is the cool and warm pair even where a split chip received one colour twice,
  // so a read-back can still separate the colours.
  chipWord_[0] = pairWord;
  if (secondaryBus_ != nullptr) chipWord_[1] = pairWord;
  // LEDTorchControl starts from this word, so the codes just programmed become the mix for the
  // next level change.
  cPre_ = pairWord;
  if (preFlash && platform_ == CSystemConfigurator::kBoardT8Q) {
    PinWrite(q6isp::wire::isp_gpio::kPinWordHigh);
  }
}

void CStrobeLM3566::SetTorch(unsigned int word) { TorchLike(word, false); }
void CStrobeLM3566::SetPreFlash(unsigned int word) { TorchLike(word, true); }

// Chooses codes by override, scaling or neither, loads the current registers, then writes the
// enable registers. The path chosen at the start also decides which LEDs fire.
void CStrobeLM3566::SetStrobe(unsigned int word) {
  if (platform_ == 164) WriteBoth(reg::kPlatform164, reg::kPlatform164Value);
  uint32_t cool = CoolCode(word) & kTorchMaxCode;
  uint32_t warm = WarmCode(word) & kTorchMaxCode;
  const uint32_t override = totalStrobeOverride[1];
  eFlashPath path = eFlashPath::kPlain;
  float coolAmps = 0.0f;
  float warmAmps = 0.0f;
  if (override != 0) {
    path = eFlashPath::kOverride;
    // Each half is 8.8 amperes here, whereas the torch and pre-flash overrides are in mA. A half
    // of 0x00C0 means 0.75 A.
    coolAmps = static_cast<float>(override >> 16) / 256.0f;
    warmAmps = static_cast<float>(override & 0xFFFF) / 256.0f;
    cool = FlashCode(coolAmps);
    warm = FlashCode(warmAmps);
  } else if (limits_.mainFlashMax != kMainFlashDefault || limits_.mainFlashScale != kOne) {
    path = eFlashPath::kScaled;
    const float f = static_cast<float>(limits_.mainFlashMax) / kMainFlashFullScale *
                    static_cast<float>(limits_.mainFlashScale) / 65536.0f;
    const auto scaled = [&](uint32_t code) {
      const auto milliamps =
          base::SaturateCast<uint32_t>(f * static_cast<float>(FlashCurrentOf(code)));
      // Converts whole mA to 16.16 amperes, which FlashCode then receives as a float: 500 mA
      // becomes 32768, or 0.5 A.
      const auto fixed =
          base::SaturateCast<uint32_t>(static_cast<float>(milliamps) * 65536.0f / 1000.0f);
      return FlashCode(static_cast<float>(fixed) / 65536.0f) & kTorchMaxCode;
    };
    cool = scaled(cool);
    warm = scaled(warm);
  }
  // The current registers.
  const bool keep = word == kKeepCurrents && path != eFlashPath::kOverride;
  // Keeping the currents skips this block alone. The enable sequence below still runs, so the
  // flash fires with whatever codes the chips already hold.
  if (!keep) {
    if (Split()) {
      WritePair(busController, kPrimaryAddress, reg::kFlashCurrent,
                q6isp::strobe::CodeWord(cool, cool));
      if (secondaryBus_ != nullptr) {
        const uint32_t second = path == eFlashPath::kPlain ? cool : warm;
        WritePair(secondaryBus_, kSecondaryAddress, reg::kFlashCurrent,
                  q6isp::strobe::CodeWord(warm, second));
      }
    } else {
      const uint16_t pair = q6isp::strobe::CodeWord(cool, warm);
      WritePair(busController, kPrimaryAddress, reg::kFlashCurrent, pair);
      if (secondaryBus_ != nullptr) {
        WritePair(secondaryBus_, kSecondaryAddress, reg::kFlashCurrent, pair);
      }
    }
  }
  // The enable values.
  const uint32_t ntcAdd = moduleSettings.ntcEnable != 0 ? kNtcAdd : 0;
  const auto firing = [&](uint8_t value) { return static_cast<uint8_t>(value + ntcAdd); };
  uint8_t primary = firing(reg::kFlashBothLeds);
  uint8_t secondary = reg::kFlashNoLed;
  bool secondaryOwn = false;
  switch (path) {
    case eFlashPath::kOverride:
      if (Split()) {
        primary = cool == 0 ? reg::kFlashNoLed : firing(reg::kFlashBothLeds);
        secondaryOwn = warm == 0;
      } else if (cool == 0) {
        primary = firing(reg::kFlashLed2);
      } else if (warm == 0) {
        primary = firing(reg::kFlashLed1);
      }
      break;
    case eFlashPath::kScaled:
      if (Split()) {
        primary = warm >= kFlashAloneCode ? reg::kFlashNoLed : firing(reg::kFlashBothLeds);
        secondaryOwn = cool >= kFlashAloneCode;
      } else if (cool >= kFlashAloneCode) {
        primary = firing(reg::kFlashLed1);
      } else if (warm >= kFlashAloneCode) {
        primary = firing(reg::kFlashLed2);
      }
      break;
    case eFlashPath::kPlain:
      break;
  }
  // Clears bits 2, 3, 6 and 7. The NTC addition, 0x10, lies inside the mask, and the step comes
  // before the secondary takes over this value.
  if (settings_.mainFlashMode == 1) primary &= 0x33;
  secondary = secondaryOwn ? reg::kFlashNoLed : primary;
  // The no-LED value goes first so that a firing value arrives as a change of the register, even
  // if the same value was left there by an earlier flash. The currents are already loaded by now.
  WriteByte(busController, kPrimaryAddress, reg::kEnable, reg::kFlashNoLed);
  WriteByte(busController, kPrimaryAddress, reg::kEnable, primary);
  WriteByte(busController, kPrimaryAddress, reg::kIvfm, ivfmByte_);
  if (secondaryBus_ != nullptr) {
    WriteByte(secondaryBus_, kSecondaryAddress, reg::kEnable, reg::kFlashNoLed);
    WriteByte(secondaryBus_, kSecondaryAddress, reg::kEnable, secondary);
    WriteByte(secondaryBus_, kSecondaryAddress, reg::kIvfm, ivfmByte_);
  }
  if (path == eFlashPath::kOverride) {
    CLogger::Log("LM3566 Main Flash Override (per driver), cool: %.3f A, warm: %.3f A\n",
                 static_cast<double>(coolAmps), static_cast<double>(warmAmps));
  }
}

// Level 0 puts the driver in standby, 1 to 254 dims, and 255 or more runs the torch at its
// configured scale.
void CStrobeLM3566::LEDTorchControl(unsigned int level) {
  torchLevel_ = static_cast<uint16_t>(level);
  if (level == 0) {
    (void)Standby(true);
    for (bool& on : ledOn_) on = false;
    return;
  }
  if (level < 255) {
    // SetTorch reads the scale from the limits, so the level is lent to it for one call and the
    // configured value put back. The level replaces that scale rather than multiplying it: 128
    // gives 32896, about 0.502. A torch override ignores the scale, so dimming has no effect then.
    const uint32_t saved = limits_.torchScale;
    limits_.torchScale = level * kOne / 255;
    SetTorch(cPre_);
    limits_.torchScale = saved;
    return;
  }
  SetTorch(cPre_);
}

// Each byte is one LED's share of the flashlight current. The shares become codes, a zero share
// leaves its LED disabled, and both chips are programmed with the enable register last.
void CStrobeLM3566::LEDIndividualFlashlightControl(unsigned int word) {
  const uint32_t bytes[4] = {word >> 24, (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF};
  // Primary LED1, primary LED2, secondary LED1, secondary LED2; colour-wired, one byte a chip.
  uint32_t led[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  if (Split()) {
    led[0] = led[1] = bytes[2];
    led[2] = led[3] = bytes[3];
  }
  // On a split board one byte drives two LEDs and counts twice: 128 and 64 sum to 384.
  const uint32_t sum =
      Split() ? 2 * (bytes[2] + bytes[3]) : bytes[0] + bytes[1] + bytes[2] + bytes[3];
  // Shares are fractions of 255 until they add up to more; dividing by the sum then caps their
  // total at one. Starting from 255 also keeps the divisor from being zero.
  uint32_t divisor = 255;
  if (sum > 255) {
    CLogger::Print(
        "Total Individual LED Flashlight currents > 100%%.  Forcing reduction in overall torch "
        "current to compensate.\n");
    divisor = sum;
  }
  const float maximum = static_cast<float>(limits_.flashlightMax) / 65536.0f;
  uint32_t code[4];
  for (size_t i = 0; i < 4; ++i) {
    // With a 100 mA limit and four bytes of 255 the divisor is 1020 and each LED gets 50 mA. A
    // single byte of 255 asks for 200 mA, which the converter holds to the top code.
    const auto milliamps = base::SaturateCast<uint32_t>(
        2.0f * maximum * static_cast<float>(led[i]) / static_cast<float>(divisor));
    code[i] = LEDConvertCurrentToTorchRegister(milliamps << 16);
  }
  const uint8_t ntc = NtcByte(false);
  const uint32_t base = moduleSettings.ntcEnable != 0 ? 0x18 : reg::kIndividualBase;
  uint8_t enable[2] = {static_cast<uint8_t>(base), static_cast<uint8_t>(base)};
  for (size_t i = 0; i < 4; ++i) {
    if (led[i] == 0) continue;
    // Index i / 2 selects the chip and i % 2 the LED, so byte 3 sets bit 0x02 for the secondary.
    // The lit flags are only raised here; LEDTorchControl at level 0 clears them.
    enable[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? 0x01 : 0x02);
    ledOn_[i] = true;
  }
  if (word != 0) torchOn_ = true;
  const uint16_t primaryWord = q6isp::strobe::CodeWord(code[0], code[1]);
  const uint16_t secondaryWord = q6isp::strobe::CodeWord(code[2], code[3]);
  ProgramTorchChip('D', busController, kPrimaryAddress, primaryWord, enable[0], ivfmByte_, ntc);
  if (Split()) {
    CLogger::Print("%s: Line: %d LED enableDrv0: 0x%02x \n", "LEDIndividualFlashlightControl",
                   __LINE__, enable[0]);
  }
  // cPre_ is left alone, so a later LEDTorchControl returns to the last torch mix, not to these
  // individual codes.
  chipWord_[0] = primaryWord;
  if (secondaryBus_ != nullptr) {
    ProgramTorchChip('D', secondaryBus_, kSecondaryAddress, secondaryWord, enable[1], ivfmByte_,
                     ntc);
    if (Split()) {
      CLogger::Print("%s: Line: %d LED enableDrv1: 0x%02x \n", "LEDIndividualFlashlightControl",
                     __LINE__, enable[1]);
    }
    chipWord_[1] = secondaryWord;
  }
}

// Reports mA for the whole module by multiplying one chip's currents by the chip count. Either
// output may be null.
void CStrobeLM3566::LEDConvertStrobeRegisterToCurrents(unsigned int word, unsigned int* total,
                                                       unsigned int* cool) {
  const uint32_t ic = FlashCurrentOf(CoolCode(word));
  const uint32_t iw = FlashCurrentOf(WarmCode(word));
  if (total != nullptr) *total = chipCount_ * (ic + iw);
  if (cool != nullptr) *cool = chipCount_ * ic;
}

// Reports mA per colour from the pre-flash override if the torch is on and one is set, otherwise
// from the stored chip words if any LED is flagged, otherwise zero. Either output may be null.
void CStrobeLM3566::LEDTorchCurrentsGet(unsigned short* cool, unsigned short* warm) {
  uint32_t c = 0;
  uint32_t w = 0;
  const uint32_t override = totalStrobeOverride[0];
  const bool anyLed = std::any_of(std::begin(ledOn_), std::end(ledOn_), [](bool on) { return on; });
  if (torchOn_ && override != 0) {
    const bool two = secondaryBus_ != nullptr;
    // The halves are 8.8 mA. Shifting by one bit less doubles the value for two chips and keeps
    // the half: 25.5 mA reads as 25 with one chip and 51 with two.
    c = override >> (two ? 23 : 24);
    w = (override & 0xFFFF) >> (two ? 7 : 8);
  } else if (anyLed) {
    const auto chipCurrents = [&](size_t chip, uint32_t& cc, uint32_t& ww) {
      cc += TorchCurrentOf(CoolCode(chipWord_[chip]));
      ww += TorchCurrentOf(WarmCode(chipWord_[chip]));
    };
    chipCurrents(0, c, w);
    if (secondaryBus_ != nullptr) {
      chipCurrents(1, c, w);
      // 358 is twice the 179 mA ceiling of the torch conversion, one share for each chip.
      c = std::min<uint32_t>(c, 358);
      w = std::min<uint32_t>(w, 358);
    }
    if (torchOn_) {
      if (c + w > 357)
        CLogger::Print("Max current of %d mA per driver exceeded.\n", static_cast<int>(c + w));
      // A colour counts only while at least one of its LEDs is flagged on either chip; the stored
      // code alone is not enough.
      if (!ledOn_[kPrimaryCool] && !ledOn_[kSecondaryCool]) c = 0;
      if (!ledOn_[kPrimaryWarm] && !ledOn_[kSecondaryWarm]) w = 0;
    }
  }
  if (cool != nullptr) *cool = static_cast<unsigned short>(c);
  if (warm != nullptr) *warm = static_cast<unsigned short>(w);
}
