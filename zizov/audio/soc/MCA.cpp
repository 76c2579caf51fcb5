/*
 * Turns board tables of clock trees and data trees into register settings for the audio serial
 * ports, in two stages. updateAll() works the settings out in memory, in mcas_ (one entry per MCA)
 * and serdes_ (one per data tree); the configure calls then hand the stored settings to the block
 * objects, which do the writing. Register windows stay empty until mapAll() has run, so mapAll()
 * and updateAll() both come before the configure calls. Trees name MCAs by number, so several
 * trees can share one mcas_ entry. The base class walks the trees, the next computes clock
 * settings, and the last adds the co-processor's ports.
 */
#include "zizov/audio/soc/MCA.h"

#include "zizov/audio/soc/AudioPMGR.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace soc = spu::audio_soc;
namespace mca = soc::mca;
namespace sc = mca::serdes_control;

// Picks one of four port offsets from direction and side. A side other than 'B' counts as 'A'
// here; checkCtorArgs() is what rejects letters outside the two.
uint32_t SideOffset(const MCADataTreeConfig& tree) {
  if (tree.transmit != 0) return tree.side == 'B' ? mca::kTxSerDesB : mca::kTxSerDesA;
  return tree.side == 'B' ? mca::kRxSerDesB : mca::kRxSerDesA;
}

// Packs a data tree's options into the serialiser's control word. Two fields are stored shifted by
// one: syncSelect 0 or 1 goes in as 1 or 2, and a slotCount of 6 goes in as 5. Bits kTwelve and
// kThirteen are set for both directions.
uint32_t ControlWord(const MCADataTreeConfig& tree) {
  return static_cast<uint32_t>(
      sc::kSyncSelect.of(tree.syncSelect + 1u) | sc::kTransmit.of(tree.transmit != 0) |
      sc::kThirteen.of(true) | sc::kTwelve.of(true) | sc::kFlag.of(tree.flag != 0) |
      sc::kWidthSelect.of(tree.widthSelect) | sc::kSlotsLessOne.of(tree.slotCount - 1u));
}

/// Runs `step` on every index below `count`, stopping at the first failure.
template <typename Step>
Status ForEach(uint32_t count, Step step) {
  // Indexes handled before a failure keep their effect, as nothing is rolled back. A count of zero
  // gives kOk.
  for (uint32_t i = 0; i < count; ++i) {
    if (const Status status = step(i); status != kOk) return status;
  }
  return kOk;
}

}  // namespace

// Keeps the two tree tables as spans, so the caller's arrays must outlive the driver, while the
// MCA handles are copied into mcaHandles_. Nothing touches the hardware here: the blocks are built
// with empty windows, which mapAll() fills in later.
VelmoAOPAudioMCABase::VelmoAOPAudioMCABase(mrl_register_window* clockGenHandle,
                                           std::span<mrl_register_window* const> mcaHandles,
                                           std::span<const MCAClockTreeConfig> clockTrees,
                                           std::span<const MCADataTreeConfig> dataTrees)
    : clockGenHandle_(clockGenHandle),
      numMCAs(static_cast<uint32_t>(mcaHandles.size())),
      dataTrees_(dataTrees),
      numSerDes(static_cast<uint32_t>(dataTrees.size())),
      clockTrees_(clockTrees),
      numClockTrees(static_cast<uint32_t>(clockTrees.size())) {
  // Must come before the loops below, which index fixed arrays of kMaxMCAs and kMaxDataTrees
  // entries.
  AUDIO_PANIC_IF(numMCAs > kMaxMCAs || numSerDes > kMaxDataTrees);
  for (uint32_t m = 0; m < numMCAs; ++m) {
    mcaHandles_[m] = mcaHandles[m];
    PerMCA& block = mcas_[m];
    // With at most two MCAs, m is 0 or 1 here, so the two clock names cover both cases.
    block.mclk = VelmoAOPAudioMCLK(m == 0 ? soc::kMclk0Clock : soc::kMclk1Clock);
    block.clockGen = VelmoAOPAudioMCAClockGen({}, mca::kClockGen);
    block.syncGen = VelmoAOPAudioMCASyncGen({}, mca::kSyncGen);
    block.i2s = VelmoAOPAudioMCAI2S({}, mca::kI2s);
  }
  // The direction is fixed at construction and decides which register set configure() writes. The
  // offset is 0 because SerDesWindow() already returns a window moved to the port, unlike the
  // blocks above, which share the whole MCA window and carry their own offsets.
  for (uint32_t d = 0; d < numSerDes; ++d)
    serdes_[d].serdes = VelmoAOPAudioMCASerDes({}, 0, dataTrees[d].transmit != 0, true);
}

// Panics on board data that the later code relies on without checking again, such as MCA numbers
// used directly as indexes into mcas_.
void VelmoAOPAudioMCABase::checkCtorArgs() {
  AUDIO_PANIC_IF(clockGenHandle_ == nullptr);
  for (uint32_t m = 0; m < numMCAs; ++m) AUDIO_PANIC_IF(mcaHandles_[m] == nullptr);
  for (const MCAClockTreeConfig& tree : clockTrees_) {
    // updateConfigMCLK() and its siblings subscript mcas_ with these three numbers and have no
    // range check of their own.
    AUDIO_PANIC_IF(tree.mcaNum >= numMCAs || tree.syncGenMCA >= numMCAs || tree.i2sMCA >= numMCAs);
    // The clock generator must sit on the tree's own MCA, so clockGenMCA and mcaNum can be used
    // interchangeably later on.
    AUDIO_PANIC_IF(tree.clockGenMCA != tree.mcaNum);
    AUDIO_PANIC_IF(tree.clockGenFreqHz == 0 && tree.mclkFreqHz != 0);
    // The divider is a whole number, so the master clock must be an exact multiple of the bit
    // clock. 12,000,000 over 3,000,000 passes with divider 4; 12,000,000 over 5,000,000 leaves
    // 2,000,000 and panics. A bit clock of 0 is accepted only with a master clock of 0, by the
    // line above. These checks apply even to trees with hasClockGen at 0.
    AUDIO_PANIC_IF(tree.clockGenFreqHz != 0 && (tree.mclkFreqHz < tree.clockGenFreqHz ||
                                                tree.mclkFreqHz % tree.clockGenFreqHz != 0));
  }
  for (const MCADataTreeConfig& tree : dataTrees_) {
    AUDIO_PANIC_IF(tree.side != 'A' && tree.side != 'B');
    // ControlWord() stores this value plus one, so the accepted values 0 and 1 become 1 and 2.
    AUDIO_PANIC_IF(tree.syncSelect >= 2);
  }
}

// The modulo keeps the subscript inside the two-element handle array. For numbers below kMaxMCAs
// it changes nothing.
hal::Window VelmoAOPAudioMCABase::SerDesWindow(const MCADataTreeConfig& tree) const {
  return mcaHandles_[tree.SerDesMCANum % kMaxMCAs]->registers().at(SideOffset(tree));
}

// Maps the handles and passes their windows to the blocks. Each handle is mapped before its
// registers() window is taken, and a failure stops the walk with kInternal, leaving later blocks
// without a window.
Status VelmoAOPAudioMCABase::mapAll() {
  AUDIO_REFUSE(MRL_ST_IS_ERROR(MRL_dev_map_registers(clockGenHandle_)), kInternal);
  for (uint32_t m = 0; m < numMCAs; ++m) {
    AUDIO_REFUSE(MRL_ST_IS_ERROR(MRL_dev_map_registers(mcaHandles_[m])), kInternal);
    const hal::Window window = mcaHandles_[m]->registers();
    mcas_[m].clockGen.setRegisters(window);
    mcas_[m].syncGen.setRegisters(window);
    mcas_[m].i2s.setRegisters(window);
  }
  for (uint32_t d = 0; d < numSerDes; ++d) {
    // SerDesWindow() is virtual, so a derived class can place a port behind a different handle.
    // That handle has to be mapped by the time this loop runs.
    serdes_[d].serdes.setRegisters(SerDesWindow(dataTrees_[d]));
  }
  return kOk;
}

// Recomputes the stored settings without writing registers. Repeating it gives the same result,
// because the tables are const and the transmit bits are merged with OR.
Status VelmoAOPAudioMCABase::updateAll() {
  AUDIO_EXPECT(ForEach(numClockTrees, [&](uint32_t t) { return updateConfigClockTree(t); }));
  AUDIO_EXPECT(ForEach(numSerDes, [&](uint32_t d) { return updateConfigDataTree(d); }));
  return kOk;
}

// The four steps are virtual and do nothing in this class; VelmoAOPAudioMCA supplies the real
// ones. The index is checked here once, so the steps can take the tree itself.
Status VelmoAOPAudioMCABase::updateConfigClockTree(uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  const MCAClockTreeConfig& tree = clockTrees_[clockTreeNum];
  AUDIO_EXPECT(updateConfigMCLK(tree));
  AUDIO_EXPECT(updateConfigClockGen(tree));
  AUDIO_EXPECT(updateConfigSyncGen(tree));
  AUDIO_EXPECT(updateConfigI2S(tree));
  return kOk;
}

// Checks the index on behalf of both steps, which subscript dataTrees_ directly.
Status VelmoAOPAudioMCABase::updateConfigDataTree(uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  AUDIO_EXPECT(updateConfigSerDes(dataTreeNum));
  AUDIO_EXPECT(updateConfigI2S(dataTreeNum));
  return kOk;
}

// These defaults succeed without storing anything, so a class that overrides none of them leaves
// the clock-side settings at their initial values.
Status VelmoAOPAudioMCABase::updateConfigMCLK(const MCAClockTreeConfig&) { return kOk; }
Status VelmoAOPAudioMCABase::updateConfigClockGen(const MCAClockTreeConfig&) { return kOk; }
Status VelmoAOPAudioMCABase::updateConfigSyncGen(const MCAClockTreeConfig&) { return kOk; }
Status VelmoAOPAudioMCABase::updateConfigI2S(const MCAClockTreeConfig&) { return kOk; }

Status VelmoAOPAudioMCABase::updateConfigSerDes(uint32_t dataTreeNum) {
  const MCADataTreeConfig& tree = dataTrees_[dataTreeNum];
  // The two slot masks are stored as the board gives them; the serialiser's configure() inverts
  // them on the way to the registers.
  serdes_[dataTreeNum].config = {.control = ControlWord(tree),
                                 .mcaMask = tree.mcaMask,
                                 .word = tree.word,
                                 .firstMask = tree.firstMask,
                                 .secondMask = tree.secondMask};
  return kOk;
}

// Tells each MCA fed by a transmit tree which serialiser to send to. Receive trees add no bits,
// since their MCA mask goes to the serialiser's own register instead.
Status VelmoAOPAudioMCABase::updateConfigI2S(uint32_t dataTreeNum) {
  const MCADataTreeConfig& tree = dataTrees_[dataTreeNum];
  if (tree.transmit == 0) return kOk;
  // Two bits per MCA, side A below side B: MCA 0 uses bits 0 and 1, and MCA 1 side B gives 1 * 2 +
  // 1 = 3, so the value merged below is 8.
  const uint32_t bit = tree.SerDesMCANum * 2u + (tree.side == 'B' ? 1u : 0u);
  for (uint32_t i = 0; i < numMCAs; ++i) {
    // Mask bits at or above numMCAs are never looked at. A mask of 3 with two MCAs sets the same
    // bit in both entries.
    if ((tree.mcaMask >> i & 1) == 0) continue;
    // Main and co-processor ports are numbered alike, so their bits are kept in separate fields,
    // which configure() sends to separate registers. OR lets several data trees add to one MCA.
    I2SConfig& config = mcas_[i].i2sConfig;
    (tree.coprocessor != 0 ? config.coprocessorSerDesBits : config.serdesBits) |= 1u << bit;
  }
  return kOk;
}

Status VelmoAOPAudioMCABase::powerOnTrelk(bool enable) {
  return VelmoAOPAudioPMGR::enable(AUD_PMGR_DEVICE_TRELK, enable);
}

// A failure part way leaves the MCAs already switched in their new state.
Status VelmoAOPAudioMCABase::powerOn(bool enable) {
  return ForEach(numMCAs, [&](uint32_t m) { return powerOnMCA(enable, m); });
}

// Power control needs a derived class, so powerOn() on this class fails as soon as there is one
// MCA.
Status VelmoAOPAudioMCABase::powerOnMCA(bool, uint32_t) { return kUnsupported; }

// Clock trees: configure.

Status VelmoAOPAudioMCABase::configureClockTreeComponentMCLK(uint32_t clockTreeNum) {
  // The per-tree configure calls below follow one pattern: check the index, skip with kOk if the
  // tree doesn't use the block, then pass the stored settings on. Returning kOk for a skipped tree
  // matters, since ForEach would otherwise stop and leave later trees unconfigured.
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  const MCAClockTreeConfig& tree = clockTrees_[clockTreeNum];
  if (tree.mclkFlag == 0) return kOk;
  PerMCA& block = mcas_[tree.mcaNum];
  return block.mclk.configure(&block.mclkConfig);
}

Status VelmoAOPAudioMCABase::configureClockTreeComponentClockGen(uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  const MCAClockTreeConfig& tree = clockTrees_[clockTreeNum];
  // A tree without a clock generator leaves the hardware block alone; its sync generator and
  // formatter then use the other source numbers picked in VelmoAOPAudioMCA.
  if (tree.hasClockGen == 0) return kOk;
  PerMCA& block = mcas_[tree.clockGenMCA];
  return block.clockGen.configure(&block.clockGenConfig);
}

Status VelmoAOPAudioMCABase::configureClockTreeComponentSyncGen(uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  // No flag lets a tree opt out of the sync generator or the formatter. The MCA used is the one
  // named for that block, which may differ from the tree's mcaNum.
  PerMCA& block = mcas_[clockTrees_[clockTreeNum].syncGenMCA];
  return block.syncGen.configure(&block.syncGenConfig);
}

Status VelmoAOPAudioMCABase::configureClockTreeComponentI2S(uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  PerMCA& block = mcas_[clockTrees_[clockTreeNum].i2sMCA];
  return block.i2s.configure(&block.i2sConfig);
}

Status VelmoAOPAudioMCABase::configureClockTreeComponentMCLK() {
  return ForEach(numClockTrees, [&](uint32_t t) { return configureClockTreeComponentMCLK(t); });
}
Status VelmoAOPAudioMCABase::configureClockTreeComponentClockGen() {
  return ForEach(numClockTrees, [&](uint32_t t) { return configureClockTreeComponentClockGen(t); });
}
Status VelmoAOPAudioMCABase::configureClockTreeComponentSyncGen() {
  return ForEach(numClockTrees, [&](uint32_t t) { return configureClockTreeComponentSyncGen(t); });
}
Status VelmoAOPAudioMCABase::configureClockTreeComponentI2S() {
  return ForEach(numClockTrees, [&](uint32_t t) { return configureClockTreeComponentI2S(t); });
}

// Clock trees: enable.

Status VelmoAOPAudioMCABase::enableClockTreeComponentMCLK(bool enable, uint32_t clockTreeNum) {
  // The enable calls use the same skip conditions as the matching configure calls, so a block that
  // was passed over there isn't switched on here.
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  const MCAClockTreeConfig& tree = clockTrees_[clockTreeNum];
  if (tree.mclkFlag == 0) return kOk;
  return mcas_[tree.mcaNum].mclk.enable(enable);
}

Status VelmoAOPAudioMCABase::enableClockTreeComponentClockGen(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  const MCAClockTreeConfig& tree = clockTrees_[clockTreeNum];
  if (tree.hasClockGen == 0) return kOk;
  // Disabling goes through here too, and is needed before the clock generator accepts new
  // settings: its configure() answers kBusy while enabled.
  return mcas_[tree.clockGenMCA].clockGen.enable(enable);
}

Status VelmoAOPAudioMCABase::enableClockTreeComponentSyncGen(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  // There is no use count. If two trees name the same sync generator, disabling it through one
  // tree disables it for the other.
  return mcas_[clockTrees_[clockTreeNum].syncGenMCA].syncGen.enable(enable);
}

Status VelmoAOPAudioMCABase::enableClockTreeComponentI2S(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  return mcas_[clockTrees_[clockTreeNum].i2sMCA].i2s.enable(enable);
}

Status VelmoAOPAudioMCABase::enableClockTreeComponentMCLK(bool enable) {
  return ForEach(numClockTrees,
                 [&](uint32_t t) { return enableClockTreeComponentMCLK(enable, t); });
}
Status VelmoAOPAudioMCABase::enableClockTreeComponentClockGen(bool enable) {
  return ForEach(numClockTrees,
                 [&](uint32_t t) { return enableClockTreeComponentClockGen(enable, t); });
}
Status VelmoAOPAudioMCABase::enableClockTreeComponentSyncGen(bool enable) {
  return ForEach(numClockTrees,
                 [&](uint32_t t) { return enableClockTreeComponentSyncGen(enable, t); });
}
Status VelmoAOPAudioMCABase::enableClockTreeComponentI2S(bool enable) {
  return ForEach(numClockTrees, [&](uint32_t t) { return enableClockTreeComponentI2S(enable, t); });
}

// Data trees.

Status VelmoAOPAudioMCABase::configureDataTreeComponentSerDes(uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  PerDataTree& tree = serdes_[dataTreeNum];
  // The settings come from updateConfigSerDes(), so updateAll() must have run; otherwise the
  // zeroed defaults would be sent.
  return tree.serdes.configure(&tree.config);
}

// Reapplies the full formatter settings of each MCA fed by this transmit tree, clock side
// included, because both kinds of tree share one I2SConfig. An MCA fed by several trees is simply
// written again with the same values.
Status VelmoAOPAudioMCABase::configureDataTreeComponentI2S(uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  const MCADataTreeConfig& tree = dataTrees_[dataTreeNum];
  if (tree.transmit == 0) return kOk;
  for (uint32_t i = 0; i < numMCAs; ++i) {
    if ((tree.mcaMask >> i & 1) != 0) AUDIO_EXPECT(mcas_[i].i2s.configure(&mcas_[i].i2sConfig));
  }
  return kOk;
}

Status VelmoAOPAudioMCABase::enableDataTreeComponentSerDes(bool enable, uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  return serdes_[dataTreeNum].serdes.enable(enable);
}

Status VelmoAOPAudioMCABase::enableDataTreeComponentI2S(bool enable, uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  const MCADataTreeConfig& tree = dataTrees_[dataTreeNum];
  // Mirrors configureDataTreeComponentI2S(): receive trees leave the formatters alone.
  if (tree.transmit == 0) return kOk;
  for (uint32_t i = 0; i < numMCAs; ++i) {
    if ((tree.mcaMask >> i & 1) != 0) AUDIO_EXPECT(mcas_[i].i2s.enable(enable));
  }
  return kOk;
}

Status VelmoAOPAudioMCABase::resetDataTreeComponentSerDes(uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  return serdes_[dataTreeNum].serdes.reset();
}

Status VelmoAOPAudioMCABase::configureDataTreeComponentSerDes() {
  return ForEach(numSerDes, [&](uint32_t d) { return configureDataTreeComponentSerDes(d); });
}
Status VelmoAOPAudioMCABase::configureDataTreeComponentI2S() {
  return ForEach(numSerDes, [&](uint32_t d) { return configureDataTreeComponentI2S(d); });
}
Status VelmoAOPAudioMCABase::enableDataTreeComponentSerDes(bool enable) {
  return ForEach(numSerDes, [&](uint32_t d) { return enableDataTreeComponentSerDes(enable, d); });
}
// The Rx and Tx variants let a caller start or stop one direction at a time. Trees of the other
// direction count as success, so the walk carries on past them.
Status VelmoAOPAudioMCABase::enableDataTreeComponentRxSerDes(bool enable) {
  return ForEach(numSerDes, [&](uint32_t d) {
    return dataTrees_[d].transmit == 0 ? enableDataTreeComponentSerDes(enable, d) : kOk;
  });
}
Status VelmoAOPAudioMCABase::enableDataTreeComponentTxSerDes(bool enable) {
  return ForEach(numSerDes, [&](uint32_t d) {
    return dataTrees_[d].transmit != 0 ? enableDataTreeComponentSerDes(enable, d) : kOk;
  });
}
Status VelmoAOPAudioMCABase::enableDataTreeComponentI2S(bool enable) {
  return ForEach(numSerDes, [&](uint32_t d) { return enableDataTreeComponentI2S(enable, d); });
}
Status VelmoAOPAudioMCABase::resetDataTreeComponentSerDes() {
  return ForEach(numSerDes, [&](uint32_t d) { return resetDataTreeComponentSerDes(d); });
}

// Power.

Status VelmoAOPAudioMCABase::powerOnClockTreeClockGenMCA(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  // clockGenMCA is used even when the tree has no clock generator, where it still equals mcaNum.
  return powerOnMCA(enable, clockTrees_[clockTreeNum].clockGenMCA);
}
Status VelmoAOPAudioMCABase::powerOnClockTreeSyncGenMCA(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  return powerOnMCA(enable, clockTrees_[clockTreeNum].syncGenMCA);
}
Status VelmoAOPAudioMCABase::powerOnClockTreeI2SMCA(bool enable, uint32_t clockTreeNum) {
  AUDIO_REQUIRE(!(clockTreeNum >= numClockTrees), kBadArgument);
  return powerOnMCA(enable, clockTrees_[clockTreeNum].i2sMCA);
}

// Each step makes its own power request, so a tree built with the default numbers asks for the
// same MCA three times. Switching off runs in the same order as switching on.
Status VelmoAOPAudioMCABase::powerOnClockTreeMCAs(bool enable, uint32_t clockTreeNum) {
  AUDIO_EXPECT(powerOnClockTreeClockGenMCA(enable, clockTreeNum));
  AUDIO_EXPECT(powerOnClockTreeSyncGenMCA(enable, clockTreeNum));
  AUDIO_EXPECT(powerOnClockTreeI2SMCA(enable, clockTreeNum));
  return kOk;
}

// Virtual, because a port of the co-processor is powered differently.
Status VelmoAOPAudioMCABase::powerOnDataTreeSerDesMCA(bool enable, uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  const uint32_t MCANum = dataTrees_[dataTreeNum].SerDesMCANum;
  // The base checkCtorArgs() doesn't look at SerDesMCANum, so the range is checked at the point of
  // use.
  AUDIO_REFUSE(MCANum >= numMCAs, kBadArgument);
  return powerOnMCA(enable, MCANum);
}

// Powers the MCAs in the tree's mask whatever its direction, unlike the I2S configure and enable
// calls, which skip receive trees.
Status VelmoAOPAudioMCABase::powerOnDataTreeI2SMCAs(bool enable, uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  const uint8_t mask = dataTrees_[dataTreeNum].mcaMask;
  for (uint32_t i = 0; i < numMCAs; ++i) {
    if ((mask >> i & 1) != 0) AUDIO_EXPECT(powerOnMCA(enable, i));
  }
  return kOk;
}

Status VelmoAOPAudioMCABase::powerOnDataTreeMCAs(bool enable, uint32_t dataTreeNum) {
  // Goes through the virtual call, so for a co-processor tree this powers the co-processor's
  // device rather than an MCA.
  AUDIO_EXPECT(powerOnDataTreeSerDesMCA(enable, dataTreeNum));
  AUDIO_EXPECT(powerOnDataTreeI2SMCAs(enable, dataTreeNum));
  return kOk;
}

// The main MCAs.

Status VelmoAOPAudioMCA::powerOnMCA(bool enable, uint32_t MCANum) {
  // Only two power devices are selected below, and without this check an MCA number of 2 would
  // switch MCA 1. The next check is tighter when the board has a single MCA.
  AUDIO_REFUSE(MCANum > 1, kBadArgument);
  AUDIO_REFUSE(MCANum >= numMCAs, kBadArgument);
  AUDIO_REQUIRE_PTR(mcaHandles_[MCANum], kBadArgument);
  AUDIO_EXPECT_AS(
      VelmoAOPAudioPMGR::enable((MCANum == 0) ? AUD_PMGR_DEVICE_MCA0 : AUD_PMGR_DEVICE_MCA1,
                                enable),
      "PMGR::enable((MCANum == 0) ? AUD_PMGR_DEVICE_MCA0 : AUD_PMGR_DEVICE_MCA1, enable)");
  return kOk;
}

// Stores the clock source and frequency for the tree's MCA, with gating always on. If two trees
// share an MCA, the later one in the table replaces the earlier one's settings.
Status VelmoAOPAudioMCA::updateConfigMCLK(const MCAClockTreeConfig& tree) {
  if (tree.mclkFlag == 0) return kOk;
  mcas_[tree.mcaNum].mclkConfig = {
      .clockSource = tree.mclkSource, .clockFreqHz = tree.mclkFreqHz, .gating = true};
  return kOk;
}

Status VelmoAOPAudioMCA::updateConfigClockGen(const MCAClockTreeConfig& tree) {
  if (tree.hasClockGen == 0) return kOk;
  // Both frequencies may be 0 by the constructor check, so the division is guarded. Otherwise the
  // result is exact.
  const uint64_t divider = tree.clockGenFreqHz == 0 ? 0 : tree.mclkFreqHz / tree.clockGenFreqHz;
  // Source 0 stands for a tree with its master clock in use; without one, the number is the MCA's
  // plus one.
  const uint32_t source = tree.mclkFlag != 0 ? 0 : tree.mcaNum + 1u;
  // The mask clears bits 8 to 16 of the divider to make room for the source. With no master clock
  // on MCA 1 and a divider of 4, the source is 2 and the word is 0x204; with the master clock in
  // use it is 0x004. The block's configure() takes this word apart again.
  mcas_[tree.clockGenMCA].clockGenConfig.word =
      (source << 8) | (static_cast<uint32_t>(divider) & 0xFFFE00FF);
  return kOk;
}

// The source number follows the tree's own MCA while the settings go to syncGenMCA, so one MCA's
// sync generator can run from another's clock. For MCA 1 the source is 2 with a clock generator
// and 8 without. The two flags are stored in swapped order.
Status VelmoAOPAudioMCA::updateConfigSyncGen(const MCAClockTreeConfig& tree) {
  const uint32_t m = tree.mcaNum;
  mcas_[tree.syncGenMCA].syncGenConfig = {.flagA = tree.syncFlags[1],
                                          .flagB = tree.syncFlags[0],
                                          .flagC = 0,
                                          .flagD = 0,
                                          .source = tree.hasClockGen != 0 ? m + 1 : m + 7,
                                          .word1 = tree.syncWords[0],
                                          .word2 = tree.syncWords[1]};
  return kOk;
}

// Derives the formatter settings from the tree. For a default tree on MCA 1, modeA is 1, modeB and
// modeC are 0, select is 1 and slotValue is 1 + 7 = 8. Setting i2sFlags[0] forces select to 7, and
// i2sFlags[1] forces slotValue to 15.
Status VelmoAOPAudioMCA::updateConfigI2S(const MCAClockTreeConfig& tree) {
  const uint8_t* flag = tree.i2sFlags;
  const bool clockGen = tree.hasClockGen != 0;
  const uint32_t syncSlot = clockGen ? tree.syncGenMCA + 1u : tree.syncGenMCA + 7u;
  I2SConfig& config = mcas_[tree.i2sMCA].i2sConfig;
  // The right-hand side is built in full before the assignment, so it can read the old transmit
  // bits and carry them over. Dropping those two fields would wipe what the data trees had merged
  // in.
  config = {.modeA = static_cast<uint8_t>(tree.mclkFlag != 0 ? 1 : flag[0]),
            .modeB = static_cast<uint8_t>(clockGen ? 1 : flag[1]),
            .modeC = static_cast<uint8_t>(clockGen ? 1 : flag[1]),
            .modeD = 1,
            .select = flag[0] != 0 ? 7u : tree.mcaNum,
            .slotValue = flag[1] != 0 ? 15u : syncSlot,
            .flag2 = flag[2] != 0,
            .flag3 = flag[3] != 0,
            .formatBits = tree.i2sFormatBits,
            .serdesBits = config.serdesBits,
            .coprocessorSerDesBits = config.coprocessorSerDesBits};
  return kOk;
}

// The driver with the co-processor's ports.

VelmoAOPAudioTrelkMCA::VelmoAOPAudioTrelkMCA(mrl_register_window* clockGenHandle,
                                             std::span<mrl_register_window* const> mcaHandles,
                                             std::span<mrl_register_window* const> trelkHandles,
                                             std::span<const MCAClockTreeConfig> clockTrees,
                                             std::span<const MCADataTreeConfig> dataTrees)
    : VelmoAOPAudioMCA(clockGenHandle, mcaHandles, clockTrees, dataTrees),
      numTrelkMCAs(static_cast<uint32_t>(trelkHandles.size())) {
  // Guards the copy into the fixed array; the handles must be in place before checkCtorArgs()
  // tests them for null.
  AUDIO_PANIC_IF(numTrelkMCAs > kMaxCoprocessorMCAs);
  for (uint32_t i = 0; i < numTrelkMCAs; ++i) trelkHandles_[i] = trelkHandles[i];
  checkCtorArgs();
}

void VelmoAOPAudioTrelkMCA::checkCtorArgs() {
  VelmoAOPAudioMCA::checkCtorArgs();
  for (uint32_t i = 0; i < numTrelkMCAs; ++i) AUDIO_PANIC_IF(trelkHandles_[i] == nullptr);
  for (const MCADataTreeConfig& tree : dataTrees_) {
    // SerDesMCANum indexes a different handle array depending on coprocessor, so each kind has its
    // own limit.
    AUDIO_PANIC_IF(tree.coprocessor != 0 && tree.SerDesMCANum >= numTrelkMCAs);
    AUDIO_PANIC_IF(tree.coprocessor == 0 && tree.SerDesMCANum >= numMCAs);
    // Holds for both kinds, and keeps the transmit bit computed in updateConfigI2S() at 5 or
    // below.
    AUDIO_PANIC_IF(tree.SerDesMCANum >= 3);
  }
}

hal::Window VelmoAOPAudioTrelkMCA::SerDesWindow(const MCADataTreeConfig& tree) const {
  if (tree.coprocessor == 0) return VelmoAOPAudioMCA::SerDesWindow(tree);
  // Indexed without a modulo, since checkCtorArgs() has already tied the number to numTrelkMCAs.
  return trelkHandles_[tree.SerDesMCANum]->registers().at(SideOffset(tree));
}

// The co-processor's handles go first: the base mapAll() calls SerDesWindow(), which takes windows
// from them.
Status VelmoAOPAudioTrelkMCA::mapAll() {
  for (uint32_t i = 0; i < numTrelkMCAs; ++i)
    AUDIO_REFUSE(MRL_ST_IS_ERROR(MRL_dev_map_registers(trelkHandles_[i])), kInternal);
  return VelmoAOPAudioMCA::mapAll();
}

Status VelmoAOPAudioTrelkMCA::powerOnTrelk(bool enable) {
  AUDIO_EXPECT(VelmoAOPAudioPMGR::enable(AUD_PMGR_DEVICE_TRELK, enable));
  return kOk;
}

// Requests the co-processor's device before the MCAs, for power off as well as on. If that request
// fails, no MCA is touched.
Status VelmoAOPAudioTrelkMCA::powerOn(bool enable) {
  AUDIO_EXPECT(powerOnTrelk(enable));
  for (uint32_t m = 0; m < numMCAs; ++m) {
    if (mcaHandles_[m] != nullptr) AUDIO_EXPECT(powerOnMCA(enable, m));
  }
  return kOk;
}

Status VelmoAOPAudioTrelkMCA::powerOnDataTreeSerDesMCA(bool enable, uint32_t dataTreeNum) {
  AUDIO_REQUIRE(!(dataTreeNum >= numSerDes), kBadArgument);
  const MCADataTreeConfig& tree = dataTrees_[dataTreeNum];
  // One device covers all the co-processor's ports, so the port's MCA number plays no part here.
  if (tree.coprocessor != 0) return powerOnTrelk(enable);
  const uint32_t MCANum = tree.SerDesMCANum;
  AUDIO_REFUSE(MCANum >= numMCAs, kBadArgument);
  return powerOnMCA(enable, MCANum);
}

}  // namespace audio
