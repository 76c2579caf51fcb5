// The LM3566's colour side: colour modes, the temperature-to-word mapping, the luminance
// conversions and gains, the module's LED calibration and the white-point report.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/STROBE/CStrobeLM3566.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/STROBE/lm3566_color";

using q6isp::strobe::CoolCode;
using q6isp::strobe::eCodeKind;
using q6isp::strobe::WarmCode;

/// Mode 2's full-scale codes of the warm percentage, pre-flash and flash.
constexpr double kWarmPreFlashCodes = 127.65928571428572;
constexpr double kWarmFlashCodes = 93.38699360341151;
/// Mode 3 spreads the pre-flash word's mix over this many mA of flash.
constexpr float kModeThreeFlashMa = 1100.0f;
/// The level that a colour change of a lit torch maps with: no blending.
constexpr uint32_t kUnblendedLevel = 10000;

// Callers pass the kind as a plain number; this must hold before it is cast to eCodeKind, whose
// values are 0 and 1.
bool KindValid(uint32_t kind) { return kind <= 1; }

}  // namespace

uint32_t CStrobeLM3566::LEDColorParamsConfig(unsigned short cctMin, unsigned short cctMax,
                                             unsigned short rows, const void* table) {
  if (!color_.ColorTableSet(cctMin, cctMax, rows, table)) {
    VRN_ERROR("%s: %u rows refused (2 to %zu), the table is kept\n", "LEDColorParamsConfig",
              unsigned{rows}, q6isp::strobe::kColorRowsMax);
    return 1;
  }
  // The current words jump to the new table's maxima until SetCCT next sets them. The fixed words
  // of mode 1 are not looked up again, so they keep the old table's values until SetColorMode is
  // called.
  cPre_ = color_.PreColumn().maxWord;
  cStr_ = color_.FlashColumn().maxWord;
  return 0;
}

// Only later conversions see the new table; no current or fixed word is recomputed here.
uint32_t CStrobeLM3566::LEDLumaParamsConfig(unsigned short warmReference, unsigned short rows,
                                            const void* table) {
  if (!color_.LumaTableSet(warmReference, rows, table)) {
    VRN_ERROR("%s: %u rows (1 to %zu) with warm reference %u refused, the table is kept\n",
              "LEDLumaParamsConfig", unsigned{rows}, q6isp::strobe::kLumaRowsMax,
              unsigned{warmReference});
    return 1;
  }
  return 0;
}

void CStrobeLM3566::SetColorMode(unsigned char mode, unsigned short value) {
  // Stored before the switch, so mode 0 and unknown modes take effect in SetCCT although they
  // return early below, leaving the fixed words and a lit torch untouched.
  colorMode_ = mode;
  const q6isp::strobe::sChipScales& scales = color_.Scales();
  switch (mode) {
    case 1: {
      const int32_t last = static_cast<int32_t>(color_.RowCount()) - 1;
      // The value is a temperature here. RowOf does not clamp, so it is limited to the table, and
      // the inner maximum keeps the upper bound at row 0 when the table is empty.
      const auto row = static_cast<uint32_t>(std::clamp(color_.RowOf(value), 0, std::max(last, 0)));
      fixedPre_ = color_.Row(row).preWord;
      fixedStr_ = color_.Row(row).flashWord;
      break;
    }
    case 2: {
      // The value is the warm percentage, capped at 100 so that the cool part cannot go negative.
      // At 30 the pre-flash codes are 89 cool and 38 warm, and the flash codes 65 and 28, all
      // rounded down.
      const double p = std::min<unsigned>(value, 100);
      const auto codes = [p](double full) {
        return q6isp::strobe::CodeWord(static_cast<uint32_t>((100.0 - p) * full / 100.0),
                                       static_cast<uint32_t>(p * full / 100.0));
      };
      fixedPre_ = codes(kWarmPreFlashCodes);
      fixedStr_ = codes(kWarmFlashCodes);
      break;
    }
    case 3: {
      // The value is itself the pre-flash word. A torch mix of 150 mA cool and 50 mA warm gives k
      // = 5.5, so 825 and 275 mA of flash, which are codes 69 and 23 on the LM3566 flash line.
      fixedPre_ = value;
      const auto cool = static_cast<float>(TorchCurrentOf(CoolCode(value)));
      const auto warm = static_cast<float>(TorchCurrentOf(WarmCode(value)));
      const float k = base::DivideOrZero(kModeThreeFlashMa, cool + warm);
      const auto flashMa = [&](float share) {
        return std::max(
            static_cast<float>(static_cast<uint32_t>(k * share + 0.5f)) - scales.flash.offset,
            0.0f);
      };
      const auto code = [&](float milliamps) {
        return static_cast<uint32_t>(milliamps / scales.flash.slope + 0.5f);
      };
      fixedStr_ = static_cast<uint16_t>(code(flashMa(warm)) | code(flashMa(cool)) << 8);
      break;
    }
    default:
      return;
  }
  if (torchOn_) {
    // Modes 1 to 3 do not map this temperature and level; SetCCT copies the fixed words and
    // records the pair. It must run before LEDTorchControl so that the new words are in place. The
    // recorded pair matters later: if mode 0 is chosen while the torch is lit, SetCCT maps with
    // it.
    SetCCT(mode == 1 ? value : color_.Row(0).cct, kUnblendedLevel);
    LEDTorchControl(torchLevel_);
  }
}

void CStrobeLM3566::SetCCT(unsigned short cct, unsigned int level) {
  if (colorMode_ >= 1 && colorMode_ <= 3) {
    cPre_ = fixedPre_;
    cStr_ = fixedStr_;
  } else if (colorMode_ == 0) {
    // A lit torch or pre-flash keeps its colour.
    if (torchOn_) {
      // The arguments themselves are replaced, so the values stored and reported below are those
      // of the kept colour. The caller's request is dropped, not deferred.
      cct = lastCct_;
      level = lastLevel_;
    }
    MapCCT(cct, level, &cPre_, &cStr_);
  }
  lastCct_ = cct;
  lastLevel_ = level;
  // The base's requested temperature and level: what the host's flash metadata reports.
  preFlashCCTEstimate = cct;
  // Only the low 16 bits of the level are reported, while lastLevel_ keeps it whole.
  setting16 = static_cast<uint16_t>(level);
}

void CStrobeLM3566::MapCCT(unsigned short cct, unsigned int level, uint16_t* pre,
                           uint16_t* str) const {
  // Ignores the colour mode and leaves the current words alone, so a caller can ask for a mapping
  // without applying it. Either output may be null.
  color_.Map(cct, level, pre, str);
}

uint32_t CStrobeLM3566::Fp2Cpre(unsigned char, unsigned int a2, unsigned int a3, unsigned int a4,
                                unsigned short a5, unsigned short a6, unsigned int) {
  const uint32_t product = uint32_t{a5} * a4;
  const uint64_t p = base::DivideOrZero(uint64_t{product} * a2, uint64_t{a3});
  if (a6 <= p / 256) return cPre_;
  const uint32_t cool = TorchCurrentOf(CoolCode(cPre_));
  const uint32_t warm = TorchCurrentOf(WarmCode(cPre_));
  const uint32_t estimate = ((cool * 1040 / 9380 + warm * 778 / 9380) & 0xFFFF) / 1000;
  if (estimate <= a6) return cPre_;
  const uint32_t ratio = base::DivideOrZero(warm * 256, cool);
  const uint32_t steps = ((((((cool + warm) & 0xFFFF) * a6) / estimate) >> 1) & 0x7FFF) / 117;
  const uint32_t c = (steps & 0xFF) == 0 ? 0 : ((steps - 1) & 0xFF);
  const uint32_t low = ((((c * 0xEA00 + 0xEA00) & 0xFFFE00) / (ratio + 256)) & 0xFFFF) / 15;
  return (low & 0xFF) | c << 8;
}

void CStrobeLM3566::RegisterToNormalizedLuminance(uint32_t kind, uint32_t word,
                                                  uint32_t out[2]) const {
  // An unknown kind gives zero luminances here and word 0 in the reverse conversion, rather than
  // an error.
  if (!KindValid(kind)) {
    out[0] = out[1] = 0;
    return;
  }
  color_.Luminance(static_cast<eCodeKind>(kind), word, out);
}

uint16_t CStrobeLM3566::NormalizedLuminanceToRegister(uint32_t kind, const uint32_t in[2]) const {
  return KindValid(kind) ? color_.WordOfLuminance(static_cast<eCodeKind>(kind), in) : 0;
}

uint32_t CStrobeLM3566::gStrLookup(unsigned int preWord, unsigned int strWord) {
  uint32_t pre[2];
  uint32_t str[2];
  color_.Luminance(eCodeKind::kTorch, preWord, pre);
  color_.Luminance(eCodeKind::kFlash, strWord, str);
  // The gain is the flash-to-pre-flash light ratio with 8 fraction bits: sums of 900 and 100 give
  // 2304, a ratio of 9. The cast keeps 16 bits, so ratios must stay below 256.
  const auto gain =
      static_cast<uint16_t>(base::DivideOrZero((str[0] + str[1]) * 256, pre[0] + pre[1]));
  // A mainFlashMax of 62210 with a scale of 0x10000 leaves the gain unchanged; other limits scale
  // it in proportion.
  const float limit = static_cast<float>(limits_.mainFlashMax) / 62210.0f;
  return base::SaturateCast<uint32_t>(limit * static_cast<float>(gain) *
                                      static_cast<float>(limits_.mainFlashScale) / 65536.0f);
}

uint32_t CStrobeLM3566::AdjustMainFlash(unsigned short gain, unsigned int strWord) {
  uint32_t luminance[2];
  color_.Luminance(eCodeKind::kFlash, strWord, luminance);
  // The gain has 8 fraction bits, 256 being 1.0, and the added 128 rounds to nearest: 300 with
  // gain 384 becomes 450. Scaling luminance rather than codes matters because a code's current has
  // an offset and light need not follow current linearly.
  for (uint32_t& l : luminance) l = (l * gain + 128) >> 8;
  return color_.WordOfLuminance(eCodeKind::kFlash, luminance);
}

void CStrobeLM3566::SetLEDPerModuleCalibData(unsigned char* bytes, unsigned long length) {
  // The record holds the version in the low byte and the valid flag in the high byte, so version 2
  // and valid is 0x0102. Both are loaded first because the decoder may leave the version
  // unwritten, as it does for empty input.
  uint8_t version = static_cast<uint8_t>(ledCalibrationValue & 0xFF);
  uint8_t valid = static_cast<uint8_t>(ledCalibrationValue >> 8);
  q6isp::strobe::DecodeLEDCalibration(
      {.bytes = bytes, .length = length, .platform = platform_, .exactChecksum = false}, version,
      valid, ledCalibrationValues);
  ledCalibrationValue = static_cast<uint16_t>(version | valid << 8);
}

void CStrobeLM3566::GetWhitePointProjector(unsigned int strWord, float* level, float* warmShare,
                                           eFlashLEDType* type,
                                           sPerModuleLEDCalibData* calibration) const {
  const uint32_t cool = FlashCurrentOf(CoolCode(strWord));
  const uint32_t warm = FlashCurrentOf(WarmCode(strWord));
  const auto total = static_cast<float>(cool + warm);
  const uint16_t most = color_.FlashColumn().maxWord;
  const auto totalMax =
      static_cast<float>(FlashCurrentOf(CoolCode(most)) + FlashCurrentOf(WarmCode(most)));
  // The level reaches 1.0 at half the maximum word's total current: with a maximum of 1200 mA, 300
  // mA gives 0.5 and anything from 600 mA gives 1.0.
  if (level != nullptr) *level = std::clamp(base::DivideOrZero(2.0f * total, totalMax), 0.0f, 1.0f);
  if (warmShare != nullptr) *warmShare = base::DivideOrZero(static_cast<float>(warm), total);
  if (type != nullptr) *type = ledType_;
  if (calibration != nullptr) *calibration = LEDCalibrationRecord();
}
