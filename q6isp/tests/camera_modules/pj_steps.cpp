// Steps over the face-depth projector driver, as the capture filters and the debug agent call it:
// the projector bound for its sensor through the strobe probe table, then its operations one by
// one, with the module's capacitance monitor and temperature chip behind it. One projector at a
// time; words come out packed.
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "q6isp/bases/projector_records.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/CAPACITY/CTukko.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/tests/camera_modules/pj_motion_link.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/os/heap.h"

namespace {

constinit CStrobeDastro* projector = nullptr;
constinit ProjectorMode lastOut{};
constinit sProjectorTemperature temperature{};
constinit uint8_t buffer[256]{};
constinit char text[64]{};
/// The heap that the last bind took: the projector with its monitor and temperature chip.
constinit size_t boundHeap = 0;

uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

void Forget() {
  delete projector;
  projector = nullptr;
}

/// a: bus, b: sensor id, c: channel. The configurator's strobe for the sensor, taken as the
/// projector when its LED type says so: its IDGet, or 0.
uint64_t Bind(uint64_t bus, uint64_t sensor, uint64_t channel) {
  Forget();
  const size_t before = heap_space_allocated();
  CStrobeDriver* strobe = CSystemConfigurator::instance->StrobeConfiguratorGet(
      static_cast<uint32_t>(bus), "Projector", static_cast<uint16_t>(sensor),
      static_cast<uint32_t>(channel));
  boundHeap = heap_space_allocated() - before;
  if (strobe == nullptr) return 0;
  if (strobe->GetLEDType() != kFlashLEDProjector) {
    delete strobe;
    return 0;
  }
  projector = static_cast<CStrobeDastro*>(strobe);
  return projector->IDGet();
}
uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  Forget();
  return 0;
}
/// a: 1 makes the always-on link's stand-in, 0 removes it.
uint64_t Link(uint64_t a, uint64_t, uint64_t) {
  pj_test::MotionLinkSet(a != 0);
  return 0;
}
uint64_t Debug(uint64_t level, uint64_t, uint64_t) {
  projector->DbgLevelSet(static_cast<int>(level));
  return 0;
}
/// What the driver holds: a 0-4 the maximum currents, 5 the hardware version, 6 the flags,
/// 7 armed, 8 thermal off, 9-13 the last currents (µA), 14 with a monitor, 15 with a chip.
uint64_t Held(uint64_t a, uint64_t, uint64_t) {
  if (a < 5) return projector->MaxCurrentMa(a);
  if (a == 5) return projector->ProjectorHardwareVersionGet();
  if (a == 6) return projector->Flags();
  if (a == 7) return projector->Armed() ? 1 : 0;
  if (a == 8) return projector->ThermalOff() ? 1 : 0;
  if (a >= 9 && a < 14) return projector->LastCurrentUa(a - 9);
  if (a == 14) return projector->Monitor() != nullptr ? 1 : 0;
  return projector->TempChip() != nullptr ? 1 : 0;
}
/// The context's word a.
uint64_t Context(uint64_t a, uint64_t, uint64_t) {
  uint32_t words[sizeof(sDastroContext) / 4];
  std::memcpy(words, &projector->Context(), sizeof words);
  return a < std::size(words) ? words[a] : 0;
}
/// The serial number's bytes 0-7 (a = 0) or 8-9 (a = 1), first byte most significant.
uint64_t Serial(uint64_t a, uint64_t, uint64_t) {
  const uint8_t* sn = projector->SerialNumber();
  uint64_t word = 0;
  const size_t first = a == 0 ? 0 : 8, count = a == 0 ? 8 : 2;
  for (size_t n = 0; n < count; ++n) word = word << 8 | sn[first + n];
  return word;
}

/// a: strobe type, b: auxiliary output, c: level | pulse width << 16. Entry 0 and 1's currents.
uint64_t Mode(uint64_t a, uint64_t b, uint64_t c) {
  lastOut = {};
  (void)projector->ProjectorModeControl(static_cast<eStrobeType>(a), static_cast<unsigned>(b),
                                        static_cast<unsigned>(c & 0xFFFF),
                                        static_cast<unsigned>(c >> 16), &lastOut);
  return uint64_t{lastOut.pulses[0].current} | uint64_t{lastOut.pulses[1].current} << 32;
}
/// Word a of the last mode's copy.
uint64_t ModeWord(uint64_t a, uint64_t, uint64_t) {
  uint32_t words[18];
  std::memcpy(words, &lastOut, sizeof words);
  return a < 18 ? words[a] : 0;
}
/// The default table's row a applied as a record.
uint64_t Row(uint64_t a, uint64_t, uint64_t) {
  ProjectorMode table[CStrobeDastro::kDefaultModes];
  (void)projector->GetProjectorDefaultLUT(table, CStrobeDastro::kDefaultModes);
  return projector->ProjectorModeControl(&table[a % CStrobeDastro::kDefaultModes]);
}
uint64_t Allow(uint64_t a, uint64_t, uint64_t) {
  if (a == 0) projector->AllowOn();
  if (a == 1) projector->LockDown();
  if (a == 2) projector->Resume();
  if (a == 3) projector->SetWDTInterval(100);
  return 0;
}
uint64_t Torch(uint64_t a, uint64_t, uint64_t) {
  projector->LEDTorchControl(static_cast<unsigned>(a));
  return 0;
}
uint64_t Validate(uint64_t a, uint64_t, uint64_t) {
  return projector->ValidateConfig(static_cast<int>(static_cast<int64_t>(a)));
}
/// a: n. Firing | flood << 1 | pulses << 8.
uint64_t Firing(uint64_t a, uint64_t, uint64_t) {
  bool flood = false;
  unsigned pulses = 0;
  const uint32_t fires = projector->ProjectorIsFiring(static_cast<unsigned>(a), &flood, &pulses);
  return fires | (flood ? 2u : 0u) | uint64_t{pulses} << 8;
}
/// The current mode: type | level << 8 | aux << 24 | result << 32.
uint64_t Depth(uint64_t, uint64_t, uint64_t) {
  ProjectorMode mode = *projector->ProjectorCurrentModeGet();
  eStrobeType type{};
  unsigned short level = 0, aux = 0;
  const uint32_t result = projector->IsPDECompatible(&mode, &type, &level, &aux);
  return uint64_t{type} | uint64_t{level} << 8 | uint64_t{aux} << 24 | uint64_t{result} << 32;
}
/// a: read the temperature chip, b: cached. flags | status << 16 | result << 32.
uint64_t Temperature(uint64_t a, uint64_t b, uint64_t) {
  temperature = {};
  temperature.linkAllowed = a != 0 ? 1 : 0;
  temperature.request = b != 0 ? 1 : 0;
  const uint32_t result = projector->ProjectorTemperatureReadGet(&temperature);
  return temperature.flags | uint64_t{temperature.status} << 16 | uint64_t{result} << 32;
}
/// Reading a of the last temperature record, as float bits.
uint64_t Reading(uint64_t a, uint64_t, uint64_t) {
  return a < sProjectorTemperature::kReadings ? Bits(temperature.reading[a]) : 0;
}
/// a: component, b: offset, c: length. The count copied into the step buffer.
uint64_t Nvm(uint64_t a, uint64_t b, uint64_t c) {
  std::memset(buffer, 0xEE, sizeof buffer);
  return projector->NVMDataGet(static_cast<eProjectorComponent>(a), static_cast<unsigned>(b),
                               buffer, static_cast<unsigned>(c));
}
uint64_t Byte(uint64_t a, uint64_t, uint64_t) { return a < sizeof buffer ? buffer[a] : 0; }
/// Word a of the module description.
uint64_t Spec(uint64_t a, uint64_t, uint64_t) {
  ProjectorSpec spec{};
  (void)projector->GetProjectorSpec(&spec);
  uint32_t words[sizeof spec / 4];
  std::memcpy(words, &spec, sizeof words);
  return a < std::size(words) ? words[a] : 0;
}
/// a: on. The protection mode's answer.
uint64_t Protect(uint64_t a, uint64_t, uint64_t) {
  return projector->EnterProtectionMode(a != 0, 0);
}
uint64_t Interrupt(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(projector->InterruptCheck(projector));
}
/// Byte a of the error record.
uint64_t Errors(uint64_t a, uint64_t, uint64_t) {
  ProjectorError record{};
  (void)projector->GetProjectorErrors(&record);
  uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof bytes);
  return a < sizeof bytes ? bytes[a] : 0;
}
uint64_t State(uint64_t a, uint64_t, uint64_t) {
  return projector->ProjectorState(a != 0, nullptr);
}
uint64_t Pulses(uint64_t a, uint64_t, uint64_t) { return projector->StrobePulseCountGet(a != 0); }
/// a: function << 32 | its first argument (32 bits), b, c: its others.
uint64_t Special(uint64_t a, uint64_t b, uint64_t c) {
  return projector->SpecialFn(a >> 32, a & 0xFFFFFFFF, b, c);
}
/// a: 0 the module serial string (its length), 1 the Vosmere serial at the step text, 2 the
/// calibration currents {0, 0, b}; 3 the module record from the step buffer (b bytes).
uint64_t Inputs(uint64_t a, uint64_t b, uint64_t) {
  switch (a) {
    case 0:
      std::memset(text, 0, sizeof text);
      return projector->GetSerialNumberString(text, static_cast<unsigned>(b)) == 0
                 ? std::strlen(text)
                 : 0xFFFF;
    case 1:
      projector->SetVosmereSN(reinterpret_cast<unsigned char*>(text));
      return 0;
    case 2: {
      unsigned currents[3] = {0, 0, static_cast<unsigned>(b)};
      projector->SetCalCurrents(currents);
      return 0;
    }
    default:
      projector->SetBrindoParams(buffer, static_cast<unsigned>(b));
      return 0;
  }
}
/// Writes byte b at a of the step text (or the step buffer with c = 1).
uint64_t Poke(uint64_t a, uint64_t b, uint64_t c) {
  if (c == 1 && a < sizeof buffer) buffer[a] = static_cast<uint8_t>(b);
  if (c == 0 && a < sizeof text) text[a] = static_cast<char>(b);
  return 0;
}
/// a: register, b: value: the driver's one path for single registers.
uint64_t Write(uint64_t a, uint64_t b, uint64_t) {
  projector->OneByteUpdateQueue(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
  return 0;
}
/// a: µA, b: output. The current code.
uint64_t Code(uint64_t a, uint64_t b, uint64_t) {
  return projector->GetCurrentCode(static_cast<uint32_t>(a), static_cast<uint8_t>(b));
}
/// a: which operation, b: how many times. 0 a reduced dot mode by strobe type, 1 the frame's
/// command (the register list through the cache), 2 the firing check with its pulse count, 3 the
/// interrupt check, 4 the temperature read with the temperature chip.
uint64_t Repeat(uint64_t which, uint64_t times, uint64_t) {
  ProjectorMode out{};
  bool flood = false;
  unsigned pulses = 0;
  for (uint64_t i = 0; i < times; ++i) {
    switch (which) {
      case 0:
        (void)projector->ProjectorModeControl(kStrobeDotReduced, 0, 255, 0, &out);
        break;
      case 1:
        projector->LEDTorchControl(1);
        break;
      case 2:
        (void)projector->ProjectorIsFiring(30, &flood, &pulses);
        break;
      case 3:
        (void)projector->InterruptCheck(projector);
        break;
      default:
        temperature = {};
        temperature.linkAllowed = 1;
        (void)projector->ProjectorTemperatureReadGet(&temperature);
        break;
    }
  }
  return 0;
}
/// a 0: the heap the last bind took; 1-3: the projector's, the monitor's and the temperature
/// chip's objects; 4: the peripheral driver's base, which the monitor's object holds.
uint64_t Heap(uint64_t a, uint64_t, uint64_t) {
  constexpr uint64_t kObjects[] = {sizeof(CStrobeDastro), sizeof(CZelkor), sizeof(CTukko),
                                   sizeof(CDeviceDriverPeripheral)};
  return a == 0 ? boundHeap : a <= std::size(kObjects) ? kObjects[a - 1] : 0;
}
/// Character a of the step text.
uint64_t Text(uint64_t a, uint64_t, uint64_t) { return a < sizeof text ? uint8_t(text[a]) : 0; }

constexpr DrvStep kSteps[] = {
    {"PJbind", Bind},      {"PJdel", Delete},    {"PJlink", Link},   {"PJdbg", Debug},
    {"PJheld", Held},      {"PJctx", Context},   {"PJsn", Serial},   {"PJmode", Mode},
    {"PJword", ModeWord},  {"PJrow", Row},       {"PJallow", Allow}, {"PJtorch", Torch},
    {"PJvalid", Validate}, {"PJfire", Firing},   {"PJpde", Depth},   {"PJtemp", Temperature},
    {"PJread", Reading},   {"PJnvm", Nvm},       {"PJbyte", Byte},   {"PJspec", Spec},
    {"PJprot", Protect},   {"PJirq", Interrupt}, {"PJerr", Errors},  {"PJstate", State},
    {"PJpulse", Pulses},   {"PJfn", Special},    {"PJin", Inputs},   {"PJpoke", Poke},
    {"PJtext", Text},      {"PJwrite", Write},   {"PJcode", Code},   {"PJrepeat", Repeat},
    {"PJheap", Heap},
};

}  // namespace

DRV_STEPS(pj, kSteps);
