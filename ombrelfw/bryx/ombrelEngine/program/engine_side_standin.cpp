// Stands in for the engine side until it is linked into the image, and is then deleted. There is
// no back channel and no power-control service; the time code does not advance; the TD decoder
// reads only the header, so the register image stays as it was.
#include <cstring>

#include "hal/cache.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"
#include "ombrelfw/bryx/ombrelEngine/program/engine_side.h"

namespace ombrel::engine_side {
namespace {

/// The header's length, which its TDE bit decides.
size_t HeaderLength(const wire::ombrel_TD_HEADER_t& header) {
  return wire::hdr4::kTDE.in(header.Hdr4) ? sizeof(header) : wire::kShortTdHeader;
}

/// The ticks a microsecond of the engine's time base.
constexpr uint32_t kTicksPerMicrosecond = 6;

}  // namespace

bool BackChannelPresent() { return false; }
void TracePost2Host(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void ProgramEvent(uint32_t, uint32_t, uint32_t, uint64_t, uint32_t) {}
void DbgEvent(uint32_t, uint32_t, uint32_t, uint32_t, uint64_t, uint32_t) {}
void SignalResetNotification(bool, bool, std::span<const uint16_t>) {}
void BackChannelPropertyWrite(uint32_t, uint32_t) {}
void RpcEnableSet(uint32_t) {}
bool FileWrite(const char*, std::span<const std::byte>) { return false; }

uint32_t TimeStampFrequency() { return kTicksPerMicrosecond; }
uint64_t TimeCode() { return 0; }

bool PowerControlPresent() { return false; }
void SetPMUBaseAddress(uint32_t) {}
void PowerControlReset() {}

bool ParseTD(std::span<const std::byte> td, RegisterShadow&, wire::ombrel_TD_HEADER_t& header) {
  if (td.size() < wire::kShortTdHeader) return false;
  header = {};
  std::memcpy(&header, td.data(), wire::kShortTdHeader);
  if (td.size() < HeaderLength(header)) return false;
  std::memcpy(&header, td.data(), HeaderLength(header));
  return true;
}

bool UpdateTDHdr(std::span<std::byte> td, const wire::ombrel_TD_HEADER_t& header) {
  const size_t length = HeaderLength(header);
  if (td.size() < length) return false;
  std::memcpy(td.data(), &header, length);
  hal::MaintainDataCache(hal::CacheOperation::kClean, td.data(), length);
  return true;
}

}  // namespace ombrel::engine_side

namespace {

/// Without an engine, every request is aborted as soon as it is handed over.
class StandInEngineLoop final : public COmbrelEngineExeLoop {
 public:
  StandInEngineLoop(const char* name, CObject* parent, int priority)
      : COmbrelEngineExeLoop(name, parent, priority,
                             {.maxPriorityNbr = 8,
                              .maxJobNbr = 512,
                              .maxClinetNbr = 2,
                              .avgQueueDepth = 32,
                              .maxUserRequest = 8 * 32 * 2}) {}

  int SendHWRequest(uint32_t userId, const _sEngineRequest& request, uint32_t, uint32_t) override {
    _sEngineRequest copy = request;
    GetCBFunc(userId)(&copy, eEngineRequestAborted, nullptr);
    return 0;
  }
  int SendAbortRequest(uint32_t, uint32_t) override { return 0; }
};

}  // namespace

COmbrelEngineExeLoop* COmbrelEngineExeLoop::CreateOmbrelEngine(const char* name, CObject* parent,
                                                               int priority, void*) {
  mInstance = new StandInEngineLoop(name, parent, priority);
  return mInstance;
}
