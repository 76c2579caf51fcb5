// The LM3567's colour side: the LM3566's computation with this chip's scales, its colour modes,
// its gain lookup over the limited flash word, and an exact calibration checksum.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/STROBE/CStrobeLM3567.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/STROBE/lm3567_color";

using q6isp::strobe::CoolCode;
using q6isp::strobe::CurrentOfCode;
using q6isp::strobe::eCodeKind;
using q6isp::strobe::kLM3567Scales;
using q6isp::strobe::WarmCode;

/// Mode 3 spreads the pre-flash word's mix over this many mA of flash.
constexpr float kModeThreeFlashMa = 1248.0f;
constexpr uint32_t kUnblendedLevel = 10000;

uint32_t TorchMa(uint32_t code) { return CurrentOfCode(kLM3567Scales.torch, code); }
uint32_t FlashMa(uint32_t code) { return CurrentOfCode(kLM3567Scales.flash, code); }

}  // namespace

// Returns 0 on success and 1 when the table is refused. A refusal leaves the current words
// untouched as well, because they are reseeded from the new table's column maxima only after it is
// accepted.
uint32_t CStrobeLM3567::LEDColorParamsConfig(unsigned short cctMin, unsigned short cctMax,
                                             unsigned short rows, const void* table) {
  if (!color_.ColorTableSet(cctMin, cctMax, rows, table)) {
    VRN_ERROR("%s: %u rows refused (2 to %zu), the table is kept\n", "LEDColorParamsConfig",
              unsigned{rows}, q6isp::strobe::kColorRowsMax);
    return 1;
  }
  cPre_ = color_.PreColumn().maxWord;
  cStr_ = color_.FlashColumn().maxWord;
  return 0;
}

uint32_t CStrobeLM3567::LEDLumaParamsConfig(unsigned short warmReference, unsigned short rows,
                                            const void* table) {
  if (!color_.LumaTableSet(warmReference, rows, table)) {
    VRN_ERROR("%s: %u rows (1 to %zu) with warm reference %u refused, the table is kept\n",
              "LEDLumaParamsConfig", unsigned{rows}, q6isp::strobe::kLumaRowsMax,
              unsigned{warmReference});
    return 1;
  }
  return 0;
}

// Modes 1 to 3 fix a pre-flash word and a flash word, which SetCCT then hands out in place of a
// table mapping. Any other mode is stored and returns at once, so the words change no earlier than
// the next SetCCT.
void CStrobeLM3567::SetColorMode(unsigned char mode, unsigned short value) {
  colorMode_ = mode;
  switch (mode) {
    case 1: {
      const int32_t last = static_cast<int32_t>(color_.RowCount()) - 1;
      // An empty table makes last equal to -1. Raising the upper bound to 0 keeps the clamp's
      // bounds in order, and row 0 is used.
      const auto row = static_cast<uint32_t>(std::clamp(color_.RowOf(value), 0, std::max(last, 0)));
      fixedPre_ = color_.Row(row).preWord;
      fixedStr_ = color_.Row(row).flashWord;
      break;
    }
    case 2: {
      // The value is the warm percentage, capped at 100. Dividing by 200 gives each of a colour's
      // two LEDs half of its share: at 30 percent and a 100 mA limit, cool gets 35 mA and warm 15
      // mA per LED.
      const float p = static_cast<float>(std::min<unsigned>(value, 100));
      const float pre = static_cast<float>(limits_.preFlashMax) / 65536.0f;
      const float main = static_cast<float>(limits_.mainFlashMax) / 65536.0f * 1000.0f;
      const auto torch = [&](float milliamps) {
        const uint32_t code = TorchCode(milliamps);
        // TorchCode marks a current too small to light with this value, which must not reach a
        // code word.
        return code == 0xFFFF'FFFF ? 0u : code;
      };
      fixedPre_ =
          q6isp::strobe::CodeWord(torch(pre * (100.0f - p) / 200.0f), torch(pre * p / 200.0f));
      fixedStr_ = q6isp::strobe::CodeWord(FlashCode(main * (100.0f - p) / 200.0f),
                                          FlashCode(main * p / 200.0f));
      break;
    }
    case 3: {
      fixedPre_ = value;
      const auto ic = static_cast<float>(TorchMa(CoolCode(value)));
      const auto iw = static_cast<float>(TorchMa(WarmCode(value)));
      // The cool share of the torch current. If both currents are zero the share is 0, and the
      // whole flash current goes to warm. Equal currents give 624 mA each before the offset is
      // taken off.
      const float s = base::DivideOrZero(ic, ic + iw);
      const auto flashMa = [](float share) {
        // The floor at zero keeps a small share from turning negative once the offset is
        // subtracted, since the result is converted to an unsigned code.
        return std::max(
            static_cast<float>(static_cast<uint32_t>(share * kModeThreeFlashMa + 0.5f)) -
                kLM3567Scales.flash.offset,
            0.0f);
      };
      const auto code = [](float milliamps) {
        return static_cast<uint32_t>(milliamps / kLM3567Scales.flash.slope + 0.5f);
      };
      fixedStr_ = q6isp::strobe::CodeWord(code(flashMa(s)), code(flashMa(1.0f - s)));
      break;
    }
    default:
      return;
  }
  // A lit torch takes the new mode at once. SetCCT must come first, because it puts the words in
  // place that LEDTorchControl then programs at the last level.
  if (torchOn_) {
    SetCCT(mode == 1 ? value : color_.Row(0).cct, kUnblendedLevel);
    LEDTorchControl(torchLevel_);
  }
}

void CStrobeLM3567::SetCCT(unsigned short cct, unsigned int level) {
  if (colorMode_ >= 1 && colorMode_ <= 3) {
    cPre_ = fixedPre_;
    cStr_ = fixedStr_;
  } else if (colorMode_ == 0) {
    // In mode 0 a lit torch keeps its colour: the request is replaced by the last temperature and
    // level before mapping.
    if (torchOn_) {
      cct = lastCct_;
      level = lastLevel_;
    }
    color_.Map(cct, level, &cPre_, &cStr_);
    fixedPre_ = cPre_;
  }
  lastCct_ = cct;
  lastLevel_ = level;
  // The base's requested temperature and level: what the host's flash metadata reports.
  preFlashCCTEstimate = cct;
  setting16 = static_cast<uint16_t>(level);
}

// Gives a pre-flash word whose total is reduced when the estimate for the present word exceeds a6;
// otherwise cPre_ comes back unchanged.
uint32_t CStrobeLM3567::Fp2Cpre(unsigned char, unsigned int a2, unsigned int a3, unsigned int a4,
                                unsigned short a5, unsigned short a6, unsigned int) {
  const uint32_t product = uint32_t{a5} * a4;
  // The 64-bit product leaves room for a2, and a zero a3 yields 0 instead of a division fault.
  const uint64_t p = base::DivideOrZero(uint64_t{product} * a2, uint64_t{a3});
  if (a6 <= p / 256) return cPre_;
  const uint32_t cool = TorchMa(CoolCode(cPre_));
  const uint32_t warm = TorchMa(WarmCode(cPre_));
  const uint32_t estimate = ((cool * 1040 / 9380 + warm * 778 / 9380) & 0xFFFF) / 1000;
  // Past this test the estimate is greater than a6 and so not zero, which the division below
  // relies on.
  if (estimate <= a6) return cPre_;
  // Warm over cool in 8.8 fixed point: warm at half of cool gives 128.
  const uint32_t ratio = base::DivideOrZero(warm * 256, cool);
  const uint32_t steps = ((((((cool + warm) & 0xFFFF) * a6) / estimate) >> 1) & 0x7FFF) / 117;
  // The guard keeps zero steps at code 0; subtracting one would otherwise wrap to 0xFF.
  const uint32_t c = (steps & 0xFF) == 0 ? 0 : ((steps - 1) & 0xFF);
  const uint32_t low = ((((c * 0xEA00 + 0xEA00) & 0xFFFE00) / (ratio + 256)) & 0xFFFF) / 15;
  return (low & 0xFF) | c << 8;
}

// Returns the flash to pre-flash luminance ratio in 8.8, so equal luminance gives 256 and a dark
// pre-flash gives 0. The flash word is first put through the main-flash limit and scale, so the
// ratio reflects the limited flash and not the requested one.
uint32_t CStrobeLM3567::gStrLookup(unsigned int preWord, unsigned int strWord) {
  const float f = static_cast<float>(limits_.mainFlashMax) / 163840.0f *
                  static_cast<float>(limits_.mainFlashScale) / 65536.0f;
  const auto limited = [&](uint32_t code) {
    const auto milliamps =
        static_cast<float>(static_cast<uint32_t>(f * static_cast<float>(FlashMa(code)) + 0.5f));
    return static_cast<uint32_t>(
        std::max(milliamps - kLM3567Scales.flash.offset, 0.0f) / kLM3567Scales.flash.slope + 0.5f);
  };
  const uint32_t word =
      q6isp::strobe::CodeWord(limited(CoolCode(strWord)), limited(WarmCode(strWord)));
  uint32_t pre[2];
  uint32_t str[2];
  color_.Luminance(eCodeKind::kTorch, preWord, pre);
  color_.Luminance(eCodeKind::kFlash, word, str);
  return static_cast<uint16_t>(base::DivideOrZero((str[0] + str[1]) * 256, pre[0] + pre[1]));
}

uint32_t CStrobeLM3567::AdjustMainFlash(unsigned short gain, unsigned int strWord) {
  uint32_t luminance[2];
  color_.Luminance(eCodeKind::kFlash, strWord, luminance);
  // The gain is 8.8, and adding 128 rounds to nearest: luminance 100 with gain 384 gives 38528 >>
  // 8, or 150. A gain of 256 changes nothing.
  for (uint32_t& l : luminance) l = (l * gain + 128) >> 8;
  return color_.WordOfLuminance(eCodeKind::kFlash, luminance);
}

void CStrobeLM3567::SetLEDPerModuleCalibData(unsigned char* bytes, unsigned long length) {
  // The stored value packs the version in the low byte and the validity in the high byte. Both are
  // unpacked for the decoder and packed again from whatever it leaves in them.
  uint8_t version = static_cast<uint8_t>(ledCalibrationValue & 0xFF);
  uint8_t valid = static_cast<uint8_t>(ledCalibrationValue >> 8);
  q6isp::strobe::DecodeLEDCalibration(
      {.bytes = bytes, .length = length, .platform = platform_, .exactChecksum = true}, version,
      valid, ledCalibrationValues);
  ledCalibrationValue = static_cast<uint16_t>(version | valid << 8);
}

void CStrobeLM3567::GetWhitePointProjector(unsigned int strWord, float* level, float* warmShare,
                                           eFlashLEDType* type,
                                           sPerModuleLEDCalibData* calibration) const {
  const uint32_t cool = FlashMa(CoolCode(strWord));
  const uint32_t warm = FlashMa(WarmCode(strWord));
  const auto total = static_cast<float>(cool + warm);
  const uint16_t most = color_.FlashColumn().maxWord;
  const auto totalMax = static_cast<float>(FlashMa(CoolCode(most)) + FlashMa(WarmCode(most)));
  // Twice the ratio, clamped, so the level reaches 1 at half of the table's greatest flash
  // current.
  if (level != nullptr) *level = std::clamp(base::DivideOrZero(2.0f * total, totalMax), 0.0f, 1.0f);
  if (warmShare != nullptr) *warmShare = base::DivideOrZero(static_cast<float>(warm), total);
  if (type != nullptr) *type = ledType_;
  if (calibration != nullptr) *calibration = LEDCalibrationRecord();
}
