// The statistics pipe's life: its sub-drivers and banks, the register reset of each bank, the
// block reset pulse, the resume of every pipe after a power loss, and the two diagnostic prints.
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/Q8/fe_stats_defaults.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

using namespace q6isp::wire::statistics_pipe;
using fe_stats::kDefaults;

namespace {

namespace block_words = q6isp::wire::config_block;
namespace host_words = q6isp::wire::isp_host_words;

hal::Window At(uint32_t bank, uint32_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

/// "<driver><suffix><pipe>", cut to the name's size.
struct SubName {
  SubName(const char* driver, const char* suffix, uint32_t pipe) {
    std::snprintf(text, sizeof text, "%s%s%02u", driver, suffix, pipe);
  }
  char text[vrn::kNameSize];
};

/// The frame-state registers that RegDump prints, by pipe, in the order of their words.
constexpr unsigned kFrameStateUnits = 10;
constexpr const char* kFrameStateNames[2][kFrameStateUnits] = {
    {"qelt_IspStatsPipeSLin0_FrmState", "qelt_IspStatsPipeDPR0_FrmState",
     "qelt_IspStatsPipeBLC0_FrmState", "qelt_IspStatsPipeAFIBLC0_FrmState",
     "qelt_IspStatsPipeLSC0_FrmState", "qelt_IspStatsPipeSWBG0_FrmState",
     "qelt_IspStatsPipeCSCA0_FrmState", "qelt_IspStatsPipeCSCB0_FrmState",
     "qelt_IspStatsPipeIBLC0_FrmState", "qelt_IspStatsBeVNF0_FrmState"},
    {"qelt_IspStatsPipeSLin1_FrmState", "qelt_IspStatsPipeDPR1_FrmState",
     "qelt_IspStatsPipeBLC1_FrmState", "qelt_IspStatsPipeAFIBLC1_FrmState",
     "qelt_IspStatsPipeLSC1_FrmState", "qelt_IspStatsPipeSWBG1_FrmState",
     "qelt_IspStatsPipeCSCA1_FrmState", "qelt_IspStatsPipeCSCB1_FrmState",
     "qelt_IspStatsPipeIBLC1_FrmState", "qelt_IspStatsBeVNF1_FrmState"},
};
static_assert(std::size(kFrameStates) == kFrameStateUnits);

void LoadDefaults(const hal::Window& block) {
  CDeviceDriver::RegisterSettingsLoad(block, kDefaults.data(), sizeof kDefaults);
}

void LoadDmaADefault(const hal::Window& dmaA) { dmaA.write32(kDmaADefaultOffset, kDmaADefault); }

}  // namespace

CFEStatsDrvQ8::CFEStatsDrvQ8(const char* name, CObject* parent, uint32_t pipe, uint32_t bankSwap)
    : CFEStatsDrv(name, parent, block_words::kBase), pipe(pipe & 1) {
  const PipePlacement& at = kPipes[this->pipe];
  primary = bankSwap == 0 ? 0 : 1;
  const uint32_t other = 1 - primary;
  blockBank[0] = At(primary, at.block);
  blockBank[1] = At(other, at.block);
  dmaABank[0] = At(primary, at.dmaA);
  dmaABank[1] = At(other, at.dmaA);
  dmaBBank[0] = At(primary, at.dmaB);
  dmaBBank[1] = At(other, at.dmaB);
  const auto sub = [&](uint32_t offset, uint32_t bank) { return At(bank, at.block + offset); };
  rawDma = new CDMADrvQ8Src(SubName(name, "RawDMA", this->pipe).text, this, At(primary, at.rawDma),
                            At(other, at.rawDma));
  outDma = new CDMADrvQ8Dst(SubName(name, "OutDMA", this->pipe).text, this, At(primary, at.outDma),
                            At(other, at.outDma));
  blc = new CGOCDrvQ8(SubName(name, "BLC", this->pipe).text, this, sub(kBlc, primary),
                      sub(kBlc, other));
  iblc = new CGOCDrvQ8(SubName(name, "IBLC", this->pipe).text, this, sub(kIblc, primary),
                       sub(kIblc, other));
  afiblc = new CGOCDrvQ8(SubName(name, "AFIBLC", this->pipe).text, this, sub(kAfiblc, primary),
                         sub(kAfiblc, other));
  lsc = new CLSCDrvQ8(SubName(name, "LSC", this->pipe).text, this, sub(kLsc, primary),
                      sub(kLsc, other), At(primary, at.lscDma), At(other, at.lscDma));
  pdp = new CPDPDrvQ8(SubName(name, "PDP", this->pipe).text, this, sub(kPdp, primary),
                      sub(kPdp, other));
  block = blockBank[0];
  dmaA = dmaABank[0];
  dmaB = dmaBBank[0];
  resumeFunc = &CFEStatsDrvQ8::Resume;
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator != nullptr && configurator->BlockResetAtStart()) ProcBlockReset(0);
  ResetBank(kRegisterBank0);
  ResetBank(kRegisterBank1);
  RegisterBankSelect(kRegisterBank0);
}

CFEStatsDrvQ8::~CFEStatsDrvQ8() {
  delete pdp;
  delete lsc;
  delete afiblc;
  delete iblc;
  delete blc;
  delete outDma;
  delete rawDma;
}

void CFEStatsDrvQ8::RegisterBankSelect(eRegisterBankSelection bank) {
  const unsigned b = bank == kRegisterBank1 ? 1 : 0;
  bankInUse = b;
  block = blockBank[b];
  dmaA = dmaABank[b];
  dmaB = dmaBBank[b];
  rawDma->RegisterBankSelect(bank);
  outDma->RegisterBankSelect(bank);
  blc->RegisterBankSelect(bank);
  iblc->RegisterBankSelect(bank);
  afiblc->RegisterBankSelect(bank);
  lsc->RegisterBankSelect(bank);
  // The phase-detection stage lies in the pipe block too: a frame's programming of it must reach
  // the bank that frame runs from, never the bank another frame is running from.
  pdp->RegisterBankSelect(bank);
}

void CFEStatsDrvQ8::ResetBank(eRegisterBankSelection bank) {
  RegisterBankSelect(bank);
  LoadDefaults(block);
  LoadDmaADefault(dmaA);
  (void)block.read32(W(kAfResetRead));
  lsc->Enable(false);
  LumaRowSumEnable(false);
  HistogramEnable(true);
  ColorHistogramEnable(true);
  regDumpArmed = true;
  rawDma->PixelScaleOffsetConfig(0, 0, true);
}

uint32_t CFEStatsDrvQ8::Reset() {
  const auto selected = static_cast<eRegisterBankSelection>(bankInUse);
  ResetBank(kRegisterBank0);
  ResetBank(kRegisterBank1);
  RegisterBankSelect(selected);
  return 0;
}

void CFEStatsDrvQ8::Resume() {
  for (const PipePlacement& at : kPipes) {
    for (uint32_t bank = 0; bank < 2; ++bank) {
      LoadDefaults(At(bank, at.block));
      LoadDmaADefault(At(bank, at.dmaA));
    }
  }
}

void CFEStatsDrvQ8::ProcBlockReset(uint32_t) {
  const hal::Window resets{hal::Address(host_words::kBlockReset)};
  const base::Bit bit =
      pipe == 0 ? host_words::kStatisticsPipe0Reset : host_words::kStatisticsPipe1Reset;
  resets.update32(0, bit, true);
  resets.update32(0, bit, false);
  KS_delay(SELFTASK, 1);
}

int CFEStatsDrvQ8::DMAInfo() {
  rawDma->Info();
  outDma->Info();
  if (kEnable.in(dmaB.read32(W(kTileOut)))) {
    const TileGrid grid = TileGridGet();
    CLogger::Log(" TilesX: (#%04d), TilesY: (#%04d) \n", int{grid.columns}, int{grid.rows});
  }
  if (kEnable.in(dmaB.read32(W(kThumbOut)))) CLogger::Log(" Thumbnail enabled. \n");
  if (kEnable.in(dmaB.read32(W(kLocalHistOut)))) CLogger::Log(" LocalHist enabled. \n");
  if (kEnable.in(dmaB.read32(W(kFpns)))) CLogger::Log(" FPNS enabled. \n");
  return 0;
}

void CFEStatsDrvQ8::RegDump() {
  if (!regDumpArmed) return;
  regDumpArmed = false;
  const hal::Window config{hal::Address(block_words::kBase)};
  const uint32_t busySource = config.read32(block_words::kBusyFirst);
  CLogger::Log("BusySrc 0x%x 0x%x, BusyDst 0x%x 0x%x\n", busySource,
               config.read32(block_words::kBusyFirst), config.read32(block_words::kBusyFrontEnd),
               config.read32(block_words::kBusyBackEnd));
  static constexpr size_t kLines = 20;
  const uint64_t base = block.base().value();
  CLogger::Log("RegDump Stats %p pipe %d total %zu\n", reinterpret_cast<void*>(base),
               static_cast<int>(pipe), kLines);
  // Both pipes' words in the bank that this driver has selected.
  const uint32_t selected = bankInUse == 0 ? primary : 1 - primary;
  for (unsigned p = 0; p < 2; ++p) {
    const hal::Window pipeBlock = At(selected, kPipes[p].block);
    for (unsigned i = 0; i < kFrameStateUnits; ++i) {
      const uint64_t address = pipeBlock.base().value() + W(kFrameStates[i]);
      CLogger::Log("[ 0x%llx: %s - %llx : %x]\n", static_cast<unsigned long long>(base),
                   kFrameStateNames[p][i], static_cast<unsigned long long>(address),
                   pipeBlock.read32(W(kFrameStates[i])));
    }
  }
}

void CFEStatsDrvQ8::HostMetaDataDMAConfigInfoSet(uint32_t, sCIspMetaDataShared*) {}

void CFEStatsDrvQ8::Config(uint32_t width, uint32_t height, eFEFirstPixelType firstPixel) {
  this->width = width;
  this->height = height;
  uint32_t size = block.read32(W(kFrameSize));
  size = kSizeWidth.with(size, width & kSizeWidth.max());
  block.write32(W(kFrameSize), kSizeHeight.with(size, height & kSizeHeight.max()));
  block.update32(W(kFirstPixel), kFirstPixelField, firstPixel & 3);
  block.update32(W(kFirstPixelCopy), kFirstPixelField, firstPixel & 3);
}

void CFEStatsDrvQ8::StatBESrcFrameSizeSet(uint32_t width, uint32_t height) {
  uint32_t size = block.read32(W(kBESrcFrameSize));
  size = kSizeWidth.with(size, width & kSizeWidth.max());
  block.write32(W(kBESrcFrameSize), kSizeHeight.with(size, height & kSizeHeight.max()));
}
