// The ISP engine's register shadow and PIO engines as the board's models see them: what the
// engines are set up with, the default shadow's tuning, the shadows' table and sharing rules,
// loads into bank 1 and the submission rule that keeps the engine's queue from overflowing. The
// expected words are worked out by hand from the register map and the engine's formats.
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/support/task_stacks.h"
#include "rig/devices/camera/configuration_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace engine_test;
using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

class IspEngine : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank(unsigned bank, uint32_t offset) { return camera.banks().bank(bank).Peek32(offset); }
  /// Every check line of the log passed, and there was at least one.
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

TEST_F(IspEngine, UpWithBothEnginesSetAndTheDefaultShadowTuned) {
  // Reset value 0 at 0x8, before the configuration driver sets its reset-done bit.
  EXPECT_EQ(Bank(0, 0x8), 0u);
  host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(Job::kEngineUp);
  camera.Boot();
  host.AwaitLog("engine listed\n");
  rig::DebugClient debug{host};
  std::vector<std::string> names = {"IspEngServerQ8",
                                    "CIspEngineServerQ8PipeLoop",
                                    "CIspHWQ8",
                                    "Q8Qelt",
                                    "myPIODMA",
                                    "myPIODMA2",
                                    "IspQ8UUId",
                                    "DefaultQ8HWBank0",
                                    "DefaultQ8HWBank1",
                                    "DefaultQ8HWRegValue",
                                    "IspQ8RegPool",
                                    "STS0",
                                    "STS1"};
  for (unsigned t = 0; t < 144; ++t) {
    char pool[32];
    std::snprintf(pool, sizeof(pool), "IspQ8TablePool_%03u", t);
    names.emplace_back(pool);
  }
  for (unsigned i = 0; i <= 22; ++i) names.push_back("IEC_Reg" + std::to_string(i));
  for (const std::string& name : names) EXPECT_TRUE(debug.Find(name).has_value()) << name;
  EXPECT_FALSE(debug.Find("IEC_Reg23").has_value()) << "n - 8 request shadows";
  host.AwaitLog("job 1 over\n");
  for (unsigned engine = 0; engine < 2; ++engine) {
    rig::camera::PioDma& pio = camera.pio(engine);
    EXPECT_EQ(pio.Peek(0x08), 63u);
    EXPECT_EQ(pio.Peek(0x24), 0x22B80000u);
    EXPECT_EQ(pio.Peek(0x28), 0x22B90000u);
    EXPECT_EQ(pio.Peek(0x2C), 0x22BA0000u);
    EXPECT_EQ(pio.Peek(0x30), 0x22B40000u);
    for (uint32_t offset = 0x34; offset <= 0x40; offset += 4) EXPECT_EQ(pio.Peek(offset), 0u);
  }
  // Tuned by (0x8, 0xFF01, 0x1).
  EXPECT_THAT(log(), HasSubstr("default 0x8 = 0x1\n"));
  // With no tunable manager in the image, every entry of the board's default mode table.
  EXPECT_THAT(log(), HasSubstr("default mode table 535 of 535 entries\n"));
  for (const char* name :
       {"myPIODMA", "myPIODMA2", "IspQ8UUId", "DefaultQ8HWBank0", "DefaultQ8HWBank1",
        "DefaultQ8HWRegValue", "IspQ8TablePool_000", "IspQ8TablePool_143", "IspQ8RegPool",
        "IspEngServerQ8", "CIspEngineServerQ8PipeLoop", "CIspHWQ8", "Q8Qelt", "STS0", "STS1"}) {
    EXPECT_THAT(log(), HasSubstr(std::string("object ") + name + " yes\n"));
  }
  EXPECT_THAT(log(), HasSubstr("saved STS0 STS1\n"));
  // n - 8 = 23 shared request shadows.
  EXPECT_THAT(log(), HasSubstr("request shadows IEC_Reg0..IEC_Reg22\n"));
  EXPECT_THAT(log(),
              HasSubstr("a shadow takes 2 semaphores and 2 signals\nand gives them back: yes\n"));
  EXPECT_THAT(log(), Not(HasSubstr("the engine kept")));
  // 32 register buffers of 0x98000 bytes (one more than n), 144 table pools of 32 items; the
  // default, the two save and the 23 request shadows hold a register buffer each, which leaves
  // one for each of six channel clients.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(log(), match, std::regex("register pool (\\d+)")));
  EXPECT_GE(std::stoull(match[1]), 32ull * 0x98000);
  EXPECT_THAT(log(), HasSubstr("table items 4608 register buffers 32 free 6\n"));
  ExpectChecksPass();
}

TEST_F(IspEngine, ShadowTablesSelectComponentsWrapAndUnshare) {
  Run(Job::kShadow);
  ExpectChecksPass();
}

TEST_F(IspEngine, SectionsLoadIntoBankOneByVersion) {
  Run(Job::kTransfers);
  ExpectChecksPass();
  // The marker reached bank 1 only; the reset's defaults replaced the table's entries, and the
  // last data-port write reached entry 0x80.
  EXPECT_EQ(Bank(1, kMarkerOffset), kMarker);
  EXPECT_EQ(Bank(0, kMarkerOffset), 0u);
  EXPECT_EQ(camera.banks().tables(1).Entry(137, 0, 0), 0u) << "the reset took away 0x700";
  EXPECT_EQ(camera.banks().tables(1).Entry(137, 0, 0x80), 0x456u);
}

TEST_F(IspEngine, TheTableCheckAndDumpGoThroughBankZerosPorts) {
  Run(Job::kTableDiagnostics);
  // The model's ports kept every value: no mismatch and no unwrapped extra value was printed.
  EXPECT_THAT(log(), HasSubstr("tables checked\n"));
  EXPECT_THAT(log(), Not(HasSubstr(" item ")));
  // Each component of a table that the hardware does not fill holds (j x j) AND 127 at entry j,
  // but entry 0, which took the extra 90 when the port wrapped; result tables are left alone.
  const rig::camera::TablePorts& tables = camera.banks().tables(0);
  size_t checked = 0, wrong = 0, resultsWritten = 0;
  for (uint32_t t = 0; t < q6isp::wire::kTableCount; ++t) {
    const q6isp::wire::sTableDesc& row = q6isp::wire::Tables()[t];
    for (uint32_t k = 0; k < row.components; ++k) {
      for (uint32_t j = 0; j < row.entries; ++j) {
        const uint32_t entry = tables.Entry(t, k, j), written = j == 0 ? 90u : (j * j) & 127;
        if (row.result != 0) {
          resultsWritten += written != 0 && entry == written ? 1 : 0;
          continue;
        }
        ++checked;
        wrong += entry != written ? 1 : 0;
      }
    }
  }
  EXPECT_GT(checked, 10'000u);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(resultsWritten, 0u);
  // The dump reads the entries that the bank holds, component by component.
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t j = 0; j < 33; ++j) {
      char line[64];
      std::snprintf(line, sizeof line, "table 86 comp %u [%u] = 0x%08x\n", k, j,
                    tables.Entry(86, k, j));
      EXPECT_THAT(log(), HasSubstr(line));
    }
  }
  EXPECT_THAT(log(), Not(HasSubstr("table 86 comp 3 ")));
  EXPECT_THAT(log(), Not(HasSubstr("table 144 ")));
}

TEST_F(IspEngine, ResultsAreReadBackFromTheHardwareBankIntoAShadow) {
  const ResultCase wanted = FirstResultCase();
  ASSERT_GE(wanted.range.size, 4u);
  const q6isp::wire::sTableDesc& row = q6isp::wire::Tables()[wanted.table];
  host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(Job::kResultReadBack);
  camera.Boot();
  host.AwaitLog("results wanted\n");
  // The hardware's results in bank 1: the range's registers and every entry of the table.
  const uint64_t bank1 = rig::camera::IspBanks::BankBase(1);
  for (uint32_t offset = wanted.range.offset; offset <= wanted.range.last; offset += 4)
    board.bus().Write32(bank1 + offset, ResultWord(offset));
  for (uint32_t k = 0; k < row.components; ++k) {
    board.bus().Write32(bank1 + row.control, (k + 1) << 24 | 1u << 16);
    for (uint32_t j = 0; j < row.entries; ++j)
      board.bus().Write32(bank1 + row.control + 4, ResultEntry(k, j));
  }
  host.AwaitLog("job " + std::to_string(static_cast<int>(Job::kResultReadBack)) + " over\n");
  char line[96];
  for (uint32_t i = 0; i < kResultWordsShown && wanted.range.offset + 4 * i <= wanted.range.last;
       ++i) {
    const uint32_t offset = wanted.range.offset + 4 * i;
    std::snprintf(line, sizeof line, "result word 0x%x = 0x%x\n", offset, ResultWord(offset));
    EXPECT_THAT(log(), HasSubstr(line));
  }
  for (uint32_t k = 0; k < row.components; ++k) {
    for (const uint32_t j : {0u, 1u, row.entries - 1}) {
      std::snprintf(line, sizeof line, "result table %u comp %u [%u] = 0x%x\n", wanted.table, k, j,
                    ResultEntry(k, j));
      EXPECT_THAT(log(), HasSubstr(line));
    }
  }
  ExpectChecksPass();
}

TEST_F(IspEngine, TheSubmissionAtTwoFreeSlotsIsWaitedForByTheNext) {
  Run(Job::kSubmission);
  // Six quick submissions fill the queue; the seventh finds two slots and is marked; the
  // eighth starts its own command, then waits for the seventh to complete.
  EXPECT_THAT(log(), HasSubstr("submission 6: free before 2 result 0 completions 0\n"));
  EXPECT_THAT(log(), HasSubstr("submission 7: free before 1 result 0 completions 1\n"));
  for (unsigned i = 0; i < kSubmissions; ++i)
    EXPECT_EQ(Bank(1, kSubmissionOffset + 4 * i), 0x100 + i) << i;
  ExpectChecksPass();
}

TEST_F(IspEngine, TheBackEndDomainPowersDownOnlyWhenNothingIsReserved) {
  Run(Job::kHardwareState);
  ExpectChecksPass();
}

/// A hash of every register of banks 0 and 1 that no hole covers, from the register map; the
/// table ports count through their tables (TableHash).
uint64_t RegisterHash(rig::camera::IspBanks& banks) {
  namespace wire = q6isp::wire;
  static const std::vector<bool> hole = [] {
    std::vector<bool> words(wire::kBankSize / 4);
    for (const wire::sHoleDesc& row : wire::Holes()) {
      for (uint32_t word = row.offset / 4; word <= row.last / 4; ++word) words[word] = true;
    }
    return words;
  }();
  uint64_t hash = 0xCBF2'9CE4'8422'2325;  // FNV-1a.
  for (unsigned bank = 0; bank < 2; ++bank) {
    for (const wire::sSegmentDesc& segment : wire::Segments()) {
      for (uint32_t offset = segment.offset; offset <= segment.last; offset += 4) {
        if (hole[offset / 4]) continue;
        if (banks.tables(bank).IsPort(offset)) continue;
        const uint64_t word =
            uint64_t{bank} << 40 | uint64_t{offset} << 32 | banks.bank(bank).Peek32(offset);
        for (unsigned byte = 0; byte < 8; ++byte) {
          hash ^= word >> (8 * byte) & 0xFF;
          hash *= 0x100'0000'01B3;
        }
      }
    }
  }
  return hash;
}

/// Whether a configuration-block word is one that the hardware keeps live: a go word, an
/// interrupt status word, a busy word, the time code or an AXI error word.
bool IsLiveWord(uint64_t offset) {
  namespace block = q6isp::wire::config_block;
  if (offset >= block::Go(0) && offset < block::Go(q6isp::wire::kDataSourceCount)) return true;
  if (offset >= block::kBusyFirst && offset <= block::kBusyLast) return true;
  for (const uint32_t word :
       {block::kTimeCodeControl, block::kTimeCodeLow, block::kTimeCodeHigh,
        block::kFrontEndAxiError, block::kFrontEndAxiError2, block::kBackEndAxiError}) {
    if (offset == word) return true;
  }
  for (unsigned sif = 0; sif < q6isp::wire::kSensorInterfaceCount; ++sif) {
    if (offset == block::SifTimeCodeLow(sif) || offset == block::SifTimeCodeHigh(sif)) return true;
  }
  for (const q6isp::wire::InterruptLineRow& row : q6isp::wire::interruptLineMap) {
    for (const q6isp::wire::InterruptLineEntry& entry : row.entries) {
      if (entry.source == q6isp::wire::kEndOfLine) break;
      if (offset == entry.status) return true;
    }
  }
  return false;
}

class IspEngineRequests : public IspEngine {
 protected:
  /// Source 31's jobs take 1 ms each; each go's marker is read in its own bank.
  void ServeSource31() {
    jobs.Serve(kRequestSource, 1ms, [this](const rig::camera::ConfigurationBlock::LatchedGo& go) {
      markers.push_back(camera.banks().bank(go.bank).Peek32(kMarkerOffset));
    });
  }
  void ExpectThreeRunsInOrder() {
    ASSERT_EQ(jobs.runs().size(), kRequests);
    for (unsigned i = 0; i < kRequests; ++i) {
      const rig::camera::ConfigurationJobs::Run& run = jobs.runs()[i];
      EXPECT_EQ(run.go.bank, i % 2) << "go " << i << " alternates the banks";
      EXPECT_EQ(markers.at(i), kRequestMarkers[i]) << "go " << i << " reads its own shadow";
      if (i > 0) EXPECT_GE(run.started, jobs.runs()[i - 1].done) << "one run at a time";
      EXPECT_THAT(log(),
                  HasSubstr("completion " + std::to_string(i) + ": source 68 value 0x200 index " +
                            std::to_string(i) + " user " + std::to_string(kUserWords[i]) + "\n"));
    }
    EXPECT_THAT(log(), HasSubstr("completions 3\n"));
  }

  rig::camera::ConfigurationJobs jobs{board, camera.banks()};
  std::vector<uint32_t> markers;
};

// Three requests of one source: the second loads into bank 1 while the first runs from bank 0,
// the third waits for the first to finish before it loads into bank 0 (the model fails the run on
// any write into a section that runs), and the completions come back in order.
TEST_F(IspEngineRequests, DoubleBufferThreeRequestsOfOneSourceInOrder) {
  ServeSource31();
  Run(Job::kDoubleBuffer);
  ExpectThreeRunsInOrder();
  EXPECT_EQ(Bank(0, 0x520) & 1u << 9, 0u) << "source 31 is no longer busy";
}

/// The hash of every table of banks 0 and 1.
uint64_t TableHash(rig::camera::IspBanks& banks) {
  return banks.tables(0).Hash() * 31 + banks.tables(1).Hash();
}

// Both banks saved into "STS0"/"STS1", powered off and on, and restored: every register that no
// hole covers and every table entry is back, and the restore wrote none of the words the hardware
// keeps live.
TEST_F(IspEngineRequests, SaveAndRestoreBringBothBanksBackWithoutTouchingLiveWords) {
  ServeSource31();
  host.settings().boot_arguments.at(kJobArgument) = static_cast<uint32_t>(Job::kSaveRestore);
  camera.Boot();
  host.AwaitLog("banks saved\n");
  ExpectThreeRunsInOrder();
  const uint64_t saved = RegisterHash(camera.banks());
  const uint64_t savedTables = TableHash(camera.banks());
  std::vector<uint64_t> live;
  camera.banks().OnWrite([&live](unsigned, uint64_t offset) {
    if (IsLiveWord(offset)) live.push_back(offset);
  });
  camera.banks().Reset();
  ASSERT_NE(RegisterHash(camera.banks()), saved) << "the power cycle loses the banks";
  ASSERT_NE(TableHash(camera.banks()), savedTables) << "and their tables";
  host.AwaitLog("banks restored\n");
  EXPECT_EQ(RegisterHash(camera.banks()), saved);
  EXPECT_EQ(TableHash(camera.banks()), savedTables);
  EXPECT_THAT(live, testing::IsEmpty());
  host.AwaitLog("job " + std::to_string(static_cast<int>(Job::kSaveRestore)) + " over\n");
}

// Six channel clients with shadows of their own take the last six register buffers; a seventh
// says which pool it waits for, and gets its buffer when a client goes.
TEST_F(IspEngine, ChannelClientsTakeTheLastRegisterBuffersAndTheNextWaitsByName) {
  Run(Job::kChannelClients);
  EXPECT_THAT(log(), HasSubstr("register buffers free 6\n"));
  EXPECT_THAT(log(), HasSubstr("six channel clients have their shadows, free 0\n"));
  EXPECT_THAT(log(), HasSubstr("Channel6_Reg13: IspQ8RegPool is empty, waiting"));
  EXPECT_THAT(log(), HasSubstr("a seventh waits: yes\n"));
  EXPECT_THAT(log(), HasSubstr("channel client 6 has its shadow\n"));
  EXPECT_THAT(log(), testing::EndsWith("register buffers free 6\njob 8 over\n"));
}

// The engine set up whole (six channel clients with shadows of their own, the user agent with its
// vision and back-end workers, and 512 vision operations) takes 2 semaphores and 2 signals a
// shadow, leaves at least 256 of the 2,304 semaphores and of the 1,792 signals free, and gives
// back exactly what it took.
TEST_F(IspEngine, TheWholeSetUpTakesTwoSemaphoresAndSignalsAShadowAndLeavesHeadroom) {
  Run(Job::kKernelObjects);
  EXPECT_THAT(log(), HasSubstr("six channel clients: 12 semaphores, 12 signals,"));
  EXPECT_THAT(log(), HasSubstr("512 vision operations: 1024 semaphores, 1024 signals,"));
  std::smatch free;
  ASSERT_TRUE(std::regex_search(
      log(), free, std::regex("free: (\\d+) of 2304 semaphores, (\\d+) of 1792 signals")));
  EXPECT_GE(std::stoul(free[1].str()), 256u);
  EXPECT_GE(std::stoul(free[2].str()), 256u);
  RecordProperty("free_semaphores", free[1].str());
  RecordProperty("free_signals", free[2].str());
  EXPECT_THAT(log(), HasSubstr("given back: yes\n"));
  EXPECT_THAT(log(), Not(HasSubstr("the engine kept")));
}

// The server gives out 20 connections; a request without a register configuration starts
// nothing; the retention test takes sections 30-43 only and needs power gating; destination 574
// adds its sections to source 31's next request (its go carries bit 14 of the bank-0 secondary
// word, and the model guards sections 39-42 too), and destination 0 takes them away again.
TEST_F(IspEngineRequests, ConnectionsEmptyRequestsRetentionRangeAndDestinations) {
  jobs.Serve(kRequestSource, 1ms);
  Run(Job::kServerEdges);
  EXPECT_THAT(log(), HasSubstr("connections 20, the next 0xffffffff\n"));
  EXPECT_THAT(log(), HasSubstr("an empty request is dropped\n"));
  EXPECT_THAT(log(), HasSubstr("then valid sectionIdx should be in the range of [32, 45]: idx=29\n"
                               "then valid sectionIdx should be in the range of [32, 45]: idx=44\n"
                               "The validation is not working without power gating\n"));
  EXPECT_THAT(log(), HasSubstr("destination runs 2\n"));
  ASSERT_EQ(jobs.runs().size(), 2u) << "the empty request started nothing";
  EXPECT_EQ(jobs.runs()[0].go.secondary_bank0, 1u << 14);
  EXPECT_EQ(jobs.runs()[1].go.secondary_bank0, 0u);
}

// Nine groups of three sources in a row: each runs its three members (lane 1, one after the
// other by source, all sections apart), and each group's last member gives its index back, or the
// ninth would find none of the server's eight.
TEST_F(IspEngineRequests, GroupsRunWholeAndGiveTheirIndexBack) {
  for (const uint32_t source : kGroupSources) jobs.Serve(source, 1ms);
  Run(Job::kGroups);
  EXPECT_THAT(log(), HasSubstr("group completions 27\n"));
  EXPECT_THAT(log(), Not(HasSubstr("no group index is free")));
  ASSERT_EQ(jobs.runs().size(), kGroupMembers * kGroupRounds);
  for (unsigned i = 0; i < jobs.runs().size(); ++i)
    EXPECT_EQ(jobs.runs()[i].go.source, kGroupSources[i % kGroupMembers]) << i;
}

// A group of twelve that waited behind both banks of section 38 is handed to the execution loop in
// one scan, more hand-overs than the loop's input holds, while the loop finishes the group of one
// that gives its group index back: every request still runs, the lone one before the group, whose
// members start in their order.
TEST_F(IspEngineRequests, AWholeGroupHandedOverAtOnceDoesNotStallTheLoop) {
  for (const uint32_t source : kBurstSources) jobs.Serve(source, 1ms);
  Run(Job::kHandOverBurst);
  EXPECT_THAT(log(), HasSubstr("burst completions 14\n"));
  EXPECT_THAT(log(), HasSubstr("burst 0: user 100\nburst 1: user 101\n"));
  ASSERT_EQ(jobs.runs().size(), kBurstMembers + 2);
  EXPECT_EQ(jobs.runs()[1].go.bank, 1u) << "the lone request took the other bank";
  for (unsigned m = 0; m < kBurstMembers; ++m)
    EXPECT_EQ(jobs.runs()[2 + m].go.source, kBurstSources[m]) << m;
  for (const auto& [name, stack] : {std::pair<const char*, size_t>{"IspEngServerQ8", 8192},
                                    {"CIspEngineServerQ8PipeLoop", 4096}}) {
    const std::optional<task_stacks::Task> task = task_stacks::Find(log(), name);
    ASSERT_TRUE(task.has_value()) << name;
    EXPECT_EQ(task->asked, stack) << name;
    if (emulated()) EXPECT_TRUE(task_stacks::KeepsAQuarter(*task)) << name << task->used;
    RecordProperty(std::string(name) + "_stack_used", std::to_string(task->used));
  }
}

}  // namespace
