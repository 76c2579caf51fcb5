// What the engine's test image and its scenario agree on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/IspEngine/wire/register_map.h"

namespace engine_test {

/// Boot argument kJobArgument selects the job.
enum class Job : uint32_t {
  kEngineUp = 1,
  kShadow,
  kTransfers,
  kSubmission,
  kHardwareState,
  kDoubleBuffer,
  kSaveRestore,
  kChannelClients,
  kServerEdges,
  kRequestRounds,
  kGroups,
  kHandOverBurst,
  kKernelObjects,
  kTableDiagnostics,
  kResultReadBack,
  // Logical DMAs, their check and the resource service (isp_engine_dma_jobs.cpp).
  kLogicalDma = 20,
  kLogicalDmaPio,
  kDmaSanityCheck,
  kResourceService,
  kBlockDriverBase,
  // The block drivers' jobs (block_driver_jobs.h).
  kColourProcessing = 40,
  kStatistics,
  kCoefficients,
  // The back-end block drivers (isp_engine_back_end*.cpp).
  kBackEndUnits = 50,
  kBackEndNoiseVisionFusion,
  kBackEndRawProcessing,
  // The back-end scaler, the warp agent and the vision agent (isp_engine_warp*.cpp).
  kBesDriver = 60,
  kWarpTiles,
  kVisionList,
  // The offline operations, the agents and the debug files take 70 on (isp_engine_offline_jobs.h).
};
inline constexpr unsigned kJobArgument = 19;

/// A register of section 38 that no hole, port or shared register covers, and what the
/// transfers job writes there in its shadow before loading bank 1.
inline constexpr uint32_t kMarkerOffset = 0x74100;
inline constexpr uint32_t kMarker = 0x2222;
/// The submission job's registers in bank 1: eight words from here, value 0x100 + i.
inline constexpr uint32_t kSubmissionOffset = 0x10000;
inline constexpr unsigned kSubmissions = 8;
/// The PIO-mode job's group of three words in bank 0, which one write packet reaches.
inline constexpr uint32_t kPioLowGroup = 0x10040;

/// The double-buffering job: three requests of data source 31 (home section 38, done on
/// interrupt source 68 bit 9), on request shadows 0-2, each marked in the section-38 word above.
inline constexpr unsigned kRequests = 3;
inline constexpr uint32_t kRequestSource = 31;
inline constexpr uint32_t kBackEndDone = 68;
inline constexpr uint32_t kRequestMarkers[kRequests] = {0x1111, 0x2222, 0x3333};
inline constexpr uint32_t kUserWords[kRequests] = {0, 1, 2};
inline constexpr uint32_t kClientCount = 6;
/// Section 38's table, and room for its entries.
inline constexpr uint32_t kRequestTable = 137;
inline constexpr uint32_t kMaxTableEntries = 1024;
/// A destination fed by sections 39-42: a secondary one, bit 14 of the source's bank-0 word.
inline constexpr auto kWarpOutput = static_cast<eDataDestination>(574);
/// Milliseconds a job waits for its completions at most, and for the scenario's power cycle.
inline constexpr int kCompletionTimeoutMs = 100;
inline constexpr int kPowerCycleMs = 5;
/// How long the engine-up job keeps the engine for the debug agent's listing.
inline constexpr int kListingPauseMs = 200;
inline constexpr int kLastClientPriority = 30;
inline constexpr size_t kLastClientStack = 4096;
/// The request rounds of the bench, and the pause after each.
inline constexpr uint32_t kRounds = 6;
inline constexpr int kRoundPauseMs = 2;
/// The groups job: sources with home sections 38, 36 and 39, done on source 68 bits 9, 11, 12.
inline constexpr uint32_t kGroupMembers = 3, kGroupRounds = 9;
inline constexpr uint32_t kGroupSources[kGroupMembers] = {31, 33, 34};

/// The hand-over burst: a group of one and a lone request hold both banks of section 38; a group
/// of twelve waits behind them and is handed to the execution loop whole when the first ends.
/// The members' sources finish after a cost of their own and have home sections apart.
inline constexpr uint32_t kBurstMembers = 12;
inline constexpr uint32_t kBurstSources[kBurstMembers] = {31, 9,  10, 11, 19, 20,
                                                          23, 24, 25, 26, 27, 28};
inline constexpr uint32_t kFrontEndDone = 67;

/// The result read-back job: the first section with both a result group and a table that the
/// hardware fills, that table, and the first range of registers of the section's first group.
struct ResultCase {
  uint32_t section;
  uint32_t table;
  q6isp::wire::sResultRange range;
};
inline ResultCase FirstResultCase() {
  for (uint32_t s = 0; s < q6isp::wire::kSectionCount; ++s) {
    const q6isp::wire::sSectionResults& results = q6isp::wire::SectionResults()[s];
    if (results.count == 0) continue;
    const q6isp::wire::sSectionDesc& row = q6isp::wire::Sections()[s];
    for (uint32_t i = 0; i < row.tableCount; ++i) {
      if (q6isp::wire::Tables()[row.tables[i]].result == 0) continue;
      return {s, row.tables[i], q6isp::wire::ResultGroups()[results.groups[0]].ranges[0]};
    }
  }
  return {};
}
/// What the hardware left in that range and table: a value of its own for every word and entry.
inline uint32_t ResultWord(uint32_t offset) { return 0xA500'0000 | offset; }
inline uint32_t ResultEntry(uint32_t component, uint32_t entry) {
  return (entry * 7 + component * 3 + 1) & 0x3FF;
}
/// The job's words of the range and entries of each component that it prints.
inline constexpr uint32_t kResultWordsShown = 8;

}  // namespace engine_test
