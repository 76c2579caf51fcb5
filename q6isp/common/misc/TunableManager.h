// The tunable register tables: the singleton that writes the ISP's fixed "tunable" register values
// from constant tables, checks them, and per processing pipe records the values that its first
// load overwrote. It also keeps the real-time DMA bandwidth plan (one record per DMA client) and a
// performance-monitor task.
//
// The manager has no lock: loads and checks run on their callers' tasks. The current mode is
// global, so loading pipe 0 in a new mode makes pipe 1 load again on its next LoadTunables. A
// pipe's save list fills until its first CompleteLoading and is bounded at kSaveListEntries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/wire/register_map.h"
#include "vrn/core/CObject.h"

/// The chip identity that selects a manager (ChipIDGet's answer).
using eChipId = uint32_t;

/// The mode tables. 4, 5 and above 8 have none.
enum eTunableMode : uint32_t {
  kTunableModeDefault = 0,
  kTunableModeM2M = 1,
  kTunableModeDefault2 = 2,
  kTunableModeM2M2 = 3,
  kTunableModeUnsupported4 = 4,
  kTunableModeUnsupported5 = 5,
  kTunableModeQVN = 6,
  kTunableModeM2MStats0 = 7,
  kTunableModeM2MStats1 = 8,
};

/// The tables that ReLoadStaticTunables re-applies.
enum eStaticTunables : uint32_t {
  kStaticTunablesStatic = 0,
  kStaticTunablesHalvex = 1,
};

/// One entry of a 32-bit table, {offset, mask, value}: the register becomes
/// (value & mask) | (old & ~mask). The register map's default tuning has the same form.
using sTunableEntry = q6isp::wire::sTunableEntry;
static_assert(sizeof(sTunableEntry) == 12 && offsetof(sTunableEntry, value) == 8);

/// One entry of a 64-bit table, applied with 64-bit accesses.
struct sTunableEntry64 {
  uint64_t offset;
  uint64_t mask;
  uint64_t value;
};
static_assert(sizeof(sTunableEntry64) == 24 && offsetof(sTunableEntry64, value) == 16);

/// One real-time DMA client: the source configurations in the image and the working array.
struct sRTDmaConfig {
  uint32_t channel;
  uint8_t enabled;
  uint8_t read;  ///< Non-zero: a read; 0: a write.
  uint8_t spare[2];
  uint32_t bwr;  ///< Bandwidth requirement.
};
static_assert(sizeof(sRTDmaConfig) == 12 && offsetof(sRTDmaConfig, enabled) == 4 &&
              offsetof(sRTDmaConfig, read) == 5 && offsetof(sRTDmaConfig, bwr) == 8);

class TunableManager : public CObject {
 public:
  /// Real-time DMA clients of the plan.
  static constexpr size_t kRTDmaRecords = 45;
  /// Room of a pipe's save list.
  static constexpr uint32_t kSaveListEntries = 640;
  static constexpr size_t kPipes = 2;
  /// What the base answers for a channel's bandwidth.
  static constexpr uint32_t kBaseChannelBWR = 2408;

  /// The existing instance, or a new one for chips 6 and 9 to 12 under `parent`; null for any
  /// other chip.
  static TunableManager* Create(eChipId chip, uint32_t pipes, CObject* parent);
  static TunableManager* GetInstance() { return instance; }

  ~TunableManager() override;
  int Info() const override;

  // In slot order after CObject's.
  virtual void LoadTunables(uint32_t pipe, eTunableMode mode) = 0;
  /// True when every checked table matches.
  virtual bool CheckStaticTunables() { return true; }
  virtual void ReLoadAllTunables() {}
  virtual void ReLoadStaticTunables(eStaticTunables /*kind*/) {}
  /// Writes the pipe's save list back, once it is complete.
  virtual void RestoreTunables(uint32_t pipe);
  virtual void Unused() {}
  /// Read and write bandwidth of a channel's enabled clients; their sum.
  virtual uint32_t GetRTBWR(uint32_t /*channel*/, uint32_t& /*read*/, uint32_t& /*write*/) {
    return kBaseChannelBWR;
  }
  virtual uint32_t GetRTBWR(uint32_t& /*read*/, uint32_t& /*write*/) { return 0; }
  virtual uint32_t GetRTBWR() { return 0; }
  virtual void ConfigRTDma(uint32_t /*channel*/, bool /*enable*/, uint32_t /*index*/,
                           uint32_t /*bwr*/) {}
  virtual void InitRTDmaConfig(uint32_t /*channel*/, bool /*disable*/) {}
  virtual void EnableDPE() {}
  virtual void ReadSifQStat(uint32_t selector);
  virtual void SelectDma(uint32_t selector);
  virtual void ReadDmaStallCnt();
  virtual void DumpDmaInfo(bool all);
  virtual void DumpRTDmaConfig(uint32_t /*channel*/) const {}
  /// The mode's table, `words` its length in 32-bit words; null for a mode without one.
  virtual const sTunableEntry* GetTunableTable(uint32_t& /*words*/, eTunableMode /*mode*/) {
    return nullptr;
  }
  virtual void EnablePerfMonitorCounters(uint32_t selector);
  virtual void DisablePerfMonitorCounters(uint32_t selector);

  /// Applies every entry of a table at `base` (an ISP address); `words` counts its 32-bit words
  /// (three an entry) or 64-bit words.
  static void LoadStaticTunables(uint64_t base, const sTunableEntry* table, uint32_t words);
  static void LoadStaticTunables(uint64_t base, const sTunableEntry64* table, uint32_t words);
  /// True when every entry matches; each mismatch is logged.
  bool CheckStaticTunableTable(uint64_t base, const sTunableEntry* table, uint32_t words) const;
  bool CheckStaticTunableTable(uint64_t base, const sTunableEntry64* table, uint32_t words) const;
  /// The register at base + offset; recorded in the pipe's save list while that is filling.
  uint32_t TunableRegisterRead(uint32_t pipe, uint64_t base, uint64_t offset);
  void CompleteLoading(uint32_t pipe);

  // The performance monitor (host property 3840, argument = selector | period << 16; 3841).
  void Spawn(uint32_t argument);
  void Abort();

  uint32_t CurrentModeGet() const { return tunableMode; }

  static inline TunableManager* instance = nullptr;

 protected:
  /// A pipe's record of what its first load overwrote.
  struct sSaveList {
    struct sEntry {
      uint64_t address;
      uint32_t value;
    };
    uint8_t complete = 0;
    uint32_t count = 0;
    sEntry* entries = nullptr;
  };

  TunableManager(const char* name, CObject* parent, uint32_t pipes);

  sSaveList* saveLists = nullptr;
  uint64_t pipeCount = 0;
  uint32_t tunableMode = 0;
  intptr_t monitorTask = 0;
  uint32_t monitorSelector = 0;
  uint32_t monitorPeriod = 0;  ///< Kernel ticks.
  uint8_t monitorAbort = 0;
  const sRTDmaConfig* activeRTDmaConfig = nullptr;
  sRTDmaConfig rtDmaConfig[kRTDmaRecords] = {};
  uint8_t loaded[kPipes] = {};

 private:
  static void PerfMonitorEntry();
  void PerfMonitorTask();
  /// "This function should be override in child class".
  void NotOverridden() const;
};
