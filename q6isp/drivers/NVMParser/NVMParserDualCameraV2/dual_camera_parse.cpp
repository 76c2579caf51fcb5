// The directory walk: each header revision visits its entries in its own order, creates a block
// parser per kind from the registries and applies the module-batch fix-ups. A block whose parser
// would read past the image's end is treated as absent.
#include <cstdio>
#include <iterator>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"

namespace {
constexpr char kLogSource[] = "CNVMParserDualCamera";

using nvm_block::U16At;

/// How a kind's version is taken from its block's first byte.
enum class VersionRule : uint8_t { kWhole, kShift2, kShading, kLow7, kShift4 };

/// The bytes a parser of this kind reads from its block's start, by header generation (1 for the
/// layouts of header revision 1) and version. `block` is readable for one byte.
using ExtentRule = size_t (*)(uint8_t generation, uint8_t version, const uint8_t* block,
                              CNVMParserBase* directory, const uint8_t* image, size_t size);

// Picks between two fixed lengths. A build-info block, for instance, needs 28 bytes under header
// revision 1 and 39 under any other generation.
size_t ExtentByGeneration(uint8_t generation, size_t first, size_t later) {
  return generation == 1 ? first : later;
}
size_t BuildInfoExtent(uint8_t g, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*,
                       size_t) {
  return ExtentByGeneration(g, 28, 39);
}
size_t ColorAFCalExtent(uint8_t g, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*,
                        size_t) {
  return ExtentByGeneration(g, 62, 66);
}
size_t OverrideExtent(uint8_t, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*, size_t) {
  return 10;
}
size_t ShadingExtent(uint8_t g, uint8_t version, const uint8_t* block, CNVMParserBase* directory,
                     const uint8_t* image, size_t size) {
  // The first four bytes precede the table. Version 34 therefore needs 888 bytes in all and every
  // other revision 1 version 664.
  if (g == 1) return version == 34 ? 4 + 884 : 4 + 660;
  if (version == 1) return 4 + 660;
  // The sized layouts: the dimensions at bytes 2 and 3 must be readable first.
  const size_t offset = static_cast<size_t>(block - image);
  // Returning 4 here makes BlockInImage refuse the block, since four bytes from this offset
  // already pass the end. The dimension bytes are thus not read unless they lie inside the image.
  if (offset + 4 > size) return 4;
  // Dimensions of 17 and 13 give 4 + 17 * 13 * 4 = 888 bytes.
  size_t extent = 4 + size_t{block[2]} * block[3] * 4;
  // One module batch carries 640 more bytes after its version 3 table. The test needs the
  // build-info parser, which is why the walks visit BuildInfo before ColorShading; without it both
  // getters answer 0 and the extra length is not asked for.
  if (version == 3 && directory->GetBuildInfoCameraProject() == 53 &&
      directory->GetBuildInfoCameraBuild() == 80) {
    extent += 640;
  }
  return extent;
}
size_t DualBuildExtent(uint8_t g, uint8_t version, const uint8_t*, CNVMParserBase*, const uint8_t*,
                       size_t) {
  if (g == 1) return 26;
  // Indexed by version, so version 3 needs 49 bytes. Version 0 asks for nothing beyond the version
  // byte already checked, and versions from 5 up ask for that one byte.
  constexpr size_t kMulti[] = {0, 38, 27, 49, 16};
  return version < 5 ? kMulti[version] : 1;
}
size_t ColorReCalExtent(uint8_t g, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*,
                        size_t) {
  return ExtentByGeneration(g, 8, 12);
}
size_t ExtrinsicExtent(uint8_t g, uint8_t version, const uint8_t*, CNVMParserBase*, const uint8_t*,
                       size_t) {
  if (g == 1) return 80;
  // A zero marks a version without a known length. Such versions, and those past the table's end,
  // fall back to the version byte: version 2 needs 77 bytes, versions 1 and 8 need 1.
  constexpr size_t kLength[] = {0, 0, 77, 62, 50, 72, 72, 73};
  return version < std::size(kLength) && kLength[version] != 0 ? kLength[version] : 1;
}
size_t TilvarCalExtent(uint8_t g, uint8_t version, const uint8_t*, CNVMParserBase*, const uint8_t*,
                       size_t) {
  // That is 134 bytes for version 4 and 166 for the others.
  if (g == 1) return version == 4 ? 0x86 : 0xA6;
  switch (version) {
    case 7:
      return 184;
    case 8:
      return 196;
    case 9:
    case 10:
    case 17:
      return 220;
    case 16:
      return 208;
    // Versions not listed are measured at 166 bytes, the same as the longer revision 1 layout.
    default:
      return 166;
  }
}
size_t ApsExtent(uint8_t g, uint8_t version, const uint8_t*, CNVMParserBase*, const uint8_t*,
                 size_t) {
  if (g == 1) {
    switch (version) {
      case 6:
        return 298;
      case 7:
        return 310;
      case 8:
      case 9:
        return 314;
      // Unlisted versions are held to 356 bytes, the longest of the revision 1 lengths, so a short
      // block of such a version is refused.
      default:
        return 356;
    }
  }
  switch (version) {
    // Version 1 needs no more than its version byte, while a version missing from this list is
    // held to the longest length, 352.
    case 1:
      return 1;
    case 2:
      return 342;
    case 7:
      return 344;
    case 3:
      return 350;
    case 19:
      return 314;
    default:
      return 352;
  }
}
size_t DistortionExtent(uint8_t g, uint8_t version, const uint8_t*, CNVMParserBase*, const uint8_t*,
                        size_t) {
  // Revision 1 uses one length for all versions; the later generations choose by version below,
  // with 288 for those not named.
  if (g == 1) return 442;
  if (version >= 1 && version <= 3) return 439;
  if (version == 6) return 447;
  return 288;
}
size_t TilvarReCalExtent(uint8_t, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*,
                         size_t) {
  // None of the arguments is used, and ParseRevision2 relies on that when it calls this with a
  // null block and a size of 0.
  return 8;
}
size_t FPDCExtent(uint8_t, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*, size_t) {
  return 58;
}
size_t TaggingExtent(uint8_t, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*, size_t) {
  return 46;
}
/// Kinds whose parsers this image does not create read no more than their version byte here.
size_t VersionByteExtent(uint8_t, uint8_t, const uint8_t*, CNVMParserBase*, const uint8_t*,
                         size_t) {
  return 1;
}
}  // namespace

// One row of fixed facts per block kind, found by using the Kind value as index. VisitBlock and
// VisitBlockByModule share the same steps for every kind and take the texts, version rule, extent
// rule and registries from here. A new Kind needs a row at the matching position.
struct CNVMParserDualCamera::KindRules {
  const char* text;
  // Used in the revision 4 walk for the log and the parser's name. It differs from text for the
  // APS block alone, which is "APSCal" in one and "AFCal" in the other.
  const char* textByModule;
  const char* already;
  // Revision 2 logs its own wording, so the two texts are kept apart even where they agree.
  const char* alreadyRevision2;
  const char* noMatch;  ///< Revision 4's "No matching %s parser".
  // This and the next text are formats with one string argument, the new parser's name. They are
  // null for kinds that ParseRevision4 visits without override, so a kind switched to override
  // needs both.
  const char* overridden;
  const char* overrideInvalid;
  // Turns the block's first byte into the version that both the extent rule and the registry
  // search use.
  VersionRule version;
  // Called after the block's first byte is known to be readable; a rule that needs more bytes must
  // check them itself, as ShadingExtent does.
  ExtentRule extent;
  const NVMParserRegistry* lists[4];  ///< Revisions 1, 2, 3, 4; null where the kind has none.
};

namespace {
using namespace nvm_registry;
}

// In the order of `Kind`.
const CNVMParserDualCamera::KindRules CNVMParserDualCamera::kKindRules[kKinds] = {
    {"BldInfo",
     "BldInfo",
     "pNVMParserBuildInfo class already created\n",
     "pNVMParserBuildInfo calss already created\n",
     "BuildInfo",
     "%s: pNVMParserBuildInfo override existing instance\n",
     "%s: pNVMParserBuildInfo override inval ABORT!\n",
     VersionRule::kWhole,
     BuildInfoExtent,
     {&CNVMParserBuildInfoList, &CNVMParserBuildInfoList_H2, &CNVMParserBuildInfoList_H3,
      &CNVMParserBuildInfoListByModule}},
    {"ClrAFCal",
     "ClrAFCal",
     "pNVMParserColorAFCal class already created\n",
     "pNVMParserColorAFCal calss already created\n",
     "ColorAFCal",
     nullptr,
     nullptr,
     VersionRule::kWhole,
     ColorAFCalExtent,
     {&CNVMParserColorAFCalList, &CNVMParserColorAFCalList_H2, &CNVMParserColorAFCalList_H3,
      &CNVMParserColorAFCalListByModule}},
    {"OvrdCal",
     "OvrdCal",
     "pNVMParserOverrideCal class already created\n",
     "pNVMParserOverrideCal calss already created\n",
     "OverrideCal",
     nullptr,
     nullptr,
     VersionRule::kShift2,
     OverrideExtent,
     {&CNVMParserOverrideCalList, &CNVMParserOverrideCalList_H2, &CNVMParserOverrideCalList_H3,
      &CNVMParserOverrideCalListByModule}},
    {"ClrShade",
     "ClrShade",
     "pNVMParserColorShading class already created\n",
     "pNVMParserColorShading calss already created\n",
     "ColorShading",
     nullptr,
     nullptr,
     VersionRule::kShading,
     ShadingExtent,
     {&CNVMParserColorShadingList, &CNVMParserColorShadingList_H2, &CNVMParserColorShadingList_H3,
      &CNVMParserColorShadingListByModule}},
    {"APSCal",
     "AFCal",
     "pNVMParserAPSComCal class already created\n",
     "pNVMParserAPSComCal calss already created\n",
     "AFCal",
     "%s: pNVMParserAPSComCal override existing instance\n",
     "%s: pNVMParserAPSComCal override inval keep original\n",
     VersionRule::kWhole,
     ApsExtent,
     {&CNVMParserAPSComCalList, &CNVMParserAPSComCalList_H2, &CNVMParserAPSComCalList_H3,
      &CNVMParserAPSComCalListByModule}},
    {"TlrZCal",
     "TlrZCal",
     nullptr,
     nullptr,
     "OisZCal",
     nullptr,
     nullptr,
     VersionRule::kWhole,
     VersionByteExtent,
     {nullptr, nullptr, nullptr, nullptr}},
    {"TlrCal",
     "TlrCal",
     "pNVMParserTilvarCal class already created\n",
     "pNVMParserTilvarCal calss already created\n",
     "TilvarCal",
     nullptr,
     nullptr,
     VersionRule::kLow7,
     TilvarCalExtent,
     {&CNVMParserTilvarCalList, &CNVMParserTilvarCalList_H2, &CNVMParserTilvarCalList_H3,
      &CNVMParserTilvarCalListByModule}},
    {"DualBld",
     "DualBld",
     "pNVMParserMultiBuildInfo class already created\n",
     "pNVMParserMultiBuildInfo class already created\n",
     "MultiBuildInfo",
     nullptr,
     nullptr,
     VersionRule::kWhole,
     DualBuildExtent,
     {&CNVMParserDualBuildInfoList, nullptr, nullptr, nullptr}},
    {"MultiBld",
     "MultiBld",
     "pNVMParserMultiBuildInfo class already created\n",
     "pNVMParserMultiBuildInfo class already created\n",
     "MultiBuildInfo",
     "%s: pNVMParserMultiBuildInfo override existing instance\n",
     "%s: pNVMParserMultiBuildInfo override inval keep original\n",
     VersionRule::kWhole,
     DualBuildExtent,
     {nullptr, &CNVMParserDualBuildInfoList_H2, &CNVMParserDualBuildInfoList_H3,
      &CNVMParserMultiBuildInfoListByModule}},
    {"TlrReCal",
     "TlrReCal",
     "pNVMParserTilvarReCal class already created\n",
     "pNVMParserTilvarReCal calss already created\n",
     "TilvarReCal",
     "%s: pNVMParserTilvarReCal override existing instance\n",
     "%s: pNVMParserTilvarReCal override inval keep original\n",
     VersionRule::kShift4,
     TilvarReCalExtent,
     {&CNVMParserTilvarReCalList, &CNVMParserTilvarReCalList_H2, &CNVMParserTilvarReCalList_H3,
      &CNVMParserTilvarReCalListByModule}},
    {"ClrReCal",
     "ClrReCal",
     "pNVMParserColorReCal class already created\n",
     "pNVMParserColorReCal calss already created\n",
     "ColorReCal",
     "%s: pNVMParserColorReCal override existing instance\n",
     "%s: pNVMParserColorReCal override inval keep original\n",
     VersionRule::kWhole,
     ColorReCalExtent,
     {&CNVMParserColorReCalList, &CNVMParserColorReCalList_H2, &CNVMParserColorReCalList_H3,
      &CNVMParserColorReCalListByModule}},
    {"Ext",
     "Ext",
     "pNVMParserExtCal class already created\n",
     "pNVMParserExtCal class already created\n",
     "ExtCal",
     "%s: pNVMParserExtCal override existing instance\n",
     "%s: pNVMParserExtCal override inval keep original\n",
     VersionRule::kWhole,
     ExtrinsicExtent,
     {&CNVMParserExtCalList, &CNVMParserExtCalList_H2, &CNVMParserExtCalList_H3,
      &CNVMParserExtCalListByModule}},
    {"DistCal",
     "DistCal",
     "pNVMParserDistCal class already created\n",
     "pNVMParserDistCal calss already created\n",
     "DistCal",
     "%s: pNVMParserDistCal override existing instance\n",
     "%s: pNVMParserDistCal override inval keep original\n",
     VersionRule::kWhole,
     DistortionExtent,
     {&CNVMParserDistCalList, &CNVMParserDistCalList_H2, &CNVMParserDistCalList_H3,
      &CNVMParserDistCalListByModule}},
    {"FPDCInfo",
     "FPDCInfo",
     "pNVMParserFPDC class already created\n",
     "pNVMParserFPDC class already created\n",
     "FPDC",
     nullptr,
     nullptr,
     VersionRule::kWhole,
     FPDCExtent,
     {&CNVMParserFPDCList, nullptr, &CNVMParserFPDCList_H3, &CNVMParserFPDCListByModule}},
    {"MultiDPCTag",
     "MultiDPCTag",
     "pNVMParserMultiDPCTagging class is lready created\n",
     "pNVMParserMultiDPCTagging class is lready created\n",
     "MultiDPCTagging",
     "%s: pNVMParserMultiDPCTagging override existing instance\n",
     "%s: pNVMParserMultiDPCTagging override inval keep original\n",
     VersionRule::kWhole,
     TaggingExtent,
     {nullptr, &CNVMParserMultiDPCTaggingList_H2, &CNVMParserMultiDPCTaggingList_H2,
      &CNVMParserMultiDPCTaggingListByModule}},
};

namespace {
// The bits of the first byte that do not belong to the version must be dropped, or no registry row
// would match.
uint8_t VersionOf(VersionRule rule, uint8_t first, int revision) {
  switch (rule) {
    case VersionRule::kWhole:
      return first;
    case VersionRule::kShift2:
      return first >> 2;
    case VersionRule::kShading:
      // Revision 1 keeps all six upper bits, later revisions drop the topmost. A first byte of
      // 0x88 is version 34 in revision 1 and version 2 afterwards.
      return revision == 1 ? first >> 2 : (first >> 2) & 0x1F;
    case VersionRule::kLow7:
      // The top bit is not part of the version: 0x90 gives 16.
      return first & 0x7F;
    case VersionRule::kShift4:
      // The version is the upper half of the byte, so 0x4F gives 4.
      return first >> 4;
  }
  return first;
}

/// The character of a header generation in the search line.
char GenerationChar(uint8_t generation) {
  // Generations 1 to 3 print as digits and 10 to 35 as letters, so 12 becomes C. Everything else,
  // 0 and 4 to 9 included, prints as a dash.
  if (generation >= 1 && generation <= 3) return static_cast<char>('0' + generation);
  if (generation >= 10 && generation <= 35) return static_cast<char>('A' + generation - 10);
  return '-';
}
}  // namespace

// The casts are unchecked, so kind must be the one the parser was created for, and the parser must
// not be null for the kinds listed here.
uint32_t CNVMParserDualCamera::ValidOf(Kind kind, CObject* parser) {
  switch (kind) {
    case Kind::BuildInfo:
      return static_cast<CNVMParserBuildInfoBase*>(parser)->Valid();
    case Kind::APSCal:
      return static_cast<CNVMParserAPSComCalBase*>(parser)->Valid();
    case Kind::DualBuildInfo:
    case Kind::MultiBuildInfo:
      return static_cast<CNVMParserDualBuildInfoBase*>(parser)->Valid();
    case Kind::TilvarReCal:
      return static_cast<CNVMParserTilvarReCalBase*>(parser)->Valid();
    case Kind::ColorReCal:
      return static_cast<CNVMParserColorReCalBase*>(parser)->Valid();
    case Kind::Extrinsic:
      return static_cast<CNVMParserExtCalBase*>(parser)->Valid();
    case Kind::Distortion:
      return static_cast<CNVMParserDistCalBase*>(parser)->Valid();
    case Kind::MultiDPCTagging:
      return static_cast<CNVMParserMultiDPCTaggingBase*>(parser)->Valid();
    // The remaining kinds are not asked for validity and count as valid.
    default:
      return 1;
  }
}

// Byte 2 of the image selects the walk. The image size must be set beforehand, because
// BlockInImage measures each block against it.
uint32_t CNVMParserDualCamera::ParseData(const void* image) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  switch (bytes[2]) {
    case 1:
      ParseRevision1(bytes);
      break;
    case 2:
      ParseRevision2(bytes);
      break;
    case 3:
      ParseRevision3(bytes);
      break;
    case 4:
      ParseRevision4(bytes);
      break;
    // An unknown revision visits nothing, and the status is still 0. Whether a block was found
    // shows in the getters, not in this result.
    default:
      break;
  }
  return 0;
}

const uint8_t* CNVMParserDualCamera::BlockInImage(const uint8_t* image, uint16_t offset,
                                                  size_t extent, const char* kind) {
  // The offset is tested first so that the subtraction cannot wrap below zero. With an image of
  // 0x1000 bytes, offset 0x0FF0 leaves room for 16 bytes: an extent of 16 passes and 17 is
  // refused.
  if (offset < imageSize_ && extent <= imageSize_ - offset) return image + offset;
  VRN_ERROR("%s: %s: %s block at 0x%04x needs %zu bytes past the image's %zu", NameGet(),
            "ParseData", kind, offset, extent, imageSize_);
  return nullptr;
}

// Stores the parser and its block as a pair. The old slot content is overwritten without being
// deleted, so a caller that replaces a parser must delete the held one first. A null parser is
// accepted, which leaves the block known through BlockOf but without a reader.
void CNVMParserDualCamera::Adopt(Kind kind, CObject* parser, const uint8_t* block) {
  const size_t k = static_cast<size_t>(kind);
  parsers_[k] = parser;
  blocks_[k] = block;
  // The base record is refreshed at once, so a replacing extrinsic parser also replaces the data
  // GetExtBaseCalData copies. Without a parser the record keeps what it held.
  if (kind == Kind::Extrinsic && parser != nullptr) {
    (void)static_cast<CNVMParserExtCalBase*>(parser)->ParseExtBaseCalData(&extBaseCalData_);
  }
}

// Handles one directory entry of revisions 1 to 3. The length of a block depends on its version,
// and the version stands in its first byte, so the bounds are checked twice: first for that byte,
// then for the full extent.
void CNVMParserDualCamera::VisitBlock(Kind kind, const uint8_t* image, uint16_t offset,
                                      int revision, NVMParserRegistry list) {
  const KindRules& rules = kKindRules[static_cast<size_t>(kind)];
  // An offset of 0 means the header has no entry for this kind.
  if (offset == 0) return;
  // The first parser of a kind wins; a later entry is logged and otherwise ignored.
  if (parsers_[static_cast<size_t>(kind)] != nullptr) {
    CLogger::Print("%s", revision == 2 ? rules.alreadyRevision2 : rules.already);
    return;
  }
  const uint8_t* first = BlockInImage(image, offset, 1, rules.text);
  if (first == nullptr) return;
  uint8_t version = VersionOf(rules.version, first[0], revision);
  // Revisions 2 and 3 share the later layouts, so both are measured as generation 2.
  const uint8_t generation = revision == 1 ? 1 : 2;
  const uint8_t* block = BlockInImage(
      image, offset, rules.extent(generation, version, first, this, image, imageSize_), rules.text);
  if (block == nullptr) return;
  // From here on the block counts as present, even if no registry row turns out to match its
  // version.
  blocks_[static_cast<size_t>(kind)] = block;
  CLogger::Print("%s Revision 0x%02x\n", rules.text, version);
  // These version 1 blocks, marked by a # in byte 1, are read with the version 4 parser when all
  // five build values match. BuildInfo must have been visited before. The extent checked above
  // stays right, because the ColorAFCal length depends on the generation and not on the version.
  if (kind == Kind::ColorAFCal && revision == 1 && version == 1 && block[1] == '#') {
    CLogger::Print("%s hack for C5052 LI-R\n", "ParseData");
    if (GetBuildInfoCameraProject() == 35 && GetBuildInfoProjectVersion() == 27 &&
        GetBuildInfoIntegratorPlantCode() == 2 && GetBuildInfoCameraBuild() == 80 &&
        GetBuildInfoConfigNumber() == 82) {
      CLogger::Print("%s Forcing V4 version of ColorAFCal parser\n", "ParseData");
      version = 4;
    } else {
      CLogger::Print("Unexpected build info for ColorAFCal\n");
    }
  }
  // Version 0 is read as version 4 for project 44, camera build 80; elsewhere it stays 0 and the
  // search goes on with that. The extent is 8 bytes for either version.
  if (kind == Kind::TilvarReCal && revision == 2 && version == 0) {
    CLogger::Print("%s: %s: hack for C5.0 BU module\n", NameGet(), "ParseData");
    if (GetBuildInfoCameraProject() == 44 && GetBuildInfoCameraBuild() == 80) {
      CLogger::Print("%s Forcing V4 version of TilvarReCal parser\n", "ParseData");
      version = 4;
    } else {
      CLogger::Print("Unexpected build info for TilvarReCal on project %#x\n",
                     GetBuildInfoCameraProject());
    }
  }
  // Decides the form of the parser's name: a version 7 TlrCal block is TlrCalV7 in revision 1 and
  // TlrCal_H2V7 in revisions 2 and 3, while FPDC takes the short form in revision 3 as well.
  const bool versionNames = revision == 1 || (revision == 3 && kind == Kind::FPDC);
  Adopt(kind, SelectByVersion(list, rules.text, version, versionNames, block), block);
}

// The revision 4 counterpart of VisitBlock: a parser is chosen by module, generation and version
// together. With override set, a parser already held can be replaced, but only by a new one that
// reports itself valid.
void CNVMParserDualCamera::VisitBlockByModule(Kind kind, const uint8_t* image, uint16_t offset,
                                              bool override) {
  const size_t k = static_cast<size_t>(kind);
  const KindRules& rules = kKindRules[k];
  if (offset == 0) return;
  if (parsers_[k] != nullptr && !override) {
    CLogger::Print("%s", rules.already);
    return;
  }
  const uint8_t* first = BlockInImage(image, offset, 1, rules.textByModule);
  if (first == nullptr) return;
  const uint8_t version = VersionOf(rules.version, first[0], 4);
  // The generation comes from the header's byte 6 and not from the revision. The extent rules use
  // the revision 1 lengths when it is 1 and the later lengths for any other value.
  const uint8_t generation = image[6];
  const uint8_t* block =
      BlockInImage(image, offset, rules.extent(generation, version, first, this, image, imageSize_),
                   rules.textByModule);
  if (block == nullptr) return;
  // A kind without a revision 4 registry, such as TilvarZCal, gets an empty list, which
  // SearchRegistry logs and answers with null.
  NVMParserRegistry list = rules.lists[3] != nullptr ? *rules.lists[3] : NVMParserRegistry{};
  CObject* parser = SearchRegistry(this, rules.textByModule, U16At(image, 4), generation, version,
                                   list, static_cast<int32_t>(list.size()), block);
  if (parser == nullptr) {
    VRN_ERROR("%s: %s: No matching %s parser", NameGet(), "ParseData", rules.noMatch);
    // The block is noted only when no parser is held. Otherwise the held parser would be paired
    // with a block it was not made from.
    if (parsers_[k] == nullptr) blocks_[k] = block;
    return;
  }
  if (parsers_[k] == nullptr) {
    Adopt(kind, parser, block);
    return;
  }
  // The new parser has to exist before it can be judged, so for a moment there are two. One of
  // them is deleted in either branch.
  if (ValidOf(kind, parser) != 0) {
    CLogger::Print(rules.overridden, parser->NameGet());
    // The slot still holds the old parser at this point, so its data is what gets printed. This
    // must come before the delete.
    if (kind == Kind::Extrinsic) ParserOf<CNVMParserExtCalBase>(kind)->PrintData();
    // Adopt overwrites the slot, so the old parser has to be deleted first or it would be lost.
    delete parsers_[k];
    Adopt(kind, parser, block);
  } else {
    CLogger::Print(rules.overrideInvalid, parser->NameGet());
    // The held parser and its block stay in place; the rejected one belongs to nobody else and
    // ends here.
    delete parser;
  }
}

// Resolves a header entry that leads to a raw table without a parser. The first assignment is
// kept, and an entry of 0 leaves the slot as it is.
void CNVMParserDualCamera::VisitPointer(const uint8_t*& slot, const uint8_t* image, uint16_t offset,
                                        size_t skip, size_t extent, const char* alreadyText) {
  if (offset == 0) return;
  if (slot != nullptr) {
    CLogger::Print("%s", alreadyText);
    return;
  }
  // The check covers the skipped bytes as well. Offset 0x100 with skip 2 and extent 1 needs three
  // bytes and yields the address of byte 0x102.
  slot = BlockInImage(image, offset, skip + extent, "table");
  // Advancing a null slot would make it look assigned, so a refused block must stay null.
  if (slot != nullptr) slot += skip;
}

// Runs after the extrinsic and distortion blocks have been visited, since the distortion parser
// takes its model number from the extrinsic one. It then has the distortion record filled that
// GetDistortionCalData copies.
void CNVMParserDualCamera::FinishDistortion(int revision, bool entryPresent) {
  auto* distortion = ParserOf<CNVMParserDistCalBase>(Kind::Distortion);
  auto* extrinsic = ParserOf<CNVMParserExtCalBase>(Kind::Extrinsic);
  if (distortion != nullptr && extrinsic != nullptr) {
    // The model number has to be set before ParseDistCalData is called below.
    distortion->modelNumber = extrinsic->ModelNumberGet();
  }
  // When the message is due differs by revision: revision 2 logs if either parser is missing,
  // revision 4 if there is a distortion parser without an extrinsic one, and revisions 1 and 3 if
  // the header has the entry but no extrinsic parser exists. It is a message only; the parsing
  // goes on.
  const bool unknownModel = revision == 2   ? distortion == nullptr || extrinsic == nullptr
                            : revision == 4 ? distortion != nullptr && extrinsic == nullptr
                                            : entryPresent && extrinsic == nullptr;
  if (unknownModel) VRN_ERROR("%s: %s: Unknown ExtCal model number", NameGet(), "ParseData");
  if (distortion == nullptr) return;
  (void)distortion->ParseDistCalData(&distortionCalData_);
  // A build-info parser of either kind is given the same record after the distortion parser, so
  // anything it writes takes precedence. ParseRevision1 visits DualBuildInfo early enough for
  // this.
  for (Kind build : {Kind::DualBuildInfo, Kind::MultiBuildInfo}) {
    if (auto* dual = ParserOf<CNVMParserDualBuildInfoBase>(build); dual != nullptr) {
      (void)dual->ParseDistCalData(&distortionCalData_);
    }
  }
}

// BuildInfo comes first because the later blocks consult its getters. The header leads to a
// second, dual header that lists the remaining blocks, so it must be resolved before they can be
// visited.
void CNVMParserDualCamera::ParseRevision1(const uint8_t* image) {
  // The registry pointer is dereferenced unchecked, so this may be asked only for kinds with a
  // revision 1 list. MultiBuildInfo, MultiDPCTagging and TilvarZCal have none.
  auto list = [](Kind kind) { return *kKindRules[static_cast<size_t>(kind)].lists[0]; };
  VisitBlock(Kind::BuildInfo, image, U16At(image, 6), 1, list(Kind::BuildInfo));
  VisitBlock(Kind::ColorAFCal, image, U16At(image, 8), 1, list(Kind::ColorAFCal));
  VisitBlock(Kind::ColorShading, image, U16At(image, 12), 1, list(Kind::ColorShading));
  // The defect map is looked at only when the header also has a shading entry.
  if (U16At(image, 12) != 0 && U16At(image, 16) != 0) {
    if (pDefectMap != nullptr) {
      CLogger::Print("pDefectMap address already assigned\n");
      pDefectMap = nullptr;
    } else {
      pDefectMap = BlockInImage(image, U16At(image, 16), 1, "DefectMap");
    }
  }
  VisitBlock(Kind::FPDC, image, U16At(image, 28), 1, list(Kind::FPDC));
  VisitBlock(Kind::APSCal, image, U16At(image, 24), 1, list(Kind::APSCal));
  VisitBlock(Kind::TilvarCal, image, U16At(image, 22), 1, list(Kind::TilvarCal));
  VisitPointer(pFPCGainTable, image, U16At(image, 18), 0, 1,
               "pFPCGainTable address already assigned\n");
  VisitPointer(pFPCXTalkMap, image, U16At(image, 20), 0, 1,
               "pFPCXTalkMap address already assigned\n");
  // Sixteen bytes cover the last field read below, the distortion offset at bytes 14 and 15.
  VisitPointer(pDualHeader, image, U16At(image, 26), 0, 16,
               "pDualHeader address already assigned\n");
  // Without a dual header the walk ends here, and the kinds listed in it are left as they were.
  if (pDualHeader == nullptr) return;
  const uint8_t* dual = pDualHeader;
  CLogger::Print("pDualHeader->Revision 0x%02x\n", dual[0]);
  CLogger::Print("pDualHeader->dual_header_Address_ColorReCal %04x\n", U16At(dual, 6));
  CLogger::Print("pDualHeader->dual_header_Address_OverrideCal %04x\n", U16At(dual, 8));
  CLogger::Print("pDualHeader->dual_header_Address_TilvarReCal %04x\n", U16At(dual, 10));
  // Offsets in the dual header count from the start of the image, like those of the main header,
  // so image is passed and not dual.
  VisitBlock(Kind::DualBuildInfo, image, U16At(dual, 2), 1, list(Kind::DualBuildInfo));
  VisitBlock(Kind::ColorReCal, image, U16At(dual, 6), 1, list(Kind::ColorReCal));
  VisitBlock(Kind::OverrideCal, image, U16At(dual, 8), 1, list(Kind::OverrideCal));
  VisitBlock(Kind::TilvarReCal, image, U16At(dual, 10), 1, list(Kind::TilvarReCal));
  VisitBlock(Kind::Extrinsic, image, U16At(dual, 12), 1, list(Kind::Extrinsic));
  const uint16_t distortion = U16At(dual, 14);
  // With no distortion entry FinishDistortion is skipped, so no unknown-model message is logged
  // and the distortion record is not touched.
  if (distortion == 0) return;
  VisitBlock(Kind::Distortion, image, distortion, 1, list(Kind::Distortion));
  FinishDistortion(1, true);
}

// Revision 2 parses a second extrinsic block too; its Valid decides which one is kept.
void CNVMParserDualCamera::VisitExtrinsicRevision2(const uint8_t* image, uint16_t offset,
                                                   NVMParserRegistry list) {
  if (offset == 0) return;
  const uint8_t* block = BlockInImage(image, offset, 1, "Ext");
  if (block == nullptr) return;
  const uint8_t version = block[0];
  // The extrinsic length depends on generation and version alone, so the size argument can be 0
  // here.
  block = BlockInImage(image, offset, ExtrinsicExtent(2, version, block, this, image, 0), "Ext");
  if (block == nullptr) return;
  CLogger::Print("%s Revision 0x%02x\n", "Ext", version);
  CObject* parser = SelectByVersion(list, "Ext", version, false, block);
  auto* held = ParserOf<CNVMParserExtCalBase>(Kind::Extrinsic);
  const KindRules& rules = kKindRules[static_cast<size_t>(Kind::Extrinsic)];
  // With nothing held, the result is adopted even when it is null, so that the block is still
  // known to GetExtBaseCalData.
  if (held == nullptr) {
    Adopt(Kind::Extrinsic, parser, block);
    CLogger::Print("create header_Address_MULTI_EXTRINSIC_CAL for revision %d\n", block[0]);
  } else if (parser != nullptr && ValidOf(Kind::Extrinsic, parser) != 0) {
    CLogger::Print(rules.overridden, parser->NameGet());
    held->PrintData();
    // The held data is printed before this, and the slot is refilled after it; neither order can
    // be swapped.
    delete held;
    Adopt(Kind::Extrinsic, parser, block);
  } else if (parser != nullptr) {
    CLogger::Print(rules.overrideInvalid, parser->NameGet());
    delete parser;
  }
}

void CNVMParserDualCamera::ParseRevision2(const uint8_t* image) {
  // TilvarZCal, DualBuildInfo and FPDC have no revision 2 registry, so the walk must not ask for
  // their lists.
  auto list = [](Kind kind) { return *kKindRules[static_cast<size_t>(kind)].lists[1]; };
  VisitBlock(Kind::BuildInfo, image, U16At(image, 6), 2, list(Kind::BuildInfo));
  // The block can be present without a parser for its version; the project id is then logged as 0.
  if (const uint8_t* build = BlockOf(Kind::BuildInfo); build != nullptr) {
    CLogger::Print("received build info revision %d project id %d\n", build[0],
                   GetBuildInfoCameraProject());
  }
  VisitBlock(Kind::ColorAFCal, image, U16At(image, 8), 2, list(Kind::ColorAFCal));
  VisitBlock(Kind::OverrideCal, image, U16At(image, 38), 2, list(Kind::OverrideCal));
  VisitBlock(Kind::ColorShading, image, U16At(image, 10), 2, list(Kind::ColorShading));
  VisitBlock(Kind::APSCal, image, U16At(image, 24), 2, list(Kind::APSCal));
  VisitBlock(Kind::TilvarCal, image, U16At(image, 14), 2, list(Kind::TilvarCal));

  // Must come before the distortion block, whose parser needs the model number found here.
  VisitExtrinsicRevision2(image, U16At(image, 22), list(Kind::Extrinsic));

  // The distortion block of one module batch is found at a fixed place.
  if (GetBuildInfoCameraProject() == 40 && GetBuildInfoProjectVersion() == 16 &&
      (GetBuildInfoCameraBuild() & 0xF0) == 0x40 && GetBuildInfoIntegratorPlantCode() == 2 &&
      U16At(image, 26) == 0) {
    // The fix-up is kept in the caller's image, for the parsers that read it next.
    auto* header = const_cast<uint8_t*>(image);
    // The low byte is stored first, giving 0x0826. Since this writes through the const pointer,
    // the image must lie in writable memory.
    header[26] = 0x26;
    header[27] = 0x08;
    CLogger::Print("Overriding header_Address_DISTORTION to 0x%04x\n", 0x826);
  }
  // Read after the fix-up, so that the patched entry is the one visited.
  const uint16_t distortion = U16At(image, 26);
  VisitBlock(Kind::Distortion, image, distortion, 2, list(Kind::Distortion));
  if (distortion != 0) FinishDistortion(2, true);

  if (const uint16_t offset = U16At(image, 16); offset != 0) {
    // For project 40 the recalibration block is noted but gets no parser. GetOISCalData therefore
    // passes -1.0f as the factor on these modules.
    if (GetBuildInfoCameraProject() == 40) {
      if (parsers_[static_cast<size_t>(Kind::TilvarReCal)] == nullptr) {
        blocks_[static_cast<size_t>(Kind::TilvarReCal)] = BlockInImage(
            image, offset, TilvarReCalExtent(2, 0, nullptr, this, image, 0), "TlrReCal");
      }
    } else {
      VisitBlock(Kind::TilvarReCal, image, offset, 2, list(Kind::TilvarReCal));
    }
  }
  VisitBlock(Kind::ColorReCal, image, U16At(image, 18), 2, list(Kind::ColorReCal));
  // In this revision the table starts two bytes after the offset in the header; in revision 1 it
  // starts right at it.
  VisitPointer(pFPCGainTable, image, U16At(image, 30), 2, 1,
               "pFPCGainTable address already assigned\n");
  VisitPointer(pFPCXTalkMap, image, U16At(image, 32), 2, 1,
               "pFPCXTalkMap address already assigned\n");
  VisitBlock(Kind::MultiBuildInfo, image, U16At(image, 20), 2, list(Kind::MultiBuildInfo));
  VisitBlock(Kind::MultiDPCTagging, image, U16At(image, 34), 2, list(Kind::MultiDPCTagging));
}

// Corrects one header entry for a single module batch; entry is the position of the field in the
// header, 40 in revision 3 and 49 in revision 4. The walks do not read that field themselves, so
// the call can stand at their end.
void CNVMParserDualCamera::SensorCalFixUp(const uint8_t* image, size_t entry) {
  const uint32_t config = GetBuildInfoConfigNumber();
  // The old value is part of the test, so a second run over the patched image, which now holds
  // 0x0CC0, changes nothing.
  if (U16At(image, entry) == 0x0C10 && GetBuildInfoCameraProject() == 44 &&
      GetBuildInfoProjectVersion() == 16 && GetBuildInfoCameraBuild() == 48 &&
      (config == 97 || config == 114) && GetBuildInfoIntegratorPlantCode() == 11) {
    // Kept in the caller's image, for the parsers that read it next.
    auto* header = const_cast<uint8_t*>(image);
    // Low byte first, as in the other header fields.
    header[entry] = 0xC0;
    header[entry + 1] = 0x0C;
    CLogger::Print("Overwrite SENSOR CAL address from 0x0C10 to 0x0CC0\n");
  }
}

// The entries that revision 2 also has stand at the same positions, with FPDC added at byte 44.
// BuildInfo again comes first, and Extrinsic before Distortion.
void CNVMParserDualCamera::ParseRevision3(const uint8_t* image) {
  // TilvarZCal and DualBuildInfo have no revision 3 registry and must not be asked for.
  auto list = [](Kind kind) { return *kKindRules[static_cast<size_t>(kind)].lists[2]; };
  VisitBlock(Kind::BuildInfo, image, U16At(image, 6), 3, list(Kind::BuildInfo));
  if (const uint8_t* build = BlockOf(Kind::BuildInfo); build != nullptr) {
    CLogger::Print("received build info revision %d project id %d\n", build[0],
                   GetBuildInfoCameraProject());
  }
  VisitBlock(Kind::ColorAFCal, image, U16At(image, 8), 3, list(Kind::ColorAFCal));
  VisitBlock(Kind::OverrideCal, image, U16At(image, 38), 3, list(Kind::OverrideCal));
  VisitBlock(Kind::ColorShading, image, U16At(image, 10), 3, list(Kind::ColorShading));
  VisitBlock(Kind::APSCal, image, U16At(image, 24), 3, list(Kind::APSCal));
  VisitBlock(Kind::TilvarCal, image, U16At(image, 14), 3, list(Kind::TilvarCal));
  VisitBlock(Kind::Extrinsic, image, U16At(image, 22), 3, list(Kind::Extrinsic));
  const uint16_t distortion = U16At(image, 26);
  VisitBlock(Kind::Distortion, image, distortion, 3, list(Kind::Distortion));
  // Called only when the header has the entry, and after the extrinsic visit above, which supplies
  // the model number.
  if (distortion != 0) FinishDistortion(3, true);
  VisitBlock(Kind::TilvarReCal, image, U16At(image, 16), 3, list(Kind::TilvarReCal));
  VisitBlock(Kind::ColorReCal, image, U16At(image, 18), 3, list(Kind::ColorReCal));
  VisitPointer(pFPCGainTable, image, U16At(image, 30), 2, 1,
               "pFPCGainTable address already assigned\n");
  VisitPointer(pFPCXTalkMap, image, U16At(image, 32), 2, 1,
               "pFPCXTalkMap address already assigned\n");
  VisitBlock(Kind::FPDC, image, U16At(image, 44), 3, list(Kind::FPDC));
  VisitBlock(Kind::MultiBuildInfo, image, U16At(image, 20), 3, list(Kind::MultiBuildInfo));
  VisitBlock(Kind::MultiDPCTagging, image, U16At(image, 34), 3, list(Kind::MultiDPCTagging));
  SensorCalFixUp(image, 40);
}

// Bytes 4 to 6 hold the module and generation that select the parsers. The offsets follow at odd
// positions, so they cannot be read through a plain uint16_t pointer. The last argument says
// whether a parser already held may be replaced.
void CNVMParserDualCamera::ParseRevision4(const uint8_t* image) {
  VisitBlockByModule(Kind::BuildInfo, image, U16At(image, 9), true);
  VisitBlockByModule(Kind::ColorAFCal, image, U16At(image, 11), false);
  VisitBlockByModule(Kind::OverrideCal, image, U16At(image, 39), false);
  VisitBlockByModule(Kind::ColorShading, image, U16At(image, 13), false);
  // This kind has no registry, so the visit records the block and logs that no parser matches.
  VisitBlockByModule(Kind::TilvarZCal, image, U16At(image, 37), false);
  VisitBlockByModule(Kind::TilvarCal, image, U16At(image, 17), false);
  VisitBlockByModule(Kind::APSCal, image, U16At(image, 29), true);
  // Visited before Distortion for the sake of the model number, including when it replaces a held
  // parser.
  VisitBlockByModule(Kind::Extrinsic, image, U16At(image, 25), true);
  const uint16_t distortion = U16At(image, 31);
  VisitBlockByModule(Kind::Distortion, image, distortion, true);
  if (distortion != 0) FinishDistortion(4, true);
  VisitBlockByModule(Kind::TilvarReCal, image, U16At(image, 19), true);
  VisitBlockByModule(Kind::ColorReCal, image, U16At(image, 21), true);
  VisitPointer(pFPCGainTable, image, U16At(image, 43), 2, 1,
               "pFPCGainTable address already assigned\n");
  VisitPointer(pFPCXTalkMap, image, U16At(image, 45), 2, 1,
               "pFPCXTalkMap address already assigned\n");
  VisitBlockByModule(Kind::FPDC, image, U16At(image, 41), false);
  VisitBlockByModule(Kind::MultiBuildInfo, image, U16At(image, 23), true);
  VisitBlockByModule(Kind::MultiDPCTagging, image, U16At(image, 35), true);
  SensorCalFixUp(image, 49);
}

// The first row with the version decides. The rows carry no module here, as the list was already
// chosen by header revision and kind.
CObject* CNVMParserDualCamera::SelectByVersion(NVMParserRegistry list, const char* kind,
                                               uint8_t version, bool versionNames,
                                               const void* block) {
  for (const sNVMParserRegistryRow& row : list) {
    // Only the version is compared, so rows sharing a version are resolved by their order in the
    // list.
    if (row.Version() != version) continue;
    char suffix[vrn::kNameSize];
    std::snprintf(suffix, sizeof(suffix), versionNames ? "%sV%u" : "%s_H2V%u", kind,
                  unsigned{version});
    char name[vrn::kNameSize];
    // Both name buffers are local and end with this call. A null from create is returned as it is,
    // and no further row is tried.
    return row.create(NameAppend(name, suffix), this, block);
  }
  // An unknown version is not logged here; the caller adopts the null and keeps the block.
  return nullptr;
}

// Finds the row that matches module, generation and version exactly and has it create the parser
// as a child name of parent. It returns null for an empty list, for no match and when the creation
// fails.
CObject* CNVMParserDualCamera::SearchRegistry(CObject* parent, const char* kind, uint16_t module,
                                              uint8_t generation, uint8_t version,
                                              NVMParserRegistry list, int32_t rows,
                                              const void* block) {
  CLogger::Print("%s module %#x:%c rev %#02x\n", kind, unsigned{module}, GenerationChar(generation),
                 unsigned{version});
  // The count is signed, so zero and negative values both end here and the loop below starts from
  // a valid index.
  if (rows < 1) {
    CLogger::Print("%s: Parser list empty %u\n", kind, static_cast<unsigned>(rows));
    return nullptr;
  }
  // The list is searched from its end, so of two rows with the same key the later one wins, the
  // reverse of SelectByVersion.
  for (int32_t i = rows - 1; i >= 0; --i) {
    const sNVMParserRegistryRow& row = list[static_cast<size_t>(i)];
    if (row.Module() != module || row.Generation() != generation || row.Version() != version) {
      continue;
    }
    char name[vrn::kNameSize];
    CObject* parser = row.create(parent->NameAppend(name, kind), parent, block);
    if (parser == nullptr) CLogger::Print("%s: Could not find a matching parser\n", kind);
    // The search stops at the first matching row even if its creation failed; an earlier row with
    // the same key is not tried.
    return parser;
  }
  CLogger::Print("%s: Could not find a matching parser\n", kind);
  return nullptr;
}
