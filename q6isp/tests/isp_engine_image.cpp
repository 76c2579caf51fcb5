// An image that creates the ISP engine as the system configurator will (n = 31, board 174), then
// runs one job a boot over the register shadow and the PIO engines and prints what it saw for its
// scenario to judge. The expectations written here are worked out by hand from the register map.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWStateQ8.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/tests/block_driver_jobs.h"
#include "q6isp/tests/isp_engine_back_end.h"
#include "q6isp/tests/isp_engine_dma_jobs.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/isp_engine_offline_jobs.h"
#include "q6isp/tests/isp_engine_steps.h"
#include "q6isp/tests/isp_engine_warp.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

using namespace engine_test;

namespace {

void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

void ListObjects() {
  static constexpr const char* kNames[] = {
      "myPIODMA",
      "myPIODMA2",
      "IspQ8UUId",
      "DefaultQ8HWBank0",
      "DefaultQ8HWBank1",
      "DefaultQ8HWRegValue",
      "IspQ8TablePool_000",
      "IspQ8TablePool_143",
      "IspQ8RegPool",
      "IspEngServerQ8",
      "CIspEngineServerQ8PipeLoop",
      "CIspHWQ8",
      "Q8Qelt",
      "STS0",
      "STS1",
  };
  for (const char* name : kNames)
    CLogger::Print("object %s %s\n", name, CObject::GetByName(name) != nullptr ? "yes" : "no");
  // The shared request shadows: n - 8 of them.
  unsigned shared = 0;
  char name[16];
  for (unsigned i = 0;; ++i) {
    std::snprintf(name, sizeof(name), "IEC_Reg%u", i);
    if (CObject::GetByName(name) == nullptr) break;
    ++shared;
  }
  CLogger::Print("request shadows IEC_Reg0..IEC_Reg%u\n", shared - 1);
}

void EngineUp(const isp_engine_support::Engine& engine) {
  ListObjects();
  CLogger::Print("saved %s %s\n", engine.saved[0]->NameGet(), engine.saved[1]->NameGet());
  CIspHWRegConfigQ8* shadow = CIspHWRegConfigQ8::instance;
  Check("instance is the default shadow", shadow == CIspHWRegConfig::pDefaultHWRegValue, 1);
  CLogger::Print("default 0x8 = 0x%x\n", shadow->ReadRegValue(0x8));
  // Without a tunable manager the default shadow takes the board's default mode table.
  const auto& table = q6isp::board174::tunable_tables::kDefault;
  unsigned tuned = 0;
  for (size_t i = 0; i + 2 < std::size(table); i += 3) {
    tuned += (shadow->ReadRegValue(table[i]) & table[i + 1]) == table[i + 2];
  }
  CLogger::Print("default mode table %u of %zu entries\n", tuned, std::size(table) / 3);
  CLogger::Print("pool block %" PRIu64 " register pool %u\n", CIspHWRegConfigQ8::shareMemorySize,
                 CIspHWRegConfigQ8::memoryRegSize);
  size_t tableItems = 0;
  for (unsigned t = 0; t < CIspHWRegConfigQ8::kTables; ++t)
    tableItems += CIspHWRegConfigQ8::ppTablePool[t]->BufferTotGet();
  CLogger::Print("table items %zu register buffers %zu free %zu\n", tableItems,
                 CIspHWRegConfigQ8::pRegPool->BufferTotGet(),
                 CIspHWRegConfigQ8::pRegPool->BufferInPoolGet());
  // Each shadow takes two semaphores and two signals, and gives them back.
  const size_t semaphores = CSemaphorePool::instance->Available();
  const size_t signals = CSignalPool::instance->Available();
  auto* probe = new CIspHWRegConfigQ8("KernelProbe", nullptr, 0, 0);
  CLogger::Print("a shadow takes %zu semaphores and %zu signals\n",
                 semaphores - CSemaphorePool::instance->Available(),
                 signals - CSignalPool::instance->Available());
  delete probe;
  const bool returned = CSemaphorePool::instance->Available() == semaphores &&
                        CSignalPool::instance->Available() == signals;
  CLogger::Print("and gives them back: %s\n", returned ? "yes" : "no");
  // The scenario asks the debug agent for the engine's objects meanwhile.
  CLogger::Print("engine listed\n");
  os::Sleep(kListingPauseMs);
}

// Table 86: three components of 33 entries, control register 0x4CFF8.
constexpr uint32_t kThreeComponents = 86, kControl86 = 0x4CFF8;

void Shadow() {
  auto* shadowA = new CIspHWRegConfigQ8("ShadowA", nullptr, 0, 0);
  CIspHWRegConfigQ8& a = *shadowA;
  uint32_t zeros[33] = {};
  a.AccessTable(kThreeComponents, zeros, 33, 0, 0, 1);
  // Select 3 is the third component; index 5 with auto-increment.
  a.WriteRegValue(kControl86, 0x0301'0005);
  for (uint32_t v : {11u, 12u, 13u}) a.WriteRegValue(kControl86 + 4, v);
  Check("control reads back index 8", a.ReadRegValue(kControl86), 0x0301'0008);
  uint32_t read[33];
  for (uint32_t component = 1; component <= 3; ++component) {
    a.AccessTable(kThreeComponents, read, 33, 0, component, 0);
    const bool written = component == 3;
    const uint64_t seen =
        uint64_t{read[4]} << 48 | uint64_t{read[5]} << 32 | read[6] << 16 | read[7];
    Check(
        written ? "the third component holds 11 12 13 from entry 5" : "other components untouched",
        seen, written ? (11ull << 32 | 12 << 16 | 13) : 0);
  }
  a.WriteRegValue(kControl86, 0x0102'0020);
  a.WriteRegValue(kControl86 + 4, 7);
  Check("the last entry wraps to 0", a.ReadRegValue(kControl86) & 0xFFFF, 0);
  // Select 0 writes every component.
  a.WriteRegValue(kControl86, 0x1'0001);
  a.WriteRegValue(kControl86 + 4, 21);
  for (uint32_t component = 1; component <= 3; ++component) {
    a.AccessTable(kThreeComponents, read, 33, 0, component, 0);
    Check("select 0 writes every component", read[1], 21);
  }

  // Sharing: B copies A's table, then writes it; A keeps its data and version.
  auto* shadowB = new CIspHWRegConfigQ8("ShadowB", nullptr, 0, 0);
  CIspHWRegConfigQ8& b = *shadowB;
  b.CopyTableFrom(&a, kThreeComponents, true, true);
  Check("a copy shares the buffer", b.TableRecord(86).buffer == a.TableRecord(86).buffer, 1);
  const uint32_t versionA = a.TableRecord(86).version;
  b.WriteRegValue(kControl86, 0x0101'0000);
  b.WriteRegValue(kControl86 + 4, 99);
  a.AccessTable(kThreeComponents, read, 33, 0, 1, 0);
  Check("the other shadow keeps its data", read[0], 0);
  Check("the writer unshared", b.TableRecord(86).buffer != a.TableRecord(86).buffer, 1);
  Check("the writer has a new version", b.TableRecord(86).version != versionA, 1);

  Check("0x9555C is in section 42", a.GetSectionIdFromOffset(0x9555C), 42);
  Check("beyond every segment", a.GetSectionIdFromOffset(0x95560), 0xFFFF'FFFF);
  Check("0x8D4 is in section 0", a.GetSectionIdFromOffset(0x8D4), 0);
  const uint32_t list[3] = {kMarkerOffset, 0x55, kMarkerOffset + 4};
  a.WriteRegValue(kMarkerOffset + 4, 0x66);
  a.LoadRegisterSettings(list, sizeof(list));
  Check("a 12-byte list writes one pair", a.ReadRegValue(kMarkerOffset), 0x55);
  Check("the trailing word is ignored", a.ReadRegValue(kMarkerOffset + 4), 0x66);
  delete shadowB;
  delete shadowA;
}

constexpr uint32_t kSection38 = 38, kTable137 = 137, kControl137 = 0x74FF8;

void Transfers() {
  CIspHWRegConfig& bank1 = *CIspHWRegConfig::pHWBank[1];
  auto* shadowA = new CIspHWRegConfigQ8("ShadowA", nullptr, 1, 0);
  auto* shadowB = new CIspHWRegConfigQ8("ShadowB", nullptr, 1, 0);
  CIspHWRegConfigQ8& a = *shadowA;
  CIspHWRegConfigQ8& b = *shadowB;
  a.WriteRegValue(kMarkerOffset, kMarker);
  a.WriteRegValue(kControl137, 0x1'0000);
  for (uint32_t i = 0; i < 3; ++i) a.WriteRegValue(kControl137 + 4, 0x700 + i);
  a.WriteRegValue(kControl137, 0x1'0080);
  a.WriteRegValue(kControl137 + 4, 0x7FF);

  b.CopySectionFrom(&a, kSection38, true, false, true);
  Check("shadow copy takes the marker", b.ReadRegValue(kMarkerOffset), kMarker);
  Check("shadow copy shares the table",
        b.TableRecord(kTable137).buffer == a.TableRecord(kTable137).buffer, 1);
  b.WriteRegValue(kMarkerOffset, 0x1234);
  b.CopySectionFrom(&a, kSection38, true, false, false);
  Check("an unchanged group is not copied again", b.ReadRegValue(kMarkerOffset), 0x1234);
  Check("sections compare unequal", b.CmpSectionFrom(&a, kSection38, false), 0);
  b.CopySectionFrom(&a, kSection38, true, false, true);
  Check("sections compare equal", b.CmpSectionFrom(&a, kSection38, false), 1);

  // A load moves the section's ranges, then the table. The bank's ports are the model's: reading
  // entry 0x80 back takes a control word first.
  auto entry80 = [&bank1] {
    bank1.WriteRegValue(kControl137, 0x1'0080);
    return bank1.ReadRegValue(kControl137 + 4);
  };
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("a load writes the table's entries", entry80(), 0x7FF);
  // The bank's table version now equals A's: an unforced load skips the table...
  bank1.WriteRegValue(kControl137, 0x1'0080);
  bank1.WriteRegValue(kControl137 + 4, 0x123);
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("an unchanged table is not loaded again", entry80(), 0x123);
  // ...until the section is powered off.
  a.PowerOffSection(kSection38);
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("a powered-off section's table is loaded again", entry80(), 0x7FF);
  CLogger::Print("bank 1 reloaded after power-off\n");

  // The critical-path registers 0x4000-0x403C, which no PIO transfer writes, go by processor
  // writes with the section whose run covers them (22), and with no other.
  CIspHWRegConfig& bank0 = *CIspHWRegConfig::pHWBank[0];
  bank0.WriteRegValue(0x4004, 0x44);
  bank0.WriteRegValue(0x403C, 0x3C);
  a.HWCriticalPathCopy(&bank0, kSection38);
  Check("another section copies no critical-path register", a.ReadRegValue(0x4004), 0);
  a.HWCriticalPathCopy(&bank0, 22);
  Check("section 22 copies the critical path", a.ReadRegValue(0x4004) << 8 | a.ReadRegValue(0x403C),
        0x44 << 8 | 0x3C);

  // Compression DMA row 0 keeps its stream id in bits 8-15 of 0x94B2C: only that id clears them,
  // and an id wider than the field matches none.
  constexpr uint32_t kStreamId0 = 0x94B2C;
  bank0.WriteRegValue(kStreamId0, 0x0000'0507);
  a.cmpnDmaDsidReset(0, 0, 0x105);
  Check("a wider stream id clears nothing", bank0.ReadRegValue(kStreamId0), 0x0507);
  a.cmpnDmaDsidReset(0, 0, 6);
  Check("another stream id clears nothing", bank0.ReadRegValue(kStreamId0), 0x0507);
  a.cmpnDmaDsidReset(0, 0, 5);
  Check("the stream id clears its bits only", bank0.ReadRegValue(kStreamId0), 0x0007);

  // Table 30: one component of 33 entries behind 0x10FF8.
  constexpr uint32_t kTable30 = 30, kControl30 = 0x10FF8;
  a.WriteRegValue(kControl30, 0x1'0000);
  a.WriteRegValue(kControl30 + 4, 0x30);
  uint32_t packets = 0;
  static uint32_t list[64];
  const uint32_t bytes = a.GenTablePIOCfg(kTable30, packets, list, sizeof(list));
  Check("table packets", packets, 2);
  Check("table list bytes", bytes, 4 * (2 + 1 + 0x21));
  Check("control packet", list[0], 0x10FF8);
  Check("control word", list[1], 0x1'0000);
  Check("data packet header", list[2], 0x0080'0000 | 0x10FFC);
  Check("first entry", list[3], 0x30);

  // A reset puts the section's defaults back under new versions, so that the next unforced load
  // carries them into the bank, also when no other shadow shares the table. The model's tables
  // start at 0, and so did the default shadow's.
  delete shadowB;
  a.ResetSection(kSection38);
  Check("a reset clears the marker", a.ReadRegValue(kMarkerOffset), 0);
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("a reset table is loaded again", entry80(), 0);
  a.WriteRegValue(kControl137, 0x1'0080);
  a.WriteRegValue(kControl137 + 4, 0x456);
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("a data-port write into a table of its own is loaded", entry80(), 0x456);
  a.WriteRegValue(kMarkerOffset, kMarker);
  bank1.CopySectionFrom(&a, kSection38, true, false, false);
  Check("hardware banks compare unequal", bank1.CmpTableFrom(&bank0, kTable137), 0);
  delete shadowA;
}

// The diagnostics over hardware bank 0: the table check writes and reads back every table that
// the hardware does not fill, then the dump prints the three components of table 86 as the bank
// holds them. A table past the last dumps nothing.
void TableDiagnostics() {
  CIspHWRegConfig& bank0 = *CIspHWRegConfig::pHWBank[0];
  bank0.CheckTableInfo();
  CLogger::Print("tables checked\n");
  bank0.DumpTableRegister(kThreeComponents);
  bank0.DumpTableRegister(CIspHWRegConfigQ8::kTables);
  CLogger::Print("tables dumped\n");
}

// Results read back from hardware bank 1 into a shadow of their own, once the scenario has
// left them in the bank as the hardware would.
void ResultReadBack() {
  const ResultCase wanted = FirstResultCase();
  CLogger::Print("results wanted\n");
  os::Sleep(10);
  auto* shadow = new CIspHWRegConfigQ8("Results", nullptr, 0, 0);
  shadow->ReadResultFromHW(wanted.section, 1);
  for (uint32_t i = 0; i < kResultWordsShown && wanted.range.offset + 4 * i <= wanted.range.last;
       ++i) {
    const uint32_t offset = wanted.range.offset + 4 * i;
    CLogger::Print("result word 0x%x = 0x%x\n", offset, shadow->ReadRegValue(offset));
  }
  const q6isp::wire::sTableDesc& row = q6isp::wire::Tables()[wanted.table];
  auto* entries = new uint32_t[row.entries];
  for (uint32_t k = 0; k < row.components; ++k) {
    shadow->AccessTable(wanted.table, entries, row.entries, 0, k + 1, 0);
    for (const uint32_t j : {0u, 1u, row.entries - 1})
      CLogger::Print("result table %u comp %u [%u] = 0x%x\n", wanted.table, k, j, entries[j]);
  }
  delete[] entries;
  // A shadow is not read back into itself, nor from a bank that is not hardware.
  shadow->ReadResultFromHW(wanted.section, 2);
  Check("a bank past the last reads nothing",
        shadow->ReadRegValue(wanted.range.offset) == ResultWord(wanted.range.offset), 1);
  delete shadow;
}

void Submission() {
  CPIODMA& engine = *CPIODMA::pInstance;
  static uint32_t lists[kSubmissions][2];
  const hal::Window pio{hal::Address(pio_dma::kBase0)};
  struct Seen {
    uint32_t freeBefore;
    uint32_t result;
    uint32_t status;
  } seen[kSubmissions];
  for (unsigned i = 0; i < kSubmissions; ++i) {
    PIODMA_PacketHeader_u header{};
    CPIODMA::GeneratebackPIO(1, 0x10'0000 + kSubmissionOffset + 4 * i, true, false, header,
                             kPioBank);
    lists[i][0] = header.word;
    lists[i][1] = 0x100 + i;
  }
  const uint32_t first = pio.read32(pio_dma::kStatus) >> 16 & 63;
  for (unsigned i = 0; i < kSubmissions; ++i) {
    seen[i].freeBefore = pio.read32(pio_dma::kStatus) & 63;
    seen[i].result =
        engine.UpdatePIO(hal::BusAddressOf(lists[i])->value(), 2, nullptr, nullptr, true);
    seen[i].status = pio.read32(pio_dma::kStatus);
  }
  for (unsigned i = 0; i < kSubmissions; ++i) {
    CLogger::Print("submission %u: free before %u result %u completions %u\n", i,
                   seen[i].freeBefore, seen[i].result, ((seen[i].status >> 16) - first) & 63);
  }
  os::Sleep(2);
  CLogger::Print("submissions over\n");

  // A copy that asks to be waited for has landed when the call returns.
  static uint32_t source[16], destination[16];
  for (uint32_t i = 0; i < 16; ++i) source[i] = 0xC0DE'0000 + i;
  const uint32_t copied =
      engine.Memcpy(hal::BusAddressOf(source)->value(), hal::BusAddressOf(destination)->value(), 16,
                    nullptr, nullptr, true, true, true);
  Check("a waited copy is submitted", copied, 0);
  Check("a waited copy has landed on return", destination[15], 0xC0DE'000F);
}

void HardwareState() {
  auto* state = new CIspHWStateQ8("Q8Qelt", nullptr, 2, 58);
  uint32_t count = 99;
  Check("another domain is not handled", state->PowerOffOneDomain(0, count) == nullptr, 1);
  Check("another domain leaves the count", count, 99);
  state->BankEntry(42, 1) = {1, 3};
  Check("a reserved bank keeps the domain on", state->PowerOffOneDomain(1, count) == nullptr, 1);
  Check("nothing powered down", count, 0);
  state->BankEntry(42, 1) = {0, CIspHWState::kUnknown};
  state->SectionEntry(56) = {1, 4};
  Check("a reserved section keeps the domain on", state->PowerOffOneDomain(1, count) == nullptr, 1);
  state->SectionEntry(56) = {0, CIspHWState::kUnknown};
  const uint8_t* sections = state->PowerOffOneDomain(1, count);
  Check("the domain powers down", count, 23);
  Check("its list begins 24 and has 33 eighth",
        sections != nullptr ? sections[0] << 8 | sections[7] : 0, 24 << 8 | 33);
  Check("an off domain stays off", state->PowerOffOneDomain(1, count) == nullptr && count == 0, 1);
  state->PowerOnSection(10);
  Check("a section outside the domain powers nothing", state->DomainOff(), 1);
  state->PowerOnSection(53);
  Check("a section of the domain powers it on", state->DomainOff(), 0);
  delete state;
}

}  // namespace

namespace {

/// The task that creates the engine: the size of the engine server's, whose task creates it.
constexpr size_t kJobStackSize = 8192;
constexpr int kJobPriority = 20;

void RunJob() {
  uint32_t job = 0;
  (void)CEnvironment::instance->BootArg(kJobArgument, &job);
  const size_t semaphores = CSemaphorePool::instance->Available();
  const size_t signals = CSignalPool::instance->Available();
  const size_t heap = CEnvironment::HeapUsed();
  isp_engine_support::Engine engine =
      isp_engine_support::CreateISPEngine(isp_engine_support::kPoolCount);
  CLogger::Print("engine created\n");
  switch (static_cast<Job>(job)) {
    case Job::kEngineUp:
      EngineUp(engine);
      break;
    case Job::kShadow:
      Shadow();
      break;
    case Job::kTransfers:
      Transfers();
      break;
    case Job::kSubmission:
      Submission();
      break;
    case Job::kHardwareState:
      HardwareState();
      break;
    case Job::kColourProcessing:
      block_driver_test::ColourProcessing();
      break;
    case Job::kStatistics:
      block_driver_test::FrontEndStatistics();
      break;
    case Job::kCoefficients:
      block_driver_test::CoefficientCalculator();
      break;
    case Job::kDoubleBuffer:
      engine_steps::DoubleBuffer();
      break;
    case Job::kSaveRestore:
      engine_steps::SaveRestore(engine);
      break;
    case Job::kChannelClients:
      engine_steps::ChannelClients();
      break;
    case Job::kKernelObjects:
      engine_steps::KernelObjects(semaphores, signals, heap);
      break;
    case Job::kTableDiagnostics:
      TableDiagnostics();
      break;
    case Job::kResultReadBack:
      ResultReadBack();
      break;
    case Job::kServerEdges:
      engine_steps::ServerEdges();
      break;
    case Job::kRequestRounds:
      engine_steps::RequestRounds();
      break;
    case Job::kGroups:
      engine_steps::Groups();
      break;
    case Job::kHandOverBurst:
      engine_steps::HandOverBurst();
      break;
    case Job::kBackEndUnits:
      BackEndUnits();
      break;
    case Job::kBackEndNoiseVisionFusion:
      BackEndNoiseVisionFusion();
      break;
    case Job::kBackEndRawProcessing:
      BackEndRawProcessing();
      break;
    case Job::kBesDriver:
      BesDriverJob();
      break;
    case Job::kWarpTiles:
      WarpTilesJob();
      break;
    case Job::kVisionList:
      VisionListJob();
      break;
    default:
      if (!RunOfflineJob(job)) RunDmaJob(static_cast<Job>(job));
      break;
  }
  isp_engine_support::DeleteISPEngine(engine);
  // The server, its loop and its resource service give back every semaphore and signal.
  const size_t keptSemaphores = semaphores - CSemaphorePool::instance->Available();
  const size_t keptSignals = signals - CSignalPool::instance->Available();
  if (keptSemaphores != 0 || keptSignals != 0)
    CLogger::Print("the engine kept %zu semaphores and %zu signals\n", keptSemaphores, keptSignals);
  CLogger::Print("job %u over\n", job);
  os::Terminate(os::kThisTask);
}

}  // namespace

void target_task() {
  CTaskPool::instance->Spawn("EngineJob", kJobPriority, kJobStackSize, RunJob, nullptr);
  os::Terminate(os::kThisTask);
}
