// The base of every service. It turns a command into a call of one virtual operation, and supplies
// the default of each. Operations run on the caller's thread; the base takes no lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/intrusive_list.h"
#include "zizov/SPU/service/PingPongBuffer.h"
#include "zizov/SPU/service/command.h"
#include "zizov/SPU/service/descriptor.h"

class SPUService;

/// A host client of a service.
struct SPUClient {
  uint64_t id;
  uint32_t kind;
  PingPongBuffer* buffer;  ///< Null unless the kind has one.
  SPUServiceDescriptor* service;
  base::ListLink<SPUClient> link;
};

namespace spu {

enum class EndpointEvent : uint32_t { kAttached = 0, kConnected = 1, kState = 2 };

/// The value of EndpointEvent::kState.
enum EndpointPower : uint32_t {
  kEndpointOff = 0,
  kEndpointOn = 1,
  kEndpointTurningOff = 2,
  kEndpointWaking = 3,
};

}  // namespace spu

/// Gets what its service does not answer itself. kUnsupported passes a request on to the next.
class SPUServiceExtension {
 public:
  virtual spu::Status init(RunLoop&) { return spu::kOk; }
  virtual spu::Status handleCommand(uint32_t opcode, spu::Bytes in, spu::Reply& reply,
                                    spu::Context context) = 0;
  virtual spu::Status getProperty(uint32_t /*key*/, spu::Reply&, spu::Context) {
    return spu::kUnsupported;
  }
  virtual spu::Status setProperty(uint32_t /*key*/, spu::Bytes, spu::Context) {
    return spu::kUnsupported;
  }
  virtual spu::Status getNamedProperty(std::string_view, spu::Reply&, SPUClient*) {
    return spu::kUnsupported;
  }
  virtual spu::Status setNamedProperty(std::string_view, spu::Bytes, SPUClient*) {
    return spu::kUnsupported;
  }

 protected:
  ~SPUServiceExtension() = default;
  /// Null until the extension is added to one.
  SPUService* service() const { return service_; }

 private:
  friend class SPUService;

  SPUService* service_ = nullptr;
  base::ListLink<SPUServiceExtension> link_;
};

class SPUService {
 public:
  // For services in the global namespace and in their own alike.
  using Status = spu::Status;
  using Bytes = spu::Bytes;
  using Reply = spu::Reply;
  using Context = spu::Context;

  constexpr SPUService() = default;
  SPUService(const SPUService&) = delete;
  SPUService& operator=(const SPUService&) = delete;

  /// Decodes the opcode and completes the command. An override takes its own opcodes, which it may
  /// complete later, and leaves the rest to this.
  virtual void dispatchCommand(SPUCommand& command);
  /// Whether the service stands for this HID usage.
  virtual bool matches(uint32_t /*usage_page*/, uint32_t /*usage*/) const { return false; }

  void addExtension(SPUServiceExtension& extension);

  /// Null until init.
  SPUServiceDescriptor* descriptor() const { return descriptor_; }
  const char* name() const { return descriptor_->name; }
  /// The host endpoint; null until one is attached.
  SPUEndpoint* endpoint() const { return endpoint_; }

 protected:
  using ClientList = base::IntrusiveList<SPUClient, &SPUClient::link>;

  ~SPUService() = default;

  // The life cycle, in order. A failure of the first three takes the service out of the list.

  virtual Status init(RunLoop& loop);
  /// Of rows with one name, those with a lower score are not started.
  virtual Status probe(RunLoop&, uint16_t& /*score*/) { return spu::kOk; }
  virtual Status start(RunLoop&) { return spu::kOk; }
  virtual void systemReady(RunLoop&) {}
  virtual void announce(RunLoop&);

  // Requests. What the base does not know it offers to the extensions.

  virtual Status getProperty(uint32_t key, Reply& reply, Context context);
  virtual Status setProperty(uint32_t key, Bytes data, Context context);
  virtual Status getNamedProperty(std::string_view name, Reply& reply, SPUClient* client);
  virtual Status setNamedProperty(std::string_view name, Bytes data, SPUClient* client);
  /// Every opcode that has no operation of its own.
  virtual Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context);

  virtual Status attachClient(SPUClient&) { return spu::kUnsupported; }
  virtual Status detachClient(SPUClient&) { return spu::kUnsupported; }

  /// In the USB HID encoding.
  virtual Status getReportDescriptor(Reply&) { return spu::kUnsupported; }
  /// The input's first byte selects the report.
  virtual Status getReport(Bytes /*in*/, Reply&) { return spu::kUnsupported; }
  virtual Status setReport(Bytes /*in*/, Reply&) { return spu::kUnsupported; }
  /// These two call the two above and complete the command.
  virtual void dispatchGetReport(SPUCommand& command);
  virtual void dispatchSetReport(SPUCommand& command);

  // News from other services and from endpoints.

  virtual Status notify(uint32_t /*flags*/, Bytes /*data*/, Context, spu::ReplyCallback) {
    return spu::kUnsupported;
  }
  /// The context of a sensor's broadcast is its descriptor.
  virtual void broadcast(uint32_t code, uint64_t argument, Bytes data, Context context);
  virtual void sensorRateChanged(uint32_t /*argument*/, Bytes /*rate*/, Context) {}
  virtual void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind, uint32_t value);
  virtual void endpointPowerChanged(SPUEndpoint&, bool /*on*/) {}

  const ClientList& clients() const { return clients_; }

 private:
  Status RunRequest(SPUCommand& command, Reply& reply);
  Status RunInternal(SPUCommand& command, Reply& reply);
  Status SetNamed(Bytes in);
  Status GetNamed(Bytes in, Reply& reply);
  Status Attach(Bytes in);
  Status Detach(Bytes in);
  SPUClient* FindClient(uint64_t id) const;
  template <typename Request>
  Status OfferToExtensions(Request request);
  template <typename Operation>
  void CompleteReport(SPUCommand& command, Operation operation);

  SPUServiceDescriptor* descriptor_ = nullptr;
  SPUEndpoint* endpoint_ = nullptr;
  base::IntrusiveList<SPUServiceExtension, &SPUServiceExtension::link_> extensions_;
  ClientList clients_;
};
