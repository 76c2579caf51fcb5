// The camera's client of the neural engine's built-in programs. It owns the media-bus manager
// "DMBusManager", opens endpoint 0 to the engine when the host places the rings, registers SAP 0,
// and keeps one 2,840-byte program block (description and context) for each built-in program id.
//
// Requests 0 to 2 (description, load, unload) wait for the reply that completes them, at most
// kReplyTicks once sent; while the endpoint does not run, a request is tried again kRetryTicks
// later, at most kMaxTries times. A reply nobody awaits is dropped. Calls (request 3) return once
// sent: their reply 7 goes to the callback registered for the (procedure, program) pair, only while
// that call is awaited and only when its tag names the awaited frame and context. Before the
// endpoint closes, every registered link-down callback runs, so that no filter still uses a block
// the bus frees.
//
// Received messages are copied, at most one record's room, into a buffer of the client's own pool
// in the bus's task and handled in the client's task; nothing else runs in the bus's task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ombrelfw/wire/program_link.h"
#include "q6isp/filters/Vision/Ombrel/ombrel_link_records.h"
#include "vrn/core/CFilter.h"
#include "vrn/link/media_bus_types.h"
#include "vrn/os/os.h"

class CDMediaBusManager;
struct OmbrelReceived;

class COmbrelClient : public CFilter {
 public:
  static constexpr int kPriority = 50;
  static constexpr size_t kStackSize = 4096;
  static constexpr size_t kProgramBlocks = ombrel::wire::maxProgramServerSupported;
  static constexpr size_t kProgramBlockSize = sizeof(ombrel::wire::ProgramBlock);
  /// How long a sent request's reply is awaited, and how often and how far apart a request is
  /// tried while the endpoint does not run.
  static constexpr uint32_t kReplyTicks = 1000, kMaxTries = 100, kRetryTicks = 3;

  /// A call's reply, as the bus gave its buffers and sub-packet; `length` is the sub-packet's.
  using Completion = void (*)(const sOmbrelIpcProgramCallParam* block, size_t length,
                              void* context);
  using LinkDown = void (*)(void* context);

  static COmbrelClient* instance;
  static bool inited;

  COmbrelClient(const char* name, CObject* parent, int priority);
  ~COmbrelClient() override;

  /// Properties 0x6300 to 0x63FF are stored and read back; others answer -1.
  int PropertyWrite(unsigned int id, unsigned int value);
  int PropertyRead(unsigned int id, unsigned int& value);

  /// Opens the media-bus endpoint: endpoint, read ring and length, write ring and length,
  /// notifier register and value (the engine's doorbell), interrupt, and the doorbell register and
  /// size (the word and value that acknowledge that interrupt). Registers SAP 0 and
  /// allocates the program blocks. 0, or -1.
  virtual int IpcEndpointSet(unsigned int endpoint, unsigned long readRing, unsigned int readLength,
                             unsigned long writeRing, unsigned int writeLength,
                             unsigned long notifierRegister, unsigned int notifierValue,
                             unsigned int interrupt, unsigned long doorbell,
                             unsigned int messageSize);
  /// Runs the link-down callbacks, then closes the endpoint (which frees its blocks).
  virtual int IpcEndpointUnset(unsigned int endpoint);

  /// Sends a call: buffer 0 becomes the program's block, the others are the block's entries 1 to
  /// count - 1 (address, size, bus index). 0 once sent, -1 when the link or the block refuses it.
  int CallProcedure(unsigned int procedure, unsigned int endpoint, unsigned int program,
                    sOmbrelIpcProgramCallParam* parameters);

  // For the networks' set-up (CDcnProcQ8) and the shared-buffer allocator.

  /// Registers the callbacks of a (procedure, program) pair, replacing the program's earlier
  /// registration; replies name both. -1 for a program id of 16 or more.
  int RegisterProgram(uint32_t procedure, uint32_t program, Completion done, LinkDown down,
                      void* context);
  /// Sends request 0, 1 or 2 for `program` with its block as buffer 0 and waits for the reply:
  /// 0 when it came, -1 when the link refused every try or no reply came in time.
  int ProgramRequest(ombrel::wire::ProgramRequest request, uint32_t procedure, uint32_t program);
  /// The CPU's view of a program's block; null without the link or for an id of 16 or more.
  ombrel::wire::ProgramBlock* ProgramBlockOf(uint32_t program) const;
  /// A block of shared memory on the engine's endpoint, and its release. Closing the endpoint
  /// frees every block, so a block is given back only while the link that gave it is open:
  /// `session` is the link's, as SharedMemoryMalloc answered it.
  int SharedMemoryMalloc(uint64_t size, vrn::BusBlock& block, uint32_t& session);
  int SharedMemoryFree(const vrn::BusBlock& block, uint32_t session);

  int Info() const override;

 protected:
  /// A client without a task or a link, for what stands in for it.
  COmbrelClient();

  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;

 private:
  enum Command : int {
    kCmdPropertyWrite = 0,
    kCmdPropertyRead = 1,
    kCmdEndpointSet = 2,
    kCmdEndpointUnset = 3,
  };
  struct EndpointCommand {
    uint64_t readRing;
    uint64_t writeRing;
    uint64_t notifierRegister;
    uint64_t doorbell;
    uint32_t endpoint;
    uint32_t readLength;
    uint32_t writeLength;
    uint32_t notifierValue;
    uint32_t interrupt;
    uint32_t messageSize;
    int32_t status;  ///< The task's answer.
  };
  struct Registration;
  struct PendingRequest;
  class Link;

  int PropertyAccess(bool write, uint32_t id, uint32_t& value);

  // On the client's task (ombrel_client_endpoint.cpp).
  int EndpointOpen(const EndpointCommand& command);
  int EndpointClose(uint32_t endpoint);
  int AllocateProgramBlocks();
  void RunLinkDownCallbacks();

  // Requests and calls (ombrel_client_requests.cpp).
  int AddPending(ombrel::wire::ProgramRequest request, uint32_t program, os::Semaphore answered);
  bool RemovePending(os::Semaphore answered);
  bool SendRequest(ombrel::wire::ProgramRequest request, uint32_t procedure, uint32_t program);
  bool LinkRunning() const;

  // Received messages (ombrel_client_replies.cpp).
  static int SapReceive(const sCDMediaBusManagerRecvBufMsg& message,
                        std::span<const std::byte> payload, void* context);
  void Dispatch(const OmbrelReceived& received);
  void CompleteRequest(const OmbrelReceived& received,
                       const ombrel::wire::sOmbrelIpcProgramMsg& message);
  void CompleteCall(const OmbrelReceived& received,
                    const ombrel::wire::sOmbrelIpcProgramMsg& message);
  void Drop(const char* why, const ombrel::wire::sOmbrelIpcProgramMsg& message);

  Link* link_ = nullptr;
};
