// The one engine server of the system. Clients post requests, each one register configuration to
// run for one data source; the server keeps them in order per queue, reserves a hardware bank
// for every section a request uses, loads the sections into that bank with PIO-DMA, applies the
// request's register actions, and hands it to the execution loop, which starts the hardware.
// When the loop reports a request done, the server frees its banks, starts what waited for them
// and powers the back-end domain down when it is idle.
//
// Invariants: only the server's task runs DataProcessor; reserving banks, loading and handing
// over happen in one step under the server lock, so requests of one queue reach the loop in
// submission order. A bank's copy of a section stays reserved from its loading until the request
// that used it is done, which makes the double buffering: the next request for a running section
// loads into the other bank.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/IspEngine/driver/CISPRegAction.h"
#include "q6isp/IspEngine/isp_engine_requests.h"
#include "vrn/core/CFifo.h"

class CIspEngineExeLoopQ8;
class CIspHwResourceServiceQ8;
class CPipe;
class CPoolSecured;

class CIspEngineServerQ8 : public CIspEngineServer {
 public:
  static constexpr uint32_t kNoConnection = 0xFFFF'FFFF;
  static constexpr uint32_t kServerTag = 0x5345'5256;  ///< "SERV".
  static constexpr size_t kStackSize = 8192;
  static constexpr int kPipeDepth = 10;
  static constexpr unsigned kCmpnDmas = isp_engine::kMaxCmpnDmas;

  /// `users` connections, b x c queues of depth b x c x `depth`, as many request records.
  CIspEngineServerQ8(const char* name, CObject* parent, int priority, uint32_t users, uint32_t b,
                     uint32_t c, uint32_t depth);
  ~CIspEngineServerQ8() override;

  uint32_t CreateUserConnection(void* context, FirstCallback first,
                                CompletionCallback completion) override;
  void DeleteUserConnection(int id) override;
  int SendRegisterBankUpdate(uint8_t* sections, uint32_t count, uint8_t* banks) override;
  void SetSectionVirtualization(uint32_t section, bool on) override;
  bool CheckSectionVirtualized(uint32_t section) override;
  virtual int SendUserRequest(_sISPEngineUserRequestCmd* request);

  /// index << 16 | members << 8 | first.
  uint32_t AllocateGroupId(uint32_t members, uint32_t first);
  void FreeGroupId(uint32_t index);
  /// Writes a pattern into the tables of `section`, cycles the back-end power and reads it back.
  void startRetentionValidation(uint32_t section);

  int Info() const override;

  CIspEngineExeLoopQ8* ExeLoopGet() const { return loop_; }
  CIspHwResourceServiceQ8* ResourceServiceGet() const { return service_; }

 protected:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;

 private:
  struct sConnection {
    void* context;
    FirstCallback first;
    CompletionCallback completion;
  };
  /// The payload of a bank release.
  struct sBankUpdate {
    uint32_t count;
    uint8_t sections[isp_engine::kSections];
    uint8_t banks[isp_engine::kSections];
  };
  static_assert(sizeof(sBankUpdate) == 0x78);

  // Requests (server_requests.cpp).
  void NewRequest(_sISPEngineUserRequestCmd* request);
  void BankRelease(const sBankUpdate& update);
  bool TryStart(_sISPEngineUserRequestCmd* request);
  void Load(_sISPEngineUserRequestCmd& request);
  /// An offline operation installs its own packets (server_operations.cpp).
  void LoadOperation(CIspHWRegConfig& operation, uint32_t bank);
  void LoadShadow(CIspHWRegConfig& shadow, const _sISPEngineUserRequestCmd& request);
  void ApplyActions(_sISPEngineUserRequestCmd& request);
  void HandOver(_sISPEngineUserRequestCmd& request);
  void ScanQueues();
  uint32_t TriesOf(uint32_t queue) const;
  void PowerDownIdleDomain();
  void ReturnRecord(_sISPEngineUserRequestCmd* request);
  uint32_t QueueOf(const _sISPEngineUserRequestCmd& request) const;

  void CreateConnections();
  void FillCmpnStatusOffsets();

  CIspHwResourceServiceQ8* service_ = nullptr;
  uint64_t user_ = 0;
  CIspEngineExeLoopQ8* loop_ = nullptr;
  CPoolSecured* connectionPool_ = nullptr;
  sConnection** connections_ = nullptr;  ///< By id: the pool's items in their first order.
  CPool* requestPool_ = nullptr;
  CFifo** queues_ = nullptr;
  uint32_t queueCount_ = 0;
  CIndexPool* groupPool_ = nullptr;
  std::array<uint32_t, isp_engine::kSections> virtualized_{};
  CPipe* pipes_[2] = {nullptr, nullptr};
  std::array<uint8_t, isp_engine::kSections> banks_{};
  uint32_t lastCmpnConfig_ = isp_engine::kNoCmpnConfig;
  /// The status register of each compression-DMA row, as the register actions take it.
  std::array<CISPRegAction::_sRegActionPair, kCmpnDmas> cmpnStatusOffsets_{};
};
