// Which register sections a data source's request loads: its home sections, the sections that
// feed each data destination, and the destination that each section feeds when it starts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "q6isp/IspEngine/isp_engine_types.h"

namespace isp_engine {

/// The go words' destination bits count from this destination.
inline constexpr uint32_t kDestinationBitBase = 535;
/// The destination that value 256 stands for.
inline constexpr auto kAliasDestination = static_cast<eDataDestination>(256),
                      kAliasedDestination = static_cast<eDataDestination>(572);

namespace detail {

struct SectionList {
  uint8_t count;
  uint8_t sections[4];
};

inline constexpr std::array<SectionList, kDataSources> kHomeSections = {{
    {1, {1}},      {1, {3}},      {1, {5}},  {1, {7}},  {1, {9}},  {1, {11}},  // 0-5
    {1, {12}},     {1, {13}},     {1, {14}}, {1, {15}},                        // 6-9
    {2, {16, 17}}, {2, {11, 12}}, {0, {}},   {0, {}},                          // 10-13
    {1, {44}},     {1, {45}},     {1, {44}}, {1, {45}},                        // 14-17
    {1, {46}},     {1, {47}},     {1, {48}}, {1, {49}},                        // 18-21
    {0, {}},       {1, {29}},     {1, {30}}, {1, {53}}, {1, {31}},             // 22-26
    {1, {32}},     {1, {33}},     {1, {34}}, {1, {35}},                        // 27-30
    {1, {38}},     {0, {}},       {1, {36}}, {1, {39}}, {1, {52}},             // 31-35
}};

/// Destination, first section, section count.
struct DestinationRow {
  uint16_t destination;
  uint8_t first;
  uint8_t count;
};
inline constexpr DestinationRow kDestinationSections[] = {
    {540, 2, 1},  {541, 4, 1},  {542, 6, 1},  {543, 8, 1},  {544, 22, 1}, {545, 23, 1},
    {546, 18, 1}, {547, 19, 1}, {548, 20, 1}, {549, 21, 1}, {550, 50, 1}, {551, 51, 1},
    {552, 44, 1}, {553, 45, 1}, {554, 46, 1}, {555, 47, 1}, {558, 48, 1}, {559, 49, 1},
    {560, 24, 1}, {561, 25, 1}, {562, 26, 1}, {563, 27, 1}, {564, 29, 1}, {565, 30, 1},
    {566, 31, 1}, {567, 32, 1}, {568, 53, 4}, {569, 33, 1}, {570, 34, 1}, {571, 35, 1},
    {572, 36, 1}, {573, 37, 1}, {574, 39, 4}, {575, 52, 1},
};

inline constexpr std::array<uint8_t, kSections> kSectionNumbers = [] {
  std::array<uint8_t, kSections> numbers{};
  for (unsigned s = 0; s < kSections; ++s) numbers[s] = static_cast<uint8_t>(s);
  return numbers;
}();

inline constexpr std::pair<uint8_t, uint16_t> kSectionDestinationRows[] = {
    {2, 540},  {4, 541},  {6, 542},  {8, 543},  {18, 546}, {19, 547}, {20, 548},
    {21, 549}, {22, 544}, {23, 545}, {24, 560}, {25, 561}, {26, 562}, {27, 563},
    {28, 563}, {29, 564}, {30, 565}, {31, 566}, {32, 567}, {33, 569}, {34, 570},
    {35, 571}, {36, 572}, {37, 573}, {39, 574}, {40, 574}, {41, 574}, {42, 574},
    {44, 552}, {45, 553}, {46, 554}, {47, 555}, {48, 558}, {49, 559}, {50, 550},
    {51, 551}, {52, 575}, {53, 568}, {54, 568}, {55, 568}, {56, 568},
};

inline constexpr std::array<uint16_t, kSections> kSectionDestination = [] {
  std::array<uint16_t, kSections> table{};
  for (const auto& [section, destination] : kSectionDestinationRows) table[section] = destination;
  return table;
}();

}  // namespace detail

/// The sections that a source's request loads before any destination is configured.
constexpr std::span<const uint8_t> HomeSections(uint32_t source) {
  if (source >= kDataSources) return {};
  const detail::SectionList& list = detail::kHomeSections[source];
  return {list.sections, list.count};
}

/// The sections that feed `destination`; none for a destination without sections.
constexpr std::span<const uint8_t> DestinationSections(eDataDestination destination) {
  if (destination == kAliasDestination) destination = kAliasedDestination;
  for (const detail::DestinationRow& row : detail::kDestinationSections) {
    if (row.destination == destination)
      return std::span(detail::kSectionNumbers).subspan(row.first, row.count);
  }
  return {};
}

/// The destination that a section feeds when its source starts; 0 for none.
constexpr eDataDestination SectionDestination(uint32_t section) {
  return static_cast<eDataDestination>(section < kSections ? detail::kSectionDestination[section]
                                                           : 0);
}

}  // namespace isp_engine
