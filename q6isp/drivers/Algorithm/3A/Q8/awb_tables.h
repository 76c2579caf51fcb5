// The white-balance engine's built-in tables: its tuning defaults, the colour-science constants
// and the defaults of its helpers. Where no maker's value exists the table is synthetic and says
// so in awb_tables.cpp; every table can be replaced there without touching code.
#pragma once

#include <cstdint>

#include "q6isp/common/awb_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEFDAssistQ8.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace q6isp {

/// min(255, round(32 log2 i)) for i ≥ 2; 16 for 1; 0 for 0.
extern const uint16_t _log2Lut[256];

extern const int16_t luxNodesDefault[6];
extern const sAWBProjectionPoint projPosDefault[30];
extern const sAWBProjectionPoint dayProjPosDefault[30];
extern const uint16_t snowSceneProjPosXDefault[6];
extern const sAWBX2CCTEntry x2CCTLutDefault[8];
extern const int16_t ccm2DCoefficientDefault[6][9];
extern const uint16_t mixLightingXLocDefault[3];
extern const int16_t mixLightingCCMDefault[9];
extern const uint16_t tileStatsYTHDefault[2];
extern const uint16_t ratioSpace2ndGainTHDefault[2];
extern const uint16_t histTrimFilterVDefault[13];
extern const uint16_t histTrimFilterHDefault[3];
extern const uint16_t histTrimScaleProfileDefault[32];
extern const sAWBSkinToWhiteEntry _skin2whiteLUTDefault[kSkinToWhiteEntries];
extern const sTuningCurvePoint lowLightWPBlendingDefault;
extern const sTuningCurvePoint _defaultCCMStrengthTuningTable;

/// The statistics colour set-up that the engine assumes until the host sends one.
extern const sFEStatCSCConfig cscConfigDefault;
extern const sFEStatColorHistConfig colorHistConfigDefault;
/// Every camera's colour configuration until commands replace its parts.
extern const sSlaveCameraColorConfig slaveCameraColorConfigDefault;

/// {mired, x, y}.
struct sCCT2xyEntry {
  float mired;
  float x;
  float y;
};
extern const sCCT2xyEntry _CCT2xyTable[31];
extern const sCCT2xyEntry _CCT2xyDaylightTable[14];

extern const float _XYZ_to_sRGB_Transform[9];
extern const float _sRGB_to_XYZ_Transform[9];
extern const float _sRGB_to_P3D65_Transform[9];
extern const float _sRGB_to_Rec2020_Transform[9];
extern const float _Bradford_Transform[9];
extern const float _Bradford_Inverse_Transform[9];
extern const float _D65_White[3];

extern const uint16_t _relativeEntropy2IIRFilterStrengthLowLux[256];
extern const uint16_t _relativeEntropy2IIRFilterStrengthHighLux[256];

}  // namespace q6isp
