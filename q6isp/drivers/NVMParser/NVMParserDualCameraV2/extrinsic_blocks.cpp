// Extrinsic blocks: how the cameras of a module sit relative to each other. The header-revision-1
// block fills layout P of the record; the later ones fill the camera pairs of layout M, converted
// into the record's frame by the block's model number.
#include <cstdio>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

using nvm_block::F16At;
using nvm_block::F24At;
using nvm_block::F32At;
using nvm_block::U24BeAt;
using nvm_block::U32BeAt;

namespace {
// Tag for the log lines of this file.
constexpr char kLogSource[] = "CNVMParserExtCal";

// Builds the parser, then logs byte 0 of the block as its version. The byte is read with no null
// check, so the block must be present by the time Create is called.
template <typename Parser>
CObject* CreateExtCal(const char* className, const char* name, CObject* parent, const void* block) {
  auto* parser = new Parser(name, parent, block);
  CLogger::Print("%s pExtCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return parser;
}

// The two project lists share no number. A project in neither gets no temperature or slope from
// GetAPSCalData, only the chart distances.
bool IsWideProject(uint32_t project) {
  for (uint32_t wide : {13u, 23u, 25u, 35u, 44u, 49u, 57u, 88u}) {
    if (project == wide) return true;
  }
  return false;
}
bool IsTeleProject(uint32_t project) {
  for (uint32_t tele : {14u, 24u, 26u, 36u, 54u, 60u, 63u}) {
    if (project == tele) return true;
  }
  return false;
}
}  // namespace

CObject* CNVMParserExtCalV2::Create(const char* name, CObject* parent, const void* block) {
  return CreateExtCal<CNVMParserExtCalV2>("CNVMParserExtCalV2", name, parent, block);
}

// The fields lie back to back from byte 2 to byte 79: 24-bit values take 3 bytes, 16-bit values 2
// and 32-bit values 4. For example disChart2000 fills 29 to 31 and errEuclideanMean starts at 32,
// so moving one offset shifts all that follow.
uint32_t CNVMParserExtCalV2::ParseExtBaseCalData(q6isp::sExtBaseCalData* data) {
  // The tag tells readers that layout.p is the part filled; ParsePairs sets a different tag for
  // layout.m.
  data->version = q6isp::kExtBaseWhole3;
  auto& p = data->layout.p;
  p.transX = F24At(pNVM, 2);
  p.transY = F24At(pNVM, 5);
  p.transZ = F24At(pNVM, 8);
  p.rotX = F24At(pNVM, 11);
  p.rotY = F24At(pNVM, 14);
  p.rotZ = F24At(pNVM, 17);
  p.disChart400 = F24At(pNVM, 20);
  p.disChart700 = F24At(pNVM, 23);
  p.disChart1000 = F24At(pNVM, 26);
  p.disChart2000 = F24At(pNVM, 29);
  p.errEuclideanMean = F16At(pNVM, 32);
  p.errParallelMean = F16At(pNVM, 34);
  p.errPerpendicularMean = F16At(pNVM, 36);
  p.errEuclideanMax = F16At(pNVM, 38);
  p.errParallelMax = F16At(pNVM, 40);
  p.errPerpendicularMax = F16At(pNVM, 42);
  p.wideDEFLdt = F24At(pNVM, 44);
  p.teleDEFLdt = F24At(pNVM, 47);
  p.wideTempCorrectedEFL = F32At(pNVM, 50);
  p.wideTempCorrectedTemp = F16At(pNVM, 54);
  p.teleTempCorrectedEFL = F32At(pNVM, 56);
  p.teleTempCorrectedTemp = F16At(pNVM, 60);
  p.refTemp = F16At(pNVM, 62);
  p.wideAPSEFL = F32At(pNVM, 64);
  p.teleAPSEFL = F32At(pNVM, 68);
  p.wideAPSOffset = F32At(pNVM, 72);
  p.teleAPSOffset = F32At(pNVM, 76);
  // Module batches written with a wrong wide-camera temperature term.
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  const uint32_t version = directory->GetBuildInfoProjectVersion();
  // The overrides come after the raw reads, so they replace what the block holds. They change only
  // the record; the block itself keeps its bytes.
  if (project == 35 && version == 27) {
    p.wideTempCorrectedTemp = 0.0;
  } else if (project == 35 && version == 25 && directory->GetBuildInfoCameraBuild() == 48) {
    // Only lens codes 1 and 2 have a replacement slope; any other lens keeps the value read from
    // the block.
    const uint32_t lens = directory->GetBuildInfoLens();
    // The constant is rounded to float first and then widened, so the record holds the float
    // nearest to 0.0008, which is not the same number as the double 0.0008.
    if (lens == 1) p.wideDEFLdt = static_cast<double>(0.0008f);
    if (lens == 2) p.wideDEFLdt = static_cast<double>(0.0009f);
  }
  return 0;
}

// The focus record takes the measured chart distances, and the calibration temperature (with its
// copy) and focal-length slope of the camera the project names, in the places that the later
// extrinsic blocks and the whole-layout parsers fill too.
uint32_t CNVMParserExtCalV2::GetAPSCalData(q6isp::sApsCalData* aps) {
  // With no block the focus record stays as the caller left it, and the result is the same 0 as
  // after a full parse.
  if (pNVM == nullptr) return 0;
  // Goes through the full parse instead of reading offsets directly, so the batch overrides made
  // there reach the focus record too.
  q6isp::sExtBaseCalData record{};
  (void)ParseExtBaseCalData(&record);
  const auto& p = record.layout.p;
  const base::Le<double>* charts[] = {&p.disChart400, &p.disChart700, &p.disChart1000,
                                      &p.disChart2000};
  // Chart distances are written for every project, before the wide or tele choice.
  for (size_t i = 0; i < 4; ++i) aps->chartDistance[i] = static_cast<float>(charts[i]->get());
  auto temperature = [aps](const base::Le<double>& value) {
    aps->centreCode = static_cast<float>(value.get());
    aps->centreCodeFx = static_cast<float>(value.get());
  };
  // Scaled by 1000 in double and then narrowed: a slope of 0.0008 is stored as about 0.8.
  auto slope = [aps](const base::Le<double>& dEFLdt) {
    aps->centreCodeExt = static_cast<float>(dEFLdt.get() * 1000);
  };
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  // Must be tested before IsWideProject, whose list also holds 35. The parse has set this batch's
  // wide temperature to 0, and skipping temperature() keeps that 0 out of centreCode and
  // centreCodeFx, which stay as the caller had them.
  if (project == 35 && directory->GetBuildInfoProjectVersion() == 27) {
    slope(p.wideDEFLdt);
  } else if (IsWideProject(project)) {
    temperature(p.wideTempCorrectedTemp);
    slope(p.wideDEFLdt);
  } else if (IsTeleProject(project)) {
    temperature(p.teleTempCorrectedTemp);
    slope(p.teleDEFLdt);
  }
  return 0;
}

// Prints -1 as the version when there is no block, a value no version byte can have.
int CNVMParserExtCalV2::Info() const {
  return InfoPrint("\n") + InfoPrint("  pExtCal             %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Header revision 2.
namespace {
using Layout = CNVMParserExtCal_H2::Layout;
// Byte offsets for each block version. A pair offset of 0 means the block lacks that pair, since
// byte 0 is the version, and the valid flags must agree with it. In kV3 the pairs start at 12 and
// 30 and take 18 bytes each; the slope at 51, focal length at 54, temperature at 58 and reference
// temperature at 60 then run on without a gap to the length, 62. kV7 keeps all these offsets and
// adds the 11 serial bytes, giving 73.
constexpr Layout kV2{2, {0, 30}, 51, 54, 58, 75, {0, 1}, 77};
constexpr Layout kV3{3, {12, 30}, 51, 54, 58, 60, {1, 1}, 62};
constexpr Layout kV4{4, {12, 0}, 33, 36, 40, 48, {1, 0}, 50};
constexpr Layout kV5{5, {12, 0}, 33, 36, 40, 42, {1, 0}, 72};
constexpr Layout kV7{7, {12, 30}, 51, 54, 58, 60, {1, 1}, 73};
constexpr const char* kPairNames[2] = {"TELE_WIDE", "WIDE_SWIDE"};
constexpr size_t kModelNumber = 11;
constexpr size_t kSerial = 62;  ///< Version 7: 32, 24 and 32 bits, big-endian.
}  // namespace

CNVMParserExtCal_H2::CNVMParserExtCal_H2(const char* name, CObject* parent, const void* block,
                                         const Layout& layout)
    : CNVMParserExtCalBase(name, parent, block), layout_(layout) {}

// Gives the number as stored in the block. The parsed record carries 3 instead, because its pairs
// have been converted.
uint8_t CNVMParserExtCal_H2::ModelNumberGet() { return pNVM[kModelNumber]; }

// Writes only the pairs this layout has. The entries of a missing pair are left untouched, so a
// caller that wants zeros there has to clear the record first, as PrintCalibration does.
void CNVMParserExtCal_H2::ParsePairs(q6isp::sExtBaseCalData* data) {
  data->version = q6isp::kExtBasePairs;
  auto& m = data->layout.m;
  for (size_t k = 0; k < 2; ++k) {
    const size_t at = layout_.pair[k];
    if (at == 0) continue;
    // Three 24-bit translations, then three 24-bit rotations. For the pair at 30, transX is read
    // at 30, rotX at 39 and rotZ at 45, ending at byte 47.
    Coordinate3D t{F24At(pNVM, at), F24At(pNVM, at + 3), F24At(pNVM, at + 6)};
    Coordinate3D r{F24At(pNVM, at + 9), F24At(pNVM, at + 12), F24At(pNVM, at + 15)};
    // Has to run before the stores below, which take the converted t and r.
    CoordinateConvertByModel(pNVM[kModelNumber], t, r);
    m.transX[k] = t.x;
    m.transY[k] = t.y;
    m.transZ[k] = t.z;
    m.rotX[k] = r.x;
    m.rotY[k] = r.y;
    m.rotZ[k] = r.z;
    // Marks the pairs as already converted, whatever number the block gave, so that they are not
    // read in the block's own frame. Each layout here has at least one pair, so this is set on
    // every parse.
    m.modelNumber = 3;
  }
  // The flags come from the layout table, not from the block. They let a reader tell a missing
  // pair from one whose values happen to be zero.
  m.pairValid[0] = layout_.pairValid[0];
  m.pairValid[1] = layout_.pairValid[1];
  m.DEFLdt = F24At(pNVM, layout_.deflDt);
  m.tempCorrectedEFL = F32At(pNVM, layout_.efl);
  m.tempCorrectedTemp = F16At(pNVM, layout_.temp);
  m.refTemp = F16At(pNVM, layout_.refTemp);
}

uint32_t CNVMParserExtCal_H2::ParseExtBaseCalData(q6isp::sExtBaseCalData* data) {
  ParsePairs(data);
  return 0;
}

// Reads the block directly, since these two values need no conversion. The temperature goes into
// both centre code fields and the slope is scaled by 1000, as in CNVMParserExtCalV2. The chart
// distances are not touched, as this layout reads none.
uint32_t CNVMParserExtCal_H2::GetAPSCalData(q6isp::sApsCalData* aps) {
  if (pNVM == nullptr) return 0;
  const float temperature = F16At(pNVM, layout_.temp);
  aps->centreCode = temperature;
  aps->centreCodeFx = temperature;
  aps->centreCodeExt = F24At(pNVM, layout_.deflDt) * 1000;
  return 0;
}

void CNVMParserExtCal_H2::PrintCalibration() {
  // Value-initialised, so the entries of a pair that the layout lacks are zero; the record is
  // freed at the end of the method.
  auto* record = new q6isp::sExtBaseCalData{};
  ParsePairs(record);
  const auto& m = record->layout.m;
  // Shows the block's own model number beside the one the printed values are in.
  InfoPrint("  Distortion model number %u converted to %u\n", unsigned{pNVM[kModelNumber]},
            unsigned{m.modelNumber});
  for (size_t k = 0; k < 2; ++k) {
    if (m.pairValid[k] == 0) continue;
    InfoPrint("  %s transX %f\n", kPairNames[k], m.transX[k].get());
    InfoPrint("  %s transY %f\n", kPairNames[k], m.transY[k].get());
    InfoPrint("  %s transZ %f\n", kPairNames[k], m.transZ[k].get());
    InfoPrint("  %s rotX   %f\n", kPairNames[k], m.rotX[k].get());
    InfoPrint("  %s rotY   %f\n", kPairNames[k], m.rotY[k].get());
    InfoPrint("  %s rotZ   %f\n", kPairNames[k], m.rotZ[k].get());
  }
  // Version 2 prints two of its labels with one space fewer than the others; the flag keeps both
  // forms of the text.
  const bool two = layout_.version == 2;
  InfoPrint("  refTemp %f\n", m.refTemp.get());
  InfoPrint(two ? "  DEFLdt %f\n" : "  DEFLdt  %f\n", m.DEFLdt.get());
  InfoPrint(two ? "  tempCorrectedEFL %f\n" : "  tempCorrectedEFL  %f\n", m.tempCorrectedEFL.get());
  InfoPrint("  tempCorrectedTemp %f\n", m.tempCorrectedTemp.get());
  char name[40];
  // The version comes from the layout, not from byte 0, so a version 6 block, which uses kV5, is
  // dumped under the name ending in H2V5. With a one-digit version the name takes 32 characters
  // and fits the buffer.
  std::snprintf(name, sizeof(name), "unsigned char EXTRINSIC_CAL_H2V%u", unsigned{layout_.version});
  Directory()->CStyleByteMapDump(pNVM, static_cast<int>(layout_.length), name);
  delete record;
}

// Returns 0 whether or not anything was printed, so the result does not show if the request was
// recognised.
uint64_t CNVMParserExtCal_H2::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  if (CalibrationPrintAsked(function, a, b, c)) PrintCalibration();
  return 0;
}

int CNVMParserExtCal_H2::Info() const {
  return InfoPrint("\n") + InfoPrint("  pExtCal             %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Each class gets a public-style constructor that supplies its own layout, and a second one
// through which a derived class can pass another. That is how version 6 builds on version 5.
// Version 3 is written out below because it also stores the version byte.
#define NVM_EXT_CAL_H2_DEFINE(Class, Base, layout)                                       \
  Class::Class(const char* name, CObject* parent, const void* block)                     \
      : Class(name, parent, block, layout) {}                                            \
  Class::Class(const char* name, CObject* parent, const void* block, const Layout& used) \
      : Base(name, parent, block, used) {}                                               \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {         \
    return CreateExtCal<Class>(#Class, name, parent, block);                             \
  }
NVM_EXT_CAL_H2_DEFINE(CNVMParserExtCal_H2V2, CNVMParserExtCal_H2, kV2)
NVM_EXT_CAL_H2_DEFINE(CNVMParserExtCal_H2V4, CNVMParserExtCal_H2, kV4)
NVM_EXT_CAL_H2_DEFINE(CNVMParserExtCal_H2V5, CNVMParserExtCal_H2, kV5)
NVM_EXT_CAL_H2_DEFINE(CNVMParserExtCal_H2V6, CNVMParserExtCal_H2V5, kV5)
#undef NVM_EXT_CAL_H2_DEFINE

CNVMParserExtCal_H2V3::CNVMParserExtCal_H2V3(const char* name, CObject* parent, const void* block)
    : CNVMParserExtCal_H2V3(name, parent, block, kV3) {}
// The base is constructed first, so pNVM can be read here. This read has no null check, so a
// version 3 or 7 parser needs a block from the start.
CNVMParserExtCal_H2V3::CNVMParserExtCal_H2V3(const char* name, CObject* parent, const void* block,
                                             const Layout& layout)
    : CNVMParserExtCal_H2(name, parent, block, layout), version_(pNVM[0]) {}
CObject* CNVMParserExtCal_H2V3::Create(const char* name, CObject* parent, const void* block) {
  return CreateExtCal<CNVMParserExtCal_H2V3>("CNVMParserExtCal_H2V3", name, parent, block);
}
// Takes the same route as an outside request, so the print happens only if CalibrationPrintAsked
// accepts the arguments 0, 0, 0, 1.
void CNVMParserExtCal_H2V3::PrintData() { (void)SpecialFn(0, 0, 0, 1); }
// Must stay equal to the length in kV3, which the byte dump uses; version 7 pairs its 73 with kV7
// in the same way.
uint32_t CNVMParserExtCal_H2V3::BlockLengthGet() { return 62; }

// The version 3 constructor first stores the raw byte in version_. It is then set to 3, so that
// the block counts as version 3, while versionV7_ keeps the raw byte.
CNVMParserExtCal_H2V7::CNVMParserExtCal_H2V7(const char* name, CObject* parent, const void* block)
    : CNVMParserExtCal_H2V3(name, parent, block, kV7), versionV7_(pNVM[0]) {
  version_ = 3;
  CLogger::Print("%s pExtCal = %p version = 0x%x, NOTE same as version 0x%x with moudle serial\n",
                 "CNVMParserExtCal_H2V7", block, versionV7_, 3);
  // A serial that differs from the build info is only logged. The parser is still built and goes
  // on to deliver its data.
  if (Valid() == 0) {
    CNVMParserBase* directory = Directory();
    VRN_ERROR("%s: inval %#08x%06x%08x != %#08x%06x%08x (BldInf)", NameGet(),
              U32BeAt(pNVM, kSerial), U24BeAt(pNVM, kSerial + 4), U32BeAt(pNVM, kSerial + 7),
              directory->GetBuildInfoPPPYWW(), directory->GetBuildInfoDSSSS(),
              directory->GetBuildInfoEEEERX());
  }
}

// Does not use CreateExtCal, because the constructor already logs the block and its version.
CObject* CNVMParserExtCal_H2V7::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserExtCal_H2V7(name, parent, block);
}

// Compares the 11 serial bytes in three parts, 62 to 65, 66 to 68 and 69 to 72, with the
// directory's build info. One differing part is enough for 0. The result is not stored, so each
// call compares afresh.
uint32_t CNVMParserExtCal_H2V7::Valid() {
  CNVMParserBase* directory = Directory();
  return U32BeAt(pNVM, kSerial) == directory->GetBuildInfoPPPYWW() &&
                 U24BeAt(pNVM, kSerial + 4) == directory->GetBuildInfoDSSSS() &&
                 U32BeAt(pNVM, kSerial + 7) == directory->GetBuildInfoEEEERX()
             ? 1
             : 0;
}

// Warns and returns nothing, so the methods that call it carry on with a mismatched block. A
// caller that must refuse such data has to ask Valid() itself.
void CNVMParserExtCal_H2V7::WarnInvalid(const char* operation) {
  if (Valid() == 0) VRN_WARNING("%s: %s: Calibration invalid", NameGet(), operation);
}

// Unlike the base method, this clears the whole record first, so fields that ParsePairs does not
// write end up as zero and not as leftovers. It returns 0 even when the serial does not match.
uint32_t CNVMParserExtCal_H2V7::ParseExtBaseCalData(q6isp::sExtBaseCalData* data) {
  WarnInvalid("ParseExtBaseCalData");
  *data = q6isp::sExtBaseCalData{};
  ParsePairs(data);
  return 0;
}

uint32_t CNVMParserExtCal_H2V7::GetAPSCalData(q6isp::sApsCalData* aps) {
  WarnInvalid("GetAPSCalData");
  return CNVMParserExtCal_H2V3::GetAPSCalData(aps);
}

uint64_t CNVMParserExtCal_H2V7::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  WarnInvalid("SpecialFn");
  return CNVMParserExtCal_H2V3::SpecialFn(function, a, b, c);
}

uint32_t CNVMParserExtCal_H2V7::BlockLengthGet() { return 73; }
