// The register shadow of the Q8 ISP: the whole register space in memory, organised by the register
// map's descriptors (wire/register_map.h) into sections, segments, groups and indexed tables, or,
// for the two hardware-bank objects, the real registers behind the same operations.
//
// Invariants: a shadow's table data lives in a buffer of the table's pool that shadows share by
// reference count, and a writer always unshares before it writes; version stamps come from
// CIspUUId only, so equal versions mean "copied from one another" and a transfer may skip them.
// Register and table access is in CIspHWRegConfigQ8.cpp, transfers and packet lists in
// reg_config_transfers.cpp, statics in reg_config_statics.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "hal/registers.h"
#include "q6isp/IspEngine/CIspHWRegConfig.h"
#include "rtxc/rtxc.h"

class CBuffer;
class CBufferPoolStatic;
class CBundle;
class CPIODMA;
class CIspUUId;

class CIspHWRegConfigQ8 : public CIspHWRegConfig {
 public:
  static constexpr uint32_t kRegisterSpaceSize = q6isp::wire::kBankSize;
  static constexpr unsigned kSections = q6isp::wire::kSectionCount;
  static constexpr unsigned kGroups = q6isp::wire::kGroupCount;
  static constexpr unsigned kTables = q6isp::wire::kTableCount;
  static constexpr unsigned kRuns = 8;
  static constexpr uint32_t kClean = 0xFFFF'FFFF;

  struct sRun {
    uint64_t address;
    uint32_t size;  ///< Bytes.
  };
  struct sSectionRecord {
    uint32_t id;
    uint32_t version;
    uint32_t dirtyLow;   ///< kClean when clean.
    uint32_t dirtyHigh;  ///< 0 when clean.
    uint32_t runCount;
    sRun runs[kRuns];
    uint32_t pioRangeCount;
    sRun pioRanges[kRuns];  ///< The runs with the holes cut out.
  };
  struct sTableRecord {
    uint32_t id;
    uint32_t* data;  ///< The table buffer's payload + 16 bytes.
    CBuffer* buffer;
    uint32_t index;
    uint32_t increment;
    uint32_t select;  ///< 0 all components, k component k - 1.
    uint32_t version;
  };
  struct sGroupRecord {
    uint32_t id;
    uint32_t version;
  };

  /// A shadow (hardwareFlag 0) or the hardware bank `bank` (hardwareFlag 1). A shadow without
  /// memory (`noMemory`) has no register space: the offline operations are built so.
  CIspHWRegConfigQ8(const char* name, CObject* parent, uint32_t bank, uint32_t hardwareFlag,
                    bool noMemory = false);
  ~CIspHWRegConfigQ8() override;

  /// Creates the PIO engines, the version counter, the pools, the hardware banks and the default
  /// shadow with its tuning. Once, with the same number twice.
  static void Init(uint32_t tablePoolCount, uint32_t regPoolCount);
  static void Destroy();

  // The interface's slots, in its order.
  void SyncTableValueToRegSpace(uint32_t table) override;
  void SyncWholeSectionTableValueToRegSpace(uint32_t section) override;
  uint64_t GetTableBaseAddress(uint32_t table) override;
  uint32_t GetSectionIdFromOffset(uint32_t offset) override;
  void CopySectionFrom(CIspHWRegConfig* source, uint32_t section, bool a, bool b, bool c) override;
  void CopyTableFrom(CIspHWRegConfig* source, uint32_t table, bool force, bool last) override;
  void AccessTable(uint32_t table, uint32_t* buffer, uint32_t count, uint32_t unused,
                   uint32_t component, uint32_t write) override;
  void AccessTable(uint32_t table, uint16_t* buffer, uint32_t count, uint32_t unused,
                   uint32_t component, uint32_t write) override;
  void AccessTable(uint32_t table, uint8_t* buffer, uint32_t count, uint32_t unused,
                   uint32_t component, uint32_t write) override;
  void WriteRegValue(uint32_t offset, uint32_t value) override;
  void ReadRegValue(uint32_t offset, uint32_t& value) override;
  using CIspHWRegConfig::ReadRegValue;
  bool IsMemConfigReg(uint32_t offset) override;
  void UpdatePartVer(uint32_t section) override;
  void LoadRegisterSettings(const uint32_t* list, uint32_t bytes) override;
  void ResetSection(uint32_t section) override;
  void ResetTableCfg(uint32_t n) override;
  void WritePipeSelToHW(uint32_t section, uint32_t bank) override;
  void Reserved24() override {}
  void DumpSectionRegister(uint32_t section) override;
  void DumpTableRegister(uint32_t table) override;
  bool CmpTableFrom(CIspHWRegConfig* source, uint32_t table) override;
  bool CmpSegmentFrom(CIspHWRegConfig* source, uint32_t segment) override;
  bool CmpSectionFrom(CIspHWRegConfig* source, uint32_t section, bool all) override;
  void DumpConfig(CBundle* bundle) override;
  void CheckTableInfo() override;
  void WriteRegisterFromPIOPackets(uint32_t* list, uint32_t words) override;
  void PowerOffSection(uint32_t section) override;
  void PowerOnSection(uint32_t section) override;
  // The generation's own slots.
  virtual uint32_t GenTablePIOCfg(uint32_t table, uint32_t& packets, void* buffer,
                                  uint32_t bytes);  // 36
  virtual uint32_t GenSectionPIOCfg(uint32_t section, uint32_t& packets, void* buffer,
                                    uint32_t bytes);  // 37

  void HWCriticalPathCopy(CIspHWRegConfig* source, uint32_t section);
  void ReadResultFromHW(uint32_t section, uint32_t bank);
  void cmpnDmaCntxtReset(eCmpnDMAIdx dma, eRegisterBank bank);
  void cmpnDmaDsidReset(eCmpnDMAIdx dma, eRegisterBank bank, uint32_t dsid);

  /// PIO completion, from interrupt level: signals the object's write (or read-back) semaphore.
  static int PIOCompleteNotify(void* object);
  static int PIOCompleteNotify2(void* object);

  /// Widens the dirty range of the first section record, for block drivers that changed
  /// registers [first, last].
  void MarkDirty(uint32_t first, uint32_t last);
  bool HasMemory() const { return space_ != nullptr; }
  /// The register image of a shadow, for the block units that keep a pointer into it; null for a
  /// hardware bank or a shadow without memory.
  uint32_t* RegisterImage() const { return IsHardware() ? nullptr : space_; }
  const sSectionRecord& SectionRecord(uint32_t section) const { return sections_[section]; }
  const sTableRecord& TableRecord(uint32_t table) const { return tables_[table]; }
  const sGroupRecord& GroupRecord(uint32_t group) const { return groups_[group]; }

  // Statics, created by Init and freed by Destroy.
  static inline CPIODMA* pPioDma = nullptr;
  static inline CPIODMA* pPioDma2 = nullptr;
  static inline CIspUUId* pUUId = nullptr;
  static inline CBufferPoolStatic** ppTablePool = nullptr;
  static inline void** ppMemroyTablePool = nullptr;
  static inline uint32_t* pMemoryTableSize = nullptr;
  static inline CBufferPoolStatic* pRegPool = nullptr;
  static inline void* pMemroyRegPool = nullptr;
  static inline uint32_t memoryRegSize = 0;
  static inline uint64_t shareMemorySize = 0;
  static inline void* pSharedMemory = nullptr;
  static inline CBundle* pDumpBundle = nullptr;
  static inline bool staticInit = false;
  /// The shadow that the front-end drivers load their settings into: the default shadow, from
  /// which every other shadow starts. Null until Init.
  static inline CIspHWRegConfigQ8* instance = nullptr;

 protected:
  /// The semaphore that PIOCompleteNotify signals.
  SEMA WriteDoneGet() const { return writeDone_; }
  /// Sets entry `index` of the pipe-select values that WritePipeSelToHW writes.
  void SharedControlSet(uint32_t index, uint32_t value) {
    if (index < shared_.size()) shared_[index] = value;
  }

 private:
  friend struct RegConfigAccess;

  // Construction (reg_config_statics.cpp).
  void TakeKernelObjects();
  void AttachSpace(bool noMemory);
  void BuildSectionRecord(uint32_t section);
  void AttachTables();
  void CopyDefaults();
  static void CreatePools(uint32_t tablePoolCount, uint32_t regPoolCount);
  static void ApplyTuning();

  // Access (CIspHWRegConfigQ8.cpp).
  uint32_t SpaceRead(uint32_t offset) const;
  /// Copies `range` from `src` when both are register images in memory; false otherwise.
  bool CopyRangeOfImages(const CIspHWRegConfigQ8& src, const q6isp::wire::sRange& range);
  void SpaceWrite(uint32_t offset, uint32_t value);
  uint32_t* ComponentData(uint32_t table, uint32_t component) const;
  /// Gives the table a buffer of its own before a write: a fresh copy when another shadow shares
  /// it.
  void Unshare(uint32_t table);
  /// A zeroed buffer from the table's pool in place of the current one, with its data or without.
  void ReplaceTableBuffer(uint32_t table, bool keepData);
  void ControlWrite(uint32_t table, uint32_t value);
  void DataPortWrite(uint32_t table, uint32_t value);
  void AdvanceIndex(uint32_t table);
  template <typename Element>
  void AccessTableOf(uint32_t table, Element* buffer, uint32_t count, uint32_t component,
                     uint32_t write);
  template <typename Element>
  void AccessHardwareTable(uint32_t table, Element* buffer, uint32_t count, uint32_t component,
                           uint32_t write);

  // Transfers (reg_config_transfers.cpp).
  void CopyGroupsFrom(CIspHWRegConfigQ8& source, uint32_t section, bool all);
  void ShareTablesFrom(CIspHWRegConfigQ8& source, uint32_t section, bool results);
  void CopySharedFrom(const CIspHWRegConfigQ8& source, uint32_t section);
  void LoadSectionIntoBank(CIspHWRegConfigQ8& source, uint32_t section, bool last);
  void LoadTableIntoBank(CIspHWRegConfigQ8& source, uint32_t table, bool force);
  void ReadTableFromBank(CIspHWRegConfigQ8& source, uint32_t table);
  void ShareTableFrom(CIspHWRegConfigQ8& source, uint32_t table);
  /// Submits one packet list to the first engine and waits for its completion.
  void RunPio(uint32_t* list, uint32_t words);
  void RunReadback(uint32_t* list, uint32_t words, void* destination, uint32_t destinationWords);
  /// Writes `words` register words from `offset` (all from the one register when `port`) into
  /// a bundle file at `fileOffset`.
  void DumpWords(CBundle& bundle, uint32_t file, uint32_t fileOffset, uint32_t offset,
                 uint32_t words, bool port);
  uint32_t AppendPackets(uint32_t* out, uint32_t room, uint32_t offset, const uint32_t* values,
                         uint32_t words, bool increment, uint32_t& packets) const;

  uint32_t spaceSize_ = kRegisterSpaceSize;
  uint32_t sectionCount_ = kSections;
  uint32_t groupCount_ = kGroups;
  uint32_t tableCount_ = kTables;
  /// The hardware bank's window, or the register pool buffer's payload; null without memory.
  uint32_t* space_ = nullptr;
  hal::Window hardwareWindow_{};
  /// Where devices find the register space: the bank's address, or the shadow buffer's.
  uint64_t spaceBase_ = 0;
  CBuffer* spaceBuffer_ = nullptr;
  SEMA writeDone_ = 0;
  SEMA readDone_ = 0;
  void* packetBlock_ = nullptr;
  uint32_t* scratch_[2] = {nullptr, nullptr};
  std::array<sSectionRecord, kSections> sections_{};
  std::array<sTableRecord, kTables> tables_{};
  std::array<sGroupRecord, kGroups> groups_{};
  std::array<uint32_t, q6isp::wire::kSharedControlRegisterCount> shared_{};
};
