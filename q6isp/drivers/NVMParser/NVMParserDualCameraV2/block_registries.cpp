// The registries: which parser reads a block of each kind, by header generation and version. A
// revision-4 list holds the revision-1 rows, then the revision-2 rows.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_registry.h"

namespace {
using Row = sNVMParserRegistryRow;
// Builds one row at compile time. It takes no module argument, so a row bound to a single module
// cannot be written with it, and each table below answers to any module.
constexpr Row R(NVMBlockParserCreate create, uint8_t generation, uint8_t version) {
  // The module bits come from the default of NVMParserKey, 0xFFFF. Generation 1 with version 0x02
  // gives 0xFFFF | 0x01 << 16 | 0x02 << 24, that is 0x0201FFFF.
  return {create, NVMParserKey(generation, version)};
}

// The tables have static storage, which the lists at the end rely on: a span holds only a pointer
// and a length, so a table must live as long as each list made from it.
constexpr Row kBuildInfo[] = {R(CNVMParserBuildInfoV2::Create, 1, 0x02)};
// Version 0x02 exists in both generations with different parsers. The generation bits keep them
// apart: 0x0201FFFF in kBuildInfo, 0x0202FFFF here.
constexpr Row kBuildInfo_H2[] = {R(CNVMParserBuildInfo_H2V1::Create, 2, 0x01),
                                 R(CNVMParserBuildInfo_H2V2::Create, 2, 0x02)};
// The revision 3 table repeats the first row of kBuildInfo_H2, still with generation 2 in its key,
// and has no row for version 0x02. A change to that row has to be made here as well.
constexpr Row kBuildInfo_H3[] = {R(CNVMParserBuildInfo_H2V1::Create, 2, 0x01)};
// The by-module tables are written out by hand and not derived from the others. A row added to a
// revision 1 or revision 2 table does not appear here until it is added here too.
constexpr Row kBuildInfoByModule[] = {R(CNVMParserBuildInfoV2::Create, 1, 0x02),
                                      R(CNVMParserBuildInfo_H2V1::Create, 2, 0x01),
                                      R(CNVMParserBuildInfo_H2V2::Create, 2, 0x02)};

// The V4 parser extends V3 and V5 extends V4, yet each needs its own row because a key carries
// exactly one version byte.
constexpr Row kColorAFCal[] = {R(CNVMParserColorAFCalV3::Create, 1, 0x03),
                               R(CNVMParserColorAFCalV4::Create, 1, 0x04),
                               R(CNVMParserColorAFCalV5::Create, 1, 0x05)};
// Both the revision 2 and the revision 3 list view this one table, so a row added here is taken up
// by both.
constexpr Row kColorAFCal_H2[] = {R(CNVMParserColorAFCal_H2V1::Create, 2, 0x01),
                                  R(CNVMParserColorAFCal_H2V2::Create, 2, 0x02)};
constexpr Row kColorAFCalByModule[] = {
    R(CNVMParserColorAFCalV3::Create, 1, 0x03), R(CNVMParserColorAFCalV4::Create, 1, 0x04),
    R(CNVMParserColorAFCalV5::Create, 1, 0x05), R(CNVMParserColorAFCal_H2V1::Create, 2, 0x01),
    R(CNVMParserColorAFCal_H2V2::Create, 2, 0x02)};

// The number in the class name is not the version byte here: V1 answers to 0x21 and V2 to 0x22,
// which makes the first key 0x2101FFFF.
constexpr Row kColorShading[] = {R(CNVMParserColorShadingV1::Create, 1, 0x21),
                                 R(CNVMParserColorShadingV2::Create, 1, 0x22)};
// Generation 2 numbers its versions from 0x01 again. This table also serves the revision 2 and
// revision 3 lists alike.
constexpr Row kColorShading_H2[] = {R(CNVMParserColorShading_H2V1::Create, 2, 0x01),
                                    R(CNVMParserColorShading_H2V2::Create, 2, 0x02),
                                    R(CNVMParserColorShading_H2V3::Create, 2, 0x03)};
constexpr Row kColorShadingByModule[] = {R(CNVMParserColorShadingV1::Create, 1, 0x21),
                                         R(CNVMParserColorShadingV2::Create, 1, 0x22),
                                         R(CNVMParserColorShading_H2V1::Create, 2, 0x01),
                                         R(CNVMParserColorShading_H2V2::Create, 2, 0x02),
                                         R(CNVMParserColorShading_H2V3::Create, 2, 0x03)};

// Class names count in decimal and the keys are written in hexadecimal, so V16 answers to 0x10 and
// its key is 0x1001FFFF.
constexpr Row kAPSComCal[] = {
    R(CNVMParserAPSComCalV6::Create, 1, 0x06), R(CNVMParserAPSComCalV7::Create, 1, 0x07),
    R(CNVMParserAPSComCalV8::Create, 1, 0x08), R(CNVMParserAPSComCalV9::Create, 1, 0x09),
    R(CNVMParserAPSComCalV16::Create, 1, 0x10)};
// Row order matters: the revision 3 list is the first seven rows, 0x01 to 0x12, and leaves out
// 0x13. A row inserted among those seven would push 0x12 out of that list.
constexpr Row kAPSComCal_H2[] = {
    R(CNVMParserAPSComCal_H2V1::Create, 2, 0x01),  R(CNVMParserAPSComCal_H2V2::Create, 2, 0x02),
    R(CNVMParserAPSComCal_H2V3::Create, 2, 0x03),  R(CNVMParserAPSComCal_H2V7::Create, 2, 0x07),
    R(CNVMParserAPSComCal_H2V16::Create, 2, 0x10), R(CNVMParserAPSComCal_H2V17::Create, 2, 0x11),
    R(CNVMParserAPSComCal_H2V18::Create, 2, 0x12), R(CNVMParserAPSComCal_H2V19::Create, 2, 0x13)};
// Versions 0x07 and 0x10 occur once per generation. For 0x07 the keys are 0x0701FFFF and
// 0x0702FFFF, so the two rows do not collide.
constexpr Row kAPSComCalByModule[] = {
    R(CNVMParserAPSComCalV6::Create, 1, 0x06),     R(CNVMParserAPSComCalV7::Create, 1, 0x07),
    R(CNVMParserAPSComCalV8::Create, 1, 0x08),     R(CNVMParserAPSComCalV9::Create, 1, 0x09),
    R(CNVMParserAPSComCalV16::Create, 1, 0x10),    R(CNVMParserAPSComCal_H2V1::Create, 2, 0x01),
    R(CNVMParserAPSComCal_H2V2::Create, 2, 0x02),  R(CNVMParserAPSComCal_H2V3::Create, 2, 0x03),
    R(CNVMParserAPSComCal_H2V7::Create, 2, 0x07),  R(CNVMParserAPSComCal_H2V16::Create, 2, 0x10),
    R(CNVMParserAPSComCal_H2V17::Create, 2, 0x11), R(CNVMParserAPSComCal_H2V18::Create, 2, 0x12),
    R(CNVMParserAPSComCal_H2V19::Create, 2, 0x13)};

constexpr Row kTilvarCal[] = {R(CNVMParserTilvarCalV4::Create, 1, 0x04),
                              R(CNVMParserTilvarCalV5::Create, 1, 0x05),
                              R(CNVMParserTilvarCalV6::Create, 1, 0x06)};
// The rows are not in version order: 0x10 stands sixth, ahead of 0x0a, because the revision 3 list
// is the first six rows. Sorting the table would bring 0x0a into that list and drop 0x10 from it.
constexpr Row kTilvarCal_H2[] = {
    R(CNVMParserTilvarCal_H2V5::Create, 2, 0x05),  R(CNVMParserTilvarCal_H2V6::Create, 2, 0x06),
    R(CNVMParserTilvarCal_H2V7::Create, 2, 0x07),  R(CNVMParserTilvarCal_H2V8::Create, 2, 0x08),
    R(CNVMParserTilvarCal_H2V9::Create, 2, 0x09),  R(CNVMParserTilvarCal_H2V16::Create, 2, 0x10),
    R(CNVMParserTilvarCal_H2V10::Create, 2, 0x0a), R(CNVMParserTilvarCal_H2V17::Create, 2, 0x11)};
// No prefix is taken from this table, so 0x0a can stand before 0x10 in plain version order.
constexpr Row kTilvarCalByModule[] = {
    R(CNVMParserTilvarCalV4::Create, 1, 0x04),     R(CNVMParserTilvarCalV5::Create, 1, 0x05),
    R(CNVMParserTilvarCalV6::Create, 1, 0x06),     R(CNVMParserTilvarCal_H2V5::Create, 2, 0x05),
    R(CNVMParserTilvarCal_H2V6::Create, 2, 0x06),  R(CNVMParserTilvarCal_H2V7::Create, 2, 0x07),
    R(CNVMParserTilvarCal_H2V8::Create, 2, 0x08),  R(CNVMParserTilvarCal_H2V9::Create, 2, 0x09),
    R(CNVMParserTilvarCal_H2V10::Create, 2, 0x0a), R(CNVMParserTilvarCal_H2V16::Create, 2, 0x10),
    R(CNVMParserTilvarCal_H2V17::Create, 2, 0x11)};

constexpr Row kDualBuildInfo[] = {R(CNVMParserDualBuildInfoV1::Create, 1, 0x01)};
// The first three rows also form the revision 3 list, so version 0x04 has to stay behind them.
constexpr Row kDualBuildInfo_H2[] = {R(CNVMParserMultiBuildInfo_H2V1::Create, 2, 0x01),
                                     R(CNVMParserMultiBuildInfo_H2V2::Create, 2, 0x02),
                                     R(CNVMParserMultiBuildInfo_H2V3::Create, 2, 0x03),
                                     R(CNVMParserMultiBuildInfo_H2V4::Create, 2, 0x04)};
// Version 0x01 is a dual block in generation 1 and a multi block in generation 2, under the keys
// 0x0101FFFF and 0x0102FFFF.
constexpr Row kMultiBuildInfoByModule[] = {R(CNVMParserDualBuildInfoV1::Create, 1, 0x01),
                                           R(CNVMParserMultiBuildInfo_H2V1::Create, 2, 0x01),
                                           R(CNVMParserMultiBuildInfo_H2V2::Create, 2, 0x02),
                                           R(CNVMParserMultiBuildInfo_H2V3::Create, 2, 0x03),
                                           R(CNVMParserMultiBuildInfo_H2V4::Create, 2, 0x04)};

constexpr Row kColorReCal[] = {R(CNVMParserColorReCalV3::Create, 1, 0x03)};
constexpr Row kColorReCal_H2[] = {R(CNVMParserColorReCal_H2V1::Create, 2, 0x01)};
constexpr Row kColorReCalByModule[] = {R(CNVMParserColorReCalV3::Create, 1, 0x03),
                                       R(CNVMParserColorReCal_H2V1::Create, 2, 0x01)};

constexpr Row kTilvarReCal[] = {R(CNVMParserTilvarReCalV4::Create, 1, 0x04)};
// The version byte matches kTilvarReCal, and only the generation bits separate 0x0402FFFF from
// 0x0401FFFF.
constexpr Row kTilvarReCal_H2[] = {R(CNVMParserTilvarReCal_H2V4::Create, 2, 0x04)};
constexpr Row kTilvarReCalByModule[] = {R(CNVMParserTilvarReCalV4::Create, 1, 0x04),
                                        R(CNVMParserTilvarReCal_H2V4::Create, 2, 0x04)};

constexpr Row kDistCal[] = {R(CNVMParserDistCalV5::Create, 1, 0x05)};
// The versions have gaps: no row exists for 0x05, 0x07 or 0x08. The first six rows, up to 0x09,
// are the revision 3 list, so the count of rows matters there and not the version number.
constexpr Row kDistCal_H2[] = {
    R(CNVMParserDistCal_H2V1::Create, 2, 0x01), R(CNVMParserDistCal_H2V2::Create, 2, 0x02),
    R(CNVMParserDistCal_H2V3::Create, 2, 0x03), R(CNVMParserDistCal_H2V4::Create, 2, 0x04),
    R(CNVMParserDistCal_H2V6::Create, 2, 0x06), R(CNVMParserDistCal_H2V9::Create, 2, 0x09),
    R(CNVMParserDistCal_H2V10::Create, 2, 0x0a)};
constexpr Row kDistCalByModule[] = {
    R(CNVMParserDistCalV5::Create, 1, 0x05),    R(CNVMParserDistCal_H2V1::Create, 2, 0x01),
    R(CNVMParserDistCal_H2V2::Create, 2, 0x02), R(CNVMParserDistCal_H2V3::Create, 2, 0x03),
    R(CNVMParserDistCal_H2V4::Create, 2, 0x04), R(CNVMParserDistCal_H2V6::Create, 2, 0x06),
    R(CNVMParserDistCal_H2V9::Create, 2, 0x09), R(CNVMParserDistCal_H2V10::Create, 2, 0x0a)};

constexpr Row kExtCal[] = {R(CNVMParserExtCalV2::Create, 1, 0x02)};
// The revision 3 list stops after the fourth row, so it knows 0x02 to 0x05 and has neither 0x06
// nor 0x07.
constexpr Row kExtCal_H2[] = {
    R(CNVMParserExtCal_H2V2::Create, 2, 0x02), R(CNVMParserExtCal_H2V3::Create, 2, 0x03),
    R(CNVMParserExtCal_H2V4::Create, 2, 0x04), R(CNVMParserExtCal_H2V5::Create, 2, 0x05),
    R(CNVMParserExtCal_H2V6::Create, 2, 0x06), R(CNVMParserExtCal_H2V7::Create, 2, 0x07)};
constexpr Row kExtCalByModule[] = {
    R(CNVMParserExtCalV2::Create, 1, 0x02),    R(CNVMParserExtCal_H2V2::Create, 2, 0x02),
    R(CNVMParserExtCal_H2V3::Create, 2, 0x03), R(CNVMParserExtCal_H2V4::Create, 2, 0x04),
    R(CNVMParserExtCal_H2V5::Create, 2, 0x05), R(CNVMParserExtCal_H2V6::Create, 2, 0x06),
    R(CNVMParserExtCal_H2V7::Create, 2, 0x07)};

constexpr Row kOverrideCal[] = {R(CNVMParserOverrideCalV2::Create, 1, 0x02)};
constexpr Row kOverrideCal_H2[] = {R(CNVMParserOverrideCal_H2V1::Create, 2, 0x01)};
constexpr Row kOverrideCalByModule[] = {R(CNVMParserOverrideCalV2::Create, 1, 0x02),
                                        R(CNVMParserOverrideCal_H2V1::Create, 2, 0x01)};

constexpr Row kFPDC[] = {R(CNVMParserFPDCV1::Create, 1, 0x01)};
constexpr Row kFPDC_H3[] = {R(CNVMParserFPDC_H3V1::Create, 3, 0x01)};
constexpr Row kFPDCByModule[] = {R(CNVMParserFPDCV1::Create, 1, 0x01),
                                 R(CNVMParserFPDC_H3V1::Create, 2, 0x01)};

// This table holds a generation 2 row only and backs both the revision 2 and the by-module list;
// there is no revision 1 list of this kind.
constexpr Row kMultiDPCTagging[] = {R(CNVMParserMultiDPCTagging_H2V1::Create, 2, 0x01)};
}  // namespace

namespace nvm_registry {
// Revision 3 drops the newest row of several kinds.
constinit const NVMParserRegistry CNVMParserBuildInfoList{kBuildInfo},
    CNVMParserBuildInfoList_H2{kBuildInfo_H2}, CNVMParserBuildInfoList_H3{kBuildInfo_H3},
    CNVMParserBuildInfoListByModule{kBuildInfoByModule};
// constinit makes the compiler reject a list that would need start-up code, so other static
// objects can use the lists during their own construction. The extern declarations in the header
// give these const objects external linkage; without them each would be local to this file.
constinit const NVMParserRegistry CNVMParserColorAFCalList{kColorAFCal},
    CNVMParserColorAFCalList_H2{kColorAFCal_H2}, CNVMParserColorAFCalList_H3{kColorAFCal_H2},
    CNVMParserColorAFCalListByModule{kColorAFCalByModule};
constinit const NVMParserRegistry CNVMParserColorShadingList{kColorShading},
    CNVMParserColorShadingList_H2{kColorShading_H2},
    CNVMParserColorShadingList_H3{kColorShading_H2},
    CNVMParserColorShadingListByModule{kColorShadingByModule};
// first(7) of eight rows leaves out only the last, version 0x13. The count is a literal, so a row
// appended to the table joins the revision 2 list and not this one.
constinit const NVMParserRegistry CNVMParserAPSComCalList{kAPSComCal},
    CNVMParserAPSComCalList_H2{kAPSComCal_H2},
    CNVMParserAPSComCalList_H3{std::span(kAPSComCal_H2).first(7)},
    CNVMParserAPSComCalListByModule{kAPSComCalByModule};
// first(6) of eight rows keeps 0x05 to 0x09 and 0x10, and leaves out 0x0a and 0x11.
constinit const NVMParserRegistry CNVMParserTilvarCalList{kTilvarCal},
    CNVMParserTilvarCalList_H2{kTilvarCal_H2},
    CNVMParserTilvarCalList_H3{std::span(kTilvarCal_H2).first(6)},
    CNVMParserTilvarCalListByModule{kTilvarCalByModule};
constinit const NVMParserRegistry CNVMParserDualBuildInfoList{kDualBuildInfo},
    CNVMParserDualBuildInfoList_H2{kDualBuildInfo_H2},
    CNVMParserDualBuildInfoList_H3{std::span(kDualBuildInfo_H2).first(3)},
    CNVMParserMultiBuildInfoListByModule{kMultiBuildInfoByModule};
constinit const NVMParserRegistry CNVMParserColorReCalList{kColorReCal},
    CNVMParserColorReCalList_H2{kColorReCal_H2}, CNVMParserColorReCalList_H3{kColorReCal_H2},
    CNVMParserColorReCalListByModule{kColorReCalByModule};
constinit const NVMParserRegistry CNVMParserTilvarReCalList{kTilvarReCal},
    CNVMParserTilvarReCalList_H2{kTilvarReCal_H2}, CNVMParserTilvarReCalList_H3{kTilvarReCal_H2},
    CNVMParserTilvarReCalListByModule{kTilvarReCalByModule};
// first(6) of seven rows leaves out version 0x0a.
constinit const NVMParserRegistry CNVMParserDistCalList{kDistCal},
    CNVMParserDistCalList_H2{kDistCal_H2},
    CNVMParserDistCalList_H3{std::span(kDistCal_H2).first(6)},
    CNVMParserDistCalListByModule{kDistCalByModule};
// first(4) of six rows leaves out two versions, 0x06 and 0x07.
constinit const NVMParserRegistry CNVMParserExtCalList{kExtCal},
    CNVMParserExtCalList_H2{kExtCal_H2}, CNVMParserExtCalList_H3{std::span(kExtCal_H2).first(4)},
    CNVMParserExtCalListByModule{kExtCalByModule};
constinit const NVMParserRegistry CNVMParserOverrideCalList{kOverrideCal},
    CNVMParserOverrideCalList_H2{kOverrideCal_H2}, CNVMParserOverrideCalList_H3{kOverrideCal_H2},
    CNVMParserOverrideCalListByModule{kOverrideCalByModule};
constinit const NVMParserRegistry CNVMParserFPDCList{kFPDC}, CNVMParserFPDCList_H3{kFPDC_H3},
    CNVMParserFPDCListByModule{kFPDCByModule};
constinit const NVMParserRegistry CNVMParserMultiDPCTaggingList_H2{kMultiDPCTagging},
    CNVMParserMultiDPCTaggingListByModule{kMultiDPCTagging};
}  // namespace nvm_registry
