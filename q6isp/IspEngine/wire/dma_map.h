// The back end's DMA channels as the register map places them. Every hardware DMA id
// (`_eISPHWQ8DMAId`, 0-308) names one register block of the map (register_map.h's DMA records);
// this file gives what the engine knows of them beyond that: which ids each register section,
// data destination and data source uses, the compander rows, the ids that carry compression, and
// the shifts of the linear DMAs' length words.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace q6isp::wire {

/// A hardware DMA id.
using _eISPHWQ8DMAId = uint32_t;
inline constexpr unsigned kDmaIdCount = 309;
inline constexpr unsigned kSectionCount = 58;

/// The ids that support compression. Each one's compression block is the register block of the
/// next id, right behind its own. The sanity check searches them in kCompressionCheckOrder. A read
/// DMA's compression block is as long as a read 2-D block (9 words): its layout kind comes from
/// the id it follows, not from its size.
inline constexpr std::array<uint32_t, 22> kCompressionDmaIds = {
    1,   6,   11,  16,  20,  23,  25,  27,  29,  31,  134,
    136, 138, 140, 154, 159, 166, 171, 179, 181, 185, 187};
inline constexpr std::array<uint32_t, 22> kCompressionCheckOrder = {
    23,  25,  27,  29,  31,  1,   6,   11,  16,  20,  134,
    136, 166, 171, 138, 140, 179, 181, 154, 159, 185, 187};

/// The id whose block carries the patch DMA's two registers.
inline constexpr uint32_t kPatchDmaId = 238;
inline constexpr uint32_t kPatchControl = 0x90564, kPatchSize = 0x90568;
/// The register table that the patch DMA's table is written into.
inline constexpr uint32_t kPatchTable = 140;

/// `cmpnCaps` bits.
namespace cmpn_caps {
inline constexpr uint8_t kCompander = 1, kPre = 2, kPre2 = 4, kFrameExtension = 8, kFrame = 16;
}

/// One row of the compander table; the row number is the compander index. Rows of one group
/// (the same leader) flip their ping-pong state together.
struct CompanderRow {
  uint32_t dma;
  uint32_t leader;
  uint32_t control;    ///< The first compander control register.
  uint32_t parameter;  ///< The first parameter register.
  uint32_t block;      ///< The DMA's own register block.
  uint8_t cmpnCaps;
};

inline constexpr unsigned kCompanderRowCount = 40;

inline constexpr std::array<CompanderRow, kCompanderRowCount> kCompanderRows = [] {
  using namespace cmpn_caps;
  constexpr uint8_t kLinear = kCompander, kFrameRow = kCompander | kFrame;
  return std::array<CompanderRow, kCompanderRowCount>{{
      {91, 0, 0x94B50, 0x94B8C, 0x94B2C, kLinear | kPre2},
      {94, 1, 0x94B80, 0x94BA0, 0x94B5C, kLinear | kPre2},
      {100, 0, 0x94CD8, 0x94CE4, 0x94CBC, kLinear},
      {103, 0, 0x94D1C, 0x94D28, 0x94CF8, kLinear | kPre2},
      {107, 0, 0x94D58, 0x94D64, 0x94D3C, kLinear},
      {110, 0, 0x94D94, 0x94DA0, 0x94D78, kLinear},
      {113, 0, 0x94DD0, 0x94DDC, 0x94DB4, kLinear},
      {116, 12, 0x94204, 0x94210, 0x941E8, kLinear},
      {119, 12, 0x94244, 0x94250, 0x94224, kLinear | kPre},
      {123, 12, 0x94280, 0x9428C, 0x94264, kLinear},
      {126, 12, 0x942BC, 0x942C8, 0x942A0, kLinear},
      {129, 12, 0x942F8, 0x94304, 0x942DC, kLinear},
      {149, 12, 0x948F8, 0x94904, 0x948D8, kLinear | kPre},
      {154, 13, 0x94FF8, 0x95010, 0x94F9C, kFrameRow | kPre2 | kFrameExtension},
      {159, 13, 0x95074, 0x9508C, 0x95018, kFrameRow | kPre2 | kFrameExtension},
      {166, 15, 0x94780, 0x94798, 0x94738, kFrameRow | kPre | kFrameExtension},
      {171, 15, 0x947E8, 0x94800, 0x947A0, kFrameRow | kPre | kFrameExtension},
      {195, 17, 0x949EC, 0x949F8, 0x949CC, kLinear | kPre},
      {199, 18, 0x95250, 0x95260, 0x9521C, kFrameRow},
      {202, 18, 0x9529C, 0x952AC, 0x95268, kFrameRow},
      {205, 18, 0x952E8, 0x952F8, 0x952B4, kFrameRow},
      {208, 18, 0x95334, 0x95344, 0x95300, kFrameRow},
      {211, 18, 0x95380, 0x95390, 0x9534C, kFrameRow},
      {214, 18, 0x953CC, 0x953DC, 0x95398, kFrameRow},
      {217, 18, 0x95418, 0x95428, 0x953E4, kFrameRow},
      {220, 18, 0x95464, 0x95474, 0x95430, kFrameRow},
      {223, 18, 0x954B0, 0x954C0, 0x9547C, kFrameRow},
      {226, 18, 0x954FC, 0x9550C, 0x954C8, kFrameRow},
      {229, 18, 0x95548, 0x95558, 0x95514, kFrameRow},
      {265, 29, 0x9433C, 0x9434C, 0x94318, kFrameRow},
      {269, 29, 0x9439C, 0x943AC, 0x94378, kFrameRow},
      {273, 29, 0x943FC, 0x9440C, 0x943D8, kFrameRow},
      {277, 29, 0x9445C, 0x9446C, 0x94438, kFrameRow},
      {281, 29, 0x944BC, 0x944CC, 0x94498, kFrameRow},
      {285, 29, 0x9451C, 0x9452C, 0x944F8, kFrameRow},
      {289, 29, 0x9457C, 0x9458C, 0x94558, kFrameRow},
      {293, 29, 0x945DC, 0x945EC, 0x945B8, kFrameRow},
      {297, 29, 0x9463C, 0x9464C, 0x94618, kFrameRow},
      {301, 29, 0x9469C, 0x946AC, 0x94678, kFrameRow},
      {305, 29, 0x946FC, 0x9470C, 0x946D8, kFrameRow},
  }};
}();

/// Frame-compander rows belong to 2-D DMAs, the others (compander rows) to linear ones.
constexpr bool IsFrameCompanderRow(const CompanderRow& row) {
  return (row.cmpnCaps & cmpn_caps::kFrame) != 0;
}

/// The ids whose linear length word counts units of 2^shift bytes: in the conversion and in the
/// sanity check. Ids not listed shift by 0.
struct LengthShift {
  uint32_t dma;
  uint32_t shift;
};
inline constexpr LengthShift kConversionShifts[] = {
    {52, 2},  {53, 2},  {55, 1},  {59, 2},  {60, 2},  {62, 1},  {91, 1},
    {94, 1},  {100, 3}, {103, 3}, {107, 2}, {110, 2}, {113, 2}, {116, 3},
    {119, 3}, {123, 2}, {126, 2}, {129, 2}, {149, 1}, {195, 1},
};
inline constexpr LengthShift kCheckShifts[] = {
    {4, 3},   {9, 3},   {14, 3},  {19, 3},  {22, 3},  {35, 2},  {37, 2},  {38, 2},
    {43, 2},  {45, 2},  {46, 2},  {52, 2},  {53, 2},  {55, 1},  {56, 1},  {59, 2},
    {60, 2},  {62, 1},  {63, 1},  {65, 2},  {66, 2},  {68, 2},  {69, 2},  {73, 2},
    {74, 2},  {79, 1},  {91, 1},  {94, 1},  {100, 3}, {103, 3}, {107, 2}, {110, 2},
    {113, 2}, {116, 3}, {119, 3}, {123, 2}, {126, 2}, {129, 2}, {149, 1}, {178, 2},
    {195, 1}, {233, 2}, {236, 2}, {239, 2}, {248, 2}, {252, 1},
};

/// The DMA ids of each register section, in the order the engine converts them.
struct SectionDmas {
  uint32_t count;
  uint32_t ids[20];
};

namespace dma_map_detail {
constexpr SectionDmas Ids(std::initializer_list<uint32_t> ids) {
  SectionDmas row{};
  for (uint32_t id : ids) row.ids[row.count++] = id;
  return row;
}
constexpr SectionDmas Span(uint32_t first, uint32_t last) {
  SectionDmas row{};
  for (uint32_t id = first; id <= last; ++id) row.ids[row.count++] = id;
  return row;
}
}  // namespace dma_map_detail

inline constexpr std::array<SectionDmas, kSectionCount> kSectionDmas = [] {
  using dma_map_detail::Ids;
  using dma_map_detail::Span;
  return std::array<SectionDmas, kSectionCount>{{
      {},                                                 // 0
      Ids({0, 1, 3}),                                     // 1
      Ids({4}),                                           // 2
      Ids({5, 6, 8}),                                     // 3
      Ids({9}),                                           // 4
      Ids({10, 11, 13}),                                  // 5
      Ids({14}),                                          // 6
      Ids({15, 16, 18}),                                  // 7
      Ids({19}),                                          // 8
      Ids({20}),                                          // 9
      Ids({22}),                                          // 10
      Ids({23}),                                          // 11
      Ids({25}),                                          // 12
      Ids({27}),                                          // 13
      Ids({29}),                                          // 14
      Ids({31}),                                          // 15
      Ids({33}),                                          // 16
      Ids({34}),                                          // 17
      Span(35, 42),                                       // 18
      Span(43, 50),                                       // 19
      Span(51, 57),                                       // 20
      Span(58, 64),                                       // 21
      Ids({65}),                                          // 22
      Ids({66}),                                          // 23
      Span(67, 71),                                       // 24
      Span(72, 76),                                       // 25
      {},                                                 // 26
      Span(77, 81),                                       // 27
      Ids({82}),                                          // 28
      Ids({83, 84, 85}),                                  // 29
      Ids({86, 87, 88, 89, 90, 91, 93, 94, 96, 97, 98}),  // 30
      Ids({99, 100, 101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}),
      Ids({116, 117, 118, 119, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132}),
      Ids({133, 134, 136, 138, 140, 142, 143}),  // 33
      Span(144, 147),                            // 34
      Ids({148, 149, 151, 152, 153, 154, 156, 157, 158, 159, 161, 162, 163, 164, 165}),
      Ids({166, 168, 169, 170, 171, 173, 174, 175, 176, 177, 178, 179, 181, 183, 184}),
      Ids({185, 187, 189, 190}),       // 37
      Ids({191, 192}),                 // 38
      {},                              // 39
      Ids({193, 194, 195, 197, 198}),  // 40
      Span(199, 213),                  // 41
      Span(214, 231),                  // 42
      {},                              // 43
      Span(232, 234),                  // 44
      Span(235, 237),                  // 45
      Span(238, 243),                  // 46
      Span(244, 246),                  // 47
      Span(247, 249),                  // 48
      Span(250, 253),                  // 49
      Span(254, 256),                  // 50
      Span(257, 259),                  // 51
      Span(260, 264),                  // 52
      {},                              // 53
      Span(265, 276),                  // 54
      Span(277, 292),                  // 55
      Span(293, 308),                  // 56
      {},                              // 57
  }};
}();

/// The sections that a data destination (`eDataDestination`) uses; a first entry of 0 means none.
/// Only 568 and 574 use four.
struct DestinationSections {
  uint32_t destination;
  uint8_t sections[4];
};
inline constexpr DestinationSections kDestinationSections[] = {
    {540, {2}},  {541, {4}},  {542, {6}},
    {543, {8}},  {544, {22}}, {545, {23}},
    {546, {18}}, {547, {19}}, {548, {20}},
    {549, {21}}, {550, {50}}, {551, {51}},
    {552, {44}}, {553, {45}}, {554, {46}},
    {555, {47}}, {558, {48}}, {559, {49}},
    {560, {24}}, {561, {25}}, {562, {26}},
    {563, {27}}, {564, {29}}, {565, {30}},
    {566, {31}}, {567, {32}}, {568, {53, 54, 55, 56}},
    {569, {33}}, {570, {34}}, {571, {35}},
    {572, {36}}, {573, {37}}, {574, {39, 40, 41, 42}},
    {575, {52}},
};

/// The sections whose DMAs a destination uses: none, or the first of its row, or all four of 568
/// and 574.
constexpr std::span<const uint8_t> SectionsOfDestination(uint32_t destination) {
  for (const DestinationSections& row : kDestinationSections) {
    if (row.destination != destination || row.sections[0] == 0) continue;
    return std::span(row.sections, destination == 568 || destination == 574 ? 4 : 1);
  }
  return {};
}

/// The sections of each data source (`eDataSource` 0-35); 0xFF marks none. Sources 10 and 11 use
/// two; 12, 13, 22 and 32 none.
inline constexpr uint8_t kNoSection = 0xFF;
inline constexpr std::array<std::array<uint8_t, 2>, 36> kSourceSections = {{
    {1, kNoSection},
    {3, kNoSection},
    {5, kNoSection},
    {7, kNoSection},
    {9, kNoSection},
    {11, kNoSection},
    {12, kNoSection},
    {13, kNoSection},
    {14, kNoSection},
    {15, kNoSection},
    {16, 17},
    {11, 12},
    {kNoSection, kNoSection},
    {kNoSection, kNoSection},
    {44, kNoSection},
    {45, kNoSection},
    {44, kNoSection},
    {45, kNoSection},
    {46, kNoSection},
    {47, kNoSection},
    {48, kNoSection},
    {49, kNoSection},
    {kNoSection, kNoSection},
    {29, kNoSection},
    {30, kNoSection},
    {53, kNoSection},
    {31, kNoSection},
    {32, kNoSection},
    {33, kNoSection},
    {34, kNoSection},
    {35, kNoSection},
    {38, kNoSection},
    {kNoSection, kNoSection},
    {36, kNoSection},
    {39, kNoSection},
    {52, kNoSection},
}};

/// The face-detection engine's DMAs (ids 0-9), written straight into their registers. Offsets
/// count from the ISP window; those of ids 3-9 move by kFaceDetectionBank1 in bank 1. 0 = none.
inline constexpr uint32_t kFaceDetectionGroup = 0x78'0000;
inline constexpr uint32_t kFaceDetectionBank1 = 0x100;
struct FaceDetectionDma {
  uint32_t address;
  uint32_t stride;  ///< Ids 1 and 2 share one register: bits 0-15 and 16-31.
  uint32_t format;
  bool banked;
};
inline constexpr std::array<FaceDetectionDma, 10> kFaceDetectionDmas = {{
    {0x717014, 0x717008, 0x717004, false},
    {0x717018, 0x71700C, 0, false},
    {0x71701C, 0x71700C, 0, false},
    {kFaceDetectionGroup + 0x300, kFaceDetectionGroup + 0x30C, 0, true},
    {kFaceDetectionGroup + 0x304, kFaceDetectionGroup + 0x310, 0, true},
    {kFaceDetectionGroup + 0x308, kFaceDetectionGroup + 0x314, 0, true},
    {kFaceDetectionGroup + 0x318, 0, 0, true},
    {kFaceDetectionGroup + 0x31C, 0, 0, true},
    {kFaceDetectionGroup + 0x320, 0, 0, true},
    {kFaceDetectionGroup + 0x324, 0, 0, true},
}};

}  // namespace q6isp::wire
