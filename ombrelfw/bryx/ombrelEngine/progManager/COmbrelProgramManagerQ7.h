// The single owner of all loaded programs and their processes. A process is one runnable instance
// of a program with 32 TD slots, each holding a copy of every operation's head TD, so that up to 32
// calls of it can be in flight. A call becomes an engine request for the execution loop, whose
// completion comes back through OmbrelCallBack and goes to the host or to the caller.
//
// Programs and calls come from outside. A program is refused with -1 (status 1 to the host) when a
// section lies outside the shared window, when set-up would read or write outside a section, or
// when the full check fails; whatever it had taken is given back. A call that breaks a rule is
// refused before anything is queued: RunProc reports it to the host as aborted, RunProc2 answers
// -1 to its caller.
//
// All tables are under one recursive mutex, entered from the controller's task, the call manager's,
// the server's and the execution loop's (completions).
#pragma once

#include <array>
#include <cstdint>

#include "ombrelfw/bryx/ombrelEngine/common/COmbrelProgramInfo.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"
#include "ombrelfw/bryx/ombrelEngine/program/COmbrelProgramQ7.h"
#include "ombrelfw/bryx/ssi/src/rtxc/CWorkTask.h"
#include "ombrelfw/wire/procedure_call.h"
#include "vrn/core/CFifo.h"
#include "vrn/os/owned.h"

namespace ombrel {

class COmbrelProgramManagerQ7 : public CWorkTask {
 public:
  static constexpr uint32_t maxProg = 256;
  static constexpr uint32_t maxProc = 512;
  static constexpr uint32_t maxProcTdSection = 32;
  static constexpr uint32_t kInvalid = wire::ECBryxCmdId_Invalid;
  static constexpr uint32_t kTag = 0x5072676D;  // 'Prgm'

  enum ProcessState : uint32_t {
    eProcessState_Idle = 0,
    eProcessState_running = 1,
    eProcessState_terminating = 2,
  };

  struct ProcessEntry {
    bool used;
    uint32_t progId;
    CIndexPool* pTdPool;
    hal::Address tdBlock;
    uint32_t tdBase;      ///< Device address, a multiple of 1,024.
    uint32_t tdCopySize;  ///< Of one head-TD copy, a multiple of 1,024.
    ProcessState state;
  };

  /// Where the program's sections lie.
  enum class Source { kHost, kImage };

  COmbrelProgramManagerQ7(uint32_t tag, uint32_t depth, uint32_t priority);
  ~COmbrelProgramManagerQ7() override;

  /// The program id, or kInvalid. `image` reaches sections in the image's own data.
  uint32_t AddProgram(const wire::sCBryxCmdProgramLoad& load,
                      const SectionResolver* image = nullptr);
  /// 0, or -1 when the program is not loaded or still has processes.
  int DeleteProgram(uint32_t programId);
  uint32_t CreateProcess(uint32_t programId, const wire::sCBryxCmdCreateProcess* command);
  /// 0, or -1 for a process that is not running under that program.
  int TerminateProcess(uint32_t programId, uint32_t processId);
  /// A call of the host's: the start is reported with `first`, the end or abort with `last`.
  /// Answers 0, or -1 when it was refused (and reported aborted, with `last`).
  int RunProc(const wire::sCBryxCmdProcedureCall& call, bool first, bool last);
  /// A call whose completion goes to `callback`. 0, or -1 when refused: nothing was queued.
  int RunProc2(const wire::sCBryxCmdProcedureCall& call, ProcedureCallback callback, void* context,
               void* callParameter);
  /// 0 or 2; kInvalid for a program or procedure that does not exist.
  uint32_t getProcedureCallType(uint32_t programId, uint32_t procedureId);
  /// Bytes; 0 for a program that is not loaded.
  uint32_t statsBufferSizeGet(uint32_t programId, uint32_t count);
  void propertyWrite(uint32_t id, uint32_t value);
  void loadProgram();

  uint32_t ProgramCount() const;
  uint32_t ProcessCount() const;
  os::Mutex MutexGet() const { return mutex_; }

  static void OmbrelCallBack(_sEngineRequest* request, eEngineRequestCallBackEvent event,
                             void* extra);

  static inline COmbrelProgramManagerQ7* instance = nullptr;

 protected:
  void msgHandler(const _sMessage& message, uint32_t size) override;

 private:
  struct ProgramEntry {
    bool used;
    COmbrelProgramQ7* pProgram;
    uint32_t processes;
  };

  /// Bits of `switches_`.
  static constexpr uint8_t kSave = 1 << 0, kTdReadOnly = 1 << 1, kBypass = 1 << 2;

  ProcessEntry* GetProcInfo(uint32_t processId, uint32_t programId);
  ProgramEntry* UsedProgram(uint32_t programId);
  void PrintProgramInfo(uint32_t programId);
  uint32_t SetUpProgram(uint32_t id, const wire::sCBryxCmdProgramLoad& load,
                        const SectionResolver* image);
  bool CopyHeadTds(ProcessEntry& process, const COmbrelProgramQ7& program);
  void FreeProcess(uint32_t processId);
  bool RunProcInternal(const wire::sCBryxCmdProcedureCall& call, _sEngineRequest& request);
  bool BindBars(const wire::sCBryxCmdProcedureCall& call, const COmbrelProgramQ7& program,
                uint32_t operation, _sEngineRequest& request);
  void MapStatsBuffer(const wire::sCBryxCmdProcedureCall& call, _sEngineRequest& request);
  void ZeroOutputs(const wire::sCBryxCmdProcedureCall& call);
  void LogUnboundBar(const wire::sCBryxCmdProcedureCall& call,
                     const wire::sCBryxCmdProgramOperationOMBRELProperty& op,
                     const wire::sCBryxCmdProgramLoad& load, uint32_t k) const;
  void TraceFirstOutput(const wire::sCBryxCmdProcedureCall& call) const;
  int Submit(_sEngineRequest& request, uint32_t priority);
  void Complete(_sEngineRequest& request, eEngineRequestCallBackEvent event, void* extra);
  void ReportToHost(_sEngineRequest& request, eEngineRequestCallBackEvent event, void* extra);
  void ReportRefused(const wire::sCBryxCmdProcedureCall& call);

  std::array<ProgramEntry, maxProg> progList_{};
  std::array<ProcessEntry, maxProc> processList_{};
  CIndexPool* pIntPool_ = nullptr;
  CIndexPool* pProcPool_ = nullptr;
  os::OwnedMutex mutex_;
  int debugLevel_ = 20;
  uint32_t printType_ = 0;
  uint8_t switches_ = kBypass;
  bool verify_ = true;
  bool tdCheck_ = true;
  wire::sCBryxCmdProcedureCall* lastSavedCall_ = nullptr;
  COmbrelEngineClient* client_ = nullptr;
  COmbrelProgramInfo info_;  ///< Counts of program events 0 to 6, and the debug prints.
};

}  // namespace ombrel
