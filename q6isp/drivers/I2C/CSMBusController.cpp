// The I2C master's construction and small operations, and the dummy bus.
#include "q6isp/drivers/I2C/CSMBusController.h"

#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/pools.h"

namespace {

// Builds and tears down an I2C master, and holds its small operations and the dummy bus's reads. A
// controller with a register base takes locks, semaphores and a request pool, works out its clock
// divisor and starts its task last. One without a base takes none of these, and its task stays 0,
// which the destructor uses to tell the two apart.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusController";

using q6isp::smb::ResourceLock;

constexpr uint32_t kReferenceRate = 400'000;

}  // namespace

CSMBusController::CSMBusController(const char* name, CObject* parent, hal::Window registerBase,
                                   uint32_t line, PRIORITY priority)
    : CIOController(name, parent, registerBase), interruptLine(line) {
  // Without registers there is nothing to serve: requests stays null and task stays 0.
  if (registerBase.base().value() == 0) return;
  busLock = CResourcePool::instance->Acquire();
  KS_defres(busLock, 1);
  queueLock = CResourcePool::instance->Acquire();
  KS_defres(queueLock, 1);
  doneSema = CSemaphorePool::instance->Acquire();
  requests = new sRequests;
  // The pool hands out pointers into records, so the records must live as long as any queue that
  // holds one.
  for (sSMBRequest& record : requests->records) (void)requests->pool.Push(&record);
  // Each of the three semaphores is paired with one signal from CSignalPool; the destructor gives
  // both back in the same pairs.
  for (SEMA* semaphore : {&transferDoneSema, &errorSema, &jamSema}) {
    (void)CSignalPool::instance->Acquire();
    *semaphore = CSemaphorePool::instance->Acquire();
  }
  busSpeed = kReferenceRate;
  const float reference = static_cast<float>(CConfigDrvQ8::Instance()->IspSMBFrequency());
  // The divisor for 400 kHz, rounded up so that the bus does not run faster than asked. A 19.2 MHz
  // reference gives (48 - 6) / 16 = 2.625, so 3, which is also the cap applied below.
  const int divisor =
      base::SaturateCast<int>(std::ceil((reference / kReferenceRate - 6.0f) / 16.0f));
  clockDivisor = static_cast<uint32_t>(std::min(divisor, 3));
  // Started last, because the task receives this and may run at once; the locks, pool and divisor
  // have to be ready.
  task = CTaskPool::instance->Spawn(NameGet(), priority, kStackBytes, &SmbTaskEntry, this, true);
}

CSMBusController::CSMBusController(const char* name, CObject* parent)
    : CIOController(name, parent, hal::Window()) {}

CSMBusController::~CSMBusController() {
  if (task == 0) return;
  // Waits for doneSema before the queues, locks and task are taken away.
  KS_pend(doneSema);
  CSemaphorePool::instance->Return(doneSema);
  requests->requestQueue.Clear();
  requests->triggerQueue.Clear();
  requests->pool.Clear();
  delete requests;
  CResourcePool::instance->Return(busLock);
  CResourcePool::instance->Return(queueLock);
  CISRManager::instance->Mask(static_cast<int>(interruptLine));
  // The handle starts at -1, so a controller that registered no interrupt skips this.
  if (interruptHandle > 0) CISRManager::instance->Unregister(interruptHandle);
  CTaskPool::instance->Terminate(task);
  for (SEMA semaphore : {transferDoneSema, errorSema, jamSema}) {
    CSemaphorePool::instance->Return(semaphore);
    CSignalPool::instance->Return();
  }
}

uint32_t CSMBusController::Standby(bool standby) {
  // Taking the bus lock keeps the power state from changing while another holder is using the bus.
  ResourceLock bus(busLock);
  powerState = standby ? kPowerStandby : kPowerActive;
  return 0;
}

uint32_t CSMBusController::WriteNoAck(uint8_t, uint8_t, uint8_t, uint32_t) { return 0; }

void CSMBusController::RegisterVBlankMargin(SMBVBlankMarginFn callback, void* context) {
  marginCallback = callback;
  marginContext = context;
}

bool CSMBusController::SmbHwOK() { return hardwareOK != 0; }

bool CSMBusController::IsDummy() { return false; }

uint32_t CSMBusController::SubAddrGet(const unsigned char* subAddr, unsigned long length) const {
  // The limit starts at 4, the number of bytes that fit into the 32-bit result.
  if (subAddr == nullptr || length > maxSubAddrLen) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "%s: can't assemble subAddr, pSubAddr %s , addr len: 0x%lx\n", NameGet(),
                   subAddr != nullptr ? "Valid" : "Invalid", length);
    return 0xFFFF'FFFF;
  }
  uint32_t value = 0;
  // Bytes 0x11, 0x13 give 0x1113; a length of 0 gives 0.
  for (unsigned long i = 0; i < length; ++i) value = (value << 8) | subAddr[i];
  return value;
}

int CSMBusController::Info() const {
  int printed = CDeviceDriver::Info();
  printed += InfoPrint("  line = %d\n", static_cast<int>(interruptLine));
  printed += InfoPrint("  errDetected = %d\n", static_cast<int>(errDetected));
  return printed;
}

uint64_t CSMBusController::SpecialFn(uint64_t a, uint64_t b, uint64_t, uint64_t d) {
  if (a == 0 && b == 0) {
    i2cDumpAddrs = 0;
    return 0;
  }
  // b is not 0 here, so the shift loop below ends. It moves the first non-zero byte to the top:
  // 0x3C50 becomes 0x3C50000000000000.
  if (a == 0) {
    if (d == kDebugEnableCode) DbgLevelSet(30);
    while ((b & 0xFF00'0000'0000'0000) == 0) b <<= 8;
    i2cDumpAddrs = b;
  }
  CLogger::Log("  i2cDumpAddrs = %llx, %d\n", static_cast<unsigned long long>(i2cDumpAddrs),
               DbgLevelGet());
  return 0;
}

uint32_t CSMBusControllerDummy::Read(unsigned short, const unsigned char*, unsigned long,
                                     unsigned char* data, unsigned long dataLen, unsigned int) {
  // Zeroing the buffer gives callers defined bytes along with the success code.
  if (data != nullptr) std::memset(data, 0, dataLen);
  return 0;
}

uint32_t CSMBusControllerDummy::ReadAsync(unsigned short, const unsigned char*, unsigned long,
                                          unsigned char*, unsigned long, long, unsigned int) {
  return 0;
}
