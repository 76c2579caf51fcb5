// Build-information blocks: which project, build and parts a module is, and the dual and multi
// build-information blocks, of which the firmware reads the calibration posture.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"

using nvm_block::U16At;
using nvm_block::U24BeAt;
using nvm_block::U32BeAt;

namespace {
// The formats take the class name, the block address and the version byte, in that order.
// CreateLogged passes them blindly, so a new format must keep the same three conversions.
constexpr char kBuildInfoCreated[] = "%s pBuildInfo = %p version = 0x%x\n";
constexpr char kDualBuildInfoCreated[] = "%s pDualBuildInfo = %p version = 0x%x\n";
constexpr char kMultiBuildInfoCreated[] = "%s pMultiBuildInfo = %p version = 0x%x\n";

// Shared body of the Create functions in these blocks. The class name is passed as text because
// the template cannot print its own parameter.
template <typename Parser>
CObject* CreateLogged(const char* className, const char* format, const char* name, CObject* parent,
                      const void* block) {
  // The parser is built before the log line is written, so anything its constructor prints comes
  // first. Ownership passes to the caller with the returned pointer.
  auto* parser = new Parser(name, parent, block);
  // Byte 0 of the block is its version. It is read without a null check, so a block must exist
  // before Create is called, even though some methods below accept a null pNVM.
  CLogger::Print(format, className, block, static_cast<const uint8_t*>(block)[0]);
  return parser;
}

/// The part code in bits 12 to 15 of the word at `offset`.
uint32_t PartCode(const uint8_t* block, size_t offset) { return U16At(block, offset) >> 12; }
}  // namespace

// Matches NVMBlockParserCreate, so its address can stand in a registry row; the same holds for the
// other Create functions.
CObject* CNVMParserBuildInfoV2::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfoV2>("CNVMParserBuildInfoV2", kBuildInfoCreated, name,
                                             parent, block);
}
CObject* CNVMParserBuildInfo_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfo_H2V1>("CNVMParserBuildInfo_H2V1", kBuildInfoCreated, name,
                                                parent, block);
}
CObject* CNVMParserBuildInfo_H2V2::Create(const char* name, CObject* parent, const void* block) {
  return CreateLogged<CNVMParserBuildInfo_H2V2>("CNVMParserBuildInfo_H2V2", kBuildInfoCreated, name,
                                                parent, block);
}

namespace {
using Form = CNVMParserBuildInfo::Form;
// Header revision 1, version 2. The substrate code reads the filter's byte, as the modules were
// written.
constexpr CNVMParserBuildInfo::Layout kVersion2{
    .project = {2, Form::kByte},
    .version = {3, Form::kByte},
    .plant = {4, Form::kByte, 3},
    .build = {5, Form::kByte},
    .config = {6, Form::kByte},
    .ircf = {18, Form::kByte},
    .substrate = {18, Form::kByte},
    .sensor = {20, Form::kByte},
    .actuator = {21, Form::kByte, 5},
    .lens = {22, Form::kByte, 5},
    .driver = {23, Form::kByte},
    .tilvarSensor = {24, Form::kByte},
    .aps = {25, Form::kByte},
    .flex = {26, Form::kByte},
    .stiffener = {27, Form::kByte},
    .pppyww = {7, Form::kU32Be},
    .dssss = {11, Form::kU24Be},
    .eeeerx = {14, Form::kU32Be},
};
// Header revision 2, versions 1 and 2.
constexpr CNVMParserBuildInfo::Layout kRevision2{
    .project = {2, Form::kU16},
    .version = {4, Form::kByte},
    .plant = {5, Form::kByte, 3},
    .build = {6, Form::kByte},
    .config = {7, Form::kByte},
    .ircf = {19, Form::kPartCode},
    .substrate = {21, Form::kPartCode},
    .sensor = {23, Form::kPartCode},
    .actuator = {25, Form::kPartCode},
    .lens = {27, Form::kPartCode},
    .driver = {29, Form::kPartCode},
    .tilvarSensor = {31, Form::kPartCode},
    .aps = {33, Form::kPartCode},
    .flex = {35, Form::kPartCode},
    .stiffener = {37, Form::kPartCode},
    .pppyww = {8, Form::kU32Be},
    .dssss = {12, Form::kU24Be},
    .eeeerx = {15, Form::kU32Be},
};
}  // namespace

// The base keeps the block pointer and this class keeps the layout. The derived classes differ
// only in the layout they hand over, so one set of getters serves them all.
CNVMParserBuildInfo::CNVMParserBuildInfo(const char* name, CObject* parent, const void* block,
                                         const Layout& layout)
    : CNVMParserBuildInfoBase(name, parent, block), layout_(layout) {}
CNVMParserBuildInfoV2::CNVMParserBuildInfoV2(const char* name, CObject* parent, const void* block)
    : CNVMParserBuildInfo(name, parent, block, kVersion2) {}
CNVMParserBuildInfo_H2V1::CNVMParserBuildInfo_H2V1(const char* name, CObject* parent,
                                                   const void* block)
    : CNVMParserBuildInfo(name, parent, block, kRevision2) {}

// Fetches one field as its layout entry describes it. The getters come through here without a null
// check, so they need a block; Info tests for null before it calls this.
uint32_t CNVMParserBuildInfo::Read(const Field& field) const {
  switch (field.form) {
    case Form::kByte:
      // The shift applies to this form only and keeps the upper bits of the byte. The plant code
      // has shift 3, so a byte of 0x17 gives 2; a field with no shift given yields the whole byte.
      return uint32_t{pNVM[field.offset]} >> field.shift;
    case Form::kPartCode:
      // Keeps the top four bits of a 16-bit word and ignores field.shift: a word of 0x3A21 gives
      // 3.
      return PartCode(pNVM, field.offset);
    case Form::kU16:
      return U16At(pNVM, field.offset);
    case Form::kU24Be:
      return U24BeAt(pNVM, field.offset);
    case Form::kU32Be:
      return U32BeAt(pNVM, field.offset);
  }
  // Reached only if form holds none of the listed values. Leaving out a default case lets the
  // compiler warn when a new Form is not handled above.
  return 0;
}

uint32_t CNVMParserBuildInfo::GetBuildInfoCameraProject() { return Read(layout_.project); }
uint32_t CNVMParserBuildInfo::GetBuildInfoProjectVersion() { return Read(layout_.version); }
// Both layouts keep this code in the upper five bits of its byte, so the result lies between 0 and
// 31.
uint32_t CNVMParserBuildInfo::GetBuildInfoIntegratorPlantCode() { return Read(layout_.plant); }
uint32_t CNVMParserBuildInfo::GetBuildInfoCameraBuild() { return Read(layout_.build); }
uint32_t CNVMParserBuildInfo::GetBuildInfoConfigNumber() { return Read(layout_.config); }
uint32_t CNVMParserBuildInfo::GetBuildInfoIRCF() { return Read(layout_.ircf); }
// Under the version 2 layout this returns the same value as GetBuildInfoIRCF, since both fields
// name byte 18; the revision 2 layout gives each its own word.
uint32_t CNVMParserBuildInfo::GetBuildInfoSubstrate() { return Read(layout_.substrate); }
uint32_t CNVMParserBuildInfo::GetBuildInfoSensor() { return Read(layout_.sensor); }
// Version 2 takes the top three bits of a byte, 0 to 7, and revision 2 the top four bits of a
// word, 0 to 15. GetBuildInfoLens follows the same pattern.
uint32_t CNVMParserBuildInfo::GetBuildInfoActuator() { return Read(layout_.actuator); }
uint32_t CNVMParserBuildInfo::GetBuildInfoLens() { return Read(layout_.lens); }
uint32_t CNVMParserBuildInfo::GetBuildInfoDriver() { return Read(layout_.driver); }
uint32_t CNVMParserBuildInfo::GetBuildInfoTilvarSensor() { return Read(layout_.tilvarSensor); }
uint32_t CNVMParserBuildInfo::GetBuildInfoAPS() { return Read(layout_.aps); }
uint32_t CNVMParserBuildInfo::GetBuildInfoFlex() { return Read(layout_.flex); }
uint32_t CNVMParserBuildInfo::GetBuildInfoStiffener() { return Read(layout_.stiffener); }
// This field and the next two lie back to back in the block: four bytes, three bytes and four
// bytes, starting at 7 in the version 2 layout and at 8 in the revision 2 layout.
uint32_t CNVMParserBuildInfo::GetBuildInfoPPPYWW() { return Read(layout_.pppyww); }
uint32_t CNVMParserBuildInfo::GetBuildInfoDSSSS() { return Read(layout_.dssss); }
uint32_t CNVMParserBuildInfo::GetBuildInfoEEEERX() { return Read(layout_.eeeerx); }

// Every block parser's description opens with an empty line. The Tilvar sensor is the first byte
// of its field, bits 5 to 7.
int CNVMParserBuildInfo::Info() const {
  // Without a block only the empty line is printed, since the lines below read from it.
  if (pNVM == nullptr) return InfoPrint("\n");
  const auto& l = layout_;
  return InfoPrint("\n") +
         InfoPrint("  pBuildInfo          %p / %3d\n", static_cast<const void*>(pNVM), pNVM[0]) +
         InfoPrint("    Camera Project                         0x%02X\n", Read(l.project)) +
         InfoPrint("    Camera Version                         0x%02X\n", Read(l.version)) +
         InfoPrint("    Camera Build                           0x%02X\n", Read(l.build)) +
         InfoPrint("    Camera Config                          0x%02X\n", Read(l.config)) +
         InfoPrint("    Tilvar Sensor                          0x%02X\n",
                   pNVM[l.tilvarSensor.offset] >> 5);
}

// The dual and multi blocks share this class and differ only in two byte offsets and a flag. The
// flag selects the wording in Info and has no effect on the data read.
CNVMParserDualBuildInfo::CNVMParserDualBuildInfo(const char* name, CObject* parent,
                                                 const void* block, size_t configByte,
                                                 size_t postureByte, bool multi)
    : CNVMParserDualBuildInfoBase(name, parent, block),
      configByte_(configByte),
      postureByte_(postureByte),
      multi_(multi) {}

// Fills in only the posture and leaves the rest of the record to others. Without a block the
// record stays as the caller had it, and the result is 0 in both cases, so it does not tell
// whether a posture was found.
uint32_t CNVMParserDualBuildInfo::ParseDistCalData(q6isp::sDistortionCalData* data) {
  if (pNVM != nullptr) data->calibrationPosture = pNVM[postureByte_];
  return 0;
}

int CNVMParserDualBuildInfo::Info() const {
  // A missing block is shown as version -1, which no real version byte from 0 to 255 can produce.
  const int block = pNVM != nullptr ? pNVM[0] : -1;
  // Printed in a statement of its own, so the empty line comes out before the lines below.
  const int blank = InfoPrint("\n");
  // Both branches print the same two items under different labels. The configuration line is left
  // out without a block, and then adds 0 to the count returned.
  if (multi_) {
    return blank +
           InfoPrint("  pMultiBuildInfo      %p / %3d\n", static_cast<const void*>(pNVM), block) +
           (pNVM != nullptr ? InfoPrint("    Multi Camera Config                          0x%02X\n",
                                        pNVM[configByte_])
                            : 0);
  }
  return blank +
         InfoPrint("  pDualBuildInfo      %p / %3d\n", static_cast<const void*>(pNVM), block) +
         (pNVM != nullptr ? InfoPrint("    Dual Camera Config                          0x%02X\n",
                                      pNVM[configByte_])
                          : 0);
}

// Generates the constructor and Create for one block version. #Class turns the class name into the
// logged text, so the two cannot drift apart. The multi flag and the format are separate arguments
// and have to agree, or the log and Info would name different kinds of block.
#define NVM_DUAL_BUILD_INFO_DEFINE(Class, configByte, postureByte, multi, format)       \
  Class::Class(const char* name, CObject* parent, const void* block)                    \
      : CNVMParserDualBuildInfo(name, parent, block, configByte, postureByte, multi) {} \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {        \
    return CreateLogged<Class>(#Class, format, name, parent, block);                    \
  }
// The configuration byte is at 8 in the dual block and at 9 in the four multi blocks. The posture
// byte moves with each version, so a new version needs its own offset and cannot take over its
// predecessor's.
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserDualBuildInfoV1, 8, 25, false, kDualBuildInfoCreated)
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V1, 9, 37, true, kMultiBuildInfoCreated)
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V2, 9, 26, true, kMultiBuildInfoCreated)
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V3, 9, 48, true, kMultiBuildInfoCreated)
NVM_DUAL_BUILD_INFO_DEFINE(CNVMParserMultiBuildInfo_H2V4, 9, 15, true, kMultiBuildInfoCreated)
#undef NVM_DUAL_BUILD_INFO_DEFINE
