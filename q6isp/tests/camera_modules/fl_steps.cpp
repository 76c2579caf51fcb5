// Steps over the flash and strobe drivers and the time-of-flight laser, as the capture line and
// the system configurator will call them: a strobe bound for a sensor or probed by its table row,
// then its operations one by one. One strobe at a time; words go in and come out packed.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeLM3566.h"
#include "q6isp/drivers/STROBE/CStrobeLM3567.h"
#include "q6isp/drivers/STROBE/strobe_probe_table.h"
#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"
#include "q6isp/drivers/STROBE/wire/lm3567_tables.h"
#include "q6isp/tests/camera_modules/fl_strobe.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

constinit CStrobeDriver* strobe = nullptr;

CSMBusController* Bus(uint64_t bus) {
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
}
uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

void Forget() {
  delete strobe;
  strobe = nullptr;
}

/// a: bus, b: sensor id, c: channel. The configurator's strobe for the sensor: its IDGet, or 0.
uint64_t Bind(uint64_t bus, uint64_t sensor, uint64_t channel) {
  Forget();
  strobe = CSystemConfigurator::instance->StrobeConfiguratorGet(
      static_cast<uint32_t>(bus), "Strobe", static_cast<uint16_t>(sensor),
      static_cast<uint32_t>(channel));
  return strobe != nullptr ? strobe->IDGet() : 0;
}
/// a: table row, b: bus, c: channel. The row's probe: its IDGet, or 0.
uint64_t Probe(uint64_t row, uint64_t bus, uint64_t channel) {
  Forget();
  if (row >= kStrobeRows || _strobeArray[row] == nullptr) return 0;
  strobe = _strobeArray[row](Bus(bus), "Strobe", CRoot::Instance(), channel);
  return strobe != nullptr ? strobe->IDGet() : 0;
}
uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  Forget();
  return 0;
}
uint64_t Debug(uint64_t level, uint64_t, uint64_t) {
  strobe->DbgLevelSet(static_cast<int>(level));
  return 0;
}

uint64_t Torch(uint64_t a, uint64_t, uint64_t) {
  strobe->SetTorch(static_cast<unsigned>(a));
  return 0;
}
uint64_t PreFlash(uint64_t a, uint64_t, uint64_t) {
  strobe->SetPreFlash(static_cast<unsigned>(a));
  return 0;
}
uint64_t Strobe(uint64_t a, uint64_t, uint64_t) {
  strobe->SetStrobe(static_cast<unsigned>(a));
  return 0;
}
uint64_t TorchControl(uint64_t a, uint64_t, uint64_t) {
  strobe->LEDTorchControl(static_cast<unsigned>(a));
  return 0;
}
uint64_t Individual(uint64_t a, uint64_t, uint64_t) {
  strobe->LEDIndividualFlashlightControl(static_cast<unsigned>(a));
  return 0;
}
/// a: 0 pre-flash, 1 main flash, 2 torch, 3 flashlight; b: selector; c: value.
uint64_t Limit(uint64_t which, uint64_t selector, uint64_t value) {
  const auto s = static_cast<unsigned short>(selector);
  const auto v = static_cast<unsigned short>(value);
  switch (which) {
    case 0:
      return strobe->LEDPreFlashCurrentLimitSet(s, v);
    case 1:
      return strobe->LEDMainFlashCurrentLimitSet(s, v);
    case 2:
      return strobe->LEDTorchCurrentLimitSet(s, v);
    default:
      return strobe->LEDFlashlightCurrentLimitSet(s, v);
  }
}
uint64_t Override(uint64_t pre, uint64_t main, uint64_t) {
  return strobe->LEDTotalStrobeOverrideSet(static_cast<unsigned>(pre), static_cast<unsigned>(main));
}
uint64_t Power(uint64_t on, uint64_t, uint64_t) {
  if (on != 0) {
    strobe->PowerOn();
  } else {
    strobe->PowerOff();
  }
  return 0;
}
uint64_t Standby(uint64_t a, uint64_t, uint64_t) { return strobe->Standby(a != 0); }
uint64_t Reset(uint64_t, uint64_t, uint64_t) { return strobe->Reset(); }
uint64_t Type(uint64_t, uint64_t, uint64_t) { return strobe->GetLEDType(); }
uint64_t TorchOn(uint64_t, uint64_t, uint64_t) { return strobe->TorchOnGet(); }
uint64_t Ntc(uint64_t, uint64_t, uint64_t) { return strobe->StrobeNTCStatusGet(); }
/// The torch currents: cool | warm << 16.
uint64_t Currents(uint64_t, uint64_t, uint64_t) {
  unsigned short cool = 0;
  unsigned short warm = 0;
  strobe->LEDTorchCurrentsGet(&cool, &warm);
  return cool | uint64_t{warm} << 16;
}
/// a: flash word. total | cool << 32.
uint64_t Convert(uint64_t word, uint64_t, uint64_t) {
  unsigned total = 0;
  unsigned cool = 0;
  strobe->LEDConvertStrobeRegisterToCurrents(static_cast<unsigned>(word), &total, &cool);
  return total | uint64_t{cool} << 32;
}
/// first | second << 32.
uint64_t Duration(uint64_t, uint64_t, uint64_t) {
  unsigned first = 0;
  unsigned second = 0;
  (void)strobe->DurationGet(&first, &second);
  return first | uint64_t{second} << 32;
}
uint64_t ColorMode(uint64_t mode, uint64_t value, uint64_t) {
  strobe->SetColorMode(static_cast<unsigned char>(mode), static_cast<unsigned short>(value));
  return 0;
}
uint64_t Cct(uint64_t cct, uint64_t level, uint64_t) {
  strobe->SetCCT(static_cast<unsigned short>(cct), static_cast<unsigned>(level));
  return 0;
}
/// The base's requested temperature, as the host's flash metadata reads it.
uint64_t Estimate(uint64_t, uint64_t, uint64_t) { return strobe->PreFlashCCTEstimateGet(); }
/// a: 0 NTC enable, 1 NTC override, 2 IVFM override; b: the value, as the capture filter's strobe
/// properties store it.
uint64_t Property(uint64_t which, uint64_t value, uint64_t) {
  const auto v = static_cast<uint32_t>(value);
  switch (which) {
    case 0:
      strobe->NTCEnableSet(v);
      break;
    case 1:
      strobe->NTCOverrideSet(v);
      break;
    default:
      strobe->IVFMOverrideSet(v);
      break;
  }
  return 0;
}
/// CPre | CStr << 16.
uint64_t Words(uint64_t, uint64_t, uint64_t) {
  return strobe->GetCPreMax() | uint64_t{strobe->GetCStrMax()} << 16;
}
uint64_t GainLookup(uint64_t pre, uint64_t str, uint64_t) {
  return strobe->gStrLookup(static_cast<unsigned>(pre), static_cast<unsigned>(str));
}
/// a: flash word; the adjusted words at gains 128, 256 and 384, 16 bits each.
uint64_t Adjust(uint64_t word, uint64_t, uint64_t) {
  uint64_t out = 0;
  for (unsigned i = 0; i < 3; ++i) {
    out |= uint64_t{strobe->AdjustMainFlash(static_cast<unsigned short>(128 * (i + 1)),
                                            static_cast<unsigned>(word)) &
                    0xFFFF}
           << (16 * i);
  }
  return out;
}
/// a: cct, b: level, c: bit 0 with the torch lit (0x1111 first, then idle again). Maps and
/// answers CPre | CStr << 16 | gStrLookup(CPre, CStr) << 32.
uint64_t Map(uint64_t cct, uint64_t level, uint64_t flags) {
  if ((flags & 1) != 0) strobe->SetTorch(0x1111);
  strobe->SetCCT(static_cast<unsigned short>(cct), static_cast<unsigned>(level));
  if ((flags & 1) != 0) (void)strobe->Standby(true);
  const uint32_t pre = strobe->GetCPreMax();
  const uint32_t str = strobe->GetCStrMax();
  return pre | uint64_t{str} << 16 | uint64_t{strobe->gStrLookup(pre, str) & 0xFFFF} << 32;
}
/// a: flash word. The white point's level | warm share << 32, as float bits; its LED type and
/// calibration's valid flag go to `WhiteType`.
uint64_t WhitePoint(uint64_t word, uint64_t, uint64_t) {
  float level = -1.0f;
  float share = -1.0f;
  eFlashLEDType type{};
  sPerModuleLEDCalibData calibration{};
  strobe->GetWhitePointProjector(static_cast<unsigned>(word), &level, &share, &type, &calibration);
  return Bits(level) | Bits(share) << 32;
}
uint64_t WhiteType(uint64_t word, uint64_t, uint64_t) {
  float level = 0.0f;
  float share = 0.0f;
  eFlashLEDType type{};
  sPerModuleLEDCalibData calibration{};
  calibration.valid = 0xEE;
  strobe->GetWhitePointProjector(static_cast<unsigned>(word), &level, &share, &type, &calibration);
  uint64_t any = 0;
  for (float v : calibration.values) any |= std::bit_cast<uint32_t>(v);
  return type | uint64_t{calibration.valid} << 32 | uint64_t{calibration.version} << 40 |
         uint64_t{any != 0} << 48;
}

/// a, b: the calibration's bytes 0-7 and 8-15, c: length.
uint64_t Calibrate(uint64_t low, uint64_t high, uint64_t length) {
  static uint8_t bytes[16];
  std::memcpy(bytes, &low, 8);
  std::memcpy(bytes + 8, &high, 8);
  strobe->SetLEDPerModuleCalibData(bytes, length);
  return 0;
}
/// a: index 0-3. The value's bits | valid << 32 | version << 40.
uint64_t Calibration(uint64_t index, uint64_t, uint64_t) {
  sPerModuleLEDCalibData record{};
  strobe->GetLEDPerModuleCalibData(&record);
  return Bits(record.values[index & 3]) | uint64_t{record.valid} << 32 |
         uint64_t{record.version} << 40;
}

/// Room for a host's table one row larger than the drivers take.
constinit q6isp::strobe::sColorRow colorRows[q6isp::strobe::kColorRowsMax + 1] = {};
constinit q6isp::strobe::sLumaRow lumaRows[q6isp::strobe::kLumaRowsMax + 1] = {};

/// a: rows, b: 0 the LM3566's built-in rows, 1 the LM3567's, c: the first row's warm code
/// replaced by c - 1 when non-zero. LEDColorParamsConfig's result.
uint64_t ColorTable(uint64_t rows, uint64_t chip, uint64_t warm) {
  const auto& table =
      chip == 0 ? q6isp::strobe::lm3566::kColorTable : q6isp::strobe::lm3567::kColorTable;
  for (size_t i = 0; i < std::size(colorRows); ++i) colorRows[i] = table[i % table.size()];
  if (warm != 0)
    colorRows[0].flashWord = static_cast<uint16_t>((colorRows[0].flashWord & 0xFF00) | (warm - 1));
  return strobe->LEDColorParamsConfig(3500, 5000, static_cast<unsigned short>(rows), colorRows);
}
/// a: rows, b: warm reference, c: 0 the LM3566's rows, 1 the LM3567's.
uint64_t LumaTable(uint64_t rows, uint64_t reference, uint64_t chip) {
  const std::span<const q6isp::strobe::sLumaRow> table =
      chip == 0 ? std::span<const q6isp::strobe::sLumaRow>(q6isp::strobe::lm3566::kLumaTable)
                : std::span<const q6isp::strobe::sLumaRow>(q6isp::strobe::lm3567::kLumaTable);
  for (size_t i = 0; i < std::size(lumaRows); ++i) lumaRows[i] = table[i % table.size()];
  return strobe->LEDLumaParamsConfig(static_cast<unsigned short>(reference),
                                     static_cast<unsigned short>(rows), lumaRows);
}

/// a: 0 torch, 1 pre-flash, 2 main flash, 3 SetCCT (word as the temperature, level 0),
/// b: times, c: the word. Each once more than the bench's frames, the torch idled between.
uint64_t Repeat(uint64_t which, uint64_t times, uint64_t word) {
  for (uint64_t i = 0; i < times; ++i) {
    const auto w = static_cast<unsigned>(word);
    switch (which) {
      case 0:
        strobe->SetTorch(w);
        break;
      case 1:
        strobe->SetPreFlash(w);
        break;
      case 2:
        strobe->SetStrobe(w);
        break;
      default:
        strobe->SetCCT(static_cast<unsigned short>(w + 25 * (i % 40)), 0);
        break;
    }
    if (which <= 1) (void)strobe->Standby(true);
  }
  return 0;
}

/// The LM3566 pair with NTC and IVFM overrides set right after its construction, and the torch
/// override word that nothing in the system sets, for their paths.
class OverriddenLM3566 final : public CStrobeLM3566 {
 public:
  OverriddenLM3566(CSMBusController* bus, uint32_t ntc, uint32_t ivfm, uint32_t torch)
      : CStrobeLM3566("Strobe", CRoot::Instance(), bus) {
    NTCOverrideSet(ntc);
    IVFMOverrideSet(ivfm);
    settings_.torchOverride = torch;
  }
};

/// a: NTC override, b: IVFM override, c: torch override word. The pair on bus 3 with them.
uint64_t Overridden(uint64_t ntc, uint64_t ivfm, uint64_t torch) {
  Forget();
  strobe = new OverriddenLM3566(Bus(3), static_cast<uint32_t>(ntc), static_cast<uint32_t>(ivfm),
                                static_cast<uint32_t>(torch));
  return strobe->IDGet();
}

/// The LM3567 with NTC and IVFM overrides set right after its construction.
class OverriddenLM3567 final : public CStrobeLM3567 {
 public:
  OverriddenLM3567(CSMBusController* bus, uint32_t ntc, uint32_t ivfm, uint8_t revision)
      : CStrobeLM3567("Strobe", CRoot::Instance(), bus, revision) {
    NTCOverrideSet(ntc);
    IVFMOverrideSet(ivfm);
  }
};

/// a: NTC override, b: IVFM override, c: bus << 8 | revision. The LM3567 with them.
uint64_t Overridden3567(uint64_t ntc, uint64_t ivfm, uint64_t c) {
  Forget();
  strobe = new OverriddenLM3567(Bus(c >> 8), static_cast<uint32_t>(ntc),
                                static_cast<uint32_t>(ivfm), static_cast<uint8_t>(c & 0xFF));
  return strobe->IDGet();
}

/// The bus's error count.
uint64_t BusErrors(uint64_t a, uint64_t, uint64_t) { return Bus(a)->ErrorCountGet(); }

constexpr DrvStep kSteps[] = {
    {"FLbind", Bind},        {"FLprobe", Probe},       {"FLdel", Delete},
    {"FLdbg", Debug},        {"FLtorch", Torch},       {"FLpref", PreFlash},
    {"FLstrobe", Strobe},    {"FLtctl", TorchControl}, {"FLindiv", Individual},
    {"FLlimit", Limit},      {"FLovr", Override},      {"FLpower", Power},
    {"FLstby", Standby},     {"FLreset", Reset},       {"FLtype", Type},
    {"FLtorch?", TorchOn},   {"FLntc", Ntc},           {"FLcurr", Currents},
    {"FLconv", Convert},     {"FLdur", Duration},      {"FLmode", ColorMode},
    {"FLcct", Cct},          {"FLwords", Words},       {"FLgstr", GainLookup},
    {"FLadj", Adjust},       {"FLmap", Map},           {"FLwp", WhitePoint},
    {"FLwptype", WhiteType}, {"FLcal", Calibrate},     {"FLcalv", Calibration},
    {"FLctab", ColorTable},  {"FLltab", LumaTable},    {"FLbuserr", BusErrors},
    {"FLrepeat", Repeat},    {"FLovrd", Overridden},   {"FLovrd67", Overridden3567},
    {"FLest", Estimate},     {"FLprop", Property},
};

}  // namespace

CStrobeDriver* fl_test::Strobe() { return strobe; }

DRV_STEPS(fl, kSteps);
