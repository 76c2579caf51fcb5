// The sensor chips' tuning rows: which tables are a chip's own and how its getters answer for each
// sensor configuration and platform. The tables themselves are synthetic_tuning.h's.
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/bases/synthetic_tuning.h"

namespace {

using namespace sensor_tuning;
using tuning_data::afStatsConfig;
using tuning_data::kLscPolynomials;
using tuning_data::kTable;

template <uint32_t Chip>
constexpr ByPlatform<sHRDSetting> kHrdTrue{.table = &kTable<sHRDSetting, Chip, 32, 0>};
template <uint32_t Chip>
constexpr ByPlatform<sHRDSetting> kHrdFalse{.table = &kTable<sHRDSetting, Chip, 32, 1>};

/// The platforms that enable the static colour table for most chips.
constexpr PlatformSet kStaticClutPlatforms = Platforms({144, 145, 149, 150, 156, 157});
/// EVMinusGet gives 362 for these flow types.
constexpr uint32_t kEvMinusTypes = 1u << 1 | 1u << 3 | 1u << 4;

constexpr CropOption Crop(bool first, bool second, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return {.first = first, .second = second, .values = {a, b, c, d}};
}
constexpr CropOption kNoCrop{};
constexpr CropOption kCrop16_0_8 = Crop(true, true, 0, 16, 0, 8);
constexpr CropOption kCrop16_16_0 = Crop(true, true, 0, 16, 16, 0);
constexpr CropOption kCrop16_8_8 = Crop(true, true, 0, 16, 8, 8);
constexpr CropOption kCrop0_8_8 = Crop(false, true, 0, 0, 8, 8);
constexpr CropOption kCrop0_0_8 = Crop(false, true, 0, 0, 0, 8);

constexpr ConfigValues kAllOne = Values({}, 1);

/// The tables that most chips have of their own: lens shading, white balance, the HDR pair, RVF
/// and purple fringe.
template <uint32_t Chip>
constexpr SensorTuningRow WithOwnTables(SensorTuningRow row) {
  row.lscModulation = &kTable<sLSCModulationTable, Chip, 10>;
  row.awb = {.table = &kTable<sAWBParameters, Chip, 14>};
  row.hrd[0] = kHrdTrue<Chip>;
  row.hrd[1] = kHrdFalse<Chip>;
  row.rvf = &kTable<sRVFSetting, Chip, 33>;
  row.bcf = {.table = &kTable<sBCFPurpleFringeCoeff, Chip, 63>};
  return row;
}

/// What the chips with the 20480 gain cap (IMX343, IMX403, IMX405, IMX503, IMX505) share: those
/// tables and their own lux, peak-tracking and focus-statistics tables; the cap for the
/// configurations that the row lists and 4096 for the others, the exposure limits, 362 for the
/// usual flow types, the unity noise scale, SBS in every configuration and the static colour table
/// on the usual platforms.
template <uint32_t Chip>
constexpr SensorTuningRow HighGainChip(SensorTuningRow row) {
  row = WithOwnTables<Chip>(row);
  row.luxCalc = &kTable<sLuxCalcParams, Chip, 8>;
  row.peakTracking[0] = &kTable<sPeakTrackingSpeedTable, Chip, 64>;
  row.afStats[0] = &afStatsConfig<Chip>;
  row.maxGainHigh = 20480;
  row.maxGainLow = 4096;
  row.exposureLimit = true;
  row.evMinusTypes = kEvMinusTypes;
  row.noiseModelUnity = true;
  row.sbs = kEveryConfig;
  row.staticClut = kStaticClutPlatforms;
  return row;
}

/// What the chips with the 24576 gain cap in every configuration (IMX314, IMX354, IMX414, IMX514)
/// share: 362 for the usual flow types and the unity noise scale.
constexpr SensorTuningRow HighestGainChip(SensorTuningRow row) {
  row.maxGainHighConfigs = kEveryConfig;
  row.maxGainHigh = 24576;
  row.evMinusTypes = kEvMinusTypes;
  row.noiseModelUnity = true;
  return row;
}

// IMX229.
constexpr SensorTuningRow kIMX229{
    .luxCalc = &kTable<sLuxCalcParams, 0x229, 8>,
    .lscModulation = &kTable<sLSCModulationTable, 0x229, 10>,
    .awb = {.table = &kTable<sAWBParameters, 0x229, 14>},
    .dpcQ9 = &kTable<sDPCQ9Settings, 0x229, 21>,
    .tnrCore = {&kTable<sTNRCoreParam, 0x229, 31, 0>, &kTable<sTNRCoreParam, 0x229, 31, 1>},
    .fscl = &kTable<sFSCLSetting, 0x229, 36>,
    .peakTracking = {&kTable<sPeakTrackingSpeedTable, 0x229, 64>},
    .afStats = {&afStatsConfig<0x229>},
    .blcCurve = &tuning_data::kIMX229BlcCurve,
    .maxGainHighConfigs = kEveryConfig,
    .maxGainHigh = 8192,
    .evMinusTypes = 1u << 3,
    .sbs = kEveryConfig,
};

// OV9762.
constexpr SensorTuningRow kOV9762{
    .luxCalc = &kTable<sLuxCalcParams, 0x9762, 8>,
    .lscModulation = &kTable<sLSCModulationTable, 0x9762, 10>,
    .toneCurveLux = &kTable<sToneCurveLuxAdaptationTable, 0x9762, 12>,
    .awb = {.table = &kTable<sAWBParameters, 0x9762, 14>},
    .snf = &kTable<sSNFSettings, 0x9762, 16>,
    .dpcQ3 = &kTable<sDPCQ3Settings, 0x9762, 20>,
    .demosaic = &kTable<sDemosaicParam, 0x9762, 25>,
    .cnr = &kTable<sCNRParam, 0x9762, 28>,
    .luxAdaptation = {&kTable<sLuxAdaptationTable, 0x9762, 29, 0>,
                      &kTable<sLuxAdaptationTable, 0x9762, 29, 1>},
    .tnrCore = {&kTable<sTNRCoreParam, 0x9762, 31, 0>, &kTable<sTNRCoreParam, 0x9762, 31, 1>},
    .maxGainHighConfigs = kEveryConfig,
    .maxGainHigh = 8192,
    .zeroBias = 1024,
    .zeroBiasRange = 0x1FC00,
};

// IMX303.
constexpr ConfigValues kIMX303Flags = Values({1, 1, 1, 0, 0, 0, 0, 1}, 0);
constexpr ConfigValues kIMX303Modes = Values({1, 1, 3, 3, 1, 1, 3, 1}, 1);
constexpr CropRow kIMX303Crop[] = {
    {.configs = Configs({1}), .option = kCrop16_0_8},
    {.configs = Configs({2, 3}), .option = kCrop0_0_8},
};
constexpr SensorTuningRow kIMX303{
    .luxCalc = &kTable<sLuxCalcParams, 0x303, 8>,
    .lscModulation = &kTable<sLSCModulationTable, 0x303, 10>,
    .awb = {.table = &kTable<sAWBParameters, 0x303, 14>},
    .bcf = {.table = &kTable<sBCFPurpleFringeCoeff, 0x303, 63>},
    .peakTracking = {&kTable<sPeakTrackingSpeedTable, 0x303, 64>},
    .lscPolynomials = kLscPolynomials<0x303, 9>,
    .maxGainHighConfigs = Configs({0, 1, 7}),
    .maxGainHigh = 20480,
    .maxGainLow = 4096,
    .exposureLimit = true,
    .evMinusTypes = kEvMinusTypes,
    .noiseModelUnity = true,
    .sbs = Configs({2, 3, 6}),
    .dynamicBlcOwn = true,
    .dynamicBlc = Configs({0, 1, 2, 4, 5, 6}),
    .statDecimation = StatDecimation::kFlagAnd,
    .statDecimationConfigs = Configs({3, 4, 5, 6}, 8),
    .afFrameSkipping = Configs({1}),
    .algoCtrlDecimation = Configs({3}),
    .staticClut = kStaticClutPlatforms,
    .msEstimator = true,
    .binningFlags = &kIMX303Flags,
    .binningModes = &kIMX303Modes,
    .cropRows = kIMX303Crop,
    .cropOthers = &kNoCrop,
    .cropLimit = CropLimit::kZoomBands,
    .cropLimitConfigs = Configs({1}),
    .fusionPadding = true,
};

// IMX314 and IMX354 share their binning.
constexpr ConfigValues kIMX314Flags = Values({1, 1, 1, 1}, 0);
constexpr ConfigValues kIMX314Modes = Values({1, 1, 1, 1, 1}, 3);
constexpr SensorTuningRow kIMX314 = HighestGainChip({
    .lscModulation = &kTable<sLSCModulationTable, 0x314, 10>,
    .awb = {.table = &kTable<sAWBParameters, 0x314, 14>},
    .lscPolynomials = kLscPolynomials<0x314, 3>,
    .sbs = kEveryConfig,
    .statDecimation = StatDecimation::kFirstOnly,
    .statDecimationConfigs = Configs({4}),
    .staticClut = kStaticClutPlatforms,
    .binningFlags = &kIMX314Flags,
    .binningModes = &kIMX314Modes,
});

// IMX343; the IMX353 family shares its lux, shading and white-balance tables.
constexpr ConfigValues kIMX343Flags = Values({1, 1, 1, 0, 1, 1, 1, 1}, 0);
constexpr ConfigValues kIMX343Modes = Values({1, 1, 1, 3, 1, 1, 1, 1, 1}, 3);
constexpr CropRow kIMX343Crop[] = {
    {.configs = Configs({0, 1}), .option = kCrop16_0_8},
    {.configs = Configs({6}), .platform = 174, .option = kCrop16_0_8},
    {.configs = Configs({2}), .option = kCrop0_0_8},
    {.configs = Configs({3}), .option = kCrop0_8_8},
};
constexpr const sLuxCalcParams* kIMX343Lux = &kTable<sLuxCalcParams, 0x343, 8>;
constexpr const sLSCModulationTable* kIMX343Shading = &kTable<sLSCModulationTable, 0x343, 10>;
constexpr const sAWBParameters* kIMX343Awb = &kTable<sAWBParameters, 0x343, 14>;
constexpr SensorTuningRow kIMX343 = HighGainChip<0x343>({
    .lscPolynomials = kLscPolynomials<0x343, 10>,
    .maxGainHighConfigs = Configs({0, 1, 7}),
    .fhs = Configs({4, 5}),
    .dynamicBlcOwn = true,
    .dynamicBlc = Configs({0, 1, 2, 6, 7, 8}),
    .dynamicBlcOn174 = Configs({4, 5}),
    .statDecimation = StatDecimation::kFlagAnd,
    .statDecimationConfigs = Configs({3}, 8),
    .afFrameSkipping = Configs({1}),
    .algoCtrlDecimation = Configs({3}),
    .msEstimator = true,
    .msAlternate = Platforms({162}),
    .binningFlags = &kIMX343Flags,
    .binningModes = &kIMX343Modes,
    .cropRows = kIMX343Crop,
    .cropOthers = &kNoCrop,
    .cropLimit = CropLimit::kZoomBands,
    .cropLimitConfigs = Configs({0, 1}),
    .fusionPadding = true,
    .fusionWidenOn162 = true,
    .nrSharpening = NrSharpening::kIMX343,
});

// The IMX353 family: IMX353, IMX356, IMX372. What differs between them is set per chip below.
constexpr ConfigValues kFamilyFlags = Values({1, 1, 1, 0, 1, 1, 1, 1, 0}, 1);
constexpr ConfigValues kFamilyModes = Values({1, 1, 1, 3, 1, 1, 1, 1, 3}, 1);
constexpr CropRow kIMX353Crop[] = {
    {.configs = Configs({6, 7, 9}), .option = kCrop16_16_0},
    {.configs = Configs({3, 8}), .option = kCrop0_8_8},
};
constexpr CropRow kIMX372Crop[] = {
    {.configs = Configs({6, 7, 10}), .option = kCrop16_16_0},
    {.configs = Configs({3, 8}), .option = kCrop0_8_8},
};
constexpr std::span<const sLSCPolynomialCoeff> kFamilyPolynomials = kLscPolynomials<0x353, 11>;

constexpr SensorTuningRow Family(SensorTuningRow row) {
  row.luxCalc = kIMX343Lux;
  row.peakTracking[0] = &kTable<sPeakTrackingSpeedTable, 0x353, 64, 0>;
  row.peakTracking[1] = &kTable<sPeakTrackingSpeedTable, 0x353, 64, 1>;
  row.peakTracking[2] = &kTable<sPeakTrackingSpeedTable, 0x353, 64, 2>;
  row.peakTracking[3] = &kTable<sPeakTrackingSpeedTable, 0x353, 64, 3>;
  row.afStats[0] = &afStatsConfig<0x353, 0>;
  row.afStats[1] = &afStatsConfig<0x353, 1>;
  row.afStats[2] = &afStatsConfig<0x353, 2>;
  row.afStats[3] = &afStatsConfig<0x353, 3>;
  row.familySets = true;
  row.lscPolynomials = kFamilyPolynomials;
  row.maxGainHighConfigs = Configs({0, 1});
  row.maxGainHigh = 16384;
  row.maxGainLow = 4096;
  row.exposureLimit = true;
  row.evMinusTypes = kEvMinusTypes;
  row.noiseModelUnity = true;
  row.sbs = kEveryConfig;
  row.fhs = Configs({4, 5});
  row.dynamicBlcOwn = true;
  row.statDecimation = StatDecimation::kFlagOr;
  row.statDecimationConfigs = Configs({3, 8});
  row.afFrameSkipping = Configs({1});
  row.algoCtrlDecimation = Configs({3});
  row.staticClut = Platforms({144, 145});
  row.msEstimator = true;
  row.msAlternate = Platforms({162});
  row.binningFlags = &kFamilyFlags;
  row.binningModes = &kFamilyModes;
  row.cropOthers = &kCrop16_8_8;
  row.snfKnob = true;
  return row;
}

constexpr SensorTuningRow kIMX353 = Family({
    .lscModulation = kIMX343Shading,
    .awb = {.table = kIMX343Awb},
    .hrd = {{.table = &kTable<sHRDSetting, 0x353, 32, 0>,
             .special = &kTable<sHRDSetting, 0x353, 32, 2>,
             .on = Platforms({162})},
            {.table = &kTable<sHRDSetting, 0x353, 32, 1>,
             .special = &kTable<sHRDSetting, 0x353, 32, 3>,
             .on = Platforms({162})}},
    .rvf = &kTable<sRVFSetting, 0x353, 33>,
    .bcf = {.table = &kTable<sBCFPurpleFringeCoeff, 0x353, 63, 1>,
            .special = &kTable<sBCFPurpleFringeCoeff, 0x353, 63, 0>,
            .on = Platforms({162})},
    .dynamicBlc = Configs({0, 1, 2, 6, 7, 8, 9}),
    .cropRows = kIMX353Crop,
});

constexpr SensorTuningRow kIMX356 = Family({
    .lscModulation = kIMX343Shading,
    .awb = {.table = &kTable<sAWBParameters, 0x356, 14, 1>,
            .special = &kTable<sAWBParameters, 0x356, 14, 0>,
            .on = Platforms({172, 173})},
    .hrd = {kHrdTrue<0x356>, kHrdFalse<0x356>},
    .rvf = &kTable<sRVFSetting, 0x356, 33>,
    .bcf = {.table = &kTable<sBCFPurpleFringeCoeff, 0x356, 63>},
    .dynamicBlc = Configs({0, 1, 2, 5, 6, 7, 8, 9}),
    .cropRows = kIMX353Crop,
});

constexpr SensorTuningRow kIMX372 = Family(WithOwnTables<0x372>({
    .lscLuxModulation = &kTable<sLSCLuxModulationTable, 0x372, 11>,
    .dynamicBlc = AllBut({3}),
    .cropRows = kIMX372Crop,
    .cropLimit = CropLimit::kHalfAbove2,
    .cropLimitConfigs = Configs({0, 1, 6, 7, 10}),
    .nrSharpening = NrSharpening::kIMX372,
}));

// IMX354.
constexpr SensorTuningRow kIMX354 = HighestGainChip(WithOwnTables<0x354>({
    .lscPolynomials = kLscPolynomials<0x354, 5>,
    .sbs = kEveryConfig,
    .statDecimation = StatDecimation::kFirstOnly,
    .statDecimationConfigs = Configs({4}),
    .staticClut = kStaticClutPlatforms,
    .binningFlags = &kIMX314Flags,
    .binningModes = &kIMX314Modes,
    .nrSharpening = NrSharpening::kIMX354,
}));

// IMX403.
constexpr ConfigValues kIMX403Flags = Values({1, 1, 1, 1, 0, 1, 0, 1}, 0);
constexpr ConfigValues kIMX403Modes = Values({1, 1, 1, 1, 3, 1, 3, 1}, 3);
constexpr CropRow kIMX403Crop[] = {
    {.configs = Configs({0, 1, 3, 7}), .platform = 196, .option = kNoCrop},
    {.configs = Configs({0, 2, 3}), .option = kCrop16_8_8},
    {.configs = Configs({1, 7}), .option = kCrop16_16_0},
    {.configs = Configs({4}), .option = kCrop0_8_8},
};
constexpr SensorTuningRow kIMX403 = HighGainChip<0x403>({
    .lscPolynomials = kLscPolynomials<0x403, 9>,
    .maxGainHighConfigs = Configs({0, 1, 7}),
    .fhs = Configs({5}),
    .dynamicBlcOwn = true,
    .dynamicBlc = Configs({0, 1, 2, 5, 6, 7}),
    .statDecimation = StatDecimation::kFlagAnd,
    .statDecimationConfigs = Configs({4, 6}, 8),
    .afFrameSkipping = Configs({1, 7}),
    .algoCtrlDecimation = Configs({4}),
    .msEstimator = true,
    .msAlternate = Platforms({162, 164}),
    .binningFlags = &kIMX403Flags,
    .binningModes = &kIMX403Modes,
    .cropRows = kIMX403Crop,
    .cropOthers = &kNoCrop,
});

// IMX405.
constexpr ConfigValues kIMX405Flags = Values({1, 1, 1, 1, 1, 1, 0, 0}, 1);
constexpr ConfigValues kIMX405Modes = Values({1, 1, 1, 1, 1, 1, 3, 3}, 1);
constexpr CropRow kIMX405Crop[] = {
    {.configs = ConfigRange(0, 5), .option = kCrop16_0_8},
    {.configs = Configs({6}), .option = kCrop0_8_8},
};
constexpr SensorTuningRow kIMX405 = HighGainChip<0x405>({
    .lscLuxModulation = &kTable<sLSCLuxModulationTable, 0x405, 11>,
    .lscPolynomials = kLscPolynomials<0x405, 10>,
    .maxGainHighConfigs = Configs({0, 1, 2, 3, 8}),
    .dynamicBlcOwn = true,
    .dynamicBlc = Configs({0, 1, 2, 3, 4, 8}),
    .statDecimation = StatDecimation::kFlagOr,
    .statDecimationConfigs = Configs({6, 7}),
    .afFrameSkipping = Configs({1}),
    .algoCtrlDecimation = Configs({6}),
    .binningFlags = &kIMX405Flags,
    .binningModes = &kIMX405Modes,
    .cropRows = kIMX405Crop,
    .cropOthers = &kNoCrop,
});

// IMX414.
constexpr ConfigValues kIMX414Flags = Values({1, 1, 0, 1, 1, 1, 0, 0}, 1);
constexpr SensorTuningRow kIMX414 = HighestGainChip(WithOwnTables<0x414>({
    .lscPolynomials = kLscPolynomials<0x414, 10>,
    .sbs = AllBut({2}),
    .statDecimation = StatDecimation::kZero,
    .staticClut = kStaticClutPlatforms,
    .binningFlags = &kIMX414Flags,
    .binningModes = &kAllOne,
}));

// IMX503.
constexpr ConfigSet kIMX503Fast = Configs({1, 5, 12, 13, 15, 17, 18, 19});
constexpr ConfigSet kIMX503Binned = Configs({7, 8, 10, 16});
constexpr ConfigValues kIMX503Flags =
    Values({1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1}, 0);
constexpr ConfigValues kIMX503Modes =
    Values({1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 3}, 1);
constexpr CropRow kIMX503Crop[] = {
    {.configs = kIMX503Fast, .option = kCrop16_16_0},
    {.configs = kIMX503Binned, .option = kCrop0_8_8},
};
constexpr SensorTuningRow kIMX503 = HighGainChip<0x503>({
    .lscLuxModulation = &kTable<sLSCLuxModulationTable, 0x503, 11>,
    .lscPolynomials = kLscPolynomials<0x503, 22>,
    .maxGainHighConfigs = Configs({0, 1, 5, 12, 13, 15, 17, 18, 19}),
    .fhs = Configs({11}),
    .dynamicBlcOwn = true,
    .dynamicBlc = AllBut({7}),
    // 0 only with the flag clear in configurations 0-6, 9, 11-15 and 17-20.
    .statDecimation = StatDecimation::kFlagOr,
    .statDecimationConfigs = Configs({7, 8, 10, 16}, 21),
    .afFrameSkipping = kIMX503Fast,
    .algoCtrlDecimation = Configs({7}),
    .msEstimator = true,
    .msAlternate = Platforms({162, 164}),
    .binningFlags = &kIMX503Flags,
    .binningModes = &kIMX503Modes,
    .cropRows = kIMX503Crop,
    .cropOthers = &kCrop16_8_8,
});

// IMX505.
constexpr ConfigValues kIMX505Flags = Values({1, 1, 1, 0, 1, 1, 0}, 1);
constexpr ConfigValues kIMX505Modes = Values({1, 1, 1, 3, 1, 1, 3}, 1);
constexpr CropRow kIMX505Crop[] = {
    {.configs = Configs({0, 1, 2, 4, 5, 7}), .option = kCrop16_0_8},
    {.configs = Configs({3}), .option = kCrop0_8_8},
};
constexpr SensorTuningRow kIMX505 = HighGainChip<0x505>({
    .lscLuxModulation = &kTable<sLSCLuxModulationTable, 0x505, 11>,
    .lscPolynomials = kLscPolynomials<0x505, 9>,
    .maxGainHighConfigs = Configs({0, 1, 2, 4, 5, 7}),
    .dynamicBlcOwn = true,
    .dynamicBlc = Configs({0, 1, 2, 4, 5, 6, 7}),
    .statDecimation = StatDecimation::kFlagOr,
    .statDecimationConfigs = Configs({3, 6}),
    .afFrameSkipping = Configs({1}),
    .algoCtrlDecimation = Configs({3}),
    .binningFlags = &kIMX505Flags,
    .binningModes = &kIMX505Modes,
    .cropRows = kIMX505Crop,
    .cropOthers = &kNoCrop,
});

// IMX514.
constexpr ConfigValues kIMX514Flags = Values({1, 1, 1, 0, 1, 1, 1, 0}, 1);
constexpr CropRow kIMX514Crop[] = {
    {.configs = Configs({4, 5, 6}), .option = Crop(true, true, 0, 8, 16, 0)},
    {.configs = Configs({3, 7}), .option = kCrop0_8_8},
};
constexpr CropOption kIMX514CropOthers = Crop(true, true, 0, 8, 8, 8);
constexpr SensorTuningRow kIMX514 = HighestGainChip(WithOwnTables<0x514>({
    .lscLuxModulation = &kTable<sLSCLuxModulationTable, 0x514, 11>,
    .lscPolynomials = kLscPolynomials<0x514, 3>,
    .sbs = AllBut({3, 7}),
    .dynamicBlcOwn = true,
    .dynamicBlc = kEveryConfig,
    .statDecimation = StatDecimation::kZero,
    .cropUseCase = true,
    .binningFlags = &kIMX514Flags,
    .binningModes = &kAllOne,
    .cropRows = kIMX514Crop,
    .cropOthers = &kIMX514CropOthers,
    .nrSharpening = NrSharpening::kIMX514,
}));

// IMX590.
constexpr ConfigValues kIMX590Flags = Values({}, 0);
constexpr ConfigValues kIMX590Modes = Values({}, 3);
constexpr SensorTuningRow kIMX590{.binningFlags = &kIMX590Flags, .binningModes = &kIMX590Modes};

// VD56G0.
constexpr SensorTuningRow kVD56G0{.maxGainHighConfigs = kEveryConfig, .maxGainHigh = 256};

}  // namespace

#define SENSOR_TUNING_CLASS(chip, id)                                                       \
  CSensorTuningParam* CSensorTuningParam##chip::Create(const char* name, CObject* parent) { \
    return new CSensorTuningParam##chip(name, parent, id);                                  \
  }                                                                                         \
  const SensorTuningRow& CSensorTuningParam##chip::Row() const { return k##chip; }

SENSOR_TUNING_CLASS(IMX229, 0x229)
SENSOR_TUNING_CLASS(OV9762, 0x9762)
SENSOR_TUNING_CLASS(IMX303, 0x303)
SENSOR_TUNING_CLASS(IMX314, 0x314)
SENSOR_TUNING_CLASS(IMX343, 0x343)
SENSOR_TUNING_CLASS(IMX353, 0x353)
SENSOR_TUNING_CLASS(IMX354, 0x354)
SENSOR_TUNING_CLASS(IMX356, 0x356)
SENSOR_TUNING_CLASS(IMX372, 0x372)
SENSOR_TUNING_CLASS(IMX403, 0x403)
SENSOR_TUNING_CLASS(IMX405, 0x405)
SENSOR_TUNING_CLASS(IMX414, 0x414)
SENSOR_TUNING_CLASS(IMX503, 0x503)
SENSOR_TUNING_CLASS(IMX505, 0x505)
SENSOR_TUNING_CLASS(IMX514, 0x514)
SENSOR_TUNING_CLASS(IMX590, 0x590)
SENSOR_TUNING_CLASS(VD56G0, 0xD56)
