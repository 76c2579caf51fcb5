// The network steps the vision filters share: setting a built-in network up on the neural engine
// and calling it on one frame's buffers. They run in the calling filter's task and reach the engine
// through the client.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_link_records.h"

struct COmbrelModelInfo;

/// Where a filter's shared block lies, as its allocator gave it.
struct COmbrelSharedMemoryHandle {
  uint64_t base;  ///< Its address.
  uint64_t size;
  uint32_t deviceAddress;  ///< The block's bus index, by which calls name it.
};

/// The networks' filter family: a filter whose properties are stored.
class CDcnProc : public CInertVisionFilter {
 public:
  using CInertVisionFilter::PropertyWrite;

 protected:
  using CInertVisionFilter::CInertVisionFilter;
};

class CDcnProcQ8 : public CDcnProc {
 public:
  using Completion = COmbrelClient::Completion;
  using LinkDown = COmbrelClient::LinkDown;

  /// Buffer kinds of a program description.
  enum BufferKind : uint32_t { kInput = 0, kOutput = 1, kScratch = 2 };

  /// One frame's network calls: for each slot the buffers a call takes, by kind, and its block.
  struct FrameContext {
    static constexpr size_t kSlots = 2;
    static constexpr size_t kListSize = 7;  ///< A call carries the program block and 7 more.

    struct Slot {
      uint64_t inputs[kListSize];   ///< Kind-0 buffers in call order.
      uint64_t outputs[kListSize];  ///< Kind-1 buffers in call order.
      uint64_t shared;              ///< The kind-2 buffer.
      sOmbrelIpcProgramCallParam call;
    };

    uint64_t frameNumber;
    uint64_t callTime;  ///< Time codes, in ticks of the ISP's time base.
    uint64_t doneTime;
    Slot slot[kSlots];
  };

  /// Registers `done` and `down` for the network's (procedure, program) pair, gets its
  /// description, checks its version against the contract, loads it and keeps the largest size of
  /// each buffer kind. 0, or -1 without a client, on another version, a refused load or a reply
  /// that does not come.
  static int NetInitialize(COmbrelModelInfo* network, Completion done, void* context,
                           LinkDown down);
  /// Fills the slot's call block for the network from the frame's buffer lists, tags it with the
  /// frame and context, stamps the call time and sends it. `sharedMemory` is the filter's
  /// COmbrelSharedMemoryHandle. 0 once sent, -1 otherwise.
  static int NetProcessor(FrameContext* frame, unsigned int contextIndex, COmbrelModelInfo* network,
                          void* sharedMemory, unsigned int slot);

 protected:
  using CDcnProc::CDcnProc;
};
