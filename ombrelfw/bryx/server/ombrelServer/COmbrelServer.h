// The server of the image's own networks: it loads the nine built-in programs into the program
// manager once, with one process each, and serves them to the camera on media-bus endpoint 0,
// SAP 0. The camera asks for a network's description, "loads" it (receives its program and process
// ids), calls one of its procedures on its own buffers and "unloads" it; the programs themselves
// stay loaded for the life of the server.
//
// Requests come from outside. Every request gets its reply, also one that is refused, because the
// camera's buffers that ride in it are held here until a reply sends them back. A refused request
// is logged; a refused call is answered at once, without running anything.
//
// Threads: requests arrive on the media bus's task and go by pipe to the server's own task, which
// does all table work; completions arrive on the execution loop's task and reply from there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/program_link.h"
#include "vrn/core/CFilter.h"
#include "vrn/link/media_bus_types.h"

class CPipe;
class CBufferPoolStatic;
struct _clkblk;

namespace ombrel {

namespace networks {
struct BuiltinNetwork;
}

class COmbrelServer final : public CFilter {
 public:
  static constexpr int kPriority = 52;
  static constexpr uint32_t kInvalid = wire::ECBryxCmdId_Invalid;
  static constexpr uint32_t maxProgramServerSupported = wire::maxProgramServerSupported;
  /// Buffer 0 is the program block; the rest are the call's I/O buffers.
  static constexpr uint32_t kMaxIoBuffers = vrn::wire::kBusMaxBuffers - 1;

  enum Command : int { kPropertyWrite = 0, kPropertyRead = 1, kProgramSetup = 2 };

  COmbrelServer(const char* name, CObject* parent, int priority);
  ~COmbrelServer() override;

  /// Registers the server on endpoint 0, SAP 0; once.
  void RegSapService();
  /// Sets up the built-in programs on the server's task and waits for it.
  void ProgramSetup();
  void ProgramInfo() const;
  int Info() const override;

  /// The programs and processes that the server holds.
  uint32_t ProgramCount() const;
  uint32_t ProcessCount() const { return ProgramCount(); }

 private:
  struct ProcInfo {
    uint32_t progId;
    uint32_t procId;
    bool valid;
  };
  /// The sections of one built-in program as set-up points at them.
  struct Sections {
    std::array<std::span<std::byte>, 6> bytes;
    std::array<uint32_t, 6> address;
  };
  /// A request as the bus handed it, copied out of its command buffer.
  struct Request {
    sCDMediaBusManagerRecvBufMsg record;
    wire::sOmbrelIpcProgramMsg message;
    uint32_t received;  ///< Bytes of the sub-packet that came.
  };
  struct Counters {
    uint32_t description, load, unload, call, processed;
  };

  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

  // Set-up (COmbrelServer_setup.cpp).
  void CmdProgramSetup();
  void SetUpProgram(const networks::BuiltinNetwork& network);
  void InitProgrm(uint32_t id);
  std::optional<std::span<std::byte>> Resolve(uint32_t id,
                                              const wire::sCBryxBufferDescriptor& section) const;

  // Requests (COmbrelServer_requests.cpp).
  static int SAPServiceCallBackFunc(const sCDMediaBusManagerRecvBufMsg& record,
                                    std::span<const std::byte> subPacket, void* context);
  void ProcessSubPacket(const sCDMediaBusManagerRecvBufMsg& record,
                        std::span<const std::byte> subPacket);
  void ProcessRequest(Request& request);
  void ServeDescription(Request& request, std::span<std::byte> block);
  void ServeLoad(Request& request, std::span<std::byte> block);
  void ServeUnload(Request& request, std::span<std::byte> block);
  /// False when the call was refused and nothing runs.
  bool ServeCall(const Request& request, std::span<std::byte> block);
  /// Points the description's I/O buffers at the request's buffers 1 and on; false when they do
  /// not match it.
  bool BindIoBuffers(const sCDMediaBusManagerRecvBufMsg& record,
                     wire::sOmbrelProgramDescription& description);
  /// A parameter from the pool holding the request, or null when every one is in flight.
  CBuffer* TakeCallParameter(const Request& request);
  void Reply(const Request& request, size_t length);

  // The request handlers (COmbrelServer_programs.cpp).
  bool GetProgramDescription(uint32_t id, wire::sOmbrelProgramDescription& description);
  bool LoadProgram(uint32_t id, wire::sOmbrelProgramContext& context);
  bool UnloadProgram(uint32_t id, wire::sOmbrelProgramContext& context);
  bool AdjustpProgDesc(uint32_t id, uint32_t procedure,
                       wire::sOmbrelProgramDescription& description) const;
  bool CallProcedure(const wire::sOmbrelProgramContext& context,
                     const wire::sOmbrelProgramDescription& description, uint32_t procedure,
                     CBuffer* parameter);
  static void myProcCb(uint32_t programId, uint32_t processId, uint32_t procedureId, uint64_t uuid,
                       uint32_t event, void* context, void* callParameter);
  /// Sends the reply of a call and gives its parameter back to the pool.
  void CompleteCall(CBuffer& parameter);

  /// The built-in id whose program and process the context names; kInvalid for none.
  uint32_t IdOfContext(const wire::sOmbrelProgramContext& context) const;
  bool IsServed(uint32_t id) const {
    return id < maxProgramServerSupported && progProcInfo[id].valid;
  }
  const wire::sCBryxBufferDescriptor* GenericBuffer(uint32_t id, uint32_t index) const;

  std::array<wire::sCBryxCmdProgramLoad, maxProgramServerSupported> progIn{};
  std::array<hal::Address, maxProgramServerSupported> progInTd{};
  std::array<ProcInfo, maxProgramServerSupported> progProcInfo{};
  std::array<Sections, maxProgramServerSupported> sections_{};
  Counters counters_{};
  bool sapRegistered = false;
  bool programSetupDone = false;
  _clkblk* timer_ = nullptr;
  bool signal_ = false;
  os::Semaphore semaphore_ = 0;
  CBufferPoolStatic* cmdPool_ = nullptr;
  CBufferPoolStatic* callParaPool_ = nullptr;
  CPipe* pipe_ = nullptr;
  CPipe* pipeCb_ = nullptr;
};

}  // namespace ombrel
