// The engine image's jobs over the logical DMAs: a request slot's manager converts its DMAs, the
// actions are applied to a hardware bank as the engine server applies them, and the scenario reads
// the model's registers. The check of DMA ranges runs over registers written into bank 0, and the
// resource service reserves, delivers and powers. Expected words are worked out by hand from the
// register map's blocks; the scenario holds the register words, this file the printed checks.
#include "q6isp/tests/isp_engine_dma_jobs.h"

#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "base/bits.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"
#include "q6isp/IspEngine/driver/CISPKELMINDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CIspEngineSanityCheckQ8.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "vrn/core/CFile.h"
#include "vrn/core/CInterruptBuffer.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/heap.h"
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

/// Applies an action's pairs to a hardware bank as the engine server does, and empties it.
void ApplyPairs(CISPRegActionQ8& action, CIspHWRegConfig& bank) {
  for (uint32_t i = 0; i < action.CountGet(); ++i)
    bank.WriteRegValue(action.PairsGet()[i].offset, action.PairsGet()[i].value);
  action.Clear();
}

/// The engine server's ping-pong table: each compander row's control register, state 0.
void PingPongInit(CISPRegAction::_sRegActionPair (&table)[q6isp::wire::kCompanderRowCount]) {
  for (uint32_t r = 0; r < q6isp::wire::kCompanderRowCount; ++r)
    table[r] = {q6isp::wire::kCompanderRows[r].control, 0};
}

/// A configurator with memory-cache streams only: stream 1 holds ids 5 and 9, stream 2 id 7.
class CacheStreams final : public CSystemConfigurator {
 public:
  CacheStreams() : CSystemConfigurator("CacheStreams", nullptr) {
    streams_[1] = {0x1000, 2, {5, 9, 0}, 1};
    streams_[2] = {0x1000, 1, {7, 0, 0}, 1};
  }
  sMCacheStream& MCacheStreamGet(uint32_t stream) override { return streams_[stream % 5]; }
  uint32_t MasterChannelGet(uint32_t channel) override { return channel; }
  uint32_t StatsMasterModeGet() const override { return 0; }
  uint32_t StatsMasterGet() const override { return 0; }
  void StatsMasterModeSet(uint32_t) override {}
  void StatsMasterSet(uint32_t) override {}
  void IrRgbModeSet(uint32_t) override {}
  void PMPControlSetup(const sPMPDescriptor&, const sPMPDescriptor&) override {}
  void DefaultISPClkControlSet(uint8_t, int) override {}
  void DsIdClrRegBaseSet(const uint32_t (&)[4]) override {}
  CSMBusController* SMBInstanceGet(uint32_t) override { return nullptr; }
  CSpmiController* SpmiInstanceGet(uint32_t) override { return nullptr; }
  void GpioSuspend() override {}
  void GpioReset() override {}
  void SaveHWRegConfigs() override {}
  void LoadHWRegConfigs() override {}
  void ResetParams() override {}

 private:
  sMCacheStream streams_[5] = {};
};

/// Section 33: a read 2-D DMA with every field set, a disabled one, and a compressed write DMA.
void ConfigureSection33(CISPLogicalDMAManagerQ8& manager) {
  CISPLogicalDMAQ8& read = *manager.GetDma(133, 0);
  read.width = 1920;
  read.height = 1080;
  read.stride = 3840;
  read.offsetX = 16;
  read.offsetY = 8;
  read.pixelFormat = 4;
  read.packType = 1;
  read.fmtFlagA = 1;
  read.ctlMid = 0x13;
  read.ctlLow = 0xABCD;
  read.ctrlMode = 2;
  read.address = 0x1234'5678;
  read.SetEnable(true);

  CISPLogicalDMAQ8& off = *manager.GetDma(134, 1);
  off.ctrlMode = 2;
  off.SetEnable(false);

  CISPLogicalDMAQ8& write = *manager.GetDma(138, 1);
  write.width = 100;
  write.height = 8;
  write.stride = 128;
  write.address = 0x2000'0000;
  write.wrFlag0 = 1;
  write.wrFlag1 = 1;
  write.winX0 = 2;
  write.winY0 = 3;
  write.winX1 = 50;
  write.winY1 = 6;
  write.DMACompTileModeConfig(1);
  write.DMACompHdrModeConfig(0, 0, 0, 0);
  write.SetEnable(true);
}

/// Section 30: DMA 91, linear, with its compander (row 0) and pre word.
void ConfigureCompander(CISPLogicalDMAManagerQ8& manager) {
  CISPLogicalDMAQ8& dma = *manager.GetDma(91, 0);
  dma.address = 0x3000'0040;
  dma.length = 0x1000;
  const CISPLogicalDMAQ8::_sCmpnDmaParameterCmpn compander = {1, 5, 0x12345, 0x1ABC, {1, 2, 3, 4}};
  const CISPLogicalDMAQ8::_sCmpnDmaParameterComp pre = {0x7F, 0};
  dma.DMACmpnConfig(&compander, &pre);
  dma.SetEnable(true);
}

void Conversions(CISPLogicalDMAManagerQ8& manager) {
  CIspHWRegConfig& bank1 = *CIspHWRegConfig::pHWBank[1];
  CISPRegActionQ8& action = *manager.ActionGet();
  ConfigureSection33(manager);
  manager.Convert2HWActionForSection(33);
  // 9 words of 133, the control of 134, 13 + 10 words of 138.
  Check("section 33 gives 33 pairs", action.CountGet(), 33);
  Check("the disabled DMA is one pair", action.PairsGet()[9].offset, 0x916B4);
  ApplyPairs(action, bank1);
  Check("only 133 and 138 count towards the section size", manager.GetWholeDMASizeBySection(33),
        1080u * 3840 + 8 * 128);

  static CISPRegAction::_sRegActionPair pingPong[q6isp::wire::kCompanderRowCount];
  PingPongInit(pingPong);
  uint32_t rows[q6isp::wire::kCompanderRowCount];
  uint32_t count = 0;
  ConfigureCompander(manager);
  manager.Convert2HWActionForSection(30);
  Check("section 30: 7 words, the pre word, 3 control and 5 parameter words", action.CountGet(),
        16);
  ApplyPairs(action, bank1);
  action.TakeCmpnAction(&bank1, pingPong, rows, count);
  Check("the first run clears the ping-pong bit", bank1.ReadRegValue(0x94B50), 5);
  Check("one compander row taken", count << 8 | rows[0], 1 << 8 | 0);
  Check("row 0 and the rows it leads flipped", pingPong[0].value << 4 | pingPong[6].value, 0x11);
  Check("a row of another group stays", pingPong[7].value, 0);
  // The parameter words went out once: a second conversion sends 11 pairs.
  bank1.WriteRegValue(0x94B8C, 0xDEAD);
  manager.Convert2HWActionForSection(30);
  Check("the second conversion sends no parameter words", action.CountGet(), 11);
  ApplyPairs(action, bank1);
  count = 0;
  action.TakeCmpnAction(&bank1, pingPong, rows, count);
  CLogger::Print("compander applied twice\n");
}

/// Rows 2 and 4 (DMAs 100 and 107) follow their leader, row 0, which is not in the list.
void GroupFlip(CISPLogicalDMAManagerQ8& manager) {
  CISPRegActionQ8& action = *manager.ActionGet();
  const CISPLogicalDMAQ8::_sCmpnDmaParameterCmpn compander = {0, 3, 0, 0, {}};
  for (uint32_t id : {100u, 107u}) {
    CISPLogicalDMAQ8& dma = *manager.GetDma(id, 0);
    dma.DMACmpnConfig(&compander, nullptr);
    dma.SetEnable(true);
  }
  manager.Convert2HWActionForSection(31);
  action.Clear();
  static CISPRegAction::_sRegActionPair pingPong[q6isp::wire::kCompanderRowCount];
  PingPongInit(pingPong);
  uint32_t rows[q6isp::wire::kCompanderRowCount];
  uint32_t count = 0;
  action.TakeCmpnAction(CIspHWRegConfig::pHWBank[0], pingPong, rows, count);
  Check("rows 2 and 4 were taken", count << 16 | rows[0] << 8 | rows[1], 2 << 16 | 2 << 8 | 4);
  Check("both equal their leader's state",
        pingPong[2].value << 8 | pingPong[4].value << 4 | pingPong[0].value, 0);
}

/// Frame-compander DMAs 199 (stream 1) and 202 (stream 2) of section 41, over five requests.
void StreamTags(CISPLogicalDMAManagerQ8& manager) {
  CacheStreams* streams = new CacheStreams();
  CSystemConfigurator* const previous = CSystemConfigurator::instance;
  CSystemConfigurator::instance = streams;
  CIspHWRegConfig& bank1 = *CIspHWRegConfig::pHWBank[1];
  CISPRegActionQ8& action = *manager.ActionGet();
  const CISPLogicalDMAQ8::_sCmpnDmaParameterFrmCmpn frame = {{0x11, 0x22, 0x33, 0x44}, {}};
  for (uint32_t id : {199u, 202u}) {
    CISPLogicalDMAQ8& dma = *manager.GetDma(id, 0);
    dma.DMAFrmCmpnConfig(&frame);
    dma.DMASetStreamId(id == 199 ? q6isp::wire::kMCacheStreamTiles
                                 : q6isp::wire::kMCacheStreamMbnr);
    dma.SetEnable(true);
  }
  static CISPRegAction::_sRegActionPair pingPong[q6isp::wire::kCompanderRowCount];
  PingPongInit(pingPong);
  uint32_t ids[5];
  uint32_t frameControls = 0;
  for (uint32_t& id : ids) {
    manager.Convert2HWActionForSection(41);
    ApplyPairs(action, bank1);
    uint32_t rows[q6isp::wire::kCompanderRowCount];
    uint32_t count = 0;
    action.TakeCmpnAction(&bank1, pingPong, rows, count);
    frameControls = frameControls << 4 | (bank1.ReadRegValue(0x95250) & 0xF);
    id = action.TakeCmpnConfigAction(&bank1);
  }
  Check("the frame compander's ping-pong bit alternates", frameControls, 0x15151);
  Check("the rotating ids",
        uint64_t{ids[0]} << 32 | ids[1] << 24 | ids[2] << 16 | ids[3] << 8 | ids[4],
        uint64_t{5} << 32 | 5 << 24 | 9 << 16 | 9 << 8 | 5);
  Check("a call without stream 1 has no rotating id", action.TakeCmpnConfigAction(&bank1),
        CISPRegActionQ8::kNoStream);
  CSystemConfigurator::instance = previous;
  delete streams;
}

void GroupsAndDumps(CISPLogicalDMAManagerQ8& manager) {
  // Destination 568 is sections 53-56; 53 has no DMA, 54 begins with 265.
  manager.DisableAllDMAByDestination(eDataDestination{568});
  Check("destination 568 reaches section 54", manager.ExistingDma(265) != nullptr, 1);
  Check("and 56", manager.ExistingDma(308) != nullptr, 1);
  manager.DisableAllDMAByDestination(q6isp::wire::kDestinationNone);
  manager.DisableAllDMABySource(12);
  Check("source 12 disables nothing", manager.ExistingDma(27) == nullptr, 1);
  manager.DisableAllDMABySource(10);
  Check("source 10 reaches sections 16 and 17",
        manager.ExistingDma(33) != nullptr && manager.ExistingDma(34) != nullptr, 1);
  Check("an id out of range has no DMA", manager.GetDma(309, 0) == nullptr, 1);

  static char text[512];
  CFile file(text);
  manager.GetDma(134, 0)->Dump2(&file, true);
  Check("a disabled DMA's script is one line",
        std::strcmp(file.TextGet().data(), "mem -32 $ISP_BANK_1_ADDR+0x916b4  0x8 ;\n"), 0);
  unsigned int offset = 0, reads = 0;
  manager.GetDma(138, 0)->GetDmaInfo(offset, reads);
  Check("a write 2-D DMA's address register", uint64_t{offset} << 1 | reads,
        uint64_t{0x91744 + 20} << 1);
}

/// The figures of one manager: heap and the sizes of its parts.
void Footprint() {
  const size_t before = heap_space_allocated();
  auto* manager = new CISPLogicalDMAManagerQ8("Footprint_Reg0", nullptr);
  for (uint32_t id = 0; id < q6isp::wire::kDmaIdCount; ++id) (void)manager->GetDma(id, 0);
  const size_t after = heap_space_allocated();
  CLogger::Print("manager heap %zu bytes with %u DMAs; DMA object %zu bytes, action %zu bytes\n",
                 after - before, q6isp::wire::kDmaIdCount, sizeof(CISPLogicalDMAQ8),
                 sizeof(CISPRegActionQ8));
  delete manager;
  Check("a manager gives back what it took", heap_space_allocated(), before);
}

void LogicalDma() {
  auto* manager = new CISPLogicalDMAManagerQ8("Client_Reg0", nullptr);
  Conversions(*manager);
  GroupFlip(*manager);
  StreamTags(*manager);
  GroupsAndDumps(*manager);
  delete manager;
  Footprint();
}

/// In PIO mode a group that a write packet reaches is one packet, which the PIO engine writes
/// into bank 0; the DMA blocks lie above the packets' 256 KiB and go into the pairs whole.
void LogicalDmaPio() {
  static uint32_t packets[64];
  auto* action =
      new CISPRegActionQ8("PioAction", nullptr, 16, 0x10'0000, packets, sizeof(packets), true);
  auto* manager = new CISPLogicalDMAManagerQ8("Pio_Reg0", nullptr);
  static constexpr uint32_t kLow[] = {0x5A5A'0001, 0x5A5A'0002, 0x5A5A'0003};
  action->AddGroup(kPioLowGroup, kLow, 3);
  // A write packet's header counts its words less one in bits 18-29; the data follow it.
  constexpr base::Field kCountMinusOne{.shift = 18, .width = 12};
  Check("the low group is one packet of three words", kCountMinusOne.in(packets[0]), 2);
  ConfigureSection33(*manager);
  manager->GetDma(134, 0)->SetEnable(false);
  manager->ExistingDma(138)->SetEnable(false);
  for (uint32_t id : {133u, 134u, 138u}) manager->ExistingDma(id)->Convert2HWAction(action);
  Check("no packet for a DMA block", action->PioUsedGet(), 4);
  Check("133's nine words, 134's and 138's controls are pairs", action->CountGet(), 11);
  CIspHWRegConfig& bank0 = *CIspHWRegConfig::pHWBank[0];
  bank0.WriteRegisterFromPIOPackets(action->PioBufferGet(), action->PioUsedGet());
  ApplyPairs(*action, bank0);
  // The patch DMA: parked without its enable, set up with it.
  CISPLogicalDMAQ8& patch = *manager->GetDma(238, 0);
  static uint32_t table[8];
  patch.SetupPatchDma(true, 0x7FF, 0x123, 0xABC, table, sizeof(table));
  patch.SetEnable(true);
  CISPRegActionQ8& pairs = *manager->ActionGet();
  patch.Convert2HWAction(&pairs);
  Check("patch control and size follow the block", pairs.CountGet(), 9 + 2);
  Check("patch control", pairs.PairsGet()[9].value, 0x7FF << 1 | 0x123 << 12 | 1);
  Check("patch size", pairs.PairsGet()[10].value, 0xABC);
  pairs.Clear();
  patch.SetEnable(false);
  Check("disabling clears the patch enable", patch.patchEnable, 0);
  patch.Convert2HWAction(&pairs);
  Check("a parked patch DMA",
        uint64_t{pairs.PairsGet()[1].offset} << 16 | pairs.PairsGet()[1].value,
        uint64_t{0x90564} << 16 | 0x8010);
  delete manager;
  delete action;
}

// The DMA check over bank 0's registers. Host memory of 64 KiB is wired; DMAs point into it or
// beyond it.
constexpr uint32_t kWired = 0x1'0000;

void WriteBlock(uint32_t offset, std::initializer_list<uint32_t> words) {
  CIspHWRegConfig& bank0 = *CIspHWRegConfig::pHWBank[0];
  for (uint32_t word : words) {
    bank0.WriteRegValue(offset, word);
    offset += 4;
  }
}

void ClearBlock(uint32_t offset, uint32_t words) {
  for (uint32_t k = 0; k < words; ++k)
    CIspHWRegConfig::pHWBank[0]->WriteRegValue(offset + 4 * k, 0);
}

uint32_t Check28(uint32_t go) {
  return CIspEngineSanityCheckQ8::DMASanityCheck(
      28, 0, 0, go, hal::Window(hal::Address(q6isp::wire::kBank0Base)));
}

void DmaSanityCheck() {
  const hal::Address block = CSharedMemory::instance->Malloc(kWired, 0x5445'5354);
  const uint32_t base = static_cast<uint32_t>(block.value());
  Check("the block lies below 4 GiB", block.value() >> 32, 0);
  // 133 (read 2-D, source 28's section 33): 16-bit pixels, stride 0x100, 16 rows.
  WriteBlock(0x940FC, {1, 0, 0, 2 | 4 << 8, base, 0x100, 0, 16u << 16, 0});
  const uint32_t inside = Check28(0);
  CLogger::Print("sanity inside %u\n", inside);
  // 1024 rows run past the block (a write DMA of the section is not looked at as an input).
  WriteBlock(0x940FC + 28, {1024u << 16});
  WriteBlock(0x91744, {1, 0, 0, 0, 2, 0x9000'0000, 0x100, 0, 0x100u << 16});
  CLogger::Print("sanity beyond %u\n", Check28(0));
  WriteBlock(0x940FC + 28, {16u << 16});
  // Secondary destination 569 (bit 9) is section 33 again, its write DMA 138 now checked.
  CIspHWRegConfig::pHWBank[0]->WriteRegValue(0x124 + 4 * 28, 1 << 9);
  CLogger::Print("sanity output %u\n", Check28(0));
  // A window of 4 rows in 0x100-byte lines fits.
  WriteBlock(0x91744, {1, 0, 0, 0, 2, base, 0x100, 0, 0x200u << 16, 0, 0, 0, 4u << 16});
  CLogger::Print("sanity window %u\n", Check28(0));
  CIspHWRegConfig::pHWBank[0]->WriteRegValue(0x124 + 4 * 28, 0);
  ClearBlock(0x91744, 13);
  // Primary destination 548 (go bit 17) is section 20: DMA 52, linear, length in words (shift 2).
  WriteBlock(0x90CA4, {1, 0, 0, 0, base, kWired / 4});
  CLogger::Print("sanity linear %u\n", Check28(1u << (4 + 13)));
  WriteBlock(0x90CA4 + 20, {kWired / 4 + 1});
  CLogger::Print("sanity linear beyond %u\n", Check28(1u << (4 + 13)));
  ClearBlock(0x90CA4, 7);
  // 134 compressed: the body lies inside, the header end beyond.
  WriteBlock(0x916B4, {1, 0, 0, 2, base, 0x100, 0, 16u << 16, 0});
  WriteBlock(0x916D8, {base + 0x1000, base + 0x2000, base + 0x800, 1});
  CLogger::Print("sanity compressed %u\n", Check28(0));
  WriteBlock(0x916D8 + 8, {base + kWired + 0x80});
  CLogger::Print("sanity header beyond %u\n", Check28(0));
  ClearBlock(0x916B4, 9 + 9);
  // The configuration driver checks before each go; its go is not held back.
  CIspHWRegConfig::pHWBank[0]->WriteRegValue(0x940FC + 28, 1024u << 16);
  CConfigDrv& config = *CConfigDrv::Instance();
  config.DataDestinationConfig(28, eDataDestination{569}, 0);
  CLogger::Print("go read back %u\n", config.SourceGo(28, 0, 255));
  ClearBlock(0x940FC, 9);
  CSharedMemory::instance->Free(block);
}

// The resource service: two users, banks and sections, and a back-end notice.
void ResourceService() {
  auto* service = new CIspHwResourceServiceQ8("CIspHWQ8", nullptr, 21, true);
  auto* notices = new CInterruptBuffer("Notices", nullptr, 8);
  const os::Semaphore noticed = os::AcquireSemaphore();
  CIspHwResourceServiceQ8::_sUserRegInfo a{0x41, 0, noticed, notices};
  CIspHwResourceServiceQ8::_sUserRegInfo b{0x42, 0, 0, nullptr};
  const uint64_t userA = service->RegisterOneUser(a);
  const uint64_t userB = service->RegisterOneUser(b);
  Check("two users", userA << 8 | userB, 0 << 8 | 1);
  uint8_t one[] = {20};
  uint8_t bank[2] = {9, 9};
  Check("section 20 in bank 0",
        service->AcquireBanks(one, 1, bank, 0, userB, false, false) && bank[0] == 0, 1);
  uint8_t two[] = {18, 20};
  Check("18 and 20 share the free bank 1",
        service->AcquireBanks(two, 2, bank, 0, userA, false, false) &&
            (bank[0] << 4 | bank[1]) == 0x11,
        1);
  Check("no bank left for 20", service->AcquireBanks(one, 1, bank, 0, userB, false, false), 0);
  uint8_t running[] = {33};
  Check("an unknown user gets nothing", service->AcquireSections(running, 1, 0, 16, false, false),
        0);
  Check("a section of the running hardware",
        service->AcquireSections(running, 1, 0, userA, false, false), 1);
  Check("once", service->AcquireSections(running, 1, 0, userB, false, false), 0);
  uint32_t count = 99;
  Check("a reserved back-end section keeps the domain on",
        service->PowerOffOneDomain(1, count) == nullptr && count == 0, 1);
  service->ReleaseSections(running, 1, 0, userA);
  uint8_t banks20[] = {0};
  service->ReleaseBanks(one, 1, banks20, 0, userB);
  uint8_t banks18[] = {1, 1};
  service->ReleaseBanks(two, 2, banks18, 0, userA);
  const uint8_t* sections = service->PowerOffOneDomain(1, count);
  Check("released, the back end powers down", sections != nullptr && count == 23, 1);
  // Section 38 lies in the power-on range but not in the domain: its power state is never set,
  // so reserving it leaves the domain off.
  uint8_t outside[] = {38};
  Check("a bank of section 38 leaves the domain off",
        service->AcquireBanks(outside, 1, bank, 0, userA, false, false) &&
            service->HWStateGet()->DomainOff(),
        1);
  service->ReleaseBanks(outside, 1, bank, 0, userA);
  Check("and so does its release", service->PowerOffOneDomain(1, count) == nullptr && count == 0,
        1);
  uint8_t backEnd[] = {33};
  Check("a back-end bank powers it on",
        service->AcquireBanks(backEnd, 1, bank, 0, userA, false, false), 1);
  Check("powered", service->HWStateGet()->DomainOff(), 0);
  service->ReleaseBanks(backEnd, 1, bank, 0, userA);

  // Sources 22 and 24 are user A's; bits 0 and 2 of a back-end done reach it as two notices.
  service->DataDestinationConfig(userA, 22, q6isp::wire::kDestinationNone, 0);
  service->DataDestinationConfig(userA, 24, q6isp::wire::kDestinationNone, 0);
  (void)CIspHwResourceServiceQ8::SourceDoneISR2Be(service, 0b101, isp_engine::kBackEndDone);
  uint32_t seen = 0;
  for (unsigned taken = 0; taken < 2 && os::Wait(noticed, os::Milliseconds(100));) {
    while (const auto node = notices->Take()) {
      seen = seen << 8 | node->word1;
      ++taken;
    }
  }
  Check("two notices, sources 22 and 24", seen, 1 << 8 | 4);
  Check("the owners are cleared",
        service->SourceOwnerGet(22) == CIspHwResourceServiceQ8::kNoOwner &&
            service->SourceOwnerGet(24) == CIspHwResourceServiceQ8::kNoOwner,
        1);
  service->UnRegisterOneUser(userB);
  Check("an unregistered user gets nothing",
        service->AcquireBanks(one, 1, bank, 0, userB, false, false), 0);
  service->UnRegisterOneUser(userA);
  // The task list, with the stack the service's task used.
  (void)CTaskPool::instance->Info();
  delete service;
  delete notices;
  os::ReturnSemaphore(noticed);
  CLogger::Print("resource service over\n");
}

/// The generation-independent layer: the face-detection block of this generation, a logical DMA's
/// defaults and the register action's packets.
void BlockDriverBase() {
  CISPKELMINDrv plain("KELMIN", nullptr);
  CISPKELMIN1p4Drv block("KELMINFDDrv", nullptr, nullptr);
  Check("the interface's map size", plain.GetTMEMapSize(), 64);
  Check("this generation's map size", block.GetTMEMapSize(), 24'576);
  uint16_t sizes[4] = {1, 2, 3, 4};
  block.SetPREOutputSize(0, 0, 0, 0, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
  Check("the block leaves the outputs", sizes[0] << 12 | sizes[1] << 8 | sizes[2] << 4 | sizes[3],
        0x1234);
  CISPKELMINDrv& asInterface = block;
  asInterface.GetActualMapSize(0, 0, nullptr, 0, 0, 0, 0, &sizes[0], &sizes[1], &sizes[2],
                               &sizes[3]);
  Check("also through the interface", sizes[0], 1);
  plain.SetPREOutputSize(0, 0, 0, 0, &sizes[0], &sizes[1], &sizes[2], &sizes[3]);
  Check("the interface writes 64 into each", sizes[0] + sizes[1] + sizes[2] + sizes[3], 256);

  CISPLogicalFDDMAQ8 dma("FD0", nullptr, 0, hal::Window());
  Check("a new DMA is 640 x 480 with a 640-byte line",
        uint64_t{dma.width} << 32 | uint64_t{dma.height} << 16 | dma.stride,
        uint64_t{640} << 32 | 480 << 16 | 640);
  Check("at 0x80000000, mode unset, disabled",
        dma.address == 0x8000'0000 && dma.ctrlMode == 0xFFFF'FFFF && dma.enable == 0, 1);

  static uint32_t packets[16];
  CISPRegAction action("Action", nullptr, 4, 0x10'0000, packets, sizeof(packets), true);
  uint32_t values[4] = {0xA, 0xB, 0xC, 0xD};
  (void)action.AddContentsUisngPio(0x1000, values, 4);
  // Four words (count - 1 in bits 18-29) from word 0x400 of window 0, incrementing.
  Check("a packet for 0x22B801000", packets[0], 3u << 18 | 0x1000 | 1);
  Check("with its words", packets[4], 0xD);
  (void)action.AddPioPacketForATable(values, 4, 140, 1);
  Check("no table packet on this generation", action.PioUsedGet(), 5);
}

}  // namespace

void RunDmaJob(Job job) {
  switch (job) {
    case Job::kLogicalDma:
      LogicalDma();
      break;
    case Job::kLogicalDmaPio:
      LogicalDmaPio();
      break;
    case Job::kDmaSanityCheck:
      DmaSanityCheck();
      break;
    case Job::kResourceService:
      ResourceService();
      break;
    case Job::kBlockDriverBase:
      BlockDriverBase();
      break;
    default:
      break;
  }
}
