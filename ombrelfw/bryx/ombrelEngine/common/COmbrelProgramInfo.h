// The program manager's statistics and debug prints: counts of procedure events and of aborts, and,
// as the host's print switches ask, the descriptors and checks of the programs that it loads, calls
// and deletes. Only the program manager's task uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ombrelfw/wire/program.h"

class COmbrelProgramInfo {
 public:
  static constexpr uint32_t eProgramProcedureEvent_max = 7;
  static constexpr uint32_t eProcedureAbort_max = 2;
  static constexpr uint32_t kMaxPrintedCallBuffers = 64;

  /// What of a program the deletion print reads.
  struct Program {
    const ombrel::wire::sCBryxCmdProgramLoad* pCmd;
    const void* pTdProp;
    const void* pOp;
    const void* pTdBase;
  };

  COmbrelProgramInfo();
  ~COmbrelProgramInfo();
  COmbrelProgramInfo(const COmbrelProgramInfo&) = delete;
  COmbrelProgramInfo& operator=(const COmbrelProgramInfo&) = delete;

  void reportProcedure(uint32_t type);
  /// Adds `n` aborts of `type`, or one when `n` is 0.
  void reportAbort(uint32_t type, uint32_t n);
  /// Sets (even type) or clears (odd type) a print switch: 2/3 commands, 4/5 sections, 6/7 and
  /// 8/9 the checks.
  void print(uint32_t type);

  /// The record of a host command, for the command print.
  void printCommandInfo(uint32_t commandId, std::span<const std::byte> record);
  void printProgramSection(const ombrel::wire::sCBryxCmdProgramLoad& load);
  void PrintBufDesc(const ombrel::wire::sCBryxBufferDescriptor* pbuf, const char* pName);
  void printInfo(const Program* pProgram, void* unused);

  static inline COmbrelProgramInfo* instance = nullptr;

 private:
  void CheckSections(const ombrel::wire::sCBryxCmdProgramLoad& load);
  void PrintGenericBuffers(std::span<const std::byte> generic);
  void PrintCallBuffers(std::span<const std::byte> record);

  uint32_t procedureEvents_[eProgramProcedureEvent_max] = {};
  uint32_t aborts_[eProcedureAbort_max] = {};
  bool fileDump_ = false;  ///< Nothing in this firmware sets it.
  bool commandInfo_ = false;
  bool sectionInfo_ = false;
  bool check1_ = false;
  bool check2_ = false;
};
