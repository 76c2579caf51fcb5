// The serial-port driver: clock trees (master clock, bit clock, frame sync, formatter) and data
// trees (one serialiser each, and the formatters of the MCAs it feeds), with power, configure and
// enable operations per tree. Trees are board data; a wrong tree stops the system at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kernel/dev/device.h"
#include "zizov/audio/soc/MCAComponents.h"

namespace audio {

// Board description of one clock tree. Its blocks may lie on different MCAs, except that the clock
// generator must share mcaNum.
struct MCAClockTreeConfig {
  // Starts with every block on the given MCA, and with the MCA number as the second sync word.
  // Board code changes single fields afterwards.
  constexpr explicit MCAClockTreeConfig(uint8_t mca)
      : mcaNum(mca), clockGenMCA(mca), syncGenMCA(mca), syncWords{0, mca}, i2sMCA(mca) {}

  // Zero means the tree uses no master clock: it is neither configured nor enabled, and the clock
  // generator takes source mcaNum + 1 instead of 0.
  uint8_t mclkFlag = 1;
  uint64_t mclkFreqHz = 12'000'000;
  uint8_t mcaNum;
  uint32_t mclkSource = 0x78693020;  // "xi0 "
  uint8_t clockGenMCA;
  uint8_t hasClockGen = 0;
  // Must divide mclkFreqHz exactly. The two defaults are equal, giving a divider of 1.
  uint64_t clockGenFreqHz = 12'000'000;
  uint8_t syncGenMCA;
  uint8_t syncFlags[2] = {0, 0};
  uint32_t syncWords[2];
  // Entry 0 affects modeA and select, entry 1 affects modeB, modeC and slotValue, entry 2 sets
  // format bit 15, and entry 3 lets i2sFormatBits take effect.
  uint8_t i2sFlags[4] = {0, 0, 1, 0};
  // Bits 0 and 1 land in format bits 12 and 13, but only if i2sFlags[3] is set and the value isn't
  // 0.
  uint8_t i2sFormatBits = 0;
  uint8_t i2sMCA;
};

// Board description of one serialiser port and the MCAs it works with. Zero in transmit means
// receive.
struct MCADataTreeConfig {
  uint8_t transmit = 0;
  // Counts within the main MCAs or within the co-processor's, depending on coprocessor.
  uint8_t SerDesMCANum = 0;
  char side = 'A';
  uint8_t syncSelect = 0;
  uint8_t slotCount = 6;
  uint8_t flag = 1;
  uint32_t word = 1;
  uint8_t widthSelect = 1;
  // Written inverted: the default 15 reaches the register as 0xFFFFFFF0.
  uint32_t firstMask = 15;
  uint32_t secondMask = 0;
  // One bit per MCA. For transmit it picks the formatters that get this port's bit; for receive it
  // is written to the serialiser.
  uint8_t mcaMask = 1;
  uint8_t coprocessor = 0;
};

// These size the driver's arrays, and a larger board table panics in the constructors.
inline constexpr uint32_t kMaxMCAs = 2, kMaxDataTrees = 8, kMaxCoprocessorMCAs = 3;

// Holds the blocks and their settings, and offers each operation per tree or for all trees. A
// whole-table call stops at the first tree that fails.
class VelmoAOPAudioMCABase {
 public:
  VelmoAOPAudioMCABase(mrl_register_window* clockGenHandle,
                       std::span<mrl_register_window* const> mcaHandles,
                       std::span<const MCAClockTreeConfig> clockTrees,
                       std::span<const MCADataTreeConfig> dataTrees);
  virtual ~VelmoAOPAudioMCABase() = default;

  // Prepares settings in memory only; mapping and power are separate calls.
  virtual Status init() { return updateAll(); }
  virtual Status mapAll();
  virtual Status updateAll();
  virtual Status powerOn(bool enable);
  virtual Status powerOnMCA(bool enable, uint32_t MCANum);

  Status configureClockTreeComponentMCLK();
  Status configureClockTreeComponentClockGen();
  Status configureClockTreeComponentSyncGen();
  Status configureClockTreeComponentI2S();
  Status configureClockTreeComponentMCLK(uint32_t clockTreeNum);
  Status configureClockTreeComponentClockGen(uint32_t clockTreeNum);
  Status configureClockTreeComponentSyncGen(uint32_t clockTreeNum);
  Status configureClockTreeComponentI2S(uint32_t clockTreeNum);
  Status configureDataTreeComponentSerDes();
  Status configureDataTreeComponentI2S();
  Status configureDataTreeComponentSerDes(uint32_t dataTreeNum);
  Status configureDataTreeComponentI2S(uint32_t dataTreeNum);
  Status enableClockTreeComponentMCLK(bool enable);
  Status enableClockTreeComponentClockGen(bool enable);
  Status enableClockTreeComponentSyncGen(bool enable);
  Status enableClockTreeComponentI2S(bool enable);
  Status enableClockTreeComponentMCLK(bool enable, uint32_t clockTreeNum);
  Status enableClockTreeComponentClockGen(bool enable, uint32_t clockTreeNum);
  Status enableClockTreeComponentSyncGen(bool enable, uint32_t clockTreeNum);
  Status enableClockTreeComponentI2S(bool enable, uint32_t clockTreeNum);
  Status enableDataTreeComponentSerDes(bool enable);
  Status enableDataTreeComponentRxSerDes(bool enable);
  Status enableDataTreeComponentTxSerDes(bool enable);
  Status enableDataTreeComponentI2S(bool enable);
  Status enableDataTreeComponentSerDes(bool enable, uint32_t dataTreeNum);
  Status enableDataTreeComponentI2S(bool enable, uint32_t dataTreeNum);
  Status resetDataTreeComponentSerDes();
  Status resetDataTreeComponentSerDes(uint32_t dataTreeNum);
  Status powerOnClockTreeMCAs(bool enable, uint32_t clockTreeNum);
  Status powerOnClockTreeClockGenMCA(bool enable, uint32_t clockTreeNum);
  Status powerOnClockTreeSyncGenMCA(bool enable, uint32_t clockTreeNum);
  Status powerOnClockTreeI2SMCA(bool enable, uint32_t clockTreeNum);
  Status powerOnDataTreeMCAs(bool enable, uint32_t dataTreeNum);
  virtual Status powerOnDataTreeSerDesMCA(bool enable, uint32_t dataTreeNum);
  Status powerOnDataTreeI2SMCAs(bool enable, uint32_t dataTreeNum);

  // An index past the table gives false rather than an error.
  bool hasClockGen(uint32_t clockTreeNum) const {
    return clockTreeNum < numClockTrees && clockTrees_[clockTreeNum].hasClockGen != 0;
  }

 protected:
  // The base constructor doesn't call this, since a virtual call made there would run the base
  // version. VelmoAOPAudioTrelkMCA calls it once its own handles are stored.
  virtual void checkCtorArgs();
  Status updateConfigClockTree(uint32_t clockTreeNum);
  Status updateConfigDataTree(uint32_t dataTreeNum);
  virtual Status updateConfigMCLK(const MCAClockTreeConfig& tree);
  virtual Status updateConfigClockGen(const MCAClockTreeConfig& tree);
  virtual Status updateConfigSyncGen(const MCAClockTreeConfig& tree);
  // Overloaded with the data-tree version below, so a class overriding just one needs a using
  // declaration to keep the other visible.
  virtual Status updateConfigI2S(const MCAClockTreeConfig& tree);
  virtual Status updateConfigSerDes(uint32_t dataTreeNum);
  virtual Status updateConfigI2S(uint32_t dataTreeNum);
  virtual Status powerOnTrelk(bool enable);
  /// The window of a data tree's serialiser.
  virtual hal::Window SerDesWindow(const MCADataTreeConfig& tree) const;

  // Blocks and settings of one MCA, shared by the trees that name it. The configure calls pass
  // pointers to these settings, so they stay beside their block.
  struct PerMCA {
    MCLKConfig mclkConfig{};
    VelmoAOPAudioMCLK mclk;
    ClockGenConfig clockGenConfig{};
    VelmoAOPAudioMCAClockGen clockGen;
    SyncGenConfig syncGenConfig{};
    VelmoAOPAudioMCASyncGen syncGen;
    I2SConfig i2sConfig{};
    VelmoAOPAudioMCAI2S i2s;
  };
  struct PerDataTree {
    SerDesConfig config{};
    VelmoAOPAudioMCASerDes serdes{{}, 0, false, true};
  };

  mrl_register_window* clockGenHandle_;
  std::array<mrl_register_window*, kMaxMCAs> mcaHandles_{};
  std::array<PerMCA, kMaxMCAs> mcas_;
  uint32_t numMCAs;
  // Indexed like dataTrees_; entries from numSerDes up are unused.
  std::array<PerDataTree, kMaxDataTrees> serdes_{};
  // A view of the caller's table, not a copy.
  std::span<const MCADataTreeConfig> dataTrees_;
  uint32_t numSerDes;
  std::span<const MCAClockTreeConfig> clockTrees_;
  uint32_t numClockTrees;
  /// Which of the format word's transmit bits the data trees asked for, by MCA.
};

// Adds the clock-side computations and power control for the two main MCAs.
class VelmoAOPAudioMCA : public VelmoAOPAudioMCABase {
 public:
  using VelmoAOPAudioMCABase::VelmoAOPAudioMCABase;
  Status powerOnMCA(bool enable, uint32_t MCANum) override;

 protected:
  Status updateConfigMCLK(const MCAClockTreeConfig& tree) override;
  Status updateConfigClockGen(const MCAClockTreeConfig& tree) override;
  Status updateConfigSyncGen(const MCAClockTreeConfig& tree) override;
  Status updateConfigI2S(const MCAClockTreeConfig& tree) override;
  using VelmoAOPAudioMCABase::updateConfigI2S;
};

/// The driver of the built graph: the main MCAs and the ports shared with the co-processor.
class VelmoAOPAudioTrelkMCA final : public VelmoAOPAudioMCA {
 public:
  VelmoAOPAudioTrelkMCA(mrl_register_window* clockGenHandle,
                        std::span<mrl_register_window* const> mcaHandles,
                        std::span<mrl_register_window* const> trelkHandles,
                        std::span<const MCAClockTreeConfig> clockTrees,
                        std::span<const MCADataTreeConfig> dataTrees);

  Status mapAll() override;
  Status powerOn(bool enable) override;
  Status powerOnDataTreeSerDesMCA(bool enable, uint32_t dataTreeNum) override;

 protected:
  // Extends the base checks with the limits on SerDesMCANum, which depend on who owns the port.
  void checkCtorArgs() override;
  Status powerOnTrelk(bool enable) override;
  hal::Window SerDesWindow(const MCADataTreeConfig& tree) const override;

 private:
  // Filled up to numTrelkMCAs, with the remaining entries null.
  std::array<mrl_register_window*, kMaxCoprocessorMCAs> trelkHandles_{};
  uint32_t numTrelkMCAs;
};

}  // namespace audio
