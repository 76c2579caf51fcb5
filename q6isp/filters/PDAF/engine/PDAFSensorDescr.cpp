// The sensor descriptors built into the firmware, their lookup and their print. Geometry,
// conversions, distance models and focus-map defaults are the sensors'; the gain-correction
// models and the tuning come from the synthetic data file beside this one.
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"

#include "q6isp/filters/PDAF/engine/PDAFSensorData.h"
#include "vrn/core/CLogger.h"

namespace PDAF {

namespace {

using sensor_data::FocusModelOf;
using sensor_data::ModelFill;
using sensor_data::TuningOf;
using Area = FocusLayout::Area;

// Pairs a gain with an infinity value at the fixed keys 0, 45, 90, 135 and 180. The ten arguments
// alternate gain and infinity, all int16_t, so a swapped pair still compiles.
constexpr FocusDistanceModel Five(int16_t g0, int16_t i0, int16_t g1, int16_t i1, int16_t g2,
                                  int16_t i2, int16_t g3, int16_t i3, int16_t g4, int16_t i4) {
  return {5, {{0, g0, i0}, {45, g1, i1}, {90, g2, i2}, {135, g3, i3}, {180, g4, i4}}};
}
// Repeats one pair at all five keys, so the model is constant over the key but keeps the
// five-point form.
constexpr FocusDistanceModel Even(int16_t gain, int16_t infinity) {
  return Five(gain, infinity, gain, infinity, gain, infinity, gain, infinity, gain, infinity);
}

/// Models 0 to 2 of the 4224-wide modules with a closed-loop actuator.
constexpr FocusDistanceModel kWideModel0 = Five(1243, 81, 1268, 70, 1258, 41, 1276, 17, 1339, 10);
constexpr FocusDistanceModel kWideModel1 = Even(1074, 78);
constexpr FocusDistanceModel kWideModel2 = Even(1099, 85);
/// Models 0 to 2 of the IMX353 modules.
constexpr FocusDistanceModel kNarrowModel0 = Five(487, 122, 487, 110, 570, 84, 519, 54, 523, 42);
constexpr FocusDistanceModel kNarrowModel1 = Even(423, 71);
constexpr FocusDistanceModel kNarrowModel2 = Even(312, 110);

// Filled by position in the calls of Make. Neighbouring int32_t members can be swapped without a
// compile error, and the values would then land in the wrong fields.
struct Geometry {
  int32_t id;
  int32_t sizeX;
  int32_t sizeY;
  FocusLayout layout;
  Grid grid;
  // Focus pixels of all phases in one cell of `grid`: 2 where a cell holds one H0 and one H1, 4
  // where it holds each of the four phases once.
  int32_t pixelsPerCell;
  int32_t patternKind;
};

/// Calibration distances by phase, and which model terms the module type fills.
struct Calibration {
  // In the order H0, H1, V0, V1. A distance of 0 leaves that phase's whole model zero, whatever
  // `fill` says.
  int16_t distance[kPhaseCount];
  ModelFill fill;
};

struct FocusMapDefaults {
  int32_t width;
  int32_t height;
  int32_t verticalMode;
  uint8_t corrEnable;
};
// Zero width and height leave a sensor without a focus map. Descriptors that use this also pass
// false as the last argument of TuningOf, and those with kFocusMap pass true; keep the two in
// step.
constexpr FocusMapDefaults kNoFocusMap{0, 0, 0, 0};
constexpr FocusMapDefaults kFocusMap{4032, 3024, 1, 1};

// Copies the parts into one descriptor, which keeps no pointer to them. It has to stay constexpr,
// because the initialisers of the constexpr descriptors below call it.
constexpr SensorDescr Make(const Geometry& g, const FocusDistanceModel (&models)[3],
                           const Calibration& calibration, const float (&conversion)[4],
                           const FocusTuning& tuning, const FocusMapDefaults& focusMap) {
  // Value-initialisation zeroes what the steps below do not set, such as entries 3 and 4 of
  // distanceModel.
  SensorDescr d{};
  d.id = g.id;
  d.sizeX = g.sizeX;
  d.sizeY = g.sizeY;
  d.focusLayout = g.layout;
  d.focusGrid = g.grid;
  d.pixelsPerCell = g.pixelsPerCell;
  d.patternKind = g.patternKind;
  for (int m = 0; m < 3; ++m) d.distanceModel[m] = models[m];
  // The phase index sets the sign of the model. With a nonzero distance and kAll, the centre of
  // the defocus lattice is 2048 for H0 and -2048 for H1; a corner, 8 steps off on both axes, is
  // 2048 - 12 * 128 = 512 and -512.
  for (int p = 0; p < kPhaseCount; ++p) {
    d.focusModel[p] = FocusModelOf(calibration.fill, calibration.distance[p], p);
  }
  for (int k = 0; k < 4; ++k) d.conversion[k] = conversion[k];
  d.tuning = tuning;
  d.focusMapWidth = focusMap.width;
  d.focusMapHeight = focusMap.height;
  d.focusMapVerticalMode = focusMap.verticalMode;
  d.focusMapMergeMethod = 1;
  d.focusMapCorrEnable = focusMap.corrEnable;
  d.focusMapMaxWorkload = -1;
  return d;
}

// The position in these arrays becomes the index into distanceModel that the actuator's run mode
// selects, so the order matters.
constexpr FocusDistanceModel kWideModels[3] = {kWideModel0, kWideModel1, kWideModel2};
constexpr FocusDistanceModel kNarrowModels[3] = {kNarrowModel0, kNarrowModel1, kNarrowModel2};
constexpr FocusDistanceModel kModel0Only[3] = {kWideModel0, {}, {}};
constexpr FocusDistanceModel kNoModels[3] = {};

// Each phase has two areas with a row step of 16, offset by 8 rows, so its rows together lie 8
// apart: 3, 11, 19, 27.
constexpr FocusLayout kLayoutIMX353{
    4,
    {Area{H0, {2, 3, 528, 189, 8, 16}}, Area{H1, {3, 3, 528, 189, 8, 16}},
     Area{H0, {2, 11, 528, 189, 8, 16}}, Area{H1, {3, 11, 528, 189, 8, 16}}}};
// Two areas of 189 rows each make 378 grid rows at step 8. The first 8 × 8 cell, at (2, 2), holds
// H0 at (2, 3) and H1 at (3, 3).
constexpr Grid kGridIMX353{2, 2, 528, 378, 8, 8};
// H0 and H1 alternate along a row, 8 columns apart (18, 26, 34); V1 and V0 alternate down a
// column, 4 rows apart (13, 17, 21).
constexpr FocusLayout kLayoutHVD{
    4,
    {Area{V1, {22, 13, 524, 394, 8, 8}}, Area{H0, {18, 15, 262, 788, 16, 4}},
     Area{H1, {26, 15, 262, 788, 16, 4}}, Area{V0, {22, 17, 524, 394, 8, 8}}}};
// Covers both alternations: 2 * 262 = 524 columns at step 8 and 2 * 394 = 788 rows at step 4. A
// cell holds one H and one V pixel; the first has V1 at (22, 13) and H0 at (18, 15).
constexpr Grid kGridHVD{18, 13, 524, 788, 8, 4};

constexpr Calibration kAllPhases(int16_t distance) {
  return {{distance, distance, distance, distance}, ModelFill::kAll};
}
// The zeros make FocusModelOf return empty models for V0 and V1, which the layouts using this do
// not have.
constexpr Calibration HPhases(int16_t distance, ModelFill fill) {
  return {{distance, distance, 0, 0}, fill};
}
constexpr Calibration kUncalibrated{{0, 0, 0, 0}, ModelFill::kNone};

}  // namespace

// The extern declarations in the header give the descriptors external linkage, which constexpr
// alone would not. They must stay outside the unnamed namespace to be the objects declared there.
constexpr SensorDescr SENSORDESCR_KA_IMX343_1X1HVC =
    Make({KA_IMX343_1x1HVC,
          4224,
          3024,
          FocusLayout{4,
                      {Area{H0, {18, 19, 262, 374, 16, 8}}, Area{H1, {26, 19, 262, 374, 16, 8}},
                       Area{V0, {22, 23, 524, 187, 8, 16}}, Area{V1, {22, 31, 524, 187, 8, 16}}}},
          {18, 18, 524, 374, 8, 8},
          2,
          1},
         kWideModels, kAllPhases(227), {0.3F, 2.5F, 3.4F, 1.0F},
         TuningOf(3.4F, sensor_data::kLowLight26, false), kNoFocusMap);

constexpr SensorDescr SENSORDESCR_RE_IMX353_2X1HHC =
    Make({RE_IMX353_2x1HHC, 4224, 3024, kLayoutIMX353, kGridIMX353, 2, 2}, kNarrowModels,
         HPhases(193, ModelFill::kAll), {0.55F, 3.1F, 6.3F, 1.0F}, TuningOf(2.0F, 0, false),
         kNoFocusMap);

// A 16 × 16 cell holds one V0, one V1, four H0 and four H1, hence 10. The grid starts at (8, 18)
// and is smaller than the areas, so focus pixels at the border, such as V0 at (6, 4), belong to no
// cell.
constexpr SensorDescr SENSORDESCR_CV_VD56G0_1x1HV =
    Make({CV_VD56G0_1x1HV,
          1104,
          1315,
          FocusLayout{4,
                      {Area{V0, {6, 4, 69, 82, 16, 16}}, Area{H0, {10, 6, 137, 164, 8, 8}},
                       Area{H1, {9, 9, 137, 164, 8, 8}}, Area{V1, {5, 11, 69, 82, 16, 16}}}},
          {8, 18, 68, 80, 16, 16},
          10,
          1},
         kNoModels, kUncalibrated, {0.0F, 0.0F, 0.0F, 1.0F}, TuningOf(1.0F, 0, false), kNoFocusMap);

constexpr SensorDescr SENSORDESCR_LI_IMX403_1X1HVD =
    Make({LI_IMX403_1x1HVD, 4224, 3176, kLayoutHVD, kGridHVD, 2, 3}, kWideModels, kAllPhases(435),
         {0.3F, 2.5F, 4.9F, 1.0F}, TuningOf(3.0F, sensor_data::kLowLight26, true), kFocusMap);

// kDefocusOnly leaves the oisX and oisY lattices zero even for H0 and H1.
constexpr SensorDescr SENSORDESCR_PA_IMX405_2X1HHC =
    Make({PA_IMX405_2x1HHC,
          4224,
          3176,
          FocusLayout{2, {Area{H0, {18, 15, 524, 394, 8, 8}}, Area{H1, {19, 15, 524, 394, 8, 8}}}},
          {18, 14, 524, 394, 8, 8},
          2,
          2},
         kModel0Only, HPhases(122, ModelFill::kDefocusOnly), {0.428F, 2.5F, 5.0F, 1.0F},
         TuningOf(2.0F, 0, true), kFocusMap);

// Differs from RE_IMX353_2x1HHC only in the id and the third conversion value, 5.5 instead of 6.3.
constexpr SensorDescr SENSORDESCR_RE_IMX353_2X1HHC_Q6 =
    Make({RE_IMX353_2x1HHC_Q6, 4224, 3024, kLayoutIMX353, kGridIMX353, 2, 2}, kNarrowModels,
         HPhases(193, ModelFill::kAll), {0.55F, 3.1F, 5.5F, 1.0F}, TuningOf(2.0F, 0, false),
         kNoFocusMap);

// Equal to LI_IMX403_1x1HVD except for the id. The literal arguments are repeated, so a change to
// one does not reach the other.
constexpr SensorDescr SENSORDESCR_BU_IMX503_1X1HVD =
    Make({BU_IMX503_1x1HVD, 4224, 3176, kLayoutHVD, kGridHVD, 2, 3}, kWideModels, kAllPhases(435),
         {0.3F, 2.5F, 4.9F, 1.0F}, TuningOf(3.0F, sensor_data::kLowLight26, true), kFocusMap);

// The distance models are present, but kUncalibrated leaves all focusModel lattices zero.
constexpr SensorDescr SENSORDESCR_GO_IMX714_2X1HVC =
    Make({GO_IMX714_2x1HVC,
          4032,
          3024,
          FocusLayout{4,
                      {Area{V0, {16, 16, 500, 374, 8, 8}}, Area{V1, {16, 17, 500, 374, 8, 8}},
                       Area{H0, {20, 20, 500, 374, 8, 8}}, Area{H1, {21, 20, 500, 374, 8, 8}}}},
          {16, 16, 500, 374, 8, 8},
          4,
          4},
         kWideModels, kUncalibrated, {0.55F, 3.0F, 5.0F, 1.0F}, TuningOf(1.0F, 0, true), kFocusMap);

namespace {

// Indexed by SensorID, so the order must follow the enum. A list that is too short still compiles
// and ends in null pointers.
constexpr const SensorDescr* kDescriptors[kSensorIDCount] = {
    &SENSORDESCR_KA_IMX343_1X1HVC, &SENSORDESCR_RE_IMX353_2X1HHC, &SENSORDESCR_CV_VD56G0_1x1HV,
    &SENSORDESCR_LI_IMX403_1X1HVD, &SENSORDESCR_PA_IMX405_2X1HHC, &SENSORDESCR_RE_IMX353_2X1HHC_Q6,
    &SENSORDESCR_BU_IMX503_1X1HVD, &SENSORDESCR_GO_IMX714_2X1HVC,
};

constexpr const char* kNames[kSensorIDCount] = {
    "KA_IMX343_1x1HVC", "RE_IMX353_2x1HHC",    "CV_VD56G0_1x1HV",  "LI_IMX403_1x1HVD",
    "PA_IMX405_2x1HHC", "RE_IMX353_2x1HHC_Q6", "BU_IMX503_1x1HVD", "GO_IMX714_2x1HVC",
};

constexpr char kTag[] = "SENSORDESCR";

// Prints a row-major lattice, each row split into 12 values and a "--" line with the other 5. The
// formats spell out 17 columns, so they depend on kLatticeSide.
void LogRows(size_t channel, const int16_t* table) {
  for (int r = 0; r < kLatticeSide; ++r) {
    const int16_t* v = table + r * kLatticeSide;
    CLogger::Print(
        "CH%zu %-11s %02d:  %+6d %+6d %+6d %+6d %+6d %+6d %+6d %+6d %+6d %+6d %+6d %+6d\n", channel,
        kTag, r, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
    CLogger::Print("CH%zu %-11s --:  %+6d %+6d %+6d %+6d %+6d\n", channel, kTag, v[12], v[13],
                   v[14], v[15], v[16]);
  }
}

}  // namespace

// The result points to a constant with static lifetime, which the caller does not own. The lower
// bound matters because the id is signed.
const SensorDescr* SensorDescr::Get(int32_t id) {
  return id >= 0 && id < kSensorIDCount ? kDescriptors[id] : nullptr;
}

void SensorDescr::log(size_t channel) const {
  CLogger::Print("CH%zu %-11s id: %s\n", channel, kTag,
                 id >= 0 && id < kSensorIDCount ? kNames[id] : "UNKNOWN");
  CLogger::Print("CH%zu %-11s sizeX: %5d\n", channel, kTag, sizeX);
  CLogger::Print("CH%zu %-11s sizeY: %5d\n", channel, kTag, sizeY);
  CLogger::Print("CH%zu %-11s focusLayout:\n", channel, kTag);
  // The second bound keeps the loop inside `areas` whatever `count` holds.
  for (int32_t k = 0; k < focusLayout.count && k < FocusLayout::kMaxAreas; ++k) {
    const FocusLayout::Area& area = focusLayout.areas[k];
    CLogger::Print("CH%zu %-11s %02d: [%s] @ (%4d, %4d), %4d x %4d, [%2d, %2d]\n", channel, kTag, k,
                   PhaseName(area.phase), area.grid.originX, area.grid.originY, area.grid.countX,
                   area.grid.countY, area.grid.stepX, area.grid.stepY);
  }
  CLogger::Print("CH%zu %-11s focusGrid: (%4d, %4d), %4d x %4d, [%2d, %2d]\n", channel, kTag,
                 focusGrid.originX, focusGrid.originY, focusGrid.countX, focusGrid.countY,
                 focusGrid.stepX, focusGrid.stepY);
  // The bulk of the print: eight lattices of 34 lines each, 272 lines plus headings. The defocus
  // lattices are not printed.
  for (int p = 0; p < kPhaseCount; ++p) {
    CLogger::Print("CH%zu %-11s focusModel.ois%s[%s]:\n", channel, kTag, "X", PhaseName(p));
    LogRows(channel, focusModel[p].oisX);
    CLogger::Print("CH%zu %-11s focusModel.ois%s[%s]:\n", channel, kTag, "Y", PhaseName(p));
    LogRows(channel, focusModel[p].oisY);
  }
}

}  // namespace PDAF
