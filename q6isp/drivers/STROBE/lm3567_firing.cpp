// The LM3567's firing operations: torch, pre-flash, main flash, torch level and the individual
// flashlight, each colour's two LEDs programmed alike; and the current read-backs.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/STROBE/CStrobeLM3567.h"
#include "q6isp/drivers/STROBE/wire/lm3567.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = q6isp::wire::lm3567;
using q6isp::strobe::CoolCode;
using q6isp::strobe::CurrentOfCode;
using q6isp::strobe::kLM3567Scales;
using q6isp::strobe::WarmCode;

// This word makes SetStrobe idle the LEDs instead of firing, as long as no override is set.
constexpr uint16_t kNoFlash = 0xFFFE;
/// A torch current below this lights nothing.
constexpr float kTorchLeastMa = 0.525f;
// Kept apart from code 0, which is a real step, so that callers can drop a colour's enable bits
// and load 0 instead.
constexpr uint32_t kNoCurrent = 0xFFFF'FFFF;

uint32_t TorchMa(uint32_t code) { return CurrentOfCode(kLM3567Scales.torch, code); }
uint32_t FlashMa(uint32_t code) { return CurrentOfCode(kLM3567Scales.flash, code); }

/// Four copies of a code pair for the torch registers: cool, cool, warm, warm.
uint32_t PairBytes(uint32_t cool, uint32_t warm) {
  return (cool & 0xFF) << 24 | (cool & 0xFF) << 16 | (warm & 0xFF) << 8 | (warm & 0xFF);
}

}  // namespace

/// The torch code of a current; kNoCurrent below the least step.
uint32_t CStrobeLM3567::TorchCode(float milliamps) const {
  // Codes reach 0xFF here. Adding one half rounds to the nearest step, where the LM3566 conversion
  // truncates.
  if (milliamps > 180.0f) return 0xFF;
  if (milliamps < kTorchLeastMa) return kNoCurrent;
  return static_cast<uint32_t>((milliamps - kTorchLeastMa) / kLM3567Scales.torch.slope + 0.5f);
}

uint32_t CStrobeLM3567::FlashCode(float milliamps) const {
  if (milliamps > 2000.0f) return 0xFF;
  // Below the offset the difference would be negative and could not be cast to unsigned, so the
  // code is 0. There is no marker for an unlit LED as in TorchCode.
  if (milliamps < kLM3567Scales.flash.offset) return 0;
  return static_cast<uint32_t>(
      (milliamps - kLM3567Scales.flash.offset) / kLM3567Scales.flash.slope + 0.5f);
}

// Picks codes from the override, the word as given or the word scaled to the limits, then programs
// currents and enable. The programmed codes are kept for the read-back and for the next level
// change.
void CStrobeLM3567::TorchLike(unsigned int word, bool preFlash) {
  uint32_t cool = word > 0x7FFF ? 0x7F : word >> 8;
  uint32_t warm = std::min<uint32_t>(word & 0xFF, 0x7F);
  // The overrides must be refreshed before they are read below. A pre-flash does so each time, the
  // torch only when the power is off, so a torch on a powered driver works with the values already
  // held.
  if (preFlash) {
    powered_ = true;
    UpdateStrobeOverrides();
    if (platform_ >= 172 && platform_ <= 175 && platform_ != 174) {
      PinWrite(q6isp::wire::isp_gpio::kPinWordHigh);
    }
  } else if (IsPowerOn() == 0) {
    powered_ = true;
    UpdateStrobeOverrides();
  }
  const uint32_t override = preFlash ? totalStrobeOverride[0] : settings_.torchOverride;
  const uint32_t maximum = preFlash ? limits_.preFlashMax : limits_.torchMax;
  const uint32_t scale = preFlash ? limits_.preFlashScale : limits_.torchScale;
  uint8_t enable = reg::kEnableAll;
  bool pairs = true;
  const auto usable = [](uint32_t code) { return code == kNoCurrent ? 0u : code; };
  if (override != 0) {
    // The halves are 8.8 mA, so 0x1980 means 25.5 mA for each LED of the colour.
    const uint32_t coolCode = TorchCode(static_cast<float>(override >> 16) / 256.0f);
    const uint32_t warmCode = TorchCode(static_cast<float>(override & 0xFFFF) / 256.0f);
    enable = coolCode == kNoCurrent ? reg::kEnableWarmOnly : reg::kEnableAll;
    cool = usable(coolCode);
    warm = usable(warmCode);
  } else {
    const uint32_t ic = TorchMa(cool);
    const uint32_t iw = TorchMa(warm);
    // Each code drives two LEDs, so currents that sum to 50 mA draw the default 100 mA in total.
    // With the default limits such a word needs no scaling.
    if (maximum == 100 * kOne && scale == kOne && ic + iw == 50) {
      if (preFlash) {
        // The default pre-flash goes out as given.
        cool = CoolCode(word);
        warm = WarmCode(word);
        // Without scaling, a colour is left out when its code converts to 0 mA.
        enable = TorchMa(cool) == 0 ? reg::kEnableWarmOnly : reg::kEnableAll;
        if (TorchMa(warm) == 0) enable = static_cast<uint8_t>(enable & ~reg::kWarmPair);
        pairs = false;
      }
    } else {
      // The factor is relative to the 100 mA default and not to the word's own sum. A 50 mA limit
      // with a scale of one gives 0.5, so 30 mA becomes 15 mA.
      const float f =
          static_cast<float>(maximum) / 6553600.0f * static_cast<float>(scale) / 65536.0f;
      const uint32_t coolCode = TorchCode(f * static_cast<float>(ic));
      const uint32_t warmCode = TorchCode(f * static_cast<float>(iw));
      // Starts with no pair enabled and adds each colour whose scaled current is large enough to
      // light.
      enable = reg::kEnableIdle;
      if (coolCode != kNoCurrent) enable |= reg::kCoolPair;
      if (warmCode != kNoCurrent) enable |= reg::kWarmPair;
      cool = usable(coolCode);
      warm = usable(warmCode);
    }
  }
  // The four current bytes go out before the enable and mode bytes, so the LEDs light with the new
  // codes. Cool 0x20 and warm 0x10 are packed as 0x20201010.
  Write(reg::kTorchCurrent, PairBytes(cool, warm), 4);
  Write(reg::kEnable,
        uint32_t{enable} << 16 | uint32_t{reg::kModeTorch} << 8 | reg::kTorchModeValue, 3);
  torchOn_ = true;
  if (!preFlash || pairs) {
    coolPairOn_ = true;
    warmPairOn_ = true;
  }
  torchWord_ = q6isp::strobe::CodeWord(cool, warm);
  // The codes actually sent replace the requested word, and LEDTorchControl takes its next mix
  // from here.
  cPre_ = torchWord_;
}

void CStrobeLM3567::SetTorch(unsigned int word) { TorchLike(word, false); }
void CStrobeLM3567::SetPreFlash(unsigned int word) { TorchLike(word, true); }

void CStrobeLM3567::SetStrobe(unsigned int word) {
  const uint32_t override = totalStrobeOverride[1];
  if (override != 0) {
    // The halves are 8.8 amperes and FlashCode takes mA, hence the factor of 1000: 0x0180 is 1.5
    // A, or 1500 mA.
    const uint32_t cool = FlashCode(static_cast<float>(override >> 16) / 256.0f * 1000.0f);
    const uint32_t warm = FlashCode(static_cast<float>(override & 0xFFFF) / 256.0f * 1000.0f);
    Write(reg::kFlashCurrent, cool, 1);
    Write(reg::kFlashCurrent + 1, cool, 1);
    Write(reg::kFlashCurrent + 2, warm, 1);
    Write(reg::kFlashCurrent + 3, warm, 1);
    cStr_ = q6isp::strobe::CodeWord(cool, warm);
    return;
  }
  // 0x28000 is 2.5 in 16.16 and the same number as 163840 below, so the factor is 1 at the default
  // limit and scale.
  const bool plain = limits_.mainFlashMax == 0x28000 && limits_.mainFlashScale == kOne;
  const float f = plain ? 1.0f
                        : static_cast<float>(limits_.mainFlashMax) / 163840.0f *
                              static_cast<float>(limits_.mainFlashScale) / 65536.0f;
  const auto code = [&](uint32_t c) {
    const float milliamps = static_cast<float>(FlashMa(c));
    return FlashCode(plain ? milliamps : f * milliamps);
  };
  const uint32_t cool = code(CoolCode(word));
  const uint32_t warm = code(WarmCode(word));
  // With default limits the no-flash word leaves the remembered flash word as it was.
  if (!(plain && word == kNoFlash)) cStr_ = q6isp::strobe::CodeWord(cool, warm);
  // The LEDs are idled before the mode changes to flash, and the current registers keep their
  // contents.
  if (word == kNoFlash) {
    Write(reg::kEnable, reg::kEnableIdle, 1);
    Write(reg::kMode, reg::kModeFlash, 1);
    return;
  }
  // Four consecutive registers, two cool and then two warm. They are loaded before the enable, and
  // the mode is written last, once everything else is in place.
  Write(reg::kFlashCurrent, cool, 1);
  Write(reg::kFlashCurrent + 1, cool, 1);
  Write(reg::kFlashCurrent + 2, warm, 1);
  Write(reg::kFlashCurrent + 3, warm, 1);
  Write(reg::kEnable, reg::kEnableAll, 1);
  Write(reg::kMode, reg::kModeFlash, 1);
}

// Level 0 goes to standby and clears both pair flags, 1 to 254 dims through a borrowed torch
// scale, and 255 or more raises the present mix.
void CStrobeLM3567::LEDTorchControl(unsigned int level) {
  torchLevel_ = static_cast<uint16_t>(level);
  if (level == 0) {
    (void)Standby(true);
    coolPairOn_ = false;
    warmPairOn_ = false;
    return;
  }
  if (level < 255) {
    const uint32_t saved = limits_.torchScale;
    limits_.torchScale = level * kOne / 255;
    SetTorch(cPre_);
    // The configured scale has to come back here, because later torch calls read it from the same
    // field.
    limits_.torchScale = saved;
    return;
  }
  // Full level asks for 1.44 times each colour's present current, so 25 mA becomes 36 mA. SetTorch
  // still applies the torch limits to the result.
  const auto boosted = [&](uint32_t code) {
    const uint32_t c = TorchCode(static_cast<float>(TorchMa(code)) * 1.44f);
    return c == kNoCurrent ? 0u : c;
  };
  SetTorch(q6isp::strobe::CodeWord(boosted(CoolCode(cPre_)), boosted(WarmCode(cPre_))));
}

// The top byte sets the cool code and the next one the warm code. The two lower bytes still count
// towards the sum and can enable a pair: byte 1 with cool, byte 0 with warm.
void CStrobeLM3567::LEDIndividualFlashlightControl(unsigned int word) {
  UpdateStrobeOverrides();
  if (!powered_) powered_ = true;
  const uint32_t b[4] = {word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24};
  const uint32_t sum = b[0] + b[1] + b[2] + b[3];
  // Up to a sum of 255 the shares are taken as they are; beyond that, dividing by the sum holds
  // the total to the flashlight limit.
  uint32_t divisor = 255;
  if (sum > 255) {
    CLogger::Print(
        "Total Individual LED Flashlight currents > 100%%.  Forcing reduction in overall torch "
        "current to compensate.\n");
    divisor = sum;
  }
  const float maximum = static_cast<float>(limits_.flashlightMax) / 65536.0f;
  const auto code = [&](uint32_t share) {
    const uint32_t c = TorchCode(maximum * static_cast<float>(share) / static_cast<float>(divisor));
    return c == kNoCurrent ? 0u : c;
  };
  const uint32_t cool = code(b[3]);
  const uint32_t warm = code(b[2]);
  uint8_t enable = enableBase_;
  // The test is on the current and not on the bytes, so a zero flashlight limit adds no pair
  // whatever the shares are.
  if (maximum * static_cast<float>(b[3] + b[1]) / static_cast<float>(divisor) > 0.0f) {
    enable |= reg::kCoolPair;
    coolPairOn_ = true;
  }
  if (maximum * static_cast<float>(b[2] + b[0]) / static_cast<float>(divisor) > 0.0f) {
    enable |= reg::kWarmPair;
    warmPairOn_ = true;
  }
  if (word != 0) torchOn_ = true;
  Write(reg::kTorchCurrent, PairBytes(cool, warm), 4);
  Write(reg::kEnable,
        uint32_t{enable} << 16 | uint32_t{reg::kModeTorch} << 8 | reg::kTorchModeValue, 3);
  // The read-back uses this word. cPre_ is not changed, so the torch mix survives a spell of
  // individual control.
  torchWord_ = q6isp::strobe::CodeWord(cool, warm);
  (void)StrobeNTCStatusGet();
}

// Doubled because each colour code drives two LEDs. Either output may be null.
void CStrobeLM3567::LEDConvertStrobeRegisterToCurrents(unsigned int word, unsigned int* total,
                                                       unsigned int* cool) {
  const uint32_t ic = FlashMa(CoolCode(word));
  const uint32_t iw = FlashMa(WarmCode(word));
  if (total != nullptr) *total = 2 * (ic + iw);
  if (cool != nullptr) *cool = 2 * ic;
}

void CStrobeLM3567::LEDTorchCurrentsGet(unsigned short* cool, unsigned short* warm) {
  uint32_t c = 0;
  uint32_t w = 0;
  // Held to 180 mA, the current above which TorchCode gives its top code.
  const uint32_t ic = std::min<uint32_t>(TorchMa(CoolCode(torchWord_)), 180);
  const uint32_t iw = std::min<uint32_t>(TorchMa(WarmCode(torchWord_)), 180);
  const uint32_t override = totalStrobeOverride[0];
  if (!torchOn_) {
    // With the torch off but a pair still flagged, the current of one LED per colour is reported
    // instead of two.
    if (coolPairOn_ || warmPairOn_) {
      c = ic;
      w = iw;
    }
  } else if (override != 0) {
    // An 8.8 value shifted by 7 instead of 8 bits is doubled, covering both LEDs: 25.5 mA reads as
    // 51.
    c = override >> 23;
    w = (override & 0xFFFF) >> 7;
  } else {
    c = coolPairOn_ ? 2 * ic : 0;
    w = warmPairOn_ ? 2 * iw : 0;
  }
  if (cool != nullptr) *cool = static_cast<unsigned short>(c);
  if (warm != nullptr) *warm = static_cast<unsigned short>(w);
}
