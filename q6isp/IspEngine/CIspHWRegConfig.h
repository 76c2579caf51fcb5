// The register shadow interface: an image of the ISP's whole register space, or one of the two
// hardware banks behind the same operations. Other subsystems hold this type and call it by
// virtual slot, so the order of the virtual operations below is the contract; the generation's
// class fills the pure ones and adds its own after the last.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "vrn/core/CObject.h"

class CBundle;

class CIspHWRegConfig : public CObject {
 public:
  static constexpr unsigned kHardwareBanks = 2;

  // 1-2 destructors, 3 DbgLevelSet, 4 SpecialFn, 5 Info: CObject's.
  virtual void SyncTableValueToRegSpace(uint32_t table) = 0;                // 6
  virtual void SyncWholeSectionTableValueToRegSpace(uint32_t section) = 0;  // 7
  virtual uint64_t GetTableBaseAddress(uint32_t table) = 0;                 // 8
  virtual uint32_t GetSectionIdFromOffset(uint32_t offset) = 0;             // 9
  virtual void CopySectionFrom(CIspHWRegConfig* source, uint32_t section, bool a, bool b,
                               bool c) = 0;  // 10
  virtual void CopyTableFrom(CIspHWRegConfig* source, uint32_t table, bool force,
                             bool last) = 0;  // 11
  virtual void AccessTable(uint32_t table, uint32_t* buffer, uint32_t count, uint32_t unused,
                           uint32_t component, uint32_t write) = 0;  // 12
  virtual void AccessTable(uint32_t table, uint16_t* buffer, uint32_t count, uint32_t unused,
                           uint32_t component, uint32_t write) = 0;  // 13
  virtual void AccessTable(uint32_t table, uint8_t* buffer, uint32_t count, uint32_t unused,
                           uint32_t component, uint32_t write) = 0;  // 14
  virtual void WriteRegValue(uint32_t offset, uint32_t value) = 0;   // 15
  virtual void ReadRegValue(uint32_t offset, uint32_t& value) = 0;   // 16
  virtual bool IsMemConfigReg(uint32_t offset) = 0;                  // 17
  /// Writes `expected` first when the offset is a table's control register; true when the
  /// register then reads `expected`.
  virtual bool CheckRegValue(uint32_t offset, uint32_t expected);                        // 18
  virtual void UpdatePartVer(uint32_t section) = 0;                                      // 19
  virtual void LoadRegisterSettings(const uint32_t* list, uint32_t bytes) = 0;           // 20
  virtual void ResetSection(uint32_t section) = 0;                                       // 21
  virtual void ResetTableCfg(uint32_t n) = 0;                                            // 22
  virtual void WritePipeSelToHW(uint32_t section, uint32_t bank) = 0;                    // 23
  virtual void Reserved24() = 0;                                                         // 24
  virtual void DumpSectionRegister(uint32_t section) = 0;                                // 25
  virtual void DumpTableRegister(uint32_t table) = 0;                                    // 26
  virtual bool CmpTableFrom(CIspHWRegConfig* source, uint32_t table) = 0;                // 27
  virtual bool CmpSegmentFrom(CIspHWRegConfig* source, uint32_t segment) = 0;            // 28
  virtual bool CmpSectionFrom(CIspHWRegConfig* source, uint32_t section, bool all) = 0;  // 29
  virtual void DumpConfig(CBundle*) {}                                                   // 30
  virtual void CheckTableInfo() {}                                                       // 31
  virtual void WriteRegisterFromPIOPackets(uint32_t* /*list*/, uint32_t /*words*/) {}    // 32
  /// An offline operation's result read-back after its run; `context` is the run's.
  virtual void ReadAllResultFromHW(uint32_t /*bank*/, void* /*context*/) {}  // 33
  virtual void PowerOffSection(uint32_t section) = 0;                        // 34
  virtual void PowerOnSection(uint32_t section) = 0;                         // 35

  /// The value at `offset`, through slot 16.
  uint32_t ReadRegValue(uint32_t offset) {
    uint32_t value = 0;
    ReadRegValue(offset, value);
    return value;
  }

  uint32_t BankIdGet() const { return bankId; }
  bool IsHardware() const { return hardware != 0; }

  /// The two hardware-bank objects.
  static inline CIspHWRegConfig* pHWBank[kHardwareBanks] = {nullptr, nullptr};
  /// The shadow that holds every register's default value.
  static inline CIspHWRegConfig* pDefaultHWRegValue = nullptr;

 protected:
  CIspHWRegConfig(const char* name, CObject* parent, uint32_t bank, uint32_t hardwareFlag)
      : CObject(name, parent), bankId(bank), hardware(hardwareFlag) {}

  uint32_t bankId;
  /// 1: the register space is the real ISP registers of bank `bankId`.
  uint32_t hardware;
};
