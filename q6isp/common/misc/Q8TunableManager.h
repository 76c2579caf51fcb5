// The tunable manager of the current ISP generation: its static tables (applied at construction
// and at every ReLoadAllTunables, checked by CheckStaticTunables), its five mode tables with their
// real-time DMA source configurations, and the bandwidth plan over them.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/TunableManager.h"

class Q8TunableManager : public TunableManager {
 public:
  /// The pipes' register bases, where the mode tables and the static table apply.
  static constexpr uint64_t kPipeBase[kPipes] = {0x2'2B80'0000, 0x2'2B90'0000};
  /// Words a mode table has.
  static constexpr uint32_t kModeTableWords = 1605;
  /// The DPE enables: bit 0 of the first two registers, bits 0 and 1 of the third.
  static constexpr uint64_t kDpeEnable[3] = {0x2'2BF0'0000, 0x2'2BF0'4000, 0x2'2BF0'8000};
  /// What DumpDmaInfo takes for a DMA channel configuration.
  static constexpr uint32_t kDmaConfigMask = 0x0F00'00F0;

  /// Named "Q8TunableMgr", with save lists for `pipes`; applies every table at once.
  Q8TunableManager(CObject* parent, uint32_t pipes);

  void LoadTunables(uint32_t pipe, eTunableMode mode) override;
  bool CheckStaticTunables() override;
  void ReLoadAllTunables() override;
  void ReLoadStaticTunables(eStaticTunables kind) override;
  /// Loads mode 0 again.
  void RestoreTunables(uint32_t pipe) override;
  uint32_t GetRTBWR(uint32_t channel, uint32_t& read, uint32_t& write) override;
  uint32_t GetRTBWR(uint32_t& read, uint32_t& write) override;
  uint32_t GetRTBWR() override;
  void ConfigRTDma(uint32_t channel, bool enable, uint32_t index, uint32_t bwr) override;
  void InitRTDmaConfig(uint32_t channel, bool disable) override;
  void EnableDPE() override;
  void DumpDmaInfo(bool all) override;
  void DumpRTDmaConfig(uint32_t channel) const override;
  const sTunableEntry* GetTunableTable(uint32_t& words, eTunableMode mode) override;

 private:
  /// The mode's table and DMA source configuration; null for an unsupported mode.
  struct sModeTables {
    const sTunableEntry* table;
    const sRTDmaConfig* dma;
  };
  static sModeTables ModeTablesOf(eTunableMode mode);
  void ApplyToDefaultImage(eTunableMode mode);
  void ApplyModeTable(uint32_t pipe, const sTunableEntry* table);
  static void ApplyStaticTables();
  void LogUnsupportedMode(uint32_t mode) const;
};

/// The manager that Create makes for the chips it serves.
using QzTunableManager = Q8TunableManager;
