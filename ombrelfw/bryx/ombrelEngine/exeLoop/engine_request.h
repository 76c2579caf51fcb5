// The request that a client of the execution loop hands it: one TD list with its eight bar values,
// and the client's own part, which the loop carries without reading. The loop copies the whole
// record by value; it never crosses to the host or the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/program.h"
#include "ombrelfw/wire/task_descriptor.h"

/// 0 the request was pushed to the hardware; 1 it completed; 2 it was aborted (flushed from a
/// queue, or its queue was aborted); 3 a time-out reset, one for all running requests.
enum eEngineRequestCallBackEvent : uint32_t {
  eEngineRequestPushed = 0,
  eEngineRequestDone = 1,
  eEngineRequestAborted = 2,
  eEngineRequestReset = 3,
};

struct _sEngineRequest;
using EngineCallback = void (*)(_sEngineRequest* request, eEngineRequestCallBackEvent event,
                                void* extra);

/// Where a caller of RunProc2 hears of its call's end.
using ProcedureCallback = void (*)(uint32_t programId, uint32_t processId, uint32_t procedureId,
                                   uint64_t uuid, uint32_t event, void* context,
                                   void* call_parameter);

/// The program manager's part of a request (the loop's one client).
struct ProgramRequestPart {
  /// How the completion is reported.
  enum Mode : uint32_t {
    kToHost = 0,
    kToCaller = 5,  ///< Through `callback`.
  };
  /// In `flags`.
  static constexpr uint32_t kReportStart = 1 << 0, kReportEnd = 1 << 1;
  static constexpr uint32_t kMaxDirect = ombrel::wire::maxDirectBuffers;

  struct DirectBinding {
    uint32_t bufIdx;
    uint32_t address;
  };

  uint64_t uuid;
  uint32_t programId;
  uint32_t processId;
  uint32_t procedureId;
  uint32_t enginePriority;
  Mode mode;
  uint32_t mode_value;  ///< 1 in mode 5.
  ProcedureCallback callback;
  void* context;
  void* call_parameter;
  uint32_t flags;
  hal::Address stats_buffer;  ///< Mapped for the call; 0 for none.
  uint32_t stats_size;
  DirectBinding direct[kMaxDirect];  ///< Of a direct procedure; the rest {-1, -1}.
  EngineCallback completion;
};

struct _sEngineRequest {
  static constexpr size_t kBars = 8;
  static constexpr size_t kEventCodes = ombrel::wire::event_word::kCodes;

  uint32_t id;  ///< The client's own index of the request.
  void* owner;
  uint32_t tdAddr;  ///< Device address of the first TD.
  uint32_t tdRegionSize;
  uint32_t tdSize;  ///< Of the first TD, in bytes.
  uint32_t tdCount;
  uint32_t bar[kBars];
  uint32_t printType;
  /// The debug-event area of the statistics buffer, or null.
  ombrel::wire::_sCOmbrelStatsDataDbgEvent* pStatsBuf;
  // Written by the loop before completion.
  uint32_t eventCount[kEventCodes];
  uint32_t eventFirstTid[kEventCodes];

  ProgramRequestPart client;
};
