// The motion-capture filter's stand-in for this image: construction makes it the link's instance
// without its task or rings, and the I2C requests go to an ISP I2C master as the always-on
// processor would put them on its own bus. Everything else answers as an absent link does.
#include "q6isp/tests/camera_modules/pj_motion_link.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CObject.h"

namespace {

constexpr unsigned int kTimeout = 0x7FFFFFFF;

// Looked up anew for each request, so a request made before the configurator exists gets null,
// which both senders turn into -1.
CSMBusController* Route() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->SMBInstanceGet(pj_test::kLinkRouteBus)
             : nullptr;
}

}  // namespace

CMotionCaptureAOP::CMotionCaptureAOP(const char* name, CObject* parent, int priority,
                                     size_t consumers, bool inited)
    : CMotionCaptureBase(name, parent, priority, consumers),
      consumerCount(static_cast<uint32_t>(consumers)),
      initedWriteRinbBuffer(inited ? 1 : 0) {
  // A later construction simply takes over the pointer; the earlier object stays alive but is no
  // longer found through it.
  instance = this;
}

CMotionCaptureAOP::~CMotionCaptureAOP() {
  // Only the current holder clears the pointer, so deleting an object that was already replaced
  // leaves its successor reachable.
  if (instance == this) instance = nullptr;
}

// The first two arguments are ignored: whatever the caller passes there, the request goes to the
// bus that Route() finds.
int CMotionCaptureAOP::SendI2CReadMsgToAOP(uint32_t, uint8_t, uint8_t address, uint16_t reg,
                                           uint8_t count, uint8_t* data) {
  CSMBusController* bus = Route();
  if (bus == nullptr) return -1;
  // The register number goes out as two bytes, high byte first: 0x1234 becomes {0x12, 0x34}.
  const uint8_t sub[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  return bus->Read(address, sub, sizeof sub, data, count, kTimeout) == 0 ? 0 : -1;
}

int CMotionCaptureAOP::SendI2CWriteMsgToAOP(uint32_t, uint8_t, uint8_t address, uint16_t reg,
                                            uint8_t count, const uint8_t* data) {
  CSMBusController* bus = Route();
  if (bus == nullptr) return -1;
  const uint8_t sub[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  // Any nonzero bus result becomes -1, so the caller cannot tell a failed transfer from a missing
  // bus.
  return bus->Write(address, sub, sizeof sub, data, count, kTimeout) == 0 ? 0 : -1;
}

int CMotionCaptureAOP::SetMotionDataRate(uint32_t*) { return -1; }
int CMotionCaptureAOP::GetMotionDataRate(uint32_t*) { return -1; }
int CMotionCaptureAOP::SendHalvexCmdToAOP(uint32_t) { return -1; }
int CMotionCaptureAOP::Info() const { return 0; }
void CMotionCaptureAOP::BufferProcessor(size_t, std::span<CBuffer*>, std::span<std::byte>) {}
int CMotionCaptureAOP::CmdProcessor(int, size_t, size_t, void*) { return -1; }
// Reports success without touching the semaphore.
int CMotionCaptureAOP::SignalProcessor(os::Semaphore) { return 0; }
int CMotionCaptureAOP::PropertyOnCallerTask(uint32_t, uint32_t) { return 0; }

void pj_test::MotionLinkSet(bool present) {
  // Repeating a call changes nothing: a second true keeps the existing object, and a second false
  // deletes null.
  if (present && CMotionCaptureAOP::instance == nullptr) {
    (void)new CMotionCaptureAOP("MotionCaptureAOP", CRoot::Instance(), CMotionCaptureAOP::kPriority,
                                4, true);
  } else if (!present) {
    // The destructor resets the instance pointer, which lets a later true build a new object.
    delete CMotionCaptureAOP::instance;
  }
}
