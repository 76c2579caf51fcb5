/*
 * Turns each latched go into a timed run: Start records the bank and sections, sets the busy bit
 * and schedules Finish on the board, which stamps the end time, clears the bit and reports the
 * source done. The constructor flattens the register map's segments into a word-to-section table,
 * so that checking a write costs one lookup and a walk over the active jobs. A source takes part
 * only once Serve has registered it.
 */
#include "rig/devices/camera/configuration_jobs.h"

#include <algorithm>
#include <array>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;

/// The sections each data source's job uses before any destination: its home sections.
constexpr std::array<std::array<int8_t, 2>, wire::kDataSourceCount> kHomeSections = {{
    {1, -1},  {3, -1},  {5, -1},  {7, -1},  {9, -1},  {11, -1},  // 0-5
    {12, -1}, {13, -1}, {14, -1}, {15, -1}, {16, 17}, {11, 12},  // 6-11
    {-1, -1}, {-1, -1}, {44, -1}, {45, -1}, {44, -1}, {45, -1},  // 12-17
    {46, -1}, {47, -1}, {48, -1}, {49, -1}, {-1, -1}, {29, -1},  // 18-23
    {30, -1}, {53, -1}, {31, -1}, {32, -1}, {33, -1}, {34, -1},  // 24-29
    {35, -1}, {38, -1}, {-1, -1}, {36, -1}, {39, -1}, {52, -1},  // 30-35
}};

/// The first section and the count that feed each destination from 540 on; count 0 for none.
struct Feed {
  uint16_t destination;
  uint8_t first;
  uint8_t count;
};
// Destinations without a row, such as 556 and 557, add no section. The row {568, 53, 4} stands for
// sections 53 to 56.
constexpr Feed kFeeds[] = {
    {540, 2, 1},  {541, 4, 1},  {542, 6, 1},  {543, 8, 1},  {544, 22, 1}, {545, 23, 1},
    {546, 18, 1}, {547, 19, 1}, {548, 20, 1}, {549, 21, 1}, {550, 50, 1}, {551, 51, 1},
    {552, 44, 1}, {553, 45, 1}, {554, 46, 1}, {555, 47, 1}, {558, 48, 1}, {559, 49, 1},
    {560, 24, 1}, {561, 25, 1}, {562, 26, 1}, {563, 27, 1}, {564, 29, 1}, {565, 30, 1},
    {566, 31, 1}, {567, 32, 1}, {568, 53, 4}, {569, 33, 1}, {570, 34, 1}, {571, 35, 1},
    {572, 36, 1}, {573, 37, 1}, {574, 39, 4}, {575, 52, 1},
};

// May add a section that is already there: source 23 has home section 29, and destination 564 adds
// 29 again. The list is only searched, so duplicates do no harm.
void AddFeed(std::vector<uint8_t>& sections, unsigned destination) {
  for (const Feed& feed : kFeeds) {
    if (feed.destination != destination) continue;
    for (unsigned s = feed.first; s < feed.first + feed.count; ++s) sections.push_back(s);
  }
}

/// Where a source's busy bit lies: the front-end word for the sensor interfaces, the back-end
/// word for sources 22-35, the first word for the rest.
std::pair<uint32_t, uint32_t> BusyBit(unsigned source) {
  using namespace wire::config_block;
  // This test has to come first, since these sources are also below 22. Among the others, source
  // 21 gets bit 21 of the first word and source 35 bit 13 of the back-end word.
  if (source < wire::kSensorInterfaceCount)
    return {kBusyFrontEnd, 1u << (kBusyFrontEndBits.shift + source)};
  if (source >= 22) return {kBusyBackEnd, 1u << (source - 22)};
  return {kBusyFirst, 1u << source};
}

}  // namespace

ConfigurationJobs::ConfigurationJobs(Board& board, IspBanks& banks)
    : board_(board),
      banks_(banks),
      active_(wire::kDataSourceCount),
      section_of_word_(IspBanks::kBankSize / 4, -1) {
  for (unsigned s = 0; s < wire::kSectionCount; ++s) {
    const wire::sSectionDesc& row = wire::Sections()[s];
    for (unsigned i = 0; i < row.segmentCount; ++i) {
      const wire::sSegmentDesc& segment = wire::Segments()[row.segments[i]];
      // The last offset is inclusive: a segment from 0x100 to 0x108 covers words 64, 65 and 66. A
      // word claimed by two sections keeps the later one.
      for (uint32_t word = segment.offset / 4; word <= segment.last / 4; ++word)
        section_of_word_[word] = static_cast<int8_t>(s);
    }
  }
  // The callback holds this object's address, so the object must stay in place as long as the
  // banks report writes.
  banks_.OnWrite([this](unsigned bank, uint64_t offset) { Written(bank, offset); });
}

void ConfigurationJobs::Serve(unsigned source, Duration cost, GoListener at_go) {
  banks_.configuration().OnGo(
      source, [this, cost, at_go = std::move(at_go)](const ConfigurationBlock::LatchedGo& go) {
        Start(go, cost, at_go);
      });
}

bool ConfigurationJobs::running(unsigned source) const {
  return source < active_.size() && active_[source].running;
}

std::vector<uint8_t> ConfigurationJobs::SectionsOf(const ConfigurationBlock::LatchedGo& go) {
  std::vector<uint8_t> sections;
  for (const int8_t section : kHomeSections.at(go.source)) {
    if (section >= 0) sections.push_back(static_cast<uint8_t>(section));
  }
  for (unsigned bit = 0; bit < wire::kPrimaryDestinationCount; ++bit) {
    if ((go.primary >> bit & 1) != 0) AddFeed(sections, wire::kFirstPrimaryDestination + bit);
  }
  // The go carries secondary destinations for both banks; only those of the bank the job runs from
  // count.
  const uint32_t secondary = go.bank == 0 ? go.secondary_bank0 : go.secondary_bank1;
  for (unsigned bit = 0; bit < wire::kSecondaryDestinationCount; ++bit) {
    if ((secondary >> bit & 1) != 0) AddFeed(sections, wire::kFirstSecondaryDestination + bit);
  }
  return sections;
}

void ConfigurationJobs::SetBusy(ConfigurationBlock& block, unsigned source, bool busy) {
  const auto [word, bit] = BusyBit(source);
  // The busy word is shared between sources, so the other bits are read and put back: clearing bit
  // 0 of 0x5 leaves 0x4.
  const uint32_t now = block.Peek32(word);
  block.SetBusy(word, busy ? now | bit : now & ~bit);
}

void ConfigurationJobs::Start(const ConfigurationBlock::LatchedGo& go, Duration cost,
                              const GoListener& at_go) {
  Active& job = active_.at(go.source);
  if (job.running) Fail("data source %u was started again while its job runs", go.source);
  // The job is not yet marked as running, so the listener can still write its sections without
  // failing the run.
  if (at_go) at_go(go);
  // The index is taken before the push below, so it names the new entry. An index stays valid when
  // the vector of runs grows, where a pointer might not.
  job = {.running = true, .bank = go.bank, .sections = SectionsOf(go), .run = runs_.size()};
  runs_.push_back({.go = go, .started = board_.now(), .done = {}});
  SetBusy(banks_.configuration(), go.source, true);
  board_.After(cost, [this, source = go.source] { Finish(source); });
}

void ConfigurationJobs::Finish(unsigned source) {
  Active& job = active_.at(source);
  // Cleared before the done report, so that a reaction to it can write the sections or start the
  // source again.
  job.running = false;
  runs_.at(job.run).done = board_.now();
  SetBusy(banks_.configuration(), source, false);
  banks_.configuration().SourceDone(source);
}

void ConfigurationJobs::Written(unsigned bank, uint64_t offset) const {
  if (offset / 4 >= section_of_word_.size()) return;
  const int8_t section = section_of_word_[offset / 4];
  if (section < 0) return;
  for (unsigned source = 0; source < active_.size(); ++source) {
    const Active& job = active_[source];
    // Only the job's own bank is locked; the same section in another bank may be written
    // meanwhile.
    if (!job.running || job.bank != bank) continue;
    if (std::ranges::find(job.sections, static_cast<uint8_t>(section)) != job.sections.end()) {
      Fail("ISP bank %u: a write at %#lx lands in section %d, which data source %u runs from", bank,
           offset, section, source);
    }
  }
}

}  // namespace rig::camera
