// Info and SpecialFn of the I65 layout's parser: its build bytes, its extrinsic record as the
// layout's own run of doubles, and its distortion record and charts.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"

namespace {

using q6isp::sDistortionCalLayoutA;
using q6isp::sDistortionChartC3;

constexpr int kExtrinsicDumpBytes = 360;

/// The extrinsic record's doubles from byte 4, as this layout names them.
constexpr const char* kTeleLabels[] = {"transX",
                                       "transY",
                                       "transZ",
                                       "rotX",
                                       "rotY",
                                       "rotZ",
                                       "colRotX",
                                       "colRotY",
                                       "colRotZ",
                                       "disChart400",
                                       "disChart700",
                                       "disChart1000",
                                       "disChart1500",
                                       "disChart2000",
                                       "errEuclideanMean",
                                       "errParallelMean",
                                       "errPerpendicularMean",
                                       "errEuclideanMax",
                                       "errParallelMax",
                                       "errPerpendicularMax",
                                       "wideThermCoefOrder0",
                                       "wideThermCoefOrder1",
                                       "wideThermCoefOrder2",
                                       "wideThermCoefOrder3",
                                       "wideThermCoefOrder4",
                                       "wideThermCoefOrder5",
                                       "wideThermCoefOrder6",
                                       "wideThermCoefOrder7",
                                       "wideThermCoefOrder8",
                                       "teleThermCoefOrder0",
                                       "teleThermCoefOrder1",
                                       "teleThermCoefOrder2",
                                       "teleThermCoefOrder3",
                                       "teleThermCoefOrder4",
                                       "teleThermCoefOrder5",
                                       "teleThermCoefOrder6",
                                       "teleThermCoefOrder7",
                                       "teleThermCoefOrder8",
                                       "teleDEFLdt",
                                       "teleTempCorrectedEFL",
                                       "teleTempCorrectedTemp"};
constexpr const char* kWideLabels[] = {"wideDEFLdt", "wideTempCorrectedEFL",
                                       "wideTempCorrectedTemp"};
constexpr size_t kWideFirst = std::size(kTeleLabels);
constexpr size_t kRefTemp = kWideFirst + std::size(kWideLabels);

double DoubleOf(const q6isp::sExtBaseCalData& record, size_t index) {
  double value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + 4 + 8 * index, sizeof value);
  return value;
}

}  // namespace

int CNVMParserI65V1::Info() const {
  InfoPrint("CNVMParserI65V1\n");
  if (pBuildInfoI65 == nullptr) return 0;
  InfoPrint("Camera Project                          0x%02X\n", pBuildInfoI65[1]);
  InfoPrint("Camera Version                          0x%02X\n", pBuildInfoI65[2]);
  InfoPrint("Camera Build                            0x%02X\n", pBuildInfoI65[4]);
  InfoPrint("Camera Config                           0x%02X\n", pBuildInfoI65[5]);
  return 0;
}

uint64_t CNVMParserI65V1::SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t) {
  if (a != 0) return 0;
  const bool wide = pWideMarker != nullptr;
  const bool dump = c == kDumpKey;
  if (b == 0) {
    ShowExtBaseData();
    if (dump) {
      char name[] = "unsigned char ExtrinsicCalDataWide";
      if (!wide) std::snprintf(name, sizeof name, "unsigned char ExtrinsicCalDataTele");
      CStyleByteMapDump(&extBaseCalData.layout, kExtrinsicDumpBytes, name);
    }
  } else if (b == 1) {
    ShowDistortionRecord("I65V1 - %s Distortion Calibrateion Data:\n", wide, dump);
  }
  return 0;
}

void CNVMParserI65V1::ShowExtBaseData() {
  if (pTeleExtrinsic != nullptr) {
    InfoPrint("Tele ExtBase:\n");
    for (size_t i = 0; i < std::size(kTeleLabels); ++i) {
      InfoPrint("         %s = %.16f\n", kTeleLabels[i], DoubleOf(extBaseCalData, i));
    }
    InfoPrint("         %s = %.16f\n", "refTemp", DoubleOf(extBaseCalData, kRefTemp));
  }
  if (pWideMarker != nullptr) {
    InfoPrint("Wide ExtBase:\n");
    for (size_t i = 0; i < std::size(kWideLabels); ++i) {
      InfoPrint("         %s = %.16f\n", kWideLabels[i], DoubleOf(extBaseCalData, kWideFirst + i));
    }
  }
}

void CNVMParserI65V1::ShowDistortionData(void* data, int distance) {
  if (distance != 0) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "chart%d_", distance);
    const auto& chart = *static_cast<const sDistortionChartC3*>(data);
    const struct {
      const char* name;
      double value;
    } kFields[] = {{"mag_oc_x", chart.mag_oc_x},
                   {"mag_oc_y", chart.mag_oc_y},
                   {"focus1_pfl", chart.focus1_pfl},
                   {"focus2_pfl", chart.focus2_pfl},
                   {"focus3_pfl", chart.focus3_pfl},
                   {"focus4_pfl", chart.focus4_pfl},
                   {"focus5_pfl", chart.focus5_pfl},
                   {"focus1DAC", chart.focus1DAC},
                   {"focus2DAC", chart.focus2DAC},
                   {"focus3DAC", chart.focus3DAC},
                   {"focus4DAC", chart.focus4DAC},
                   {"focus5DAC", chart.focus5DAC},
                   {"focus3_pfl_zestimate", chart.zEstimate[2]},
                   {"focus3_sensor_temp", chart.focus3_sensor_temp},
                   {"tilvar_h1", chart.tilvar_h1},
                   {"tilvar_h2", chart.tilvar_h2},
                   {"tilvar_b1", chart.tilvar_b1},
                   {"tilvar_b2", chart.tilvar_b2}};
    for (const auto& field : kFields)
      InfoPrint("         %s%s = %.16f\n", prefix, field.name, field.value);
    return;
  }
  const auto& a = *static_cast<const sDistortionCalLayoutA*>(data);
  const struct {
    const char* name;
    double value;
  } kHead[] = {{"error_reprojection_mean", a.error_reprojection_mean},
               {"error_reprojection_max", a.error_reprojection_max},
               {"efl", a.efl},
               {"radius", a.radius},
               {"oc_x", a.oc_x},
               {"oc_y", a.oc_y},
               {"dis_oc_x", a.dis_oc_x},
               {"dis_oc_y", a.dis_oc_y}};
  for (const auto& field : kHead) InfoPrint("         %s = %.16f\n", field.name, field.value);
  constexpr const char* kSevens[] = {"base_inverse_order", "dynamic_inverse_order", "base_order",
                                     "dynamic_order"};
  for (int g = 0; g < 4; ++g) {
    for (int k = 0; k < 7; ++k) {
      InfoPrint("         %s_%d = %.16f\n", kSevens[g], 2 * k + 2, a.sensorTerms[7 * g + k].get());
    }
  }
  const struct {
    const char* name;
    const base::Le<double>* first;
  } kEights[] = {{"base_approx_inverse_coef_order", &a.base_approx_inverse_coef_order_2},
                 {"dynamic_approx_inverse_coef_order", &a.dynamic_approx_inverse_coef_order_2},
                 {"base_approx_coef_order", &a.base_approx_coef_order_2},
                 {"dynamic_approx_coef_order", &a.dynamic_approx_coef_order_2}};
  for (const auto& group : kEights) {
    for (int k = 0; k < 8; ++k) {
      InfoPrint("         %s_%d = %.16f\n", group.name, 2 * k + 2, group.first[k].get());
    }
  }
  InfoPrint("         aps_model_linear_m = %.16f\n", a.aps_model_linear_m.get());
  InfoPrint("         aps_model_linear_b = %.16f\n", a.aps_model_linear_b.get());
}
