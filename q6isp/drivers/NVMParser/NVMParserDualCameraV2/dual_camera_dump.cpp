// The debug agent's view of a block image: the header directory and the block parsers (Info), and
// the extrinsic and distortion records, printed and, with the guard value, dumped as byte arrays.
#include <cstdio>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"

using nvm_block::U16At;

namespace {
// Decides the "wide" or "tele" wording of the output; a project missing from this list is shown as
// tele.
constexpr uint32_t kWideProjects[] = {13, 23, 25, 35, 44, 49, 57, 88};
// Projects whose dump includes the calibration posture.
constexpr uint32_t kTelePostureProjects[] = {14, 24, 26, 36, 54, 60, 63};
// Dump lengths are written out instead of being taken from the types, so a change to the record
// structures has to be carried over here by hand.
constexpr size_t kMainDumpBytes = 1664;
constexpr size_t kChartDumpBytes = 208;
// 37 doubles of 8 bytes, as many as ShowExtBaseData prints.
constexpr size_t kExtrinsicDumpBytes = 296;
// In the order of the record's chart slots. All are non-zero, which matters because
// ShowDistortionData takes 0 to mean the main section.
constexpr int kChartDistances[] = {400, 700, 1000, 1500, 2000};

bool Listed(std::span<const uint32_t> list, uint32_t project) {
  for (uint32_t entry : list) {
    if (entry == project) return true;
  }
  return false;
}

// Pairs a label with a pointer into the live record. Nothing is copied, so a table of these must
// not outlive the record.
struct NamedDouble {
  const char* name;
  const base::Le<double>* value;
};
}  // namespace

bool CNVMParserDualCamera::IsWideProject() {
  return Listed(kWideProjects, GetBuildInfoCameraProject());
}

// Function 0 is the one handled: sub 0 shows the extrinsic record and sub 1 the distortion record.
// Other values do nothing, and the result is 0 in all cases. The guard is passed on and decides
// whether bytes are dumped as well.
uint64_t CNVMParserDualCamera::SpecialFn(uint64_t function, uint64_t sub, uint64_t guard,
                                         uint64_t) {
  if (function != 0) return 0;
  if (sub == 0) ShowExtrinsicRecord(guard);
  if (sub == 1) ShowDistortionRecord(guard);
  return 0;
}

void CNVMParserDualCamera::ShowExtrinsicRecord(uint64_t guard) {
  auto* extrinsic = ParserOf<CNVMParserExtCalBase>(Kind::Extrinsic);
  // A record in the pairs form does not fit the named fields printed below, so its parser prints
  // it. The guard plays no part on this path.
  if (extBaseCalData_.version == q6isp::kExtBasePairs && extrinsic != nullptr) {
    (void)extrinsic->SpecialFn(0, 0, 0, 1);
    return;
  }
  ShowExtBaseData();
  // The text has been printed by now; without the guard value the byte dump is left out.
  if (guard != kDumpGuard) return;
  // Starts at the layout, so the version word in front of it is not part of the array.
  CStyleByteMapDump(&extBaseCalData_.layout, kExtrinsicDumpBytes,
                    IsWideProject() ? "unsigned char ExtrinsicCalDataWide"
                                    : "unsigned char ExtrinsicCalDataTele");
}

void CNVMParserDualCamera::ShowDistortionRecord(uint64_t guard) {
  auto* distortion = ParserOf<CNVMParserDistCalBase>(Kind::Distortion);
  const uint32_t version = distortionCalData_.version;
  // Such a record fills layout.b, and the code below would read it as layout.a. The revision 2
  // parser prints its own values and dumps its block without asking for the guard.
  if (version == q6isp::kDistortionBlocks && distortion != nullptr) {
    (void)distortion->SpecialFn(0, 0, 0, 1);
    return;
  }
  const bool wide = IsWideProject();
  // Versions other than the two named here fall into the V1 heading.
  const char* heading =
      version == q6isp::kDistortionGeneration3   ? "Z90 V3 - %s Distortion Calibrateion Data:\n"
      : version == q6isp::kDistortionGeneration2 ? "Z90 V2 - %s Distortion Calibrateion Data:\n"
                                                 : "Z90 V1 - %s Distortion Calibrateion Data:\n";
  Print(heading, wide ? "Wide" : "Tele");
  auto& a = distortionCalData_.layout.a;
  // Distance 0 selects the main section; the loop then passes each chart with its real distance.
  ShowDistortionData(&a, 0);
  for (size_t i = 0; i < 5; ++i) ShowDistortionData(&a.chart[i], kChartDistances[i]);
  if (guard != kDumpGuard) return;
  CStyleByteMapDump(&a, kMainDumpBytes,
                    wide ? "unsigned char DistCalDataWide" : "unsigned char DistCalDataTele");
  static constexpr const char* kChartNames[] = {
      "unsigned char Chart400", "unsigned char Chart700", "unsigned char Chart1000",
      "unsigned char Chart1500", "unsigned char Chart2000"};
  // Chart i is dumped under name i, so kChartNames must keep the order of the chart slots.
  for (size_t i = 0; i < 5; ++i) CStyleByteMapDump(&a.chart[i], kChartDumpBytes, kChartNames[i]);
}

// Looks at the block, not the record, to decide whether there is anything to show; without a block
// it prints one line and leaves.
void CNVMParserDualCamera::ShowExtBaseData() {
  if (BlockOf(Kind::Extrinsic) == nullptr) {
    Print("No extrinsic calibration data.\n");
    return;
  }
  Print("Extrinsic calibration data(ver %04x):\n", extBaseCalData_.version.get());
  const auto& p = extBaseCalData_.layout.p;
  // The order of this table is the order of the output.
  const NamedDouble fields[] = {
      {"transX", &p.transX},
      {"transY", &p.transY},
      {"transZ", &p.transZ},
      {"rotX", &p.rotX},
      {"rotY", &p.rotY},
      {"rotZ", &p.rotZ},
      {"disChart400", &p.disChart400},
      {"disChart700", &p.disChart700},
      {"disChart1000", &p.disChart1000},
      {"disChart1500", &p.disChart1500},
      {"disChart2000", &p.disChart2000},
      {"errEuclideanMean", &p.errEuclideanMean},
      {"errParallelMean", &p.errParallelMean},
      {"errPerpendicularMean", &p.errPerpendicularMean},
      {"errEuclideanMax", &p.errEuclideanMax},
      {"errParallelMax", &p.errParallelMax},
      {"errPerpendicularMax", &p.errPerpendicularMax},
      {"wideThermCoefOrder0", &p.wideThermCoefOrder0},
      {"wideThermCoefOrder1", &p.wideThermCoefOrder1},
      {"wideThermCoefOrder2", &p.wideThermCoefOrder2},
      {"wideThermCoefOrder3", &p.wideThermCoefOrder3},
      {"wideThermCoefOrder4", &p.wideThermCoefOrder4},
      {"teleThermCoefOrder0", &p.teleThermCoefOrder0},
      {"teleThermCoefOrder1", &p.teleThermCoefOrder1},
      {"teleThermCoefOrder2", &p.teleThermCoefOrder2},
      {"teleThermCoefOrder3", &p.teleThermCoefOrder3},
      {"teleDEFLdt", &p.teleDEFLdt},
      {"teleTempCorrectedEFL", &p.teleTempCorrectedEFL},
      {"teleTempCorrectedTemp", &p.teleTempCorrectedTemp},
      {"refTemp", &p.refTemp},
      {"wideDEFLdt", &p.wideDEFLdt},
      {"wideTempCorrectedEFL", &p.wideTempCorrectedEFL},
      {"wideTempCorrectedTemp", &p.wideTempCorrectedTemp},
      {"wideAPSEFL", &p.wideAPSEFL},
      {"wideAPSOffset", &p.wideAPSOffset},
      {"teleAPSEFL", &p.teleAPSEFL},
      {"teleAPSOffset", &p.teleAPSOffset},
  };
  for (const NamedDouble& field : fields) {
    // Sixteen decimals keep small coefficients readable, though a value under 1e-16 can still show
    // as zero.
    Print("         %s = %.16f\n", field.name, field.value->get());
  }
}

// distance says what section points to: 0 means a sDistortionCalLayoutA, anything else a
// sDistortionChartC3. The casts below do not check this, so the two arguments must agree.
void CNVMParserDualCamera::ShowDistortionData(void* section, int distance) {
  char prefix[24];
  const char* camera = IsWideProject() ? "wide_" : "tele_";
  if (distance != 0) {
    // The longest prefix from the present distances, "wide_chart2000_", needs 16 bytes with its
    // terminator and fits the 24; snprintf would cut off a longer one.
    std::snprintf(prefix, sizeof(prefix), "%schart%d_", camera, distance);
  } else {
    std::snprintf(prefix, sizeof(prefix), "%s", camera);
  }
  if (distance != 0) {
    const auto& c = *static_cast<const q6isp::sDistortionChartC3*>(section);
    // Of the three estimates only zEstimate[2] is printed, and the chart offsets are left out; the
    // byte dump is the place to look for those.
    const NamedDouble fields[] = {
        {"mag_oc_x", &c.mag_oc_x},
        {"mag_oc_y", &c.mag_oc_y},
        {"focus1_pfl", &c.focus1_pfl},
        {"focus2_pfl", &c.focus2_pfl},
        {"focus3_pfl", &c.focus3_pfl},
        {"focus4_pfl", &c.focus4_pfl},
        {"focus5_pfl", &c.focus5_pfl},
        {"focus3_pfl_zestimate", &c.zEstimate[2]},
        {"focus3_sensor_temp", &c.focus3_sensor_temp},
        {"focus1DAC", &c.focus1DAC},
        {"focus2DAC", &c.focus2DAC},
        {"focus3DAC", &c.focus3DAC},
        {"focus4DAC", &c.focus4DAC},
        {"focus5DAC", &c.focus5DAC},
    };
    for (const NamedDouble& field : fields) {
      Print("         %s%s = %.16f\n", prefix, field.name, field.value->get());
    }
    return;
  }
  const auto& a = *static_cast<const q6isp::sDistortionCalLayoutA*>(section);
  // The posture belongs to the whole record, so it is read from distortionCalData_ and not from
  // section.
  if (Listed(kTelePostureProjects, GetBuildInfoCameraProject())) {
    Print("       %sdual_info_CalibrationPosture = 0x%02x\n", prefix,
          distortionCalData_.calibrationPosture);
  }
  const NamedDouble head[] = {
      {"error_reprojection_mean", &a.error_reprojection_mean},
      {"error_reprojection_max", &a.error_reprojection_max},
      {"efl", &a.efl},
      {"radius", &a.radius},
      {"oc_x", &a.oc_x},
      {"oc_y", &a.oc_y},
      {"dis_oc_x", &a.dis_oc_x},
      {"dis_oc_y", &a.dis_oc_y},
  };
  for (const NamedDouble& field : head) {
    Print("       %s%s = %.16f\n", prefix, field.name, field.value->get());
  }
  // The four even-order polynomials, seven terms each, in the record's order.
  const base::Le<double>* sets[] = {&a.base_approx_inverse_coef_order_2,
                                    &a.dynamic_approx_inverse_coef_order_2,
                                    &a.base_approx_coef_order_2, &a.dynamic_approx_coef_order_2};
  // Must stay in step with sets above: name s labels the polynomial that sets[s] points to.
  const char* setNames[] = {"base_approx_inverse_coef_order_", "dynamic_approx_inverse_coef_order_",
                            "base_approx_coef_order_", "dynamic_approx_coef_order_"};
  for (size_t s = 0; s < 4; ++s) {
    for (int term = 0; term < 7; ++term) {
      // Term 0 is order 2 and term 6 is order 14, hence 2 + 2 * term. sets[s] points at the first
      // coefficient, so the index relies on the seven fields being adjacent in the record.
      Print("       %s%s%d = %.16f\n", prefix, setNames[s], 2 + 2 * term, sets[s][term].get());
    }
  }
  // Printed after the polynomials, so the output does not follow the order in which the revision 1
  // parser fills the fields.
  const NamedDouble tail[] = {
      {"aps_model_linear_m", &a.aps_model_linear_m},
      {"aps_model_linear_b", &a.aps_model_linear_b},
      {"apsOpticalOffset", &a.apsOpticalOffset},
      {"lensTempEFLTempCo_um_degC", &a.lensTempEFLTempCo_um_degC},
      {"lensTempEFLTempCo_mA_ohm", &a.lensTempEFLTempCo_mA_ohm},
      {"lensTempEFLTempCo_um_ohm", &a.lensTempEFLTempCo_um_ohm},
      {"lensTempT1EFLmm", &a.lensTempT1EFLmm},
      {"lensTempT1Bz_mA", &a.lensTempT1Bz_mA},
      {"lensTempT1AFRESohm", &a.lensTempT1AFRESohm},
      {"lensTempT1ze_um", &a.lensTempT1ze_um},
      {"lensTempT1degC", &a.lensTempT1degC},
      {"lensTempChangeEFLmm", &a.lensTempChangeEFLmm},
      {"lensTempChangeBz_mA", &a.lensTempChangeBz_mA},
      {"lensTempChangeAFRESohm", &a.lensTempChangeAFRESohm},
      {"lensTempChangeze_um", &a.lensTempChangeze_um},
      {"lensTempChangedegC", &a.lensTempChangedegC},
      {"pixSize_um", &a.pixSize_um},
  };
  for (const NamedDouble& field : tail) {
    Print("       %s%s = %.16f\n", prefix, field.name, field.value->get());
  }
}

// Reads the header without a test, so pHeadr_V1 must be set; Info() checks it first. Returns the
// sum of what the prints returned.
int CNVMParserDualCamera::InfoOffsets() const {
  const uint8_t* h = pHeadr_V1;
  int printed = Print("  NVM offsets\n");
  // entry is the byte position in the header of a 16-bit offset. Two labels may share one entry,
  // as 24 does for both APS lines.
  const struct {
    const char* format;
    size_t entry;
  } entries[] = {
      {"  BuildInfo           %04x\n", 6},  {"  ColorAFCal          %04x\n", 8},
      {"  ColorCalSpec        %04x\n", 10}, {"  ColorShading        %04x\n", 12},
      {"  DefectMap           %04x\n", 16}, {"  FPCGainTable        %04x\n", 18},
      {"  FPCXTalkMap         %04x\n", 20}, {"  TilvarCal           %04x\n", 22},
      {"  APSWideCal          %04x\n", 24}, {"  APSTeleCal          %04x\n", 24},
      {"  DualHeader          %04x\n", 26}, {"  FPDC                %04x\n", 28},
  };
  for (const auto& line : entries) printed += Print(line.format, U16At(h, line.entry));
  const uint8_t* dual = pDualHeader;
  // Without a dual header the lines print ffffffff. A stored offset has 16 bits and cannot exceed
  // ffff, so the two cases stay distinct.
  auto fromDual = [dual](size_t entry) -> uint32_t {
    return dual != nullptr ? U16At(dual, entry) : 0xFFFFFFFFu;
  };
  printed += Print("  DualBuildInfo       %04x\n", fromDual(2));
  printed += Print("  DualOvrdColor       %04x\n", fromDual(8));
  printed += Print("  TilvarReCal         %04x\n", fromDual(10));
  printed += Print("  Distortion          %04x\n", fromDual(14));
  printed += Print("  Extrinsic           %04x\n", fromDual(12));
  printed += Print("  Override            %04x\n", fromDual(8));
  return printed;
}

// Prints the base class part, the offsets, each parser's own lines and then the plain pointers.
// The sum returned leaves out the pHeadr_V1 line, which goes straight to CLogger.
int CNVMParserDualCamera::Info() const {
  int printed = CNVMParserBase::Info();
  printed += Print("\n") + Print("CNVMParserDualCamera\n") + Print("\n");
  CLogger::Print("pHeadr_V1 = %p \n", static_cast<const void*>(pHeadr_V1));
  if (pHeadr_V1 != nullptr) printed += InfoOffsets();
  printed += Print("\n") + Print("  NVM pointer         addresses / Revision\n");
  // Fixes the print order, independent of the Kind values. pNVMParserAPSComCal2 is a member
  // outside parsers_, so it has to be named here to be shown.
  const CObject* parsers[] = {parsers_[static_cast<size_t>(Kind::BuildInfo)],
                              parsers_[static_cast<size_t>(Kind::ColorAFCal)],
                              parsers_[static_cast<size_t>(Kind::ColorShading)],
                              parsers_[static_cast<size_t>(Kind::APSCal)],
                              pNVMParserAPSComCal2,
                              parsers_[static_cast<size_t>(Kind::TilvarCal)],
                              parsers_[static_cast<size_t>(Kind::DualBuildInfo)],
                              parsers_[static_cast<size_t>(Kind::TilvarReCal)],
                              parsers_[static_cast<size_t>(Kind::Distortion)],
                              parsers_[static_cast<size_t>(Kind::Extrinsic)],
                              parsers_[static_cast<size_t>(Kind::OverrideCal)],
                              parsers_[static_cast<size_t>(Kind::FPDC)]};
  for (const CObject* parser : parsers) {
    // A slot without a parser is null and is skipped, so that block has no line in this part of
    // the output.
    if (parser != nullptr) printed += parser->Info();
  }
  printed +=
      Print("\n") + Print("  pFPCGainTable       %p\n", static_cast<const void*>(pFPCGainTable));
  printed +=
      Print("\n") + Print("  pFPCXTalkMap        %p\n", static_cast<const void*>(pFPCXTalkMap));
  // The revision is the first byte of the dual header, or -1 when there is none.
  printed +=
      Print("\n") + Print("  pDualHeader         %p / %3d\n", static_cast<const void*>(pDualHeader),
                          pDualHeader != nullptr ? pDualHeader[0] : -1);
  printed += Print("\n") + Print("\n");
  return printed;
}
