// SpecialFn's dumps of the whole-layout parsers: the extrinsic and distortion records as text and,
// with the dump key, as C byte arrays that rebuild them.
#include <cstdio>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV1.h"

namespace {

using q6isp::sDistortionCalData;
using q6isp::sDistortionCalLayoutA;
using q6isp::sDistortionChartC3;
using q6isp::sExtBaseCalLayoutP;

constexpr int kBytesALine = 16;
constexpr int kExtrinsicDumpBytes = 296;
constexpr int kDistortionDumpBytes = 1664;
constexpr int kChartDumpBytes = sizeof(sDistortionChartC3);
constexpr int kChartDistances[] = {400, 700, 1000, 1500, 2000};

template <typename Record>
struct Named {
  const char* name;
  base::Le<double> Record::* field;
};

constexpr Named<sExtBaseCalLayoutP> kExtrinsicFields[] = {
    {"transX", &sExtBaseCalLayoutP::transX},
    {"transY", &sExtBaseCalLayoutP::transY},
    {"transZ", &sExtBaseCalLayoutP::transZ},
    {"rotX", &sExtBaseCalLayoutP::rotX},
    {"rotY", &sExtBaseCalLayoutP::rotY},
    {"rotZ", &sExtBaseCalLayoutP::rotZ},
    {"disChart400", &sExtBaseCalLayoutP::disChart400},
    {"disChart700", &sExtBaseCalLayoutP::disChart700},
    {"disChart1000", &sExtBaseCalLayoutP::disChart1000},
    {"disChart1500", &sExtBaseCalLayoutP::disChart1500},
    {"disChart2000", &sExtBaseCalLayoutP::disChart2000},
    {"errEuclideanMean", &sExtBaseCalLayoutP::errEuclideanMean},
    {"errParallelMean", &sExtBaseCalLayoutP::errParallelMean},
    {"errPerpendicularMean", &sExtBaseCalLayoutP::errPerpendicularMean},
    {"errEuclideanMax", &sExtBaseCalLayoutP::errEuclideanMax},
    {"errParallelMax", &sExtBaseCalLayoutP::errParallelMax},
    {"errPerpendicularMax", &sExtBaseCalLayoutP::errPerpendicularMax},
    {"wideThermCoefOrder0", &sExtBaseCalLayoutP::wideThermCoefOrder0},
    {"wideThermCoefOrder1", &sExtBaseCalLayoutP::wideThermCoefOrder1},
    {"wideThermCoefOrder2", &sExtBaseCalLayoutP::wideThermCoefOrder2},
    {"wideThermCoefOrder3", &sExtBaseCalLayoutP::wideThermCoefOrder3},
    {"wideThermCoefOrder4", &sExtBaseCalLayoutP::wideThermCoefOrder4},
    {"teleThermCoefOrder0", &sExtBaseCalLayoutP::teleThermCoefOrder0},
    {"teleThermCoefOrder1", &sExtBaseCalLayoutP::teleThermCoefOrder1},
    {"teleThermCoefOrder2", &sExtBaseCalLayoutP::teleThermCoefOrder2},
    {"teleThermCoefOrder3", &sExtBaseCalLayoutP::teleThermCoefOrder3},
    {"teleDEFLdt", &sExtBaseCalLayoutP::teleDEFLdt},
    {"teleTempCorrectedEFL", &sExtBaseCalLayoutP::teleTempCorrectedEFL},
    {"teleTempCorrectedTemp", &sExtBaseCalLayoutP::teleTempCorrectedTemp},
    {"refTemp", &sExtBaseCalLayoutP::refTemp},
    {"wideDEFLdt", &sExtBaseCalLayoutP::wideDEFLdt},
    {"wideTempCorrectedEFL", &sExtBaseCalLayoutP::wideTempCorrectedEFL},
    {"wideTempCorrectedTemp", &sExtBaseCalLayoutP::wideTempCorrectedTemp},
    {"wideAPSEFL", &sExtBaseCalLayoutP::wideAPSEFL},
    {"wideAPSOffset", &sExtBaseCalLayoutP::wideAPSOffset},
    {"teleAPSEFL", &sExtBaseCalLayoutP::teleAPSEFL},
    {"teleAPSOffset", &sExtBaseCalLayoutP::teleAPSOffset},
};

constexpr Named<sDistortionCalLayoutA> kDistortionHead[] = {
    {"error_reprojection_mean", &sDistortionCalLayoutA::error_reprojection_mean},
    {"error_reprojection_max", &sDistortionCalLayoutA::error_reprojection_max},
    {"efl", &sDistortionCalLayoutA::efl},
    {"radius", &sDistortionCalLayoutA::radius},
    {"oc_x", &sDistortionCalLayoutA::oc_x},
    {"oc_y", &sDistortionCalLayoutA::oc_y},
    {"dis_oc_x", &sDistortionCalLayoutA::dis_oc_x},
    {"dis_oc_y", &sDistortionCalLayoutA::dis_oc_y},
};

struct Polynomial {
  const char* name;
  base::Le<double> sDistortionCalLayoutA::* first;
};
constexpr Polynomial kPolynomials[] = {
    {"base_approx_inverse_coef", &sDistortionCalLayoutA::base_approx_inverse_coef_order_2},
    {"dynamic_approx_inverse_coef", &sDistortionCalLayoutA::dynamic_approx_inverse_coef_order_2},
    {"base_approx_coef", &sDistortionCalLayoutA::base_approx_coef_order_2},
    {"dynamic_approx_coef", &sDistortionCalLayoutA::dynamic_approx_coef_order_2},
};

constexpr Named<sDistortionCalLayoutA> kDistortionTail[] = {
    {"aps_model_linear_m", &sDistortionCalLayoutA::aps_model_linear_m},
    {"aps_model_linear_b", &sDistortionCalLayoutA::aps_model_linear_b},
    {"apsOpticalOffset", &sDistortionCalLayoutA::apsOpticalOffset},
    {"lensTempEFLTempCo_um_degC", &sDistortionCalLayoutA::lensTempEFLTempCo_um_degC},
    {"lensTempEFLTempCo_mA_ohm", &sDistortionCalLayoutA::lensTempEFLTempCo_mA_ohm},
    {"lensTempEFLTempCo_um_ohm", &sDistortionCalLayoutA::lensTempEFLTempCo_um_ohm},
    {"lensTempT1EFLmm", &sDistortionCalLayoutA::lensTempT1EFLmm},
    {"lensTempT1Bz_mA", &sDistortionCalLayoutA::lensTempT1Bz_mA},
    {"lensTempT1AFRESohm", &sDistortionCalLayoutA::lensTempT1AFRESohm},
    {"lensTempT1ze_um", &sDistortionCalLayoutA::lensTempT1ze_um},
    {"lensTempT1degC", &sDistortionCalLayoutA::lensTempT1degC},
    {"lensTempChangeEFLmm", &sDistortionCalLayoutA::lensTempChangeEFLmm},
    {"lensTempChangeBz_mA", &sDistortionCalLayoutA::lensTempChangeBz_mA},
    {"lensTempChangeAFRESohm", &sDistortionCalLayoutA::lensTempChangeAFRESohm},
    {"lensTempChangeze_um", &sDistortionCalLayoutA::lensTempChangeze_um},
    {"lensTempChangedegC", &sDistortionCalLayoutA::lensTempChangedegC},
    {"pixSize_um", &sDistortionCalLayoutA::pixSize_um},
};

constexpr Named<sDistortionChartC3> kChartFields[] = {
    {"mag_oc_x", &sDistortionChartC3::mag_oc_x},
    {"mag_oc_y", &sDistortionChartC3::mag_oc_y},
    {"focus1_pfl", &sDistortionChartC3::focus1_pfl},
    {"focus2_pfl", &sDistortionChartC3::focus2_pfl},
    {"focus3_pfl", &sDistortionChartC3::focus3_pfl},
    {"focus4_pfl", &sDistortionChartC3::focus4_pfl},
    {"focus5_pfl", &sDistortionChartC3::focus5_pfl},
};
constexpr Named<sDistortionChartC3> kChartDacs[] = {
    {"focus1DAC", &sDistortionChartC3::focus1DAC}, {"focus2DAC", &sDistortionChartC3::focus2DAC},
    {"focus3DAC", &sDistortionChartC3::focus3DAC}, {"focus4DAC", &sDistortionChartC3::focus4DAC},
    {"focus5DAC", &sDistortionChartC3::focus5DAC},
};

}  // namespace

uint64_t CNVMParserV1::SpecialFn(uint64_t a, uint64_t b, uint64_t, uint64_t d) {
  if (a != 0) return 0;
  const bool wide = IsWideProject();
  const bool dump = d == kDumpKey;
  if (b == 0) {
    ShowExtBaseData();
    if (dump) {
      char name[] = "unsigned char ExtrinsicCalDataWide";
      if (!wide) std::snprintf(name, sizeof name, "unsigned char ExtrinsicCalDataTele");
      CStyleByteMapDump(&extBaseCalData.layout, kExtrinsicDumpBytes, name);
    }
  } else if (b == 1) {
    const char* title = "Z90 V1 - %s Distortion Calibrateion Data:\n";
    if (distCalData.version == q6isp::kDistortionGeneration3) {
      title = "Z90 V3 - %s Distortion Calibrateion Data:\n";
    } else if (distCalData.version == q6isp::kDistortionGeneration2) {
      title = "Z90 V2 - %s Distortion Calibrateion Data:\n";
    }
    ShowDistortionRecord(title, wide, dump);
  }
  return 0;
}

void CNVMParserV1::ShowDistortionRecord(const char* title, bool wide, bool dump) {
  InfoPrint(title, wide ? "Wide" : "Tele");
  ShowDistortionData(&distCalData.layout, 0);
  for (int c = 0; c < 5; ++c)
    ShowDistortionData(&distCalData.layout.a.chart[c], kChartDistances[c]);
  if (!dump) return;
  char name[] = "unsigned char DistCalDataWide";
  if (!wide) std::snprintf(name, sizeof name, "unsigned char DistCalDataTele");
  CStyleByteMapDump(&distCalData.layout, kDistortionDumpBytes, name);
  for (int c = 0; c < 5; ++c) {
    char chart[32];
    std::snprintf(chart, sizeof chart, "unsigned char Chart%d", kChartDistances[c]);
    CStyleByteMapDump(&distCalData.layout.a.chart[c], kChartDumpBytes, chart);
  }
}

void CNVMParserV1::ShowExtBaseData() {
  if (pExtCal == nullptr) {
    InfoPrint("No extrinsic calibration data.\n");
    return;
  }
  InfoPrint("Extrinsic calibration data(ver %04x):\n", extBaseCalData.version.get());
  for (const auto& [name, field] : kExtrinsicFields) {
    InfoPrint("         %s = %.16f\n", name, (extBaseCalData.layout.p.*field).get());
  }
}

void CNVMParserV1::ShowDistortionData(void* data, int distance) {
  if (distance != 0) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "chart%d_", distance);
    const auto& chart = *static_cast<const sDistortionChartC3*>(data);
    for (const auto& [name, field] : kChartFields) {
      InfoPrint("         %s%s = %.16f\n", prefix, name, (chart.*field).get());
    }
    InfoPrint("         %sfocus3_pfl_zestimate = %.16f\n", prefix, chart.zEstimate[2].get());
    InfoPrint("         %sfocus3_sensor_temp = %.16f\n", prefix, chart.focus3_sensor_temp.get());
    for (const auto& [name, field] : kChartDacs) {
      InfoPrint("         %s%s = %.16f\n", prefix, name, (chart.*field).get());
    }
    return;
  }
  const char* prefix = IsWideProject() ? "wide_" : "tele_";
  // `data` is the record after its tag.
  const auto* record = reinterpret_cast<const sDistortionCalData*>(
      static_cast<const uint8_t*>(data) - offsetof(sDistortionCalData, layout));
  const sDistortionCalLayoutA& a = record->layout.a;
  InfoPrint("       %sdual_info_CalibrationPosture = 0x%02x\n", prefix, record->calibrationPosture);
  for (const auto& [name, field] : kDistortionHead) {
    InfoPrint("       %s%s = %.16f\n", prefix, name, (a.*field).get());
  }
  for (const auto& [name, first] : kPolynomials) {
    const base::Le<double>* orders = &(a.*first);
    for (int k = 0; k < 7; ++k) {
      InfoPrint("       %s%s_order_%d = %.16f\n", prefix, name, 2 * k + 2, orders[k].get());
    }
  }
  for (const auto& [name, field] : kDistortionTail) {
    InfoPrint("       %s%s = %.16f\n", prefix, name, (a.*field).get());
  }
}

void CNVMParserV1::CStyleByteMapDump(void* data, int length, char* name) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  InfoPrint("\n%s[%d] = {\n", name, length);
  for (int start = 0; start < length; start += kBytesALine) {
    char line[kBytesALine * 5 + 1];
    int used = 0;
    for (int i = start; i < length && i < start + kBytesALine; ++i) {
      used +=
          std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %02x,", bytes[i]);
    }
    InfoPrint("%s\n", line);
  }
  InfoPrint("};\n");
}
