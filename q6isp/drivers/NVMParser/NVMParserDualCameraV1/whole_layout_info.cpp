// Info of the whole-layout parsers: each format prints the dump of the one it extends, then its
// own section of header bytes, build information, block offsets and block pointers.
#include <initializer_list>

#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV7.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/whole_layout_blocks.h"

namespace {

using q6isp::whole_layout::Block;
namespace header = q6isp::whole_layout::header;
namespace first_dual = q6isp::whole_layout::first_dual;
namespace dual = q6isp::whole_layout::dual;

/// How a pointer line shows its block's revision.
enum class Revision { kByte, kShading, kHighNibble, kNone };

// A line that leaves out `revision` shows the block's first byte as it stands, so a block that
// packs its revision with other bits, or has none to show, must name its kind.
struct PointerLine {
  const char* label;  ///< Padded to 20 characters.
  const uint8_t* block;
  Revision revision = Revision::kByte;
};

struct OffsetLine {
  const char* label;
  int offset;  ///< -1 without its table.
};

// Only the block's first byte is read. For 0x34, kByte gives 52, kShading drops the low two bits
// and gives 13, and kHighNibble gives 3.
int RevisionOf(const uint8_t* block, Revision kind) {
  // This test must stay ahead of the switch, since each case reads the block. No byte can yield
  // -1, so it marks an absent block.
  if (block == nullptr) return -1;
  switch (kind) {
    case Revision::kShading:
      return block[0] >> 2;
    case Revision::kHighNibble:
      return block[0] >> 4;
    // kNone would land here too, but Pointer branches on it before asking for a revision.
    default:
      return block[0];
  }
}

/// The u16 at `entry` of `table`, or -1.
int EntryOf(const uint8_t* table, size_t entry) {
  // An int holds 0 to 65535 and still leaves -1 free, so a stored offset of 0 stays distinct from
  // a missing table.
  return table != nullptr ? Block(table).U16(entry) : -1;
}

// Keeps no state besides the outputter, so the text comes out strictly in the order of the calls.
class Printer {
 public:
  explicit Printer(vrn::Outputter out) : out_(out) {}

  void Title(const char* name) const {
    out_("\n");
    out_("%s\n", name);
  }
  // Makes no null test of its own: the first format tests the pointer together with byte 0, and
  // the later ones go through BuildInfoIfAny. Byte 4 is not shown.
  void BuildInfo(const uint8_t* block) const {
    const Block info(block);
    out_("  Camera Project                          0x%02X\n", info.U8(2));
    out_("  Camera Version                          0x%02X\n", info.U8(3));
    out_("  Camera Build                            0x%02X\n", info.U8(5));
    out_("  Camera Config                           0x%02X\n", info.U8(6));
  }
  /// The second format on prints these only with its own BuildInfo block.
  void BuildInfoIfAny(const uint8_t* block) const {
    if (block != nullptr) BuildInfo(block);
  }
  void Offsets(std::initializer_list<OffsetLine> lines) const {
    out_("  NVM offsets\n");
    // Offsets are padded to four hex digits, so 0x1A4 prints as 01a4. The -1 of a missing table
    // prints as ffffffff, which no u16 entry can produce.
    for (const OffsetLine& line : lines) out_("  %-20s%04x\n", line.label, line.offset);
  }
  void PointerHead() const {
    out_("\n");
    out_("  NVM pointer         addresses / Revision\n");
  }
  void Pointer(const PointerLine& line) const {
    // These blocks get no revision column, so their contents are not read here; only the address
    // is printed.
    if (line.revision == Revision::kNone) {
      out_("  %-20s%p\n", line.label, static_cast<const void*>(line.block));
    } else {
      // Passing the pointer as void* is what %p requires of a variadic argument. An absent block
      // prints a null address and -1.
      out_("  %-20s%p / %3d\n", line.label, static_cast<const void*>(line.block),
           RevisionOf(line.block, line.revision));
    }
  }
  void PointerTail() const { out_("\n"); }
  // Prints a complete list in one go. LaterPointers calls the head, line and tail steps itself,
  // because some of its lines depend on the format.
  void Pointers(std::initializer_list<PointerLine> lines) const {
    PointerHead();
    for (const PointerLine& line : lines) Pointer(line);
    PointerTail();
  }

 private:
  vrn::Outputter out_;
};

}  // namespace

// The start of every dump: each later Info reaches this one through its base before adding its own
// section. pHeader must be set beforehand, as its first bytes are read without a test.
int CNVMParserV1::Info() const {
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV1");
  InfoPrint("  FlagECC                                 0x%02X\n", pHeader[0]);
  InfoPrint("  NVM Type                                0x%02X\n", pHeader[1]);
  InfoPrint("  Revision                                0x%02X\n", pHeader[2]);
  // The build lines appear only for a block whose byte 0 is 1. With another value they are left
  // out, yet the pointer list below still shows the block's address and that byte.
  if (pBuildInfo != nullptr && pBuildInfo[0] == 1) print.BuildInfo(pBuildInfo);
  const Block h(pHeader);
  // Most entries come straight from the main header. Distortion and TilvarReCal live in the dual
  // header instead, so they go through EntryOf and show -1 when pDualHeader is null.
  print.Offsets({{"BuildInfo", h.U16(header::kBuildInfo)},
                 {"ColorAFCal", h.U16(header::kColorAFCal)},
                 {"ColorCalSpec", h.U16(header::kOverride)},
                 {"ColorShading", h.U16(header::kColorShading)},
                 {"DefectMap", h.U16(header::kDefectMap)},
                 {"FPCGainTable", h.U16(header::kFPCGainTable)},
                 {"FPCXTalkMap", h.U16(header::kFPCXTalkMap)},
                 {"TilvarCal", h.U16(header::kTilvarCal)},
                 {"APSWideCal", h.U16(header::kAPSCal)},
                 {"APSTeleCal", h.U16(header::kAPSCal)},
                 {"DualHeader", h.U16(header::kDualHeader)},
                 {"Distortion", EntryOf(pDualHeader, first_dual::kDistortion)},
                 {"TilvarReCal", EntryOf(pDualHeader, first_dual::kTilvarReCal)}});
  print.Pointers({{"pBuildInfo", pBuildInfo},
                  {"pColorAFCal", pColorAFCal},
                  {"pOverrideColorAFCal", pOverrideColorAFCal, Revision::kNone},
                  {"pColorShading", pColorShading, Revision::kShading},
                  {"pDefectMap", pDefectMap},
                  {"pFPCGainTable", pFPCGainTable, Revision::kNone},
                  {"pFPCXTalkMap", pFPCXTalkMap, Revision::kNone},
                  {"pTilvarCal", pTilvarCal},
                  {"pAPSWideCal", pAPSWideCal},
                  {"pAPSTeleCal", pAPSTeleCal},
                  {"pDualCamera", pDualCamera},
                  {"pDualHeader", pDualHeader},
                  {"pDualColorReCal", pDualColorReCal},
                  {"pTilvarReCal", pTilvarReCal, Revision::kHighNibble},
                  {"pDistCal", pDistCal}});
  return 0;
}

namespace {

/// The blocks that a later format's dump lists: its own where it has them, the first format's
/// otherwise.
struct LaterBlocks {
  // LaterInfo fills these by position and they share one type, so the compiler cannot notice two
  // swapped entries. Reordering the members means reordering that initializer as well.
  const uint8_t *buildInfo, *colorAF, *shading, *defectMap, *gainTable, *xtalkMap, *tilvar,
      *apsWide, *apsTele, *apsCommon, *dualCamera, *dualHeader, *dualColorReCal, *tilvarReCal,
      *distortion;
  const uint8_t* fpdc = nullptr;  ///< Seventh format only.
};

/// The offset list of `format` (2 to 7). The second names header entry 10 "OverrideColorAFCal"
/// and shows its DualCamera offset under the dual header's label; the seventh shows FPDC in place
/// of the TilvarReCal offset.
void LaterOffsets(const Printer& print, int format, const uint8_t* headerBytes,
                  const uint8_t* dualHeader) {
  const Block h(headerBytes);
  const OffsetLine last = format == 7
                              ? OffsetLine{"FPDC", h.U16(header::kFPDC)}
                              : OffsetLine{"TilvarReCal", EntryOf(dualHeader, dual::kTilvarReCal)};
  // Dual-header entries are looked up with the `dual` positions here, while the first format uses
  // `first_dual`. The caller must therefore pass the later dual header, not the first format's
  // pDualHeader.
  print.Offsets({{"BuildInfo", h.U16(header::kBuildInfo)},
                 {"ColorAFCal", h.U16(header::kColorAFCal)},
                 {format == 2 ? "OverrideColorAFCal" : "ColorCalSpec", h.U16(header::kOverride)},
                 {"ColorShading", h.U16(header::kColorShading)},
                 {"DefectMap", h.U16(header::kDefectMap)},
                 {"FPCGainTable", h.U16(header::kFPCGainTable)},
                 {"FPCXTalkMap", h.U16(header::kFPCXTalkMap)},
                 {"TilvarCal", h.U16(header::kTilvarCal)},
                 {"APSWideCal", h.U16(header::kAPSCal)},
                 {"APSTeleCal", h.U16(header::kAPSCal)},
                 {"DualHeader", format == 2 ? EntryOf(dualHeader, dual::kDualCamera)
                                            : h.U16(header::kDualHeader)},
                 {"Distortion", EntryOf(dualHeader, dual::kDistortion)},
                 last});
}

/// The first format's pointer list without the override line, adding APSCommonCal; the
/// distortion pointer is pDistCalV5 from the third format on, and the seventh drops DualCamera
/// and adds FPDC.
void LaterPointers(const Printer& print, int format, const LaterBlocks& b) {
  const bool seventh = format == 7;
  // The list is split in two because the DualCamera line, which the seventh format lacks, belongs
  // between the halves.
  const PointerLine common[] = {{"pBuildInfo", b.buildInfo},
                                {"pColorAFCal", b.colorAF},
                                {"pColorShading", b.shading, Revision::kShading},
                                {"pDefectMap", b.defectMap},
                                {"pFPCGainTable", b.gainTable, Revision::kNone},
                                {"pFPCXTalkMap", b.xtalkMap, Revision::kNone},
                                {"pTilvarCal", b.tilvar},
                                {"pAPSWideCal", b.apsWide},
                                {"pAPSTeleCal", b.apsTele},
                                {"pAPSCommonCal", b.apsCommon}};
  const PointerLine rest[] = {{"pDualHeader", b.dualHeader},
                              {"pDualColorReCal", b.dualColorReCal},
                              {"pTilvarReCal", b.tilvarReCal, Revision::kHighNibble},
                              {format == 2 ? "pDistCal" : "pDistCalV5", b.distortion}};
  print.PointerHead();
  for (const PointerLine& line : common) print.Pointer(line);
  if (!seventh) print.Pointer({"pDualCamera", b.dualCamera});
  for (const PointerLine& line : rest) print.Pointer(line);
  if (seventh) print.Pointer({"pFPDC", b.fpdc});
  print.PointerTail();
}

/// The section that a later format adds to the dump of the format it extends.
void LaterSection(vrn::Outputter out, int format, const uint8_t* headerBytes,
                  const LaterBlocks& blocks) {
  constexpr const char* kTitles[] = {"CNVMParserV2", "CNVMParserV3", "CNVMParserV4",
                                     "CNVMParserV5", "CNVMParserV6", "CNVMParserV7"};
  const Printer print(out);
  // Format 2 takes entry 0 and format 7 takes entry 5. A number outside 2 to 7 would index beyond
  // the table, so a further format needs its title added first.
  print.Title(kTitles[format - 2]);
  print.BuildInfoIfAny(blocks.buildInfo);
  LaterOffsets(print, format, headerBytes, blocks.dualHeader);
  LaterPointers(print, format, blocks);
}

}  // namespace

// Combines the blocks that all later formats read from the same members with those that vary,
// which the caller passes in `own`. The derived class has to supply them because its newer members
// cannot be named from this class.
void CNVMParserV2::LaterInfo(int format, const OwnBlocks& own) const {
  LaterSection(InfoOutputterGet(), format, pHeader,
               {pBuildInfoV2, own.colorAF, pColorShading, pDefectMap, pFPCGainTable, pFPCXTalkMap,
                own.tilvar, pAPSWideCal, pAPSTeleCal, own.apsCommon, pDualCamera, own.dualHeader,
                own.dualColorReCal, own.tilvarReCal, own.distortion, own.fpdc});
}

int CNVMParserV2::Info() const {
  // The qualified call prints the first format's section before this one. Without the class name
  // it would call this same method again and never end.
  CNVMParserV1::Info();
  // FPDC, the last entry of the list, is left out here and in each format before the seventh.
  LaterInfo(2, {pColorAFCalV2, pTilvarCalV2, pAPSCommonCalV2, pDualHeaderV2, pDualColorReCalV2,
                pTilvarReCalV2, pDistCalV2});
  return 0;
}

int CNVMParserV3::Info() const {
  CNVMParserV2::Info();
  // Only APSCommonCal, TilvarReCal and the distortion block differ from the second format's list;
  // the rest are still the V2 members.
  LaterInfo(3, {pColorAFCalV2, pTilvarCalV2, pAPSCommonCalV3, pDualHeaderV2, pDualColorReCalV2,
                pTilvarReCalV3, pDistCalV5});
  return 0;
}

int CNVMParserV4::Info() const {
  CNVMParserV3::Info();
  LaterInfo(4, {pColorAFCalV4, pTilvarCalV4, pAPSCommonCalV4, pDualHeaderV2, pDualColorReCalV4,
                pTilvarReCalV4, pDistCalV5});
  // The factors follow the whole section, so in a dump of a later format they stand between the
  // fourth and fifth sections.
  InfoPrint("    A R/G correctionFactor        %f\n", static_cast<double>(aRGCorrectionFactor));
  InfoPrint("    A B/G correctionFactor        %f\n", static_cast<double>(aBGCorrectionFactor));
  InfoPrint("  D50 R/G correctionFactor        %f\n", static_cast<double>(d50RGCorrectionFactor));
  InfoPrint("  D50 B/G correctionFactor        %f\n", static_cast<double>(d50BGCorrectionFactor));
  return 0;
}

// Shared by the fifth to seventh formats, each passing its own flag. The format string is a
// parameter because the fifth pads its line differently; it must consume exactly one int, to which
// the flag is promoted.
void CNVMParserV5::InfoDualColorReCal(const char* overrideFormat, uint8_t overrideFlag) const {
  InfoPrint(overrideFormat, overrideFlag);
  // The override line is already out by now, so it appears even when there is no re-calibration
  // block.
  if (pDualColorReCalV4 == nullptr) return;
  const Block block(pDualColorReCalV4);
  InfoPrint("    Dual Color ReCal Data\n");
  InfoPrint("        Revision      %d\n", block.U8(0));
  // Mode is a constant and is not read from the block.
  InfoPrint("        Mode          %d\n", 1);
  // The ratios are stored in units of 1/2048: 2048 prints as 1.000000 and 3072 as 1.500000. The
  // double divisor keeps the fraction that an integer division would lose.
  InfoPrint("        D50_R_G       %f\n", block.U16(2) / 2048.0);
  InfoPrint("        D50_B_G       %f\n", block.U16(4) / 2048.0);
  InfoPrint("        D50_AE_ratio  %f\n", static_cast<double>(block.F16(6)));
}

int CNVMParserV5::Info() const {
  CNVMParserV4::Info();
  LaterInfo(5, {pColorAFCalV4, pTilvarCalV4, pAPSCommonCalV4, pDualHeaderV2, pDualColorReCalV4,
                pTilvarReCalV4, pDistCalV5});
  InfoDualColorReCal("    Override Color Cal                    %d\n", overrideColorCalV5);
  return 0;
}

int CNVMParserV6::Info() const {
  CNVMParserV5::Info();
  LaterInfo(6, {pColorAFCalV4, pTilvarCalV4, pAPSCommonCalV6, pDualHeaderV6, pDualColorReCalV4,
                pTilvarReCalV4, pDistCalV5});
  InfoDualColorReCal("    Override Color Cal                      %d\n", overrideColorCalV6);
  return 0;
}

int CNVMParserV7::Info() const {
  // Through this chain a seventh-format dump holds the sections of all seven formats in ascending
  // order, with the re-calibration data, if present, repeated in the last three.
  CNVMParserV6::Info();
  // The seventh format is the one that also passes FPDC. Its re-calibration and distortion blocks
  // are still those of earlier formats.
  LaterInfo(7, {pColorAFCalV7, pTilvarCalV7, pAPSCommonCalV7, pDualHeaderV7, pDualColorReCalV4,
                pTilvarReCalV4, pDistCalV5, pFPDC});
  InfoDualColorReCal("    Override Color Cal                      %d\n", overrideColorCalV7);
  return 0;
}
