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

struct PointerLine {
  const char* label;  ///< Padded to 20 characters.
  const uint8_t* block;
  Revision revision = Revision::kByte;
};

struct OffsetLine {
  const char* label;
  int offset;  ///< -1 without its table.
};

int RevisionOf(const uint8_t* block, Revision kind) {
  if (block == nullptr) return -1;
  switch (kind) {
    case Revision::kShading:
      return block[0] >> 2;
    case Revision::kHighNibble:
      return block[0] >> 4;
    default:
      return block[0];
  }
}

/// The u16 at `entry` of `table`, or -1.
int EntryOf(const uint8_t* table, size_t entry) {
  return table != nullptr ? Block(table).U16(entry) : -1;
}

}  // namespace

namespace {

class Printer {
 public:
  explicit Printer(vrn::Outputter out) : out_(out) {}

  void Title(const char* name) const {
    out_("\n");
    out_("%s\n", name);
  }
  void BuildInfo(const uint8_t* block) const {
    const Block info(block);
    out_("  Camera Project                          0x%02X\n", info.U8(2));
    out_("  Camera Version                          0x%02X\n", info.U8(3));
    out_("  Camera Build                            0x%02X\n", info.U8(5));
    out_("  Camera Config                           0x%02X\n", info.U8(6));
  }
  void Offsets(std::initializer_list<OffsetLine> lines) const {
    out_("  NVM offsets\n");
    for (const OffsetLine& line : lines) out_("  %-20s%04x\n", line.label, line.offset);
  }
  void Pointers(std::initializer_list<PointerLine> lines) const {
    out_("\n");
    out_("  NVM pointer         addresses / Revision\n");
    for (const PointerLine& line : lines) {
      if (line.revision == Revision::kNone) {
        out_("  %-20s%p\n", line.label, static_cast<const void*>(line.block));
      } else {
        out_("  %-20s%p / %3d\n", line.label, static_cast<const void*>(line.block),
             RevisionOf(line.block, line.revision));
      }
    }
    out_("\n");
  }

 private:
  vrn::Outputter out_;
};

}  // namespace

int CNVMParserV1::Info() const {
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV1");
  InfoPrint("  FlagECC                                 0x%02X\n", pHeader[0]);
  InfoPrint("  NVM Type                                0x%02X\n", pHeader[1]);
  InfoPrint("  Revision                                0x%02X\n", pHeader[2]);
  if (pBuildInfo != nullptr && pBuildInfo[0] == 1) print.BuildInfo(pBuildInfo);
  const Block h(pHeader);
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

/// The offset list of the later formats; `labelOverride` is the name of header entry 10. The
/// seventh shows the dual header's own offset and FPDC in place of the DualCamera and TilvarReCal
/// offsets.
void LaterOffsets(const Printer& print, const uint8_t* headerBytes, const uint8_t* dualHeader,
                  const char* labelOverride, bool seventh) {
  const Block h(headerBytes);
  const OffsetLine last = seventh
                              ? OffsetLine{"FPDC", h.U16(header::kFPDC)}
                              : OffsetLine{"TilvarReCal", EntryOf(dualHeader, dual::kTilvarReCal)};
  print.Offsets({{"BuildInfo", h.U16(header::kBuildInfo)},
                 {"ColorAFCal", h.U16(header::kColorAFCal)},
                 {labelOverride, h.U16(header::kOverride)},
                 {"ColorShading", h.U16(header::kColorShading)},
                 {"DefectMap", h.U16(header::kDefectMap)},
                 {"FPCGainTable", h.U16(header::kFPCGainTable)},
                 {"FPCXTalkMap", h.U16(header::kFPCXTalkMap)},
                 {"TilvarCal", h.U16(header::kTilvarCal)},
                 {"APSWideCal", h.U16(header::kAPSCal)},
                 {"APSTeleCal", h.U16(header::kAPSCal)},
                 {"DualHeader",
                  seventh ? h.U16(header::kDualHeader) : EntryOf(dualHeader, dual::kDualCamera)},
                 {"Distortion", EntryOf(dualHeader, dual::kDistortion)},
                 last});
}

/// The pointer list of formats 2 to 6: the format's own blocks among the first format's.
struct LaterBlocks {
  const uint8_t *buildInfo, *colorAF, *shading, *defectMap, *gainTable, *xtalkMap, *tilvar,
      *apsCommon, *dualCamera, *dualHeader, *dualColorReCal, *tilvarReCal;
  const char* distortionLabel;
  const uint8_t* distortion;
};

void LaterPointers(const Printer& print, const LaterBlocks& b) {
  print.Pointers({{"pBuildInfo", b.buildInfo},
                  {"pColorAFCal", b.colorAF},
                  {"pColorShading", b.shading, Revision::kShading},
                  {"pDefectMap", b.defectMap},
                  {"pFPCGainTable", b.gainTable, Revision::kNone},
                  {"pFPCXTalkMap", b.xtalkMap, Revision::kNone},
                  {"pTilvarCal", b.tilvar},
                  {"pAPSCommonCal", b.apsCommon},
                  {"pDualCamera", b.dualCamera},
                  {"pDualHeader", b.dualHeader},
                  {"pDualColorReCal", b.dualColorReCal},
                  {"pTilvarReCal", b.tilvarReCal, Revision::kHighNibble},
                  {b.distortionLabel, b.distortion}});
}

}  // namespace

int CNVMParserV2::Info() const {
  CNVMParserV1::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV2");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV2, "OverrideColorAFCal", false);
  LaterPointers(print, {pBuildInfoV2, pColorAFCalV2, pColorShading, pDefectMap, pFPCGainTable,
                        pFPCXTalkMap, pTilvarCalV2, pAPSCommonCalV2, pDualCamera, pDualHeaderV2,
                        pDualColorReCalV2, pTilvarReCalV2, "pDistCal", pDistCalV2});
  return 0;
}

int CNVMParserV3::Info() const {
  CNVMParserV2::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV3");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV2, "ColorCalSpec", false);
  LaterPointers(print, {pBuildInfoV2, pColorAFCalV2, pColorShading, pDefectMap, pFPCGainTable,
                        pFPCXTalkMap, pTilvarCalV2, pAPSCommonCalV3, pDualCamera, pDualHeaderV2,
                        pDualColorReCalV2, pTilvarReCalV3, "pDistCalV5", pDistCalV5});
  return 0;
}

int CNVMParserV4::Info() const {
  CNVMParserV3::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV4");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV2, "ColorCalSpec", false);
  LaterPointers(print, {pBuildInfoV2, pColorAFCalV4, pColorShading, pDefectMap, pFPCGainTable,
                        pFPCXTalkMap, pTilvarCalV4, pAPSCommonCalV4, pDualCamera, pDualHeaderV2,
                        pDualColorReCalV4, pTilvarReCalV4, "pDistCalV5", pDistCalV5});
  InfoPrint("    A R/G correctionFactor        %f\n", static_cast<double>(aRGCorrectionFactor));
  InfoPrint("    A B/G correctionFactor        %f\n", static_cast<double>(aBGCorrectionFactor));
  InfoPrint("  D50 R/G correctionFactor        %f\n", static_cast<double>(d50RGCorrectionFactor));
  InfoPrint("  D50 B/G correctionFactor        %f\n", static_cast<double>(d50BGCorrectionFactor));
  return 0;
}

void CNVMParserV5::InfoDualColorReCal(const char* overrideFormat, uint8_t overrideFlag) const {
  InfoPrint(overrideFormat, overrideFlag);
  if (pDualColorReCalV4 == nullptr) return;
  const Block block(pDualColorReCalV4);
  InfoPrint("    Dual Color ReCal Data\n");
  InfoPrint("        Revision      %d\n", block.U8(0));
  InfoPrint("        Mode          %d\n", 1);
  InfoPrint("        D50_R_G       %f\n", block.U16(2) / 2048.0);
  InfoPrint("        D50_B_G       %f\n", block.U16(4) / 2048.0);
  InfoPrint("        D50_AE_ratio  %f\n", static_cast<double>(block.F16(6)));
}

int CNVMParserV5::Info() const {
  CNVMParserV4::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV5");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV2, "ColorCalSpec", false);
  LaterPointers(print, {pBuildInfoV2, pColorAFCalV4, pColorShading, pDefectMap, pFPCGainTable,
                        pFPCXTalkMap, pTilvarCalV4, pAPSCommonCalV4, pDualCamera, pDualHeaderV2,
                        pDualColorReCalV4, pTilvarReCalV4, "pDistCalV5", pDistCalV5});
  InfoDualColorReCal("    Override Color Cal                    %d\n", overrideColorCalV5);
  return 0;
}

int CNVMParserV6::Info() const {
  CNVMParserV5::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV6");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV6, "ColorCalSpec", false);
  LaterPointers(print, {pBuildInfoV2, pColorAFCalV4, pColorShading, pDefectMap, pFPCGainTable,
                        pFPCXTalkMap, pTilvarCalV4, pAPSCommonCalV6, pDualCamera, pDualHeaderV6,
                        pDualColorReCalV4, pTilvarReCalV4, "pDistCalV5", pDistCalV5});
  InfoDualColorReCal("    Override Color Cal                      %d\n", overrideColorCalV6);
  return 0;
}

int CNVMParserV7::Info() const {
  CNVMParserV6::Info();
  const Printer print(InfoOutputterGet());
  print.Title("CNVMParserV7");
  print.BuildInfo(pBuildInfoV2);
  LaterOffsets(print, pHeader, pDualHeaderV7, "ColorCalSpec", true);
  print.Pointers({{"pBuildInfo", pBuildInfoV2},
                  {"pColorAFCal", pColorAFCalV7},
                  {"pColorShading", pColorShading, Revision::kShading},
                  {"pDefectMap", pDefectMap},
                  {"pFPCGainTable", pFPCGainTable, Revision::kNone},
                  {"pFPCXTalkMap", pFPCXTalkMap, Revision::kNone},
                  {"pTilvarCal", pTilvarCalV7},
                  {"pAPSCommonCal", pAPSCommonCalV7},
                  {"pDualHeader", pDualHeaderV7},
                  {"pDistCalV5", pDistCalV5},
                  {"pFPDC", pFPDC}});
  InfoDualColorReCal("    Override Color Cal                      %d\n", overrideColorCalV7);
  return 0;
}
