// One constant descriptor per supported sensor-and-module pattern: pixel array, focus-pixel layout
// and grid, lens-position to distance models, per-phase gain correction models, the phase to
// defocus conversion and the sensor's focus tuning. Descriptors are read-only and shared by all
// tasks; `Get` is the only way to one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/engine/PDAFGrid.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

namespace PDAF {

/// Points of the 17 × 17 calibration lattice, row by row.
inline constexpr int kLatticeSide = 17;
inline constexpr int kLatticePoints = kLatticeSide * kLatticeSide;

struct SensorDescr {
  /// Per-phase correction model of the focus-pixel gain on the calibration lattice.
  struct FocusModel {
    int16_t oisX[kLatticePoints];
    int16_t oisY[kLatticePoints];
    int16_t defocus[kLatticePoints];
    int16_t calibrationDistance;
  };

  int32_t id;  ///< A `SensorID`.
  int32_t sizeX;
  int32_t sizeY;
  FocusLayout focusLayout;  ///< Full-resolution coordinates.
  Grid focusGrid;           ///< One cell a focus-pixel unit.
  int32_t pixelsPerCell;
  int32_t patternKind;  ///< 0 to 4.
  /// Chosen by the actuator's run mode: 1 for mode 1, 2 for modes 6 and 7, none for 3, 5 and 8,
  /// 0 for the others.
  FocusDistanceModel distanceModel[5];
  FocusModel focusModel[kPhaseCount];  ///< H0, H1, V0, V1; zero for a phase the sensor lacks.
  float conversion[4];                 ///< Phase to defocus, f0 to f3.
  FocusTuning tuning;
  int32_t focusMapWidth;  ///< Full-resolution pixels; a focus map needs both at least 1.
  int32_t focusMapHeight;
  int32_t focusMapVerticalMode;  ///< Frames of this AFE vertical mode feed the focus map.
  uint8_t focusMapMergeMethod;   ///< Defaults for a channel whose own setting is negative.
  uint8_t focusMapCorrEnable;
  int16_t focusMapMaxWorkload;

  /// The descriptor, or null outside 0 to 7.
  static const SensorDescr* Get(int32_t id);
  /// Prints the descriptor with the tag "SENSORDESCR".
  void log(size_t channel) const;
};
static_assert(sizeof(SensorDescr::FocusModel) == 1736);
static_assert(offsetof(SensorDescr, focusLayout) == 12 && offsetof(SensorDescr, focusGrid) == 464 &&
              offsetof(SensorDescr, distanceModel) == 496 &&
              offsetof(SensorDescr, focusModel) == 676 &&
              offsetof(SensorDescr, conversion) == 7620 && offsetof(SensorDescr, tuning) == 7636);

extern const SensorDescr SENSORDESCR_KA_IMX343_1X1HVC;
extern const SensorDescr SENSORDESCR_RE_IMX353_2X1HHC;
extern const SensorDescr SENSORDESCR_CV_VD56G0_1x1HV;
extern const SensorDescr SENSORDESCR_LI_IMX403_1X1HVD;
extern const SensorDescr SENSORDESCR_PA_IMX405_2X1HHC;
extern const SensorDescr SENSORDESCR_RE_IMX353_2X1HHC_Q6;
extern const SensorDescr SENSORDESCR_BU_IMX503_1X1HVD;
extern const SensorDescr SENSORDESCR_GO_IMX714_2X1HVC;

}  // namespace PDAF
