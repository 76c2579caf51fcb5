// Steps over the IMX590 time-of-flight driver of the rear depth position (channel 5): what the
// capture filter and the debug agent will ask of it. Records come from tof_data.h, whose seeds
// the scenarios share; a calibration image comes from host memory, as the host hands it over.
#include <bit>
#include <cstdint>
#include <cstring>

#include "hal/address.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/camera_modules/tof_data.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr uint64_t kRefused = 0xFFFF'FFFF;
constexpr uint64_t kCountsPerUs = 6;

CImageSensorIMX590* Sensor() {
  return static_cast<CImageSensorIMX590*>(modules_test::SensorOf(tof_test::kChannel));
}

uint64_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

/// The patches of the next bank; `count` 0 for none.
struct Patches {
  tof_test::BankPatch patch[4];
  unsigned count;
};
constinit Patches patches{};
/// Kept while the driver may read it: the module image the host handed over.
constinit const uint8_t* calibration = nullptr;

/// a: module configuration byte. Whether the walk found the IMX590.
uint64_t ProbeStep(uint64_t configuration, uint64_t, uint64_t) {
  modules_test::ProbeListSet(tof_test::kChannel, _sensorArrayZ7vTolvane);
  return modules_test::ProbeWalk(tof_test::kChannel, nullptr,
                                 static_cast<unsigned char>(configuration)) != nullptr
             ? 1
             : 0;
}

/// a: mode.
uint64_t ConfigStep(uint64_t mode, uint64_t, uint64_t) { return Sensor()->ConfigSet(mode); }

/// a: settings index.
uint64_t InitStep(uint64_t settings, uint64_t, uint64_t) {
  return Sensor()->InitSettingsSet(static_cast<unsigned>(settings));
}

/// a: 1 power on, 0 off.
uint64_t PowerStep(uint64_t on, uint64_t, uint64_t) {
  if (on != 0) {
    Sensor()->PowerOn();
  } else {
    Sensor()->PowerOff();
  }
  return 0;
}

/// a: offset in the next bank, b: its value; c non-zero clears the patches instead.
uint64_t PatchStep(uint64_t offset, uint64_t value, uint64_t clear) {
  if (clear != 0) {
    patches.count = 0;
    return 0;
  }
  if (patches.count == std::size(patches.patch) || offset >= sizeof(sCIspTofBankConfig)) {
    return kRefused;
  }
  patches.patch[patches.count++] = {static_cast<uint16_t>(offset), static_cast<uint8_t>(value)};
  return 0;
}

/// The last bank sent and its command, for sending again as they stand.
constinit sCIspTofBankConfig lastBank{};
constinit sCIspTofBankCommandParams lastCommand{};

/// Sends the last bank again. Result | changed << 8.
uint64_t AgainStep(uint64_t, uint64_t, uint64_t) {
  bool changed = false;
  const uint32_t result = Sensor()->TofBankConfigSet(&lastCommand, &changed, &lastBank);
  return result | uint64_t{changed} << 8;
}

/// The first silicon's bank: the first 1,618 bytes of BankStep's. a, b, c as BankStep's.
uint64_t BankEs1Step(uint64_t command, uint64_t seed, uint64_t period) {
  const sCIspTofBankConfig full = tof_test::Bank(seed, static_cast<uint32_t>(period));
  sCIspTofBankConfigES1 bank;
  std::memcpy(&bank, &full, sizeof bank);
  sCIspTofBankCommandParams params{};
  params.bank = static_cast<uint8_t>(command);
  params.secondBank = static_cast<uint8_t>(command >> 8);
  params.checksum = static_cast<uint8_t>(command >> 16);
  bool changed = false;
  const uint32_t result = Sensor()->TofBankConfigSet(&params, &changed, &bank);
  return result | uint64_t{changed} << 8;
}

/// a: bank | second bank << 8 | checksum flag << 16, b: seed, c: period. Result | changed << 8.
uint64_t BankStep(uint64_t command, uint64_t seed, uint64_t period) {
  lastBank = tof_test::Bank(seed, static_cast<uint32_t>(period));
  auto* bytes = reinterpret_cast<uint8_t*>(&lastBank);
  for (unsigned i = 0; i < patches.count; ++i) {
    bytes[patches.patch[i].offset] = patches.patch[i].value;
  }
  lastCommand = {};
  lastCommand.bank = static_cast<uint8_t>(command);
  lastCommand.secondBank = static_cast<uint8_t>(command >> 8);
  lastCommand.checksum = static_cast<uint8_t>(command >> 16);
  return AgainStep(0, 0, 0);
}

/// a: bank | second << 8 | checksum << 16 | flags << 24, b: x | y << 8 | ref0 << 16 | ref1 << 24,
/// c: bank word | offset words given << 32 (A = 0x11223344, B = the low 32 bits of c's top).
uint64_t ShiftStep(uint64_t command, uint64_t shift, uint64_t c) {
  sCIspTofBankCommandParams params{};
  params.bank = static_cast<uint8_t>(command);
  params.secondBank = static_cast<uint8_t>(command >> 8);
  params.checksum = static_cast<uint8_t>(command >> 16);
  const sCIspTofBankXyShiftParams xy{static_cast<uint8_t>(shift), static_cast<uint8_t>(shift >> 8)};
  const unsigned char refs[2] = {static_cast<unsigned char>(shift >> 16),
                                 static_cast<unsigned char>(shift >> 24)};
  sCIspTofOffsetFrameInternal offsets{static_cast<uint32_t>(c >> 32 != 0 ? 1 : 0),
                                      static_cast<uint32_t>(c >> 32), 0x1122'3344};
  bool changed = false;
  const uint32_t result =
      Sensor()->TofBankXyShiftSet(&params, &changed, &xy, refs, static_cast<uint32_t>(c & 0x1FFFF),
                                  static_cast<uint32_t>(command >> 24), &offsets);
  return result | uint64_t{changed} << 8;
}

/// a: the smallest modulation value, b: seed, c: mask | modulation last index + 1 << 32 |
/// dithering last index + 1 << 40 (0: as generated). Result | changed << 8.
uint64_t GlobalStep(uint64_t smallest, uint64_t seed, uint64_t mask) {
  sCIspTofGlobalConfig config = tof_test::Global(static_cast<uint8_t>(smallest), seed);
  if (const auto last = static_cast<uint8_t>(mask >> 32); last != 0) {
    config.priModulation.lastIndex = last - 1;
  }
  if (const auto last = static_cast<uint8_t>(mask >> 40); last != 0) {
    config.dithering.lastIndex = last - 1;
  }
  bool changed = false;
  const uint32_t result =
      Sensor()->TofGlobalConfigSet(&config, &changed, static_cast<uint32_t>(mask));
  return result | uint64_t{changed} << 8;
}

/// a: the five sequence bytes, first lowest.
uint64_t TbcStep(uint64_t packed, uint64_t, uint64_t) {
  sCIspTofTransmitterBankContext sequence;
  for (unsigned i = 0; i < 5; ++i) sequence.bytes[i] = static_cast<uint8_t>(packed >> (8 * i));
  return Sensor()->TofTbcSeqSet(&sequence);
}

/// a: 0 enable the cut-off detector, 1 verify it.
uint64_t CutoffStep(uint64_t verify, uint64_t, uint64_t) {
  return verify != 0 ? Sensor()->TofI2CCutoffDetectionVerify() : Sensor()->TofEnableI2CCutoff();
}

/// a: host address of a calibration image of b bytes (0: none). TofSetExternalNVM's result.
uint64_t NvmStep(uint64_t address, uint64_t bytes, uint64_t) {
  const auto image = vrn::ResolveHostMemory(hal::Address(address), bytes);
  if (!image.has_value()) return kRefused;
  calibration = reinterpret_cast<const uint8_t*>(image->data());
  return Sensor()->TofSetExternalNVM(const_cast<uint8_t*>(calibration));
}

/// a: field: 0 version | layout << 8 | VSET << 16 | DIE << 32, 1-3 p0-p2, 4 calibration byte,
/// 5 scale, 6-8 the words. The result of TofCalDataGet in bits 40 and up of field 0.
uint64_t CalStep(uint64_t field, uint64_t, uint64_t) {
  sTofCalData record{};
  const uint32_t result = Sensor()->TofCalDataGet(&record);
  switch (field) {
    case 0:
      return record.version | uint64_t{record.layout} << 8 | uint64_t{record.VSET} << 16 |
             uint64_t{record.DIE} << 32 | uint64_t{result} << 48;
    case 1:
      return Bits(record.p0);
    case 2:
      return Bits(record.p1);
    case 3:
      return Bits(record.p2);
    case 4:
      return record.calibrationByte;
    case 5:
      return Bits(record.scale);
    default:
      return field <= 8 ? record.words[field - 6] : kRefused;
  }
}

uint64_t StartStep(uint64_t, uint64_t, uint64_t) { return Sensor()->StreamingStart(); }
uint64_t StopStep(uint64_t, uint64_t, uint64_t) { return Sensor()->StreamingStop(); }
/// a: 1 pause, 0 resume.
uint64_t PauseStep(uint64_t pause, uint64_t, uint64_t) {
  return Sensor()->PauseStreaming(pause != 0);
}

/// a: sync mode, b: the fake frame-sync period (ns).
uint64_t SyncStep(uint64_t mode, uint64_t period, uint64_t) {
  Sensor()->SetSyncMode(static_cast<eImageSensorMultiSync>(mode));
  return Sensor()->FakeFSyncBlankingSet(static_cast<uint32_t>(period));
}

/// a: µs since the reference time. TriggerManualSync's result.
uint64_t TriggerStep(uint64_t ago, uint64_t, uint64_t) {
  return Sensor()->TriggerManualSync(IspTimeCodeGet() - ago * kCountsPerUs);
}

/// n, a, b: SpecialFn's.
uint64_t SpecialStep(uint64_t function, uint64_t a, uint64_t b) {
  return Sensor()->SpecialFn(function, a, b, 0);
}

uint64_t TemperatureStep(uint64_t, uint64_t, uint64_t) {
  return Bits(Sensor()->SensorTemperatureReadGet());
}

uint64_t ModuleStep(uint64_t, uint64_t, uint64_t) { return Sensor()->ModuleInfoGet(); }

/// a: offset, b: length. Loads them from the sensor's memory and answers their sum.
uint64_t OtpStep(uint64_t offset, uint64_t length, uint64_t) {
  CImageSensorIMX590* sensor = Sensor();
  sensor->NVMDataLoadFromSensor(static_cast<unsigned>(offset), static_cast<unsigned>(length));
  const uint8_t* bytes = sensor->NVMDataBufferGet();
  uint64_t sum = 0;
  for (uint64_t i = offset; i < offset + length && i < sensor->NVMDataSizeGet(); ++i) {
    sum = sum * 31 + bytes[i];
  }
  return sum;
}

uint64_t ValidateStep(uint64_t, uint64_t, uint64_t) { return Sensor()->ValidateConfig(); }
uint64_t LinkStep(uint64_t, uint64_t, uint64_t) { return Sensor()->LpdpLinkTraining(); }

/// a: the link-training word of the depth channel's connectivity record, as a signed value.
uint64_t LinkWordStep(uint64_t word, uint64_t, uint64_t) {
  static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance)
      ->ConnectivityOf(tof_test::kChannel)
      .linkWord = static_cast<int32_t>(word);
  return 0;
}

/// a: parameter, b: bank. Result << 32 | the value's bits.
uint64_t MiscStep(uint64_t param, uint64_t bank, uint64_t) {
  float value = 0;
  const uint32_t result = Sensor()->MiscOutputParamGet(static_cast<eTofOutputParam>(param), &value,
                                                       static_cast<unsigned char>(bank));
  return uint64_t{result} << 32 | Bits(value);
}

/// a: multiplier, b: apply.
uint64_t PllStep(uint64_t multiplier, uint64_t apply, uint64_t) {
  Sensor()->TofPllVtMpySet(static_cast<unsigned short>(multiplier), apply != 0);
  return Sensor()->TofReservedGet();
}

/// a: debug level. The previous one.
uint64_t DebugStep(uint64_t level, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Sensor()->DbgLevelSet(static_cast<int>(level)));
}

/// a: test pattern, b: enable.
uint64_t PatternStep(uint64_t pattern, uint64_t enable, uint64_t) {
  Sensor()->TestPatternSet(static_cast<unsigned>(pattern), enable != 0);
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"tofprobe", ProbeStep},      {"tofcfg", ConfigStep},   {"tofinit", InitStep},
    {"tofpower", PowerStep},      {"tofpatch", PatchStep},  {"tofbank", BankStep},
    {"tofshift", ShiftStep},      {"tofglob", GlobalStep},  {"toftbc", TbcStep},
    {"tofcut", CutoffStep},       {"tofnvm", NvmStep},      {"tofcal", CalStep},
    {"tofstart", StartStep},      {"tofstop", StopStep},    {"tofpause", PauseStep},
    {"tofsync", SyncStep},        {"toftrig", TriggerStep}, {"tofspec", SpecialStep},
    {"toftemp", TemperatureStep}, {"tofmod", ModuleStep},   {"tofotp", OtpStep},
    {"tofvalid", ValidateStep},   {"toflink", LinkStep},    {"toflinkw", LinkWordStep},
    {"tofmisc", MiscStep},        {"tofpll", PllStep},      {"tofdbg", DebugStep},
    {"tofpat", PatternStep},      {"tofagain", AgainStep},  {"tofbank1", BankEs1Step},
};

}  // namespace

DRV_STEPS(tof, kSteps);
