// Distortion blocks: the lens model that fills the distortion record (layout A under header
// revision 1, layout B under revision 2) and the focus-actuator values derived from it.
#include <bit>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "vrn/os/environment.h"

using nvm_block::F16At;
using nvm_block::F24At;
using nvm_block::F32At;
using nvm_block::S16At;
using nvm_block::U16At;
using nvm_block::U32At;

namespace {
constexpr char kLogSource[] = "CNVMParserDistCal";
// Compared with Board(); on this platform projects 44 and 40 get other output sizes.
constexpr uint32_t kMeasuringBoard = 196;

/// Five f32 terms, then three doubles stored as they are.
void Coefficients(const uint8_t* block, size_t at, size_t singles, base::Le<double>* out,
                  size_t count) {
  // A set takes 4 * singles + 8 * (count - singles) bytes. With 4 of 7 that is 16 + 24 = 40, with
  // 5 of 8 it is 20 + 24 = 44, which is the spacing of the callers' offsets.
  for (size_t i = 0; i < count; ++i) {
    if (i < singles) {
      out[i] = F32At(block, at + 4 * i);
    } else {
      double value;
      // Copied bytewise because the doubles sit at odd places in the block: the set at 25 has its
      // first double at 41, where a direct load would be misaligned.
      std::memcpy(&value, block + at + 4 * singles + 8 * (i - singles), sizeof value);
      out[i] = value;
    }
  }
}

// Without an environment the answer is 0, which simply counts as not being the measuring board.
uint32_t Board() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

// Shared by the Create functions that log one version. The version is read from the first byte, so
// block must not be null.
template <typename Parser>
CObject* CreateLogged(const char* className, const char* name, CObject* parent, const void* block) {
  CLogger::Print("%s pDistCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return new Parser(name, parent, block);
}

// Filled by position in braces below, so the member order matters: {640, 480, 360} means 480 lines
// for 4:3 and 360 for 16:9.
struct OutputSize {
  uint16_t width, height4x3, height16x9;
};
void SetSlot(q6isp::sDistortionCalData* rec, size_t slot, OutputSize size) {
  rec->outputWidth[slot] = size.width;
  rec->outputHeight4x3[slot] = size.height4x3;
  rec->outputHeight16x9[slot] = size.height16x9;
}
}  // namespace

// Header revision 1.
CNVMParserDistCalV5::CNVMParserDistCalV5(const char* name, CObject* parent, const void* block)
    : CNVMParserDistCalBase(name, parent, block) {}

CObject* CNVMParserDistCalV5::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserDistCalV5>("CNVMParserDistCalV5", name, parent, block);
}

// A missing block is logged and leaves rec untouched; the return value is 0 in that case as well,
// so it does not tell the two apart.
uint32_t CNVMParserDistCalV5::ParseDistCalData(q6isp::sDistortionCalData* rec) {
  const uint8_t* b = pNVM;
  if (b == nullptr) {
    VRN_ERROR("Distortion Calibration Data parse failed.\n");
    return 0;
  }
  // The version tells readers which member of rec->layout is filled; this value goes with
  // layout.a.
  rec->version = q6isp::kDistortionGeneration3;
  auto& a = rec->layout.a;
  a.error_reprojection_mean = F16At(b, 2);
  a.error_reprojection_max = F16At(b, 4);
  a.efl = F32At(b, 6);
  a.radius = F24At(b, 10);
  a.dis_oc_x = F24At(b, 13);
  a.dis_oc_y = F24At(b, 16);
  a.oc_x = F24At(b, 19);
  a.oc_y = F24At(b, 22);
  // The seven terms are written through a pointer to the first one, so the record must keep the
  // order-2 to order-14 fields adjacent and in rising order. The same holds for the next three
  // calls.
  Coefficients(b, 25, 4, &a.base_approx_coef_order_2, 7);
  Coefficients(b, 65, 4, &a.dynamic_approx_coef_order_2, 7);
  Coefficients(b, 105, 4, &a.base_approx_inverse_coef_order_2, 7);
  Coefficients(b, 145, 4, &a.dynamic_approx_inverse_coef_order_2, 7);
  // Offsets jump from 185 to 393 because the bytes between hold the per-chart tables that
  // ParseDistChartData reads.
  a.aps_model_linear_m = F32At(b, 393);
  a.aps_model_linear_b = F32At(b, 397);
  a.apsOpticalOffset = F32At(b, 401);
  a.lensTempEFLTempCo_um_degC = F24At(b, 405);
  a.lensTempEFLTempCo_mA_ohm = F24At(b, 408);
  a.lensTempEFLTempCo_um_ohm = F24At(b, 411);
  a.lensTempT1EFLmm = F32At(b, 414);
  a.lensTempT1Bz_mA = F16At(b, 418);
  a.lensTempT1AFRESohm = F16At(b, 420);
  a.lensTempT1ze_um = F24At(b, 422);
  a.lensTempT1degC = F16At(b, 425);
  a.lensTempChangeEFLmm = F32At(b, 427);
  a.lensTempChangeBz_mA = F16At(b, 431);
  a.lensTempChangeAFRESohm = F16At(b, 433);
  a.lensTempChangeze_um = F24At(b, 435);
  a.lensTempChangedegC = F16At(b, 438);
  a.pixSize_um = F16At(b, 440);
  // The block's fourth chart (2,000 mm) is the record's fifth; the 1,500-mm slot stays.
  constexpr int kRecordChart[] = {0, 1, 2, 4};
  // c is the chart's place in the block, kRecordChart[c] its place in the record: block chart 3
  // lands in record chart 4, and record chart 3 is not written.
  for (int c = 0; c < 4; ++c) (void)ParseDistChartData(&a.chart[kRecordChart[c]], c);
  // Must follow the loop above, which fills chart[2] from the block.
  rec->calTemperature = a.chart[2].focus3_sensor_temp.get();
  // Micrometres to nanometres: 1.0 becomes 1000.
  rec->pixelSize_nm = a.pixSize_um.get() * 1000;
  return 0;
}

// c is the block's chart index and must be 0 to 3. The block groups values by kind, not by chart,
// so each offset is a table start plus c times a stride. For c = 3 the centre is at 203, the focal
// lengths start at 269 and the DAC codes at 319.
uint32_t CNVMParserDistCalV5::ParseDistChartData(q6isp::sDistortionChartC3* chart, int c) {
  const uint8_t* b = pNVM;
  if (b == nullptr) {
    VRN_ERROR("Distortion Calibration Data not available.\n");
    return 1;
  }
  const size_t k = static_cast<size_t>(c);
  chart->mag_oc_x = F24At(b, 185 + 6 * k);
  chart->mag_oc_y = F24At(b, 188 + 6 * k);
  // The record has separately named fields for the five focus positions; these tables let one loop
  // fill them by index.
  base::Le<double>* pfl[] = {&chart->focus1_pfl, &chart->focus2_pfl, &chart->focus3_pfl,
                             &chart->focus4_pfl, &chart->focus5_pfl};
  base::Le<double>* dac[] = {&chart->focus1DAC, &chart->focus2DAC, &chart->focus3DAC,
                             &chart->focus4DAC, &chart->focus5DAC};
  for (size_t i = 0; i < 5; ++i) {
    *pfl[i] = F32At(b, 209 + 20 * k + 4 * i);
    *dac[i] = S16At(b, 289 + 10 * k + 2 * i);
  }
  // Three tables of four f16 values follow one another, eight bytes apart, so one chart's
  // estimates are not adjacent in the block.
  chart->zEstimate[0] = F16At(b, 345 + 2 * k);
  chart->zEstimate[1] = F16At(b, 353 + 2 * k);
  chart->zEstimate[2] = F16At(b, 361 + 2 * k);
  chart->focus3_sensor_temp = F16At(b, 369 + 2 * k);
  chart->chartOffset[0] = S16At(b, 377 + 4 * k);
  chart->chartOffset[1] = S16At(b, 379 + 4 * k);
  return 0;
}

// Reads cameraProject and projectVersion from aps, so the caller must have set both before the
// call.
uint32_t CNVMParserDistCalV5::GetAPSCalData(q6isp::sApsCalData* aps) {
  const uint8_t* b = pNVM;
  if (b == nullptr) {
    VRN_ERROR("Distortion Calibration Data not available.\n");
    return 1;
  }
  // These two are the bit patterns of the f32 values that ParseDistCalData stores as
  // aps_model_linear_m and aps_model_linear_b; no conversion takes place.
  aps->distCalSerial0 = U32At(b, 393);
  aps->distCalSerial1 = U32At(b, 397);
  // This one project and version gets fixed bit patterns in place of the block's. The test has to
  // come after the reads above, or they would overwrite the constants.
  if (aps->cameraProject == 35 && aps->projectVersion == 27) {
    aps->distCalSerial0 = 0x3AB7BB3Cu;  // 0.0014017592
    aps->distCalSerial1 = 0x40847208u;  // 4.1389198
  }
  // Other projects leave centreCodeExt as the caller had it.
  if (aps->cameraProject == 25 && aps->projectVersion == 14) aps->centreCodeExt = F24At(b, 405);
  // Scales the focal length by 2^16 into a fixed-point integer: 4.0 gives 262144.
  aps->chartMagnification = base::SaturateCast<int32_t>(static_cast<double>(F32At(b, 6)) * 65536);
  aps->chartFocus3 = F16At(b, 349);
  // These are the zEstimate[0] offsets of the block's four charts, spread over five entries: the
  // third chart (349) fills entries 2 and 3.
  constexpr size_t kFocus[] = {345, 347, 349, 349, 351};
  // The focus3 DAC code of each chart, 289 + 10 * k + 4, with the third chart again used twice so
  // that focus and DAC entries stay paired.
  constexpr size_t kDac[] = {293, 303, 313, 313, 323};
  for (size_t i = 0; i < 5; ++i) {
    aps->chartFocus[i] = F16At(b, kFocus[i]);
    aps->chartDac[i] = S16At(b, kDac[i]);
  }
  // Receives the bits of the f32 at 401, which the distortion record calls apsOpticalOffset; a
  // reader has to reinterpret them as float.
  aps->chartCount = U32At(b, 401);
  return 0;
}

int CNVMParserDistCalV5::Info() const {
  return InfoPrint("\n") + InfoPrint("  pDistCal            %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Header revision 2.
CNVMParserDistCal_H2::CNVMParserDistCal_H2(const char* name, CObject* parent, const void* block,
                                           uint8_t version)
    : CNVMParserDistCalBase(name, parent, block), layoutVersion_(version) {}

namespace {
// The layouts for which project 53 has output sizes and a default pixel size.
bool SizedLayout(uint8_t version) { return version == 4 || version == 9 || version == 10; }

/// The pixel size a project's sensor has when the block leaves it 0; false when none.
bool DefaultPixelSize(uint32_t project, uint8_t version, double* size) {
  // The float constants are widened, not rewritten as doubles: 1.4f becomes about 1.39999998, so
  // the nanometre figure computed from it is slightly below 1400.
  if (project == 44) {
    *size = static_cast<double>(1.4f);
  } else if (project == 54 || project == 40) {
    *size = 1.0;
  } else if (project == 53 && SizedLayout(version)) {
    *size = static_cast<double>(0.9f);
  } else {
    // size is left as it was; callers test the result before using it.
    return false;
  }
  return true;
}
}  // namespace

// Works in three steps: output sizes by project, the lens model from the block, then the pixel
// size with its fallbacks. Values that neither the block nor the project supplies keep what rec
// held on entry.
uint32_t CNVMParserDistCal_H2::ParseDistCalData(q6isp::sDistortionCalData* rec) {
  const uint8_t* b = pNVM;
  if (b == nullptr) {
    VRN_ERROR("Distortion Calibration Data parse failed.\n");
    return 0;
  }
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  const bool measuringBoard = Board() == kMeasuringBoard;
  if (project == 44) {
    if (measuringBoard) {
      SetSlot(rec, 0, {640, 512, 400});
      SetSlot(rec, 1, {640, 512, 400});
    } else {
      SetSlot(rec, 0, {672, 480, 360});
      SetSlot(rec, 1, {1152, 864, 648});
    }
  } else if (project == 54) {
    SetSlot(rec, 0, {640, 480, 360});
    SetSlot(rec, 1, {640, 480, 360});
  } else if (project == 40) {
    const OutputSize size = measuringBoard ? OutputSize{640, 512, 400} : OutputSize{1224, 936, 720};
    SetSlot(rec, 0, size);
    SetSlot(rec, 1, size);
  } else if (project == 53 && SizedLayout(layoutVersion_)) {
    SetSlot(rec, 0, {1224, 936, 720});
    SetSlot(rec, 1, {1224, 936, 720});
  } else {
    // An unknown project is logged and parsing goes on; its output slots keep their earlier
    // contents while the lens model is still read.
    VRN_ERROR("%s: Unsupport project 0x%02x", "ParseDistCalData", project);
  }
  // Marks layout.b as the filled member. The dump code uses this value to hand printing over to
  // this parser.
  rec->version = q6isp::kDistortionBlocks;
  auto& l = rec->layout.b;
  l.efl = F32At(b, 11);
  l.radius = F24At(b, 15);
  l.dis_oc_x = F24At(b, 18);
  l.dis_oc_y = F24At(b, 21);
  l.oc_x = F24At(b, 24);
  l.oc_y = F24At(b, 27);
  // Model 1 has its X axis flipped, so both centres change sign in X and keep Y: 0.02 becomes
  // -0.02. The sign is applied to values just read from the block, so parsing twice does not flip
  // them back.
  if (modelNumber == 1) {
    l.oc_x = -l.oc_x.get();
    l.dis_oc_x = -l.dis_oc_x.get();
  }
  // Four sets of 44 bytes each, at 30, 74, 118 and 162, end at 206, where the order bytes begin.
  Coefficients(b, 30, 5, l.baseCoef, 8);
  Coefficients(b, 74, 5, l.dynCoef, 8);
  Coefficients(b, 118, 5, l.baseInverseCoef, 8);
  Coefficients(b, 162, 5, l.dynInverseCoef, 8);
  std::memcpy(l.basePolynomialOrder, b + 206, 8);
  std::memcpy(l.dynPolynomialOrder, b + 214, 8);
  for (size_t i = 0; i < 8; ++i) l.focusTable[i] = F16At(b, 222 + 2 * i);
  l.aps_model_linear_m = F32At(b, 238);
  l.aps_model_linear_b = F32At(b, 242);
  l.apsOpticalOffset = F32At(b, 246);
  l.focusPFLChartMin = F32At(b, 250);
  l.focusPFLChartMax = F32At(b, 254);
  // Entry 6 of the focus table, at byte 234, serves as the calibration temperature.
  rec->calTemperature = l.focusTable[6].get();

  // The pixel size moved between layouts: 275 in layouts 4, 9 and 10, 437 in the others.
  const size_t pixelAt =
      layoutVersion_ == 4 || layoutVersion_ == 9 || layoutVersion_ == 10 ? 275 : 437;
  double size = 0;
  // The raw 16 bits are tested, and 0 means the block stores no size. Then the project's default
  // is used, and with no default either, pixelSize stays as rec had it.
  if (U16At(b, pixelAt) != 0) {
    l.pixelSize = F16At(b, pixelAt);
  } else if (DefaultPixelSize(project, layoutVersion_, &size)) {
    l.pixelSize = size;
  }
  rec->pixelSize_nm = l.pixelSize.get() * 1000;
  l.pixelScale = project == 40 ? 0.5 : 1.0;
  // Layouts 9 and 10 have a second size at 271 that overrides the first. With 1.0 at 275 and 1.25
  // at 271 the record ends at 1.25 and 1250 nm. If 271 is 0 and the project has no default, the
  // 1.0 stays.
  if (layoutVersion_ == 9 || layoutVersion_ == 10) {
    if (U16At(b, 271) != 0) {
      l.pixelSize = F16At(b, 271);
    } else if (DefaultPixelSize(project, layoutVersion_, &size)) {
      l.pixelSize = size;
    }
    rec->pixelSize_nm = l.pixelSize.get() * 1000;
    // Replaces the project-based 0.5 or 1.0 set above, so this must come last.
    l.pixelScale = F16At(b, 281);
  }
  return 0;
}

// Reports success without touching the chart; ParseDistCalData of this class fills layout.b and
// does not use this method.
uint32_t CNVMParserDistCal_H2::ParseDistChartData(q6isp::sDistortionChartC3*, int) { return 0; }

// Like the revision 1 method, passes f32 values on as raw words, but chartDac is not written here.
// For a few modules it also computes the optical offset when the block has none.
uint32_t CNVMParserDistCal_H2::GetAPSCalData(q6isp::sApsCalData* aps) {
  const uint8_t* b = pNVM;
  if (b == nullptr) {
    VRN_ERROR("Distortion Calibration Data not available.\n");
    return 1;
  }
  const float efl = F32At(b, 11);
  aps->distCalSerial0 = U32At(b, 238);
  aps->distCalSerial1 = U32At(b, 242);
  aps->chartMagnification = base::SaturateCast<int32_t>(static_cast<double>(efl) * 65536);
  aps->chartFocus3 = F16At(b, 226);
  // The first four focus table entries, with 226 used twice to fill five places.
  constexpr size_t kFocus[] = {222, 224, 226, 226, 228};
  for (size_t i = 0; i < 5; ++i) aps->chartFocus[i] = F16At(b, kFocus[i]);
  // Layout 3 hands out two extra fields; other layouts leave distWordC and distValueC as they
  // were.
  if (layoutVersion_ == 3) {
    aps->distWordC = U16At(b, 433);
    aps->distValueC = F16At(b, 435);
  }
  aps->chartCount = U32At(b, 246);
  // All bits zero means that no optical offset is stored. Any other pattern is used as it stands
  // and ends the work here.
  if (aps->chartCount != 0) return 0;
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  // The computed offset applies to build 80 of projects 44 and 54; other modules keep 0.
  if ((project != 44 && project != 54) || directory->GetBuildInfoCameraBuild() != 80) return 0;
  // The optical offset of a module that stores none: its focal length against the charts'.
  const float r = 1 / efl;
  // Two float reciprocals bring back efl up to rounding. Replacing f with efl could change the
  // last bits of the result.
  const float f = 1 / r;
  float focus[5];
  // Brings the chart values to the unit of efl, from which they are subtracted below.
  for (size_t i = 0; i < 5; ++i) focus[i] = aps->chartFocus[i].get() / 1000;
  // The nearest chart is measured against a lengthened focal distance: for efl = 4.0, 1 / (0.25 -
  // 0.008189) is about 4.1355.
  const double g = 1 / (static_cast<double>(r) + -0.008189136291795305);
  const float nearest = static_cast<float>(g - focus[0]);
  float offset;
  // A non-zero word at 228 means the fourth chart is present. Its mean takes charts 0, 1, 2 and 4
  // and skips focus[3], which repeats focus[2]. With efl = 4.0 and charts at 3900 this gives about
  // 0.134, while the three-chart mean below, which does not use the lengthened distance, gives
  // 0.1.
  if (U16At(b, 228) != 0) {
    offset = (((f - focus[2]) + ((f - focus[1]) + nearest)) + (f - focus[4])) * 0.25f;
  } else {
    offset = (((f - focus[0]) + (f - focus[1])) + (f - focus[2])) / 3;
  }
  // Stored as float bits, the same form as the word read from 246, so readers need not know which
  // of the two they got.
  aps->chartCount = std::bit_cast<uint32_t>(offset);
  return 0;
}

int CNVMParserDistCal_H2::Info() const {
  return InfoPrint("\n") + InfoPrint("  pDistCal            %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Returns 0 whether or not anything was printed. The dual-camera dump calls it with 0, 0, 0, 1.
uint64_t CNVMParserDistCal_H2::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  if (CalibrationPrintAsked(function, a, b, c)) PrintCalibration();
  return 0;
}

// Parses the block again into a zeroed record of its own, so printing does not disturb the record
// that others use, and fields the parse leaves out show as 0.
void CNVMParserDistCal_H2::PrintCalibration() {
  auto* rec = new q6isp::sDistortionCalData{};
  (void)ParseDistCalData(rec);
  const auto& l = rec->layout.b;
  // Layouts 4, 6, 9 and 10 print coefficients with %f, six decimals; the others with fifteen.
  const bool plain =
      layoutVersion_ == 4 || layoutVersion_ == 6 || layoutVersion_ == 9 || layoutVersion_ == 10;
  // Both format strings must take the index first and then the double, since either may be chosen.
  auto terms = [&](const char* precise, const char* shorter, const base::Le<double>* values) {
    for (unsigned i = 0; i < 8; ++i) InfoPrint(plain ? shorter : precise, i, values[i].get());
  };
  auto orders = [&](const char* format, const uint8_t* values) {
    for (unsigned i = 0; i < 8; ++i) InfoPrint(format, i, unsigned{values[i]});
  };
  terms("  baseCoef[%u] %.15lf\n", "  baseCoef[%u] %f\n", l.baseCoef);
  terms("  baseInverseCoef[%u] %.15lf\n", "  baseInverseCoef[%u] %f\n", l.baseInverseCoef);
  orders("  basePolynomialOrder[%u] %u\n", l.basePolynomialOrder);
  terms("  dynCoef[%u] %.15lf\n", "  dynCoef[%u] %f\n", l.dynCoef);
  terms("  dynInverseCoef[%u] %.15lf\n", "  dynInverseCoef[%u] %f\n", l.dynInverseCoef);
  orders("  dynPolynomialOrder[%u] %u\n", l.dynPolynomialOrder);
  InfoPrint("  Optical Center: X %f, Y %f, model number %u (1 for OC_X flipped)\n", l.oc_x.get(),
            l.oc_y.get(), unsigned{modelNumber});
  InfoPrint("  focuslPFLChart: Min %f Max %f\n", l.focusPFLChartMin.get(),
            l.focusPFLChartMax.get());
  InfoPrint("  pixelSize:      %f um\n", l.pixelSize.get());
  if (layoutVersion_ <= 3) InfoPrint("  radius:      %f mm\n", l.radius.get());
  // Bytes to dump by layout. For layouts 1 to 3, 439 ends right behind the pixel size at 437; for
  // 4, 9 and 10, 288 takes in the fields up to the scale at 281.
  const int length = layoutVersion_ <= 3 ? 439 : layoutVersion_ == 6 ? 447 : 288;
  char name[40];
  std::snprintf(name, sizeof name, "unsigned char RCAM_DISTORTION_H2V%u", unsigned{layoutVersion_});
  Directory()->CStyleByteMapDump(pNVM, length, name);
  // l refers into rec, so this must stay behind the last print that uses it.
  delete rec;
}

namespace {
// older is the layout this class builds on; it goes into the log text and has no effect on
// parsing.
void LogExtends(const char* className, const void* block, unsigned older) {
  CLogger::Print("%s pDistCal = %p version = 0x%x, NOTE extends on version 0x%x\n", className,
                 block, static_cast<const uint8_t*>(block)[0], older);
}
}  // namespace

// The three-argument constructor supplies the class's own version; the four-argument one lets a
// derived class pass its version up instead, so that layoutVersion_ names the most derived layout.
#define NVM_DIST_CAL_H2_BASE(Class, version)                                         \
  Class::Class(const char* name, CObject* parent, const void* block)                 \
      : Class(name, parent, block, version) {}                                       \
  Class::Class(const char* name, CObject* parent, const void* block, uint8_t layout) \
      : CNVMParserDistCal_H2(name, parent, block, layout) {}                         \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {     \
    return CreateLogged<Class>(#Class, name, parent, block);                         \
  }
// As above, but built on another layout class. Creating a V10 sends 10 through V9 and V4 into
// CNVMParserDistCal_H2, so V9's own 9 is not applied.
#define NVM_DIST_CAL_H2_EXTENDED(Class, Base, version, older)                        \
  Class::Class(const char* name, CObject* parent, const void* block)                 \
      : Class(name, parent, block, version) {}                                       \
  Class::Class(const char* name, CObject* parent, const void* block, uint8_t layout) \
      : Base(name, parent, block, layout) {}                                         \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {     \
    LogExtends(#Class, block, older);                                                \
    return new Class(name, parent, block);                                           \
  }
// The numbers given here are what the base class compares with layoutVersion_. A new layout also
// needs a place in SizedLayout, the pixel size offsets, and the format and length choices of
// PrintCalibration.
NVM_DIST_CAL_H2_BASE(CNVMParserDistCal_H2V1, 1)
NVM_DIST_CAL_H2_EXTENDED(CNVMParserDistCal_H2V2, CNVMParserDistCal_H2V1, 2, 1)
NVM_DIST_CAL_H2_EXTENDED(CNVMParserDistCal_H2V3, CNVMParserDistCal_H2V2, 3, 2)
NVM_DIST_CAL_H2_BASE(CNVMParserDistCal_H2V4, 4)
NVM_DIST_CAL_H2_BASE(CNVMParserDistCal_H2V6, 6)
NVM_DIST_CAL_H2_EXTENDED(CNVMParserDistCal_H2V9, CNVMParserDistCal_H2V4, 9, 4)
NVM_DIST_CAL_H2_EXTENDED(CNVMParserDistCal_H2V10, CNVMParserDistCal_H2V9, 10, 9)
#undef NVM_DIST_CAL_H2_BASE
#undef NVM_DIST_CAL_H2_EXTENDED
