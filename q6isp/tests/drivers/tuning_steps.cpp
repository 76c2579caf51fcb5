// Steps over the sensor tuning objects: one object a chip, made on first use, and its getters.
// Chip indices: 0 the base, then the 17 chip classes in kChips' order.
#include <array>
#include <bit>
#include <cstring>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/bases/tuning_metadata.h"
#include "q6isp/filters/Algorithm/AF/MasterSlaveAFEstimatorConfigParams.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/sensor_tuning_factories.h"

namespace {

constexpr auto& kChips = test_support::kSensorTuningFactories;
constexpr size_t kChipCount = test_support::kSensorTuningCount;

constinit std::array<CSensorTuningParam*, kChipCount> tunings{};

CSensorTuningParam& Tuning(uint64_t chip) {
  CSensorTuningParam*& tuning = tunings[chip % kChipCount];
  if (tuning == nullptr) tuning = kChips[chip % kChipCount]("SensorTuning", CRoot::Instance());
  return *tuning;
}

constinit q6isp::sMetaData metadata{};

/// a: chip. IDGet.
uint64_t IdStep(uint64_t chip, uint64_t, uint64_t) { return Tuning(chip).IDGet(); }

/// Which of a chip's tables are its own rather than the base's: bit n for table n of kTables.
uint64_t OwnTablesStep(uint64_t chip, uint64_t, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  CSensorTuningParam& b = Tuning(0);
  const bool own[] = {
      t.LuxCalcParams() != b.LuxCalcParams(),
      t.LSCModulationTable() != b.LSCModulationTable(),
      t.LSCLuxModulationTable() != b.LSCLuxModulationTable(),
      t.ToneCurveLuxAdapationTable() != b.ToneCurveLuxAdapationTable(),
      t.AWBParameters() != b.AWBParameters(),
      t.SNFSettings() != b.SNFSettings(),
      t.DPCQ3Settings() != b.DPCQ3Settings(),
      t.DemosaicParam() != b.DemosaicParam(),
      t.CNRParam() != b.CNRParam(),
      t.LuxAdaptationTable(kLuxScaleLog2) != b.LuxAdaptationTable(kLuxScaleLog2),
      t.TNRCoreParam(0, true) != b.TNRCoreParam(0, true),
      t.DPCQ9Settings() != b.DPCQ9Settings(),
      t.FSCLSetting(0, 0) != b.FSCLSetting(0, 0),
      t.HRDSetting(true) != b.HRDSetting(true),
      t.RVFSetting() != b.RVFSetting(),
      t.BCFPurpleFringeCoeffGet() != b.BCFPurpleFringeCoeffGet(),
      t.PeakTrackingSpeedTable() != b.PeakTrackingSpeedTable(),
      t.GetAfStatsConfig() != b.GetAfStatsConfig(),
      t.LSCPolynomialCoeffGet(0) != b.LSCPolynomialCoeffGet(0),
  };
  uint64_t bits = 0;
  for (size_t i = 0; i < std::size(own); ++i) bits |= uint64_t{own[i]} << i;
  return bits;
}

/// a: chip, b: configuration, c: 1 for the flag. One value getter a byte, from bit 0:
/// MaxGainCap / 256 (given b's low 32 bits as a signed index), EnableSBS, EnableFHS,
/// DynamicBLCSettingGet, StatDecimationGet's two, AFFrameSkippingOverrideSupported,
/// UseAlgoCtrlDecimation.
uint64_t ByConfigStep(uint64_t chip, uint64_t configuration, uint64_t flag) {
  CSensorTuningParam& t = Tuning(chip);
  const auto c = static_cast<unsigned short>(configuration);
  unsigned int gain = 0;
  (void)t.MaxGainCap(static_cast<int32_t>(static_cast<uint32_t>(configuration)), &gain);
  bool dynamic = true;
  t.DynamicBLCSettingGet(c, &dynamic);
  unsigned char h = 9, v = 9;
  t.StatDecimationGet(c, 0, &h, &v, flag != 0);
  const uint64_t bytes[] = {gain / 256,
                            static_cast<uint64_t>(t.EnableSBS(c)),
                            static_cast<uint64_t>(t.EnableFHS(c)),
                            dynamic,
                            h,
                            v,
                            static_cast<uint64_t>(t.AFFrameSkippingOverrideSupported(c)),
                            static_cast<uint64_t>(t.UseAlgoCtrlDecimation(c))};
  uint64_t packed = 0;
  for (size_t i = 0; i < std::size(bytes); ++i) packed |= (bytes[i] & 0xFF) << (8 * i);
  return packed;
}

/// a: chip, b: configuration. IspConfigurationParamGet's flags and mode, then CropOptionGet's six
/// outputs: horizontal | vertical << 4 | mode << 8 | first << 12 | second << 13 | values from 16.
uint64_t BinningStep(uint64_t chip, uint64_t configuration, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  const auto c = static_cast<unsigned short>(configuration);
  const sSIFBinningConfig& binning = *t.IspConfigurationParamGet(c);
  bool first = true, second = true;
  unsigned short v[4] = {1, 1, 1, 1};
  t.CropOptionGet(c, &first, &second, &v[0], &v[1], &v[2], &v[3]);
  return uint64_t{binning.horizontalBinning} | uint64_t{binning.verticalBinning} << 4 |
         uint64_t{binning.binningMode} << 8 | uint64_t{first} << 12 | uint64_t{second} << 13 |
         uint64_t{v[0]} << 16 | uint64_t{v[1]} << 28 | uint64_t{v[2]} << 40 | uint64_t{v[3]} << 52;
}

/// a: chip. Values without a configuration, a byte each: EVMinusGet of types 0-4 - 256 (0 or
/// 106), NoiseModelScaleFactorGet(false) / 64, EnableStaticCLUT, SensorCropUseCaseGet.
uint64_t FixedStep(uint64_t chip, uint64_t, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  uint64_t packed = 0;
  for (unsigned type = 0; type < 5; ++type) {
    packed |= uint64_t{t.EVMinusGet(type) - 256} << (8 * type);
  }
  bool used = false;
  t.SensorCropUseCaseGet(&used);
  return packed | uint64_t{t.NoiseModelScaleFactorGet(false, false, 0) / 64} << 40 |
         uint64_t(t.EnableStaticCLUT()) << 48 | uint64_t{used} << 56;
}

/// a: chip. ExposureLimit's result and outputs, ZeroBiasGet's, MaxDG's.
uint64_t LimitsStep(uint64_t chip, uint64_t, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  int minimum = 7, maximum = 7;
  const int result = t.ExposureLimit(&minimum, &maximum);
  unsigned short bias = 0;
  unsigned int range = 0;
  t.ZeroBiasGet(&bias, &range);
  return uint64_t{static_cast<uint8_t>(result)} | uint64_t(minimum & 0xFFF) << 8 |
         uint64_t(maximum & 0xFFF) << 20 | uint64_t{bias} << 32 | uint64_t{range & 0x3FFFF} << 44;
}

/// a: chip, b: configuration | width << 16 | height << 32, c: zoom in 1/1024.
/// SensorCropLimitGet's x and y, then FusionPaddingRequirementGet's.
uint64_t CropLimitStep(uint64_t chip, uint64_t b, uint64_t zoom) {
  CSensorTuningParam& t = Tuning(chip);
  const auto c = static_cast<unsigned short>(b);
  const auto width = static_cast<unsigned short>(b >> 16);
  const auto height = static_cast<unsigned short>(b >> 32);
  unsigned short x = 1, y = 1, px = 1, py = 1;
  t.SensorCropLimitGet(c, width, height, static_cast<unsigned short>(zoom), &x, &y);
  t.FusionPaddingRequirementGet(c, width, height, static_cast<unsigned short>(zoom), &px, &py);
  return uint64_t{x} | uint64_t{y} << 16 | uint64_t{px} << 32 | uint64_t{py} << 48;
}

/// a: chip. The focus estimator's slope and offset (x 100, with their results), and its slave
/// range (x 100).
uint64_t EstimatorStep(uint64_t chip, uint64_t, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  float slope = 0, offset = 0;
  MasterSlaveAFEstimatorConfigParams config{};
  const int results = t.MSEstimatorDefaultSlopeGet(&slope) |
                      t.MSEstimatorDefaultOffsetGet(&offset) << 1 |
                      t.MSEstimatorConfigGet(&config) << 2;
  const auto hundredths = [](float f) {
    return static_cast<uint64_t>(static_cast<int>(f * 100 + (f < 0 ? -0.5f : 0.5f)) & 0xFFF);
  };
  return uint64_t(results) | hundredths(slope) << 4 | hundredths(offset) << 16 |
         hundredths(config.slaveMin) << 28 | hundredths(config.slaveMax) << 40 |
         uint64_t{config.reinitWindow} << 52;
}

/// The pairs that IspNrSharpeningGet wrote (value, override) into a cleared record, as pairs 3, 9,
/// 10, 11, 14, 15, a byte each; b: flag1 | flag2 << 1 | value1 << 8 | value2 << 32.
uint64_t Sharpening(uint64_t chip, uint64_t b, float f) {
  sIspNrSharpeningTuning record{};
  Tuning(chip).IspNrSharpeningGet(&record, (b & 1) != 0, (b & 2) != 0, static_cast<uint8_t>(b >> 8),
                                  static_cast<uint32_t>(b >> 32), f);
  uint64_t packed = 0;
  const size_t pairs[] = {3, 9, 10, 11, 14, 15};
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const auto& pair = record.pairs[pairs[i]];
    packed |= uint64_t{pair.override != 0 ? pair.value : 0u} << (8 * i);
  }
  return packed;
}

/// a: chip, b: as Sharpening's, c: f x 1000.
uint64_t SharpeningStep(uint64_t chip, uint64_t b, uint64_t f) {
  return Sharpening(chip, b, static_cast<float>(f) / 1000.0f);
}

/// a: chip, b: as Sharpening's, c: f's bits (NaN and the infinities included).
uint64_t SharpeningBitsStep(uint64_t chip, uint64_t b, uint64_t f) {
  return Sharpening(chip, b, std::bit_cast<float>(static_cast<uint32_t>(f)));
}

/// a: chip, b: gain word, c: divisor. BLCOffsetAdjustmentGet.
uint64_t BlcStep(uint64_t chip, uint64_t gain, uint64_t divisor) {
  q6isp::sAEMetaData exposure = q6isp::AERecordOf(metadata.exposure);
  exposure.blcGain = static_cast<uint32_t>(gain);
  exposure.blcGainDivisor = static_cast<uint16_t>(divisor);
  q6isp::AERecordSet(metadata.exposure, exposure);
  return static_cast<uint32_t>(Tuning(chip).BLCOffsetAdjustmentGet(&metadata));
}

/// a: chip, b: property, c: value. PropertyWrite.
uint64_t PropWriteStep(uint64_t chip, uint64_t property, uint64_t value) {
  Tuning(chip).PropertyWrite(static_cast<unsigned>(property), static_cast<unsigned>(value));
  return 0;
}

/// a: chip, b: property. PropertyRead's value (0xDEAD when it wrote none).
uint64_t PropReadStep(uint64_t chip, uint64_t property, uint64_t) {
  unsigned int value = 0xDEAD;
  Tuning(chip).PropertyRead(static_cast<unsigned>(property), &value);
  return value;
}

/// a: analog | digital << 16 | isp << 32 | lux << 48, b: integration µs. DPCSettings's mode.
uint64_t DpcStep(uint64_t gains, uint64_t integration, uint64_t) {
  unsigned char mode = 0;
  Tuning(0).DPCSettings(
      static_cast<unsigned short>(gains), static_cast<unsigned short>(gains >> 16),
      static_cast<unsigned short>(gains >> 32), static_cast<unsigned short>(gains >> 48),
      static_cast<unsigned int>(integration), &mode);
  return mode;
}

/// a: level. CTFScaleFactorGet's four outputs, a byte each.
uint64_t CtfStep(uint64_t level, uint64_t, uint64_t) {
  unsigned char out[4] = {};
  Tuning(0).CTFScaleFactorGet(false, static_cast<unsigned short>(level), &out[0], &out[1], &out[2],
                              &out[3]);
  return uint64_t{out[0]} | uint64_t{out[1]} << 8 | uint64_t{out[2]} << 16 | uint64_t{out[3]} << 24;
}

constinit unsigned short nfCurve[65];

/// a: level, b: enable | fixedMode << 1, c: curve entry. That entry, then the record's level,
/// scale, first and second thresholds: entry | level << 16 | scale << 24 | t0 << 40.
uint64_t NfStep(uint64_t level, uint64_t b, uint64_t entry) {
  sCLRProcNFConfig record{};
  Tuning(0).NFSetting(0, 0, (b & 1) != 0, false, (b & 2) != 0, static_cast<unsigned short>(level),
                      &record, nullptr, nfCurve);
  return uint64_t{nfCurve[entry % 65]} | uint64_t{record.level} << 16 |
         uint64_t{record.scale} << 24 | uint64_t{record.threshold[0]} << 40;
}

/// a: chip, b: markers (override 0, override 1, gain marker, flag: bits 0-3) | mode << 8,
/// c: the three gains, 16 bits each. The knob after SNFKnobAdjust from 100.
uint64_t KnobStep(uint64_t chip, uint64_t b, uint64_t gains) {
  q6isp::sAEMetaData exposure = q6isp::AERecordOf(metadata.exposure);
  exposure.overrideMarker[0] = b & 1;
  exposure.overrideMarker[1] = (b >> 1) & 1;
  exposure.gainMarker = (b >> 2) & 1;
  exposure.sensorMode = static_cast<uint8_t>(b >> 8);
  exposure.analogGain = static_cast<uint16_t>(gains);
  exposure.digitalGain = static_cast<uint16_t>(gains >> 16);
  exposure.ispGain = static_cast<uint16_t>(gains >> 32);
  q6isp::AERecordSet(metadata.exposure, exposure);
  unsigned char knob = 100;
  Tuning(chip).SNFKnobAdjust(&metadata, ((b >> 3) & 1) != 0, knob);
  return knob;
}

/// a: the chip whose coefficients are set to b, b + 1, b + 2; c: the chip whose record is read.
/// The three coefficients that c's record holds.
uint64_t AfCoeffStep(uint64_t writer, uint64_t value, uint64_t reader) {
  short r = static_cast<short>(value), g = static_cast<short>(value + 1),
        bl = static_cast<short>(value + 2);
  Tuning(writer).SetAfStatsConfigBayer2YCoeff(&r, &g, &bl);
  const sAfStatsConfig& record = *Tuning(reader).GetAfStatsConfig();
  return uint64_t{static_cast<uint16_t>(record.bayer2YCoeff[0])} |
         uint64_t{static_cast<uint16_t>(record.bayer2YCoeff[1])} << 16 |
         uint64_t{static_cast<uint16_t>(record.bayer2YCoeff[2])} << 32;
}

/// a: chip, b: configuration. The index of the lens-shading polynomial table it answers, among
/// the chip's configurations 0-31 (the first configuration that answers the same table).
uint64_t PolynomialStep(uint64_t chip, uint64_t configuration, uint64_t) {
  CSensorTuningParam& t = Tuning(chip);
  const sLSCPolynomialCoeff* table =
      t.LSCPolynomialCoeffGet(static_cast<unsigned short>(configuration));
  for (unsigned short c = 0; c < 32; ++c) {
    if (t.LSCPolynomialCoeffGet(c) == table) return c;
  }
  return 0xFF;
}

/// a: chip. IsSlowSyncEnabled without metadata, then without a sensor.
uint64_t SlowSyncStep(uint64_t chip, uint64_t, uint64_t) {
  return Tuning(chip).IsSlowSyncEnabled(nullptr) | Tuning(chip).IsSlowSyncEnabled(&metadata) << 1;
}

constexpr DrvStep kRows[] = {
    {"tid", &IdStep},
    {"towntab", &OwnTablesStep},
    {"tconfig", &ByConfigStep},
    {"tbin", &BinningStep},
    {"tfixed", &FixedStep},
    {"tlimits", &LimitsStep},
    {"tcrop", &CropLimitStep},
    {"testim", &EstimatorStep},
    {"tsharp", &SharpeningStep},
    {"tsharpf", &SharpeningBitsStep},
    {"tblc", &BlcStep},
    {"tpropw", &PropWriteStep},
    {"tpropr", &PropReadStep},
    {"tdpc", &DpcStep},
    {"tctf", &CtfStep},
    {"tnf", &NfStep},
    {"tknob", &KnobStep},
    {"tafcoef", &AfCoeffStep},
    {"tpoly", &PolynomialStep},
    {"tslow", &SlowSyncStep},
};

}  // namespace

DRV_STEPS(tuning, kRows);
