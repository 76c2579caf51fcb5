// An offline operation: a one-shot job that reads buffers from memory, passes them through one
// vision block and writes results to memory. It is a register configuration without a register
// image of its own: its configuration record becomes PIO packets once, and the engine server
// replays them into whichever hardware bank it picks, patching only the bank field.
//
// Invariants: between runs the stored packets address bank 0; the kind record starts with the
// packet area's address and holds the kind's DMA table; a run-time resource runs one operation
// at a time and owns its client, DMA manager, request shadow, two interrupt registrations, one
// signal and one semaphore from Acquire to Release.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/function_ref.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/wire/general_process.h"

class CIspEngineClientQ8;
class CISPLogicalDMAManagerQ8;
class CISPLogicalDMAQ8;

class CIspOperationQ8 : public CIspHWRegConfigQ8 {
 public:
  static constexpr uint32_t kNoSource = 255;
  static constexpr unsigned kMaxSections = isp_engine::kSections;
  static constexpr uint32_t kReservedAreaBytes = 256;
  static constexpr unsigned kPioBanks = 3;
  enum eOperationType : uint32_t { kCvPipe = 0, kVisPipes = 6, kResKey = 9, kNcc = 11 };

  /// One DMA slot of a run.
  struct _sBufferInfo {
    uint64_t stride;  ///< Bytes.
    uint64_t address;
    uint32_t pixelFormat;
    uint32_t width;   ///< Pixels.
    uint32_t height;  ///< Lines.
    uint32_t reserved[3];
    uint8_t valid;
    void Info(unsigned int) const {}
  };

  /// One row of a kind's DMA table.
  struct sDmaRow {
    uint32_t slot;
    uint32_t dma;  ///< `_eISPHWQ8DMAId`.
    uint32_t reserved[2];
  };
  static_assert(sizeof(sDmaRow) == 16);

  ~CIspOperationQ8() override;

  // The register-shadow slots: an operation has no register space.
  uint64_t GetTableBaseAddress(uint32_t) override { return 0; }
  void CopySectionFrom(CIspHWRegConfig*, uint32_t, bool, bool, bool) override {}
  void CopyTableFrom(CIspHWRegConfig*, uint32_t, bool, bool) override {}
  void AccessTable(uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void AccessTable(uint32_t, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void AccessTable(uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void WriteRegValue(uint32_t, uint32_t) override {}
  void ReadRegValue(uint32_t, uint32_t&) override {}
  using CIspHWRegConfig::ReadRegValue;
  void UpdatePartVer(uint32_t) override {}
  void LoadRegisterSettings(const uint32_t*, uint32_t) override {}
  void ResetSection(uint32_t) override {}
  void ResetTableCfg(uint32_t) override {}
  void DumpSectionRegister(uint32_t) override {}
  void DumpTableRegister(uint32_t) override {}
  bool CmpTableFrom(CIspHWRegConfig*, uint32_t) override { return false; }
  bool CmpSegmentFrom(CIspHWRegConfig*, uint32_t) override { return false; }
  bool CmpSectionFrom(CIspHWRegConfig*, uint32_t, bool) override { return false; }
  void DumpConfig(CBundle*) override {}
  /// Writes the run's result record to `context` (a `sCIspBuffer`); nothing in the base.
  void ReadAllResultFromHW(uint32_t bank, void* context) override;
  // Three slots every kind supplies.
  virtual void Reserved38() {}
  /// Programs the kind's DMAs in `manager` from the run's slots; empty where the run does it.
  virtual void PrepareDMANew(CISPLogicalDMAManagerQ8* /*manager*/, _sBufferInfo** /*slots*/,
                             unsigned int /*count*/, bool) {}
  virtual int Reserved40() = 0;

  /// Installs the packets into bank 0 or 1 (2 is counted, not used): the engine server's load.
  void WriteRegisterFromPIO(uint32_t bank);
  void WriteRegisterFromGenericPIO(uint32_t bank);
  void WriteRegisterFromClassicPIO(uint32_t bank);

  eDataSource DataSourceGet() const { return dataSource; }
  uint32_t SectionCountGet() const { return sectionCount; }
  const uint32_t* SectionListGet() const { return sectionList; }
  uint32_t OperationTypeGet() const { return operationType; }
  uint32_t LastBankGet() const { return lastBank; }
  uint32_t BankCountGet(uint32_t bank) const { return bank < kPioBanks ? bankCount[bank] : 0; }
  uint32_t GenericPacketCountGet() const { return genericPacketCount; }
  const void* PioBufferGet() const { return pioBuffer; }
  uint16_t KindFlagsGet() const { return kindFlags; }

  /// Signals a run's semaphore from a done routine, in interrupt context or in a task.
  static void SignalDone(unsigned int semaphore);

 protected:
  CIspOperationQ8(const char* name, CObject* parent);

  /// Construction step 2: zeroes the caller's PIO memory and takes it, the packet area being
  /// its first `packetAreaBytes`.
  void AttachPio(void* memory, uint32_t memoryBytes, uint32_t packetAreaBytes);
  /// The start of a `setConfig`: clears the flags word, the section count, the classic length
  /// and the reserved word.
  void ClearConfig();
  void SetSection(uint32_t section);
  /// The generic packet `index` of the packet area: a register write of `bytes` from the data at
  /// `data` (inside the PIO buffer) to bank-relative `offset`.
  void BuildGenericPacket(uint32_t index, const void* data, uint32_t offset, uint32_t bytes,
                          bool increment);
  /// The packet area's data words, after the `packets` headers.
  uint32_t* PacketData(uint32_t packets) const;
  /// Allocates the kind record: the packet area's address, then the kind's DMA table.
  void AllocateKindRecord(const sDmaRow* rows, uint32_t count);
  const sDmaRow* DmaRows() const;
  uint32_t DmaRowCount() const { return dmaRowCount; }
  /// Programs one of the kind's DMAs from its slot's buffer; false when the buffer is refused.
  using DmaProgram =
      base::FunctionRef<bool(CISPLogicalDMAQ8& dma, const _sBufferInfo& buffer, uint32_t id)>;
  /// Run step 3: every DMA of the source and of the sections off, then each of the kind's DMAs
  /// programmed from its slot, or left off without a buffer. 0, or 1 when a buffer was refused
  /// (that DMA stays off). Without a manager the run has no DMA actions.
  int ConfigureDMAs(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots, unsigned int count,
                    DmaProgram program);
  /// Where a result record of `bytes` goes: the memory at the context buffer's address. Empty,
  /// with a line in the log, for a bank without a hardware shadow or a buffer that the processor
  /// cannot reach.
  std::optional<std::span<std::byte>> ResultDestination(uint32_t bank, const void* context,
                                                        size_t bytes);
  /// Whether a run whose result record goes to `extra` may start: the engine may install it in
  /// either bank, so both need their hardware shadows. True without a result record; logs a
  /// refusal.
  bool ResultBanksReady(const void* extra);

  eDataSource dataSource = kNoSource;
  uint32_t flags = 0;
  uint32_t sectionCount = 0;
  uint32_t sectionList[kMaxSections] = {};
  uint32_t regShadowWord = 255;
  void* pioBuffer = nullptr;
  uint32_t classicPioLength = 0;  ///< Words; 0: generic packets.
  void* reservedArea = nullptr;
  uint32_t reservedWords[2] = {};
  uint32_t operationType = kCvPipe;
  uint8_t genericPioFlag = 0;
  uint32_t genericPacketCount = 0;
  uint32_t lastBank = 0;
  uint32_t bankCount[kPioBanks] = {};
  uint16_t kindFlags = 0;
  void* kindRecord = nullptr;
  uint32_t dmaRowCount = 0;
};

/// What one user of an operation holds to run it.
class CIspOperationRuntimeResourceQ8 {
 public:
  using Isr = int (*)(void* context, unsigned int status, eQeltInterruptSource source,
                      unsigned int a, unsigned int b);
  static constexpr unsigned kMaxSlots = 7;

  /// 0. An empty manager or request pool leaves that pointer null.
  int Acquire(Isr isr);
  /// 0.
  int Release();

  /// Run steps 1 and 2: the time code, then each buffer into its slot.
  void ClearSlots();
  void FillSlot(unsigned slot, const q6isp::wire::sCIspBuffer& buffer);
  /// The slot pointers of the first `count` slots: the slot when valid, else null.
  CIspOperationQ8::_sBufferInfo** SlotPointers(unsigned count);
  /// Run steps 4-7: hands the operation to the engine and waits `timeoutTicks` (0: no limit).
  /// The wait status: 0 when the done interrupt came. A run that timed out leaves its done to
  /// come later: the semaphore is reset before the next run, so that it waits for its own.
  int Start(CIspOperationQ8& operation, void* extra, uint32_t lane, uint32_t timeoutTicks);

  CIspEngineClientQ8* client = nullptr;
  CISPLogicalDMAManagerQ8* dmaManager = nullptr;
  CIspHWRegConfigQ8* requestShadow = nullptr;
  uint32_t secondInterrupt = 0;  ///< Source 68.
  uint32_t firstInterrupt = 0;   ///< Source 67.
  SEMA semaphore = 0;
  uint32_t dmaManagerIndex = 0xFFFF'FFFF;
  uint32_t requestIndex = 0xFFFF'FFFF;
  uint64_t timeCode = 0;
  CIspOperationQ8::_sBufferInfo slots[kMaxSlots] = {};
  CIspOperationQ8::_sBufferInfo* slotPointers[kMaxSlots] = {};

 private:
  void* managerCell_ = nullptr;
  void* requestCell_ = nullptr;
  bool signalTaken_ = false;
  bool timedOut_ = false;
};
