// The generic general-process request: an operation list, an action list, optional output
// metadata and up to sixteen outputs in host memory, linked into the controller's dummy pools,
// described in a process-information buffer and posted to the channel's general-process pipe.
//
// Host addresses come as two 32-bit halves; each range passes the host-window check before it is
// linked. Whenever a flag bit is set, every buffer linked so far is released.
#include <array>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/link/host_memory.h"

namespace q6isp::controller {
namespace {

constexpr char kLogSource[] = "./q6isp/common/controller/target/Q8/CDSControllerQ8";

using Generic = wire::sCIspCmdChGeneralProcessGenericRequest;
using Output = wire::sCIspGeneralProcessGenericOutput;

/// What the process-information buffer holds for the pipe's reader.
struct sGeneralProcessInfo {
  uint32_t reserved0;
  uint32_t outputCount;
  CBuffer* operationList;
  CBuffer* actionList;
  CBuffer* outputMetaData;
  uint64_t timeCode;
  uint64_t reserved40;
  CBuffer* outputs[Generic::kMaxOutputs];
};
static_assert(offsetof(sGeneralProcessInfo, operationList) == 8 &&
              offsetof(sGeneralProcessInfo, actionList) == 16 &&
              offsetof(sGeneralProcessInfo, outputMetaData) == 24 &&
              offsetof(sGeneralProcessInfo, timeCode) == 32 &&
              offsetof(sGeneralProcessInfo, outputs) == 48 && sizeof(sGeneralProcessInfo) == 176);

/// Planes of an output type; 0 for a type that has none.
constexpr size_t OutputPlanes(uint16_t type) {
  switch (type) {
    case 0:
    case 18:
      return 2;
    case 1:
    case 3:
    case 16:
    case 25:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

class Q8ChannelCommands::GenericRequest {
 public:
  GenericRequest(CDSControllerQ8& self, CommandCall& call)
      : self_(self), info_(*call.info), request_(call.As<Generic>()) {}

  int Run() {
    if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->QuickProfilingBegin();
    request_.flags = 0;
    const uint16_t count = request_.outputCount;
    if (count > Generic::kMaxOutputs) {
      Flag(Generic::kFlagInvalid);
      return kDone;
    }
    int result = kDone;
    LinkLists();
    LinkOutputs(count);
    if (request_.flags == 0) result = Post(count);
    if (request_.flags != 0) ReleaseLinked();
    return result;
  }

 private:
  void Flag(uint16_t bit) { request_.flags = static_cast<uint16_t>(request_.flags | bit); }

  CBuffer* LinkList(const wire::sCIspGeneralProcessList& list) {
    const uint64_t address = list.address.value();
    const vrn::Plane plane{
        .address = hal::Address(address), .size = list.size, .stride = list.stride};
    if (!vrn::InHostWindow(plane.address, plane.size) || self_.dummyPool_ == nullptr)
      return nullptr;
    return Keep(self_.dummyPool_->BufferLink(address, std::span(&plane, 1)));
  }

  void LinkLists() {
    operationList_ = LinkList(request_.operationList);
    if (operationList_ == nullptr) Failed(__LINE__, "%s: operationList == 0\n");
    actionList_ = LinkList(request_.actionList);
    if (actionList_ == nullptr) Failed(__LINE__, "%s: actionList == 0\n");
    if (request_.outputMetaData.size != 0) {
      metaData_ = LinkList(request_.outputMetaData);
      if (metaData_ == nullptr) Failed(__LINE__, "%s: outputMetaData == 0\n");
    }
  }

  void LinkOutputs(uint16_t count) {
    for (size_t n = 0; n < count; ++n) {
      const Output& output = request_.outputs[n];
      const size_t planes = OutputPlanes(output.type);
      if (planes == 0) {
        Flag(Generic::kFlagInvalid);
        continue;
      }
      const uint64_t base = output.address.value();
      const std::array<vrn::Plane, 2> both{{
          {.address = hal::Address(base),
           .size = output.plane0.size,
           .stride = output.plane0.stride},
          {.address = hal::Address(base + output.plane0.size),
           .size = output.plane1.size,
           .stride = output.plane1.stride},
      }};
      outputs_[n] = LinkVideo(std::span(both).first(planes));
      if (outputs_[n] == nullptr) {
        Failed(__LINE__, "%s: pOutputBuffer[%d] == 0\n", static_cast<int>(n));
      }
    }
  }

  CBuffer* LinkVideo(std::span<const vrn::Plane> planes) {
    for (const vrn::Plane& plane : planes) {
      if (!vrn::InHostWindow(plane.address, plane.size)) return nullptr;
    }
    CVideoBufferPoolDynamicDummy* pool = self_.VideoDummyPoolGet();
    return pool != nullptr ? Keep(pool->BufferLink(planes[0].address.value(), planes)) : nullptr;
  }

  CBuffer* Keep(CBuffer* buffer) {
    if (buffer != nullptr && linkedCount_ < linked_.size()) linked_[linkedCount_++] = buffer;
    return buffer;
  }

  int Post(uint16_t count) {
    CBufferPoolStatic* pool = self_.GenProcInfoPoolGet();
    CBuffer* descr = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
    if (descr == nullptr) {
      Failed(__LINE__, "%s: pIODescrBuffer == 0\n");
      return kDone;
    }
    sGeneralProcessInfo record{};
    record.outputCount = count;
    record.operationList = operationList_;
    record.actionList = actionList_;
    record.outputMetaData = metaData_;
    record.timeCode = IspTimeCodeGet();
    for (size_t n = 0; n < count; ++n) record.outputs[n] = outputs_[n];
    int result = kDone;
    const auto bytes = hal::Resolve(descr->AddressGet(0), sizeof(record));
    const std::array<CBuffer*, 1> references{descr};
    if (!bytes || info_.generalProcessPipe == nullptr ||
        (std::memcpy(bytes->data(), &record, sizeof(record)),
         info_.generalProcessPipe->Post(vrnMsg::Buffers(0, references), os::kNoWait) != 0)) {
      Flag(Generic::kFlagFailed);
      if (self_.DbgLevelGet() >= vrn::kErrorLevel) {
        CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s: hGeneralProcessPipe full\n",
                       self_.NameGet());
      }
      result = kFailed;
    }
    descr->Release();
    return result;
  }

  void ReleaseLinked() {
    for (size_t n = 0; n < linkedCount_; ++n) linked_[n]->Release();
    linkedCount_ = 0;
  }

  template <typename... Values>
  void Failed(int line, const char* format, Values... values) {
    Flag(Generic::kFlagFailed);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
    CLogger::Error(vrn::prefix::kError, kLogSource, line, format, self_.NameGet(), values...);
#pragma clang diagnostic pop
  }

  CDSControllerQ8& self_;
  sDSCChannelInfo& info_;
  Generic& request_;
  CBuffer* operationList_ = nullptr;
  CBuffer* actionList_ = nullptr;
  CBuffer* metaData_ = nullptr;
  std::array<CBuffer*, Generic::kMaxOutputs> outputs_{};
  std::array<CBuffer*, 3 + Generic::kMaxOutputs> linked_{};
  size_t linkedCount_ = 0;
};

int Q8ChannelCommands::GeneralProcessGenericRequest(CDSControllerQ8& self, CommandCall& call) {
  return GenericRequest(self, call).Run();
}

}  // namespace q6isp::controller
