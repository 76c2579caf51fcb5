// The endpoint that couples an SPMI transport to the one service routed to it. It makes the link
// active before a send and idle after the last one; a send that finds the transport busy waits in
// the endpoint's store until the one before it has gone.
#pragma once

#include "kernel/core/lock.h"
#include "zizov/SPU/links/SpmiTransport.h"
#include "zizov/SPU/service/EndpointStore.h"
#include "zizov/SPU/service/SPUEndpoint.h"

class SpmiEndpoint final : public SPUEndpoint, public SpmiTransportClient {
 public:
  SpmiEndpoint(const char* name, uint8_t key, SPUEndpointAdapter& adapter, EndpointStore* store,
               SpmiTransport& transport);

  void start(RunLoop& loop) override;
  bool enqueueReport(spu::Pieces pieces, spu::Routing routing) override;

  void packetReceived(spu::Bytes message) override;
  void sendComplete() override;

  SpmiTransport& transport() const { return transport_; }

 private:
  spu::Status Send(spu::Pieces pieces, spu::Routing routing);

  bool started_ = false;
  SpmiTransport& transport_;
  mrl_lock lock_;
};
