// The runtime resource manager of the current ISP generation: the fixed assignment of statistics
// units and FEPs, the session assignment of a multi-camera session with its SIF input queues, the
// statistics mode of each unit, and the eight drivers that it hands out. Queries come from filter
// tasks without a lock; the assignment changes only on the controller's task while the session's
// channels are stopped.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/CIspRTResourceManager.h"

class CIspRTResourceManagerQ8 : public CIspRTResourceManager {
 public:
  static constexpr uint32_t kUnits = 2;
  static constexpr uint32_t kPipes = 2;
  static constexpr uint32_t kSensorInterfaces = 5;
  /// No front-end processor.
  static constexpr uint32_t kNoFEP = 0xFFFF'FFFF;

  CIspRTResourceManagerQ8(const char* name, CObject* parent);
  ~CIspRTResourceManagerQ8() override;

  int PropertyWrite(uint32_t channel, uint32_t id, uint32_t value) override;
  int PropertyRead(uint32_t channel, uint32_t id, uint32_t* value) override;
  int CreateSession(const q6isp::wire::sCIspCmdMultiCamSessionCreate* session,
                    const uint64_t* rates) override;
  int DestroySession(const void* session) override;
  uint32_t GetFEPIndex(uint32_t channel) override;
  uint32_t GetStatsIndex(uint32_t channel) override;
  uint32_t GetAFEProcIndex(uint32_t channel) override;
  uint32_t GenerateStatsModeForConfigIndex(uint32_t channel, uint32_t config) override;
  uint32_t GetStatsMode(uint32_t unit) override;
  uint32_t GetSIFIndex(uint32_t channel) override { return channel & 0xFFFF; }
  CFEStatsDrvQ8* GetStatsDrvHandle(uint32_t channel) override;
  uint32_t GetAFEProcDrvHandle(uint32_t channel, CAFEProcDrvQ8** drivers) override;

  /// Back to the fixed assignment: units, modes and FEPs, the drivers reset, every SIF's queues
  /// released.
  void Reset();
  /// Gives each session channel its run of SIF input queues for its data rate (bit/s, by channel).
  void SIFQueueConfig(const uint64_t* rates);

  /// The session's channels in order, and where each channel's statistics go; for the debug
  /// agent and the tests.
  uint32_t SessionChannelCountGet() const { return sessionChannelCount; }
  int32_t SessionChannelGet(uint32_t position) const { return sessionChannels[position]; }

  /// The same object as `instance`, for the front end.
  static inline CIspRTResourceManagerQ8* q8Instance = nullptr;

 protected:
  struct StandIn {};
  /// A stand-in that builds no drivers; the subclass answers for it.
  CIspRTResourceManagerQ8(const char* name, CObject* parent, StandIn);

 private:
  void SessionAssign(uint32_t channel, uint32_t position, uint32_t count, int32_t master);
  void SIFQueuesOf(uint32_t position, const uint64_t* rates, uint32_t& shift);

  uint32_t sessionChannelCount = 0;
  int32_t sessionChannels[kChannels] = {-1, -1, -1, -1, -1, -1};
  int32_t fepIndex[kChannels] = {0, 1, 2, 3, 3, 0};
  uint32_t statsIndex[kChannels] = {0, 1, 1, 0, 1, 1};
  /// Set to -1 with the others; nothing reads them.
  int32_t unusedWords[kChannels] = {-1, -1, -1, -1, -1, -1};
  int32_t requestedStatsMode[kChannels] = {-1, -1, -1, -1, -1, -1};
  uint32_t statsMode[kUnits] = {};
  /// By [unit][pipe].
  CFEStatsDrvQ8* statsDrivers[kUnits][kPipes] = {};
  /// By [bank][pipe].
  CAFEProcDrvQ8* afeProcDrivers[kUnits][kPipes] = {};
};
