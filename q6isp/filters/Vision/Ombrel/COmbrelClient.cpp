// The client's construction, its commands and its properties.
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"

#include "q6isp/filters/Vision/Ombrel/ombrel_client_link.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CDMediaBusManager.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/Ombrel/COmbrelClient";
constexpr size_t kReceiveInput = 0;
/// 64-byte aligned buffers that hold a receive record and the longest sub-packet.
constexpr vrn::PlaneFormat kReceiveGeometry[] = {{.size = 320, .alignment = 64}};
// The bus's callback and BufferProcessor both view a pool buffer as one OmbrelReceived, so a
// record grown past 320 bytes has to stop the build here.
static_assert(sizeof(OmbrelReceived) <= 320);

// Travels by pointer through Call to CmdProcessor, which fills in the answer. Both callers preset
// `status` to -1, so a command that was never handled reads as a failure.
struct PropertyCommand {
  uint32_t id;
  uint32_t value;
  int32_t status;  ///< The task's answer.
};

}  // namespace

COmbrelClient* COmbrelClient::instance = nullptr;
bool COmbrelClient::inited = false;

// Leaves `link_` null, which the destructor, Info and the endpoint methods test before they touch
// the link.
COmbrelClient::COmbrelClient() : CFilter("OmbrelClient", nullptr, kPriority, 0, 0, 0) {}

COmbrelClient::COmbrelClient(const char* name, CObject* parent, int priority)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0), link_(new Link) {
  link_->bus = new CDMediaBusManager("DMBusManager", this, priority, Link::kBusCommandDepth,
                                     /*initialize_rings=*/false, /*mask_handles=*/true);
  (void)link_->bus->Start();
  link_->pool =
      new CBufferPoolStatic("OmbrelClientPool", this, Link::kReceiveBuffers, kReceiveGeometry);
  link_->pipe = new CPipe("OmbrelClientPipe", this, Link::kPipeDepth);
  Spawn(kStackSize);
  (void)BindInput(kReceiveInput, link_->pipe);
  (void)Start();
  // Published last, when the link's bus, pool and pipe exist and the input is bound.
  instance = this;
  inited = true;
}

COmbrelClient::~COmbrelClient() {
  if (link_ == nullptr) return;
  // A client constructed later takes over `instance`, so an earlier one must not clear it when it
  // goes.
  if (instance == this) {
    inited = false;
    instance = nullptr;
  }
  // Closing is a command that the client's own task carries out, so it has to come before EndTask.
  // The pipe and the pool go only after that task, which reads from them, has ended.
  if (link_->open) (void)IpcEndpointUnset(link_->endpoint);
  (void)BindInput(kReceiveInput, nullptr);
  EndTask();
  delete link_->pipe;
  delete link_->pool;
  delete link_->bus;
  delete link_;
}

int COmbrelClient::PropertyWrite(unsigned int id, unsigned int value) {
  PropertyCommand command{.id = id, .value = value, .status = -1};
  return Call(kCmdPropertyWrite, command) == 0 ? command.status : -1;
}

int COmbrelClient::PropertyRead(unsigned int id, unsigned int& value) {
  PropertyCommand command{.id = id, .value = 0, .status = -1};
  // On failure the caller's `value` keeps what it held.
  if (Call(kCmdPropertyRead, command) != 0 || command.status != 0) return -1;
  value = command.value;
  return 0;
}

// Gives the answer twice, as the return value and in the caller's record, from which the calling
// method takes its result once Call has returned 0.
int COmbrelClient::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  switch (kind) {
    case kCmdPropertyWrite:
    case kCmdPropertyRead: {
      auto& command = *static_cast<PropertyCommand*>(arguments);
      command.status = PropertyAccess(kind == kCmdPropertyWrite, command.id, command.value);
      return command.status;
    }
    case kCmdEndpointSet: {
      auto& command = *static_cast<EndpointCommand*>(arguments);
      command.status = EndpointOpen(command);
      return command.status;
    }
    case kCmdEndpointUnset: {
      auto& command = *static_cast<EndpointCommand*>(arguments);
      command.status = EndpointClose(command.endpoint);
      return command.status;
    }
    default:
      VRN_ERROR("unsupported command=%d\n", kind);
      return -1;
  }
}

int COmbrelClient::PropertyAccess(bool write, uint32_t id, uint32_t& value) {
  // The table is indexed by the offset from 0x6300: 0x63FF gives 255, the last entry, while 0x6400
  // gives 256 and is refused.
  if (id < Link::kFirstProperty || id - Link::kFirstProperty >= Link::kProperties) {
    VRN_ERROR("property %#x is not the client's\n", id);
    return -1;
  }
  uint32_t& stored = link_->properties[id - Link::kFirstProperty];
  if (write) {
    stored = value;
  } else {
    value = stored;
  }
  return 0;
}

int COmbrelClient::Info() const {
  int printed = CFilter::Info();
  if (link_ == nullptr) return printed;
  const Link::Counters& c = link_->counters;
  printed +=
      CLogger::Log("  link %s, endpoint %u\n", link_->open ? "open" : "closed", link_->endpoint);
  printed += CLogger::Log("  requests %u, calls %u, replies %u, completions %u, dropped %u\n",
                          c.requests, c.calls, c.replies, c.completions, c.dropped);
  return printed;
}
