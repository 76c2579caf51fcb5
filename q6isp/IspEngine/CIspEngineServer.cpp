// The engine bases: their locks and sizes, and the lock that serialises users of the compression
// DMA channels across servers.
#include "q6isp/IspEngine/CIspEngineServer.h"

#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

// Each engine base takes its own lock from the resource pool when it is built and returns it when
// it is destroyed; derived classes guard their state with it. The compression DMA lock is one
// static resource instead: a server's constructor creates it if none exists, so the static lock
// and unlock calls need a constructed server.
constexpr char kLogSource[] = "q6isp/IspEngine/CIspEngineServer";

RESOURCE NewLock() {
  const RESOURCE lock = CResourcePool::instance->Acquire();
  VRN_ASSERT(lock != 0);
  KS_defres(lock, 1);
  return lock;
}

}  // namespace

// The products size the derived server: b = 2, c = 3 and d = 4 give cb = 6 queues and cbd = 24
// request records.
CIspEngineServer::CIspEngineServer(const char* name, CObject* parent, int priority, uint32_t users,
                                   uint32_t b, uint32_t c, uint32_t d)
    : CFilter(name, parent, priority, /*inputs=*/2, /*outputs=*/0, /*pools=*/0),
      lock(NewLock()),
      users(users),
      b(b),
      c(c),
      d(d),
      cb(c * b),
      cbd(c * b * d) {
  if (mutexCmpnDma == 0) mutexCmpnDma = NewLock();
}

CIspEngineServer::~CIspEngineServer() {
  if (mutexCmpnDma != 0) {
    CResourcePool::instance->Return(mutexCmpnDma);
    mutexCmpnDma = 0;
  }
  CResourcePool::instance->Return(lock);
}

void CIspEngineServer::lockCmpnReq() { KS_lockw(mutexCmpnDma); }

void CIspEngineServer::unlockCmpnReq() { KS_unlock(mutexCmpnDma); }

CIspEngineExeLoop::CIspEngineExeLoop(const char* name, CObject* parent, int priority, uint32_t a,
                                     uint32_t b, uint32_t c)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0),
      lock(NewLock()),
      a(a),
      b(b),
      c(c),
      ab(a * b),
      abc(a * b * c) {}

CIspEngineExeLoop::~CIspEngineExeLoop() { CResourcePool::instance->Return(lock); }
