// The tables of the service layer. Each has one lock; a message queue has its own lock as well, so
// that a sender that waits for room holds none.
#include "ombrelfw/bryx/ssi/src/rtxc/vrnCommon.h"

#include <array>
#include <cstring>

#include "ombrelfw/bryx/ssi/src/rtxc/CWorkThreadInfo.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/owned.h"

namespace ombrel::ssi {
namespace {

constexpr char kLogSource[] = "./bryx/ssi/src/rtxc/vrnCommon";

/// Waits of a semaphore that is being deleted, in milliseconds.
constexpr int kDeleteWait = 1;

struct SemaEntry {
  os::Semaphore sema;
  int64_t count;
  bool isUsed;
};

struct MsgQControl {
  bool used;
  mutexId lock;
  semaId_t seamIdSend;
  semaId_t seamIdRecv;
  uint32_t depth;
  uint32_t width;
  uint16_t rd;
  uint16_t wr;
  std::byte* pBuffer;
};

struct MemObject {
  bool used;
  hal::Address block;
};

struct Tables {
  std::array<SemaEntry, MAXSEMANBR> sema{};
  bool semaInited = false;
  mutexId semaLock = mutexId_Invalid;

  std::array<MsgQControl, MAXMSGQNBR> msgQCb{};
  bool msgQInited = false;
  mutexId msgQLock = mutexId_Invalid;

  std::array<MemObject, MAXMEMOBJNBR> memObj{};
  bool memObjInited = false;
  mutexId memObjLock = mutexId_Invalid;
};

constinit Tables tables;

/// An id beyond its table stops the firmware.
void CheckIndex(size_t id, size_t size) { VRN_ASSERT(id < size); }

void Release(MsgQControl& queue) {
  (void)semaDelete(queue.seamIdSend);
  (void)semaDelete(queue.seamIdRecv);
  (void)mutexDelete(queue.lock);
  delete[] queue.pBuffer;
  queue = {};
}

}  // namespace

bool check_abort(bool condition, const char* path, int line, const char* text) {
  if (!condition) CLogger::Print("%s/%d assertion failed: %s\n", path, line, text);
  return condition;
}

void eispVrnInit() {
  mutexInit();
  memObjectInit();
  semaInit();
  msgQInit();
  VRN_ASSERT_TEXT(nullptr != new ::ombrel::CWorkThreadInfo("MyThread", nullptr),
                  "NULL != pThreadInfo");
}

void eispVrnDeInit() {
  msgQDeInit();
  semaDeInit();
  memObjectDeInit();
  mutexDeInit();
  delete ::ombrel::CWorkThreadInfo::pInstance;
}

// Locks.

void mutexInit() {}
void mutexDeInit() {}

mutexId mutexCreate(const void*) {
  const os::Mutex mutex = os::AcquireMutex();
  return mutex == 0 ? mutexId_Invalid : mutex;
}

int mutexTake(mutexId mutex) {
  os::Lock(mutex);
  return 0;
}

int mutexGive(mutexId mutex) {
  os::Unlock(mutex);
  return 0;
}

int mutexDelete(mutexId mutex) {
  if (mutex != mutexId_Invalid) os::ReturnMutex(mutex);
  return 0;
}

// Semaphores.

constexpr char kSsiSemaSource[] = "bryx/ssi/src/rtxc/sema";

void semaInit() {
  constexpr const char* kSsiSource = kSsiSemaSource;
  // A second initialisation would forget the semaphores in use and leak the table lock.
  if (!SSI_CHECK_TEXT(0 == tables.semaInited, "0 == inited")) return;
  tables.sema = {};
  tables.semaLock = mutexCreate();
  SSI_CHECK_TEXT(mutexId_Invalid != tables.semaLock, "mutexId_Invalid != semaLock");
  tables.semaInited = true;
}

void semaDeInit() {
  if (!tables.semaInited) return;
  {
    CScopedLock lock(tables.semaLock);
    for (SemaEntry& entry : tables.sema) {
      if (entry.isUsed) os::ReturnSemaphore(entry.sema);
      entry = {};
    }
  }
  (void)mutexDelete(tables.semaLock);
  tables.semaLock = mutexId_Invalid;
  tables.semaInited = false;
}

semaId_t semaCreate(int64_t initialCount) {
  constexpr const char* kSsiSource = kSsiSemaSource;
  if (!SSI_CHECK_TEXT(1 == tables.semaInited, "1 == inited")) return semaId_Invalid;
  CScopedLock lock(tables.semaLock);
  for (size_t i = 0; i < MAXSEMANBR; ++i) {
    SemaEntry& entry = tables.sema[i];
    if (entry.isUsed) continue;
    entry.sema = os::AcquireSemaphore();
    if (!SSI_CHECK_TEXT((os::Semaphore)0 != entry.sema, "(SEMA)0 != sema[i].sema"))
      return semaId_Invalid;
    entry.count = initialCount;
    entry.isUsed = true;
    return static_cast<semaId_t>(i);
  }
  return semaId_Invalid;
}

int semaGive(semaId_t id) {
  constexpr const char* kSsiSource = kSsiSemaSource;
  SSI_CHECK_TEXT(1 == tables.semaInited, "1 == inited");
  SSI_CHECK_TEXT(static_cast<size_t>(id) < MAXSEMANBR, "semaId < MAXSEMANBR");
  CheckIndex(static_cast<size_t>(id), MAXSEMANBR);
  SemaEntry& entry = tables.sema[id];
  {
    CScopedLock lock(tables.semaLock);
    ++entry.count;
  }
  os::Signal(entry.sema);
  return 0;
}

int semaTake(semaId_t id, bool wait) {
  constexpr const char* kSsiSource = kSsiSemaSource;
  SSI_CHECK_TEXT(1 == tables.semaInited, "1 == inited");
  SSI_CHECK_TEXT(static_cast<size_t>(id) < MAXSEMANBR, "semaId < MAXSEMANBR");
  CheckIndex(static_cast<size_t>(id), MAXSEMANBR);
  SemaEntry& entry = tables.sema[id];
  for (;;) {
    {
      CScopedLock lock(tables.semaLock);
      if (entry.count > 0) {
        --entry.count;
        return 0;
      }
      if (!wait) return -1;
    }
    os::Wait(entry.sema);
  }
}

int semaDelete(semaId_t id) {
  constexpr const char* kSsiSource = kSsiSemaSource;
  SSI_CHECK_TEXT(1 == tables.semaInited, "1 == inited");
  SSI_CHECK_TEXT(static_cast<size_t>(id) < MAXSEMANBR, "semaId < MAXSEMANBR");
  CheckIndex(static_cast<size_t>(id), MAXSEMANBR);
  SemaEntry& entry = tables.sema[id];
  SSI_CHECK_TEXT(entry.isUsed, "sema[semaId].isUsed");
  CScopedLock lock(tables.semaLock);
  entry.isUsed = false;
  (void)os::Wait(entry.sema, os::Milliseconds(kDeleteWait));
  os::ReturnSemaphore(entry.sema);
  entry = {};
  return 0;
}

// Message queues.

constexpr char kSsiMsgQSource[] = "bryx/ssi/src/common/msgQ";

void msgQInit() {
  constexpr const char* kSsiSource = kSsiMsgQSource;
  if (!SSI_CHECK_TEXT(false == tables.msgQInited, "false == inited")) return;
  tables.msgQCb = {};
  tables.msgQLock = mutexCreate();
  SSI_CHECK_TEXT(mutexId_Invalid != tables.msgQLock, "mutexId_Invalid != msgQLock");
  tables.msgQInited = true;
}

void msgQDeInit() {
  if (!tables.msgQInited) return;
  {
    CScopedLock lock(tables.msgQLock);
    for (MsgQControl& queue : tables.msgQCb) {
      if (queue.used) Release(queue);
    }
  }
  (void)mutexDelete(tables.msgQLock);
  tables.msgQLock = mutexId_Invalid;
  tables.msgQInited = false;
}

msgQId_t msgQCreate(uint32_t width, uint32_t depth) {
  constexpr const char* kSsiSource = kSsiMsgQSource;
  CScopedLock lock(tables.msgQLock);
  for (size_t i = 0; i < MAXMSGQNBR; ++i) {
    MsgQControl& queue = tables.msgQCb[i];
    if (queue.used) continue;
    queue.lock = mutexCreate();
    if (!SSI_CHECK_TEXT(mutexId_Invalid != queue.lock, "mutexId_Invalid!= msgQCb[i].lock"))
      return msgQId_Invalid;
    queue.seamIdSend = semaCreate(depth);
    if (!SSI_CHECK_TEXT(semaId_Invalid != queue.seamIdSend,
                        "semaId_Invalid != msgQCb[i].seamIdSend"))
      return msgQId_Invalid;
    queue.seamIdRecv = semaCreate(0);
    if (!SSI_CHECK_TEXT(semaId_Invalid != queue.seamIdRecv,
                        "semaId_Invalid != msgQCb[i].seamIdRecv"))
      return msgQId_Invalid;
    queue.pBuffer = new std::byte[size_t{width} * (depth + 1)]{};
    if (!SSI_CHECK_TEXT(nullptr != queue.pBuffer, "NULL != msgQCb[i].pBuffer"))
      return msgQId_Invalid;
    queue.depth = depth;
    queue.width = width;
    queue.rd = queue.wr = 0;
    queue.used = true;
    return static_cast<msgQId_t>(i);
  }
  return msgQId_Invalid;
}

int msgQSend(msgQId_t msgQ, const void* message, uint32_t msgSize) {
  constexpr const char* kSsiSource = kSsiMsgQSource;
  SSI_CHECK_TEXT(static_cast<size_t>(msgQ) < MAXMSGQNBR, "msgQ < MAXMSGQNBR");
  CheckIndex(static_cast<size_t>(msgQ), MAXMSGQNBR);
  MsgQControl& queue = tables.msgQCb[msgQ];
  // A queue that is not in use has neither semaphores nor a buffer.
  if (!SSI_CHECK_TEXT(true == queue.used, "true == msgQCb[msgQ].used")) return -1;
  if (!SSI_CHECK_TEXT(msgSize <= queue.width, "msgSize <= msgQCb[msgQ].width")) return -1;
  (void)semaTake(queue.seamIdSend, true);
  {
    CScopedLock lock(queue.lock);
    const uint16_t nextWr = queue.wr == queue.depth ? 0 : queue.wr + 1;
    SSI_CHECK_TEXT(queue.depth >= queue.wr, "msgQCb[msgQ].depth >= msgQCb[msgQ].wr");
    SSI_CHECK_TEXT(nextWr != queue.rd, "nextWr != msgQCb[msgQ].rd");
    std::memcpy(queue.pBuffer + size_t{queue.wr} * queue.width, message, msgSize);
    queue.wr = nextWr;
  }
  (void)semaGive(queue.seamIdRecv);
  return 0;
}

int msgQRecv(msgQId_t msgQ, void* buffer, uint32_t* pMsgSize, int) {
  constexpr const char* kSsiSource = kSsiMsgQSource;
  SSI_CHECK_TEXT(static_cast<size_t>(msgQ) < MAXMSGQNBR, "msgQ < MAXMSGQNBR");
  CheckIndex(static_cast<size_t>(msgQ), MAXMSGQNBR);
  MsgQControl& queue = tables.msgQCb[msgQ];
  if (!SSI_CHECK_TEXT(true == queue.used, "true == msgQCb[msgQ].used")) return -1;
  if (!SSI_CHECK_TEXT(*pMsgSize >= queue.width, "*pMsgSize >= msgQCb[msgQ].width")) return -1;
  if (semaTake(queue.seamIdRecv, false) != 0) return -1;
  {
    CScopedLock lock(queue.lock);
    SSI_CHECK_TEXT(queue.depth >= queue.rd, "msgQCb[msgQ].depth >= msgQCb[msgQ].rd");
    SSI_CHECK_TEXT(queue.rd != queue.wr, "msgQCb[msgQ].rd != msgQCb[msgQ].wr");
    std::memcpy(buffer, queue.pBuffer + size_t{queue.rd} * queue.width, queue.width);
    *pMsgSize = queue.width;
    queue.rd = queue.rd == queue.depth ? 0 : queue.rd + 1;
  }
  (void)semaGive(queue.seamIdSend);
  return 0;
}

int msgQDelete(msgQId_t msgQ) {
  constexpr const char* kSsiSource = kSsiMsgQSource;
  SSI_CHECK_TEXT(static_cast<size_t>(msgQ) < MAXMSGQNBR, "msgQ < MAXMSGQNBR");
  CheckIndex(static_cast<size_t>(msgQ), MAXMSGQNBR);
  MsgQControl& queue = tables.msgQCb[msgQ];
  if (!SSI_CHECK_TEXT(true == queue.used, "true == msgQCb[msgQ].used")) return -1;
  CScopedLock lock(tables.msgQLock);
  Release(queue);
  return 0;
}

// Memory objects.

void memObjectInit() {
  constexpr const char* kSsiSource = "bryx/ssi/src/rtxc/memObj";
  if (tables.memObjInited) return;
  tables.memObjLock = mutexCreate();
  SSI_CHECK_TEXT(mutexId_Invalid != tables.memObjLock, "mutexId_Invalid != mutex");
  tables.memObj = {};
  tables.memObjInited = true;
}

void memObjectDeInit() {
  if (!tables.memObjInited) return;
  {
    CScopedLock lock(tables.memObjLock);
    for (MemObject& object : tables.memObj) {
      if (object.used) CSharedMemory::instance->Free(object.block);
      object = {};
    }
  }
  (void)mutexDelete(tables.memObjLock);
  tables.memObjLock = mutexId_Invalid;
  tables.memObjInited = false;
}

}  // namespace ombrel::ssi
