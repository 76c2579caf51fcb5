#include "zizov/SPU/links/SpmiEndpoint.h"

#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace trace {
inline constexpr uint32_t kSendStart = 17, kSendEnd = 18, kSendComplete = 19, kReceived = 20,
                          kLinkActive = 21, kLinkIdle = 22, kReceivedData = 3;
}

}  // namespace

SpmiEndpoint::SpmiEndpoint(const char* name, uint8_t key, SPUEndpointAdapter& adapter,
                           EndpointStore* store, SpmiTransport& transport)
    : SPUEndpoint(name, key, kStartsWithoutWaiting, adapter, store), transport_(transport) {}

void SpmiEndpoint::start(RunLoop& loop) {
  transport_.setClient(*this);
  SPU_ASSERT(transport_.init(loop) == spu::kOk);
  started_ = true;
  setConnected();
}

bool SpmiEndpoint::enqueueReport(spu::Pieces pieces, spu::Routing routing) {
  const kernel::LockGuard held(lock_);
  spu::profile::RecordSpmiEvent(trace::kSendStart, transport_.index());
  const spu::Status status = Send(pieces, routing);
  spu::profile::RecordSpmiEvent(trace::kSendEnd, transport_.index(), status);
  return status == spu::kOk;
}

spu::Status SpmiEndpoint::Send(spu::Pieces pieces, spu::Routing routing) {
  if (state() != State::kOn) {
    spu::profile::RecordSpmiEvent(trace::kLinkActive, transport_.index(),
                                  static_cast<uint32_t>(state()));
    if (const spu::Status status = transport_.linkActive(); status != spu::kOk) {
      SPU_ERROR("%s: link active failed %#x", name(), status);
      return spu::kOffline;
    }
    setState(State::kOn);
  }
  const spu::Status status = transport_.send(pieces);
  switch (status) {
    case spu::kOk:
      return spu::kOk;
    case spu::kBusy:
      if (store() != nullptr && store()->store(*this, spu::StoreCode::kForPeer, pieces, routing))
        return spu::kOk;
      return spu::kBusy;
    case spu::kUnsupported:
      SPU_INFO("TX unsupported on Spmi endpoint");
      return spu::kUnsupported;
    default:
      SPU_ERROR("Unhandled result %d", static_cast<int>(status));
      SPU_ASSERT_VALUE(false, status);
      return status;
  }
}

void SpmiEndpoint::packetReceived(spu::Bytes message) {
  spu::profile::RecordSpmiEvent(trace::kReceived, transport_.index(),
                                static_cast<uint32_t>(message.size()));
  spu::profile::RecordSpmiData(trace::kReceivedData, transport_.index(), message);
  adapter().receive(key(), message, 0);
}

void SpmiEndpoint::sendComplete() {
  spu::profile::RecordSpmiEvent(trace::kSendComplete, transport_.index());
  if (store() != nullptr && store()->replay(this, 1) != 0) return;
  setState(State::kOff);
  spu::profile::RecordSpmiEvent(trace::kLinkIdle, transport_.index(),
                                static_cast<uint32_t>(state()));
  (void)transport_.linkIdle();
}
