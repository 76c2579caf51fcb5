// The services of one endpoint, under their keys: it parses what the peer sends into commands, and
// puts a message header in front of what the services send.
//
// A peer's input is never trusted: a record that overruns its message, a request without its
// prefix, an unknown key or an opcode of the hub's own is refused with a log line or a status.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "zizov/SPU/service/HostRegion.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/wire/messages.h"

class EndpointAdapter : public SPUEndpointAdapter {
 public:
  struct Entry {
    uint32_t key = 0;
    SPUServiceDescriptor* service = nullptr;
    SPUCommand command;  ///< Of the request from the peer that is under way.
    uint32_t requester = 0;
    uint16_t sequence = 0;
    uint16_t request_type = 0;
    bool busy = false;
    bool shared_memory = false;
    spu::HostRegion input;
    spu::HostRegion output;
  };

  void add(SPUServiceDescriptor& service, uint32_t key) override;
  void connected() override;
  void receive(uint32_t key, spu::Bytes message, uint32_t word3) override;
  bool send(SPUServiceDescriptor* service, uint32_t index, uint32_t flags,
            spu::Pieces pieces) override;
  void state(spu::EndpointPower value) override;

 protected:
  explicit EndpointAdapter(std::span<Entry> entries) : entries_(entries) {}
  ~EndpointAdapter() = default;

 private:
  Entry* Find(uint32_t key);
  void ReceiveRecord(Entry& entry, const SPUReportHeader& header, spu::Bytes payload,
                     uint32_t word3);
  void Request(Entry& entry, const SPUReportHeader& header, spu::Bytes payload);
  void SharedMemoryRequest(Entry& entry, const SPUReportHeader& header, spu::Bytes payload);
  void StartCommand(Entry& entry, const SPUReportHeader& header, bool shared_memory);
  static void OnRequestDone(void* adapter, SPUCommand& command, spu::Status status,
                            spu::Bytes reply);
  void Respond(Entry& entry, spu::Status status, spu::Bytes reply);
  Entry* EntryOf(const SPUCommand& command);

  const std::span<Entry> entries_;
  size_t count_ = 0;
  uint32_t messages_ = 0;
};

/// An adapter with room for `kCapacity` services.
template <size_t kCapacity>
class EndpointAdapterOf final : public EndpointAdapter {
 public:
  EndpointAdapterOf() : EndpointAdapter(storage_) {}

 private:
  std::array<Entry, kCapacity> storage_;
};
