// The execution loop's face to its clients: the client table, and the operations through which a
// client hands the loop its requests and aborts. The engine's own loop derives from this; its
// requests complete, on the loop's task, through the callback that the client registered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ombrelfw/bryx/ombrelEngine/exeLoop/engine_request.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/os/owned.h"

class COmbrelEngineExeLoop : public CFilter {
 public:
  static constexpr uint32_t kNoClient = 0xFFFFFFFF;

  struct Limits {
    uint32_t maxPriorityNbr;
    uint32_t maxJobNbr;
    uint32_t maxClinetNbr;
    uint32_t avgQueueDepth;
    uint32_t maxUserRequest;
  };

  /// Creates the single loop of the engine. The hardware state is not used.
  static COmbrelEngineExeLoop* CreateOmbrelEngine(const char* name, CObject* parent, int priority,
                                                  void* hwState);

  ~COmbrelEngineExeLoop() override;

  /// The client's id, or kNoClient.
  uint32_t RegisterClient(uint32_t jobCount, uint32_t priorityCount, EngineCallback callback);
  void UnregisterClient(uint32_t userId);
  EngineCallback GetCBFunc(uint32_t userId) const;

  /// Any task. The request is copied.
  virtual int SendHWRequest(uint32_t userId, const _sEngineRequest& request, uint32_t jobId,
                            uint32_t priority);
  /// Any task: aborts every request of the job, waiting and running.
  virtual int SendAbortRequest(uint32_t userId, uint32_t jobId);
  virtual void powerUpOmbrel() {}
  virtual void powerDownOmbrel() {}

  static inline COmbrelEngineExeLoop* mInstance = nullptr;

 protected:
  COmbrelEngineExeLoop(const char* name, CObject* parent, int priority, const Limits& limits);

  const Limits limits_;

 private:
  struct ClientInfo {
    bool valid;
    uint32_t jobCount;
    uint32_t priorityCount;
    EngineCallback callback;
  };

  ClientInfo clientInfo[2]{};
  CIndexPool clientPool_;
  os::OwnedMutex clientMutex_;
};

/// A client's registration with the loop, for the life of the object.
class COmbrelEngineClient : public CObject {
 public:
  COmbrelEngineClient(const char* name, CObject* parent, uint32_t jobCount, uint32_t priorityCount,
                      EngineCallback callback);
  ~COmbrelEngineClient() override;

  /// Answers 1.
  int Request(const _sEngineRequest& request, uint32_t jobId, uint32_t priority);
  int RequestAbort(uint32_t jobId);

 private:
  uint32_t userId_;
};
