// One loaded program: a private copy of its load record, its operation table, the operation of
// each procedure, and the debug events that its TDs produce. Setting a program up makes its
// sections reachable, then rewrites each TD header so that every operation's TDs form one linked
// chain with the event enables that the firmware relies on.
//
// A program comes from outside. Set-up first holds everything that it will read or write against
// the sections (CProgramVerifier::verifySetupBounds) and refuses the program, leaving it unmapped,
// when anything lies outside or a TD contradicts its property table. The program manager's mutex
// guards each object; the class-wide scratch register images are under their own mutex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ombrelfw/bryx/ombrelEngine/program/ProgramSections.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/program.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CObject.h"

namespace ombrel {

class COmbrelProgramQ7 : public CObject {
 public:
  using Load = wire::sCBryxCmdProgramLoad;
  static constexpr uint32_t kNoProgram = 0xFFFFFFFF;
  /// Debug events of a TD whose header is left as it is.
  static constexpr uint32_t kReadOnlyEventsPerTd = 14;

  COmbrelProgramQ7(const char* name, CObject* parent);
  ~COmbrelProgramQ7() override;

  /// False, with nothing mapped, when the program cannot be set up safely. The sections lie in
  /// host memory, wired for the program's life, or with `image` in the image's own data.
  [[nodiscard]] bool SetProgram(const Load& load, bool tdCheck,
                                const SectionResolver* image = nullptr);
  bool UnSetProgram();

  void enableFullEvent(bool on) { fullEvent_ = on; }
  void enableTDReadOnly(bool on) { tdReadOnly_ = on; }
  uint32_t getTotalDbgEvent() const { return totalDbgEvent_; }
  /// 0 or 2; none for an id or a type that the program does not have.
  std::optional<uint32_t> getProcedureCallType(uint32_t procedureId) const;

  const Load& program() const { return *prog_; }
  const ProgramSections& sections() const { return sections_; }
  uint32_t procNbr() const { return procNbr_; }
  uint32_t operationNbr() const { return operationNbr_; }
  const wire::sCBryxCmdProgramOperationProperty& operation(uint32_t index) const {
    return operations_[index];
  }
  uint32_t operationIndexOf(uint32_t procedure) const { return procInfo_[procedure]; }
  /// The TD property of TD `k`; none when the table has no such entry.
  std::optional<wire::TdPropEntry> tdProperty(uint32_t k) const;

  /// Dumps the load record and each section to the host's files.
  static void SaveProgram(const Load& load);
  /// Dumps the call record and each of its buffers.
  static void SaveProcedureCall(const wire::sCBryxCmdProcedureCall& call);

 private:
  struct Shared;

  bool MapProgram();
  void UnMapProgram();
  bool parseOperation();
  bool parseProc();
  bool updateTdPropOneOperation(wire::OMBRELRegs_t& shadow, uint32_t first, uint32_t last,
                                bool tdCheck);
  bool PrepareTd(wire::OMBRELRegs_t& shadow, uint32_t k, uint32_t first, uint32_t last,
                 bool tdCheck, uint32_t& tsr);

  static Shared* shared_;

  Load* prog_ = nullptr;
  ProgramSections sections_{};
  bool wired_ = false;
  uint32_t totalDbgEvent_ = kNoProgram;
  uint32_t procNbr_ = 0;
  uint32_t operationNbr_ = 0;
  std::array<wire::sCBryxCmdProgramOperationProperty, wire::maxOperationPerProgram> operations_{};
  std::array<uint32_t, wire::maxProcPerProgram> procInfo_{};
  bool fullEvent_ = false;
  bool tdReadOnly_ = false;
};

}  // namespace ombrel
