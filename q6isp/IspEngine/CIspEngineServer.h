// The engine's abstract pieces that other code calls by slot: the server that merges users'
// requests into the two hardware banks, its execution loop, the hardware state and the hardware
// resource service. The Q8 classes derive one each.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CObject.h"

struct _sISPEngineUserRequestCmd;
struct _sIspRequest;

class CIspEngineServer : public CFilter {
 public:
  using FirstCallback = bool (*)(void* context, uint32_t);
  using CompletionCallback = bool (*)(void* context, eQeltInterruptSource source, uint32_t,
                                      uint32_t, uint32_t);

  CIspEngineServer(const char* name, CObject* parent, int priority, uint32_t users, uint32_t b,
                   uint32_t c, uint32_t d);
  ~CIspEngineServer() override;

  // After the CIOObject slots, in order.
  virtual uint32_t CreateUserConnection(void* context, FirstCallback first,
                                        CompletionCallback completion) = 0;
  virtual void DeleteUserConnection(int id) = 0;
  virtual int SendRegisterBankUpdate(uint8_t* sections, uint32_t count, uint8_t* banks) = 0;
  virtual void SetSectionVirtualization(uint32_t section, bool on) = 0;
  virtual bool CheckSectionVirtualized(uint32_t section) = 0;

  static void lockCmpnReq();
  static void unlockCmpnReq();

  static inline RESOURCE mutexCmpnDma = 0;
  static inline CIspEngineServer* pGlobalInstance = nullptr;

 protected:
  RESOURCE lock = 0;
  uint32_t users;
  uint32_t b, c, d;
  uint32_t cb, cbd;
};

class CIspEngineExeLoop : public CFilter {
 public:
  CIspEngineExeLoop(const char* name, CObject* parent, int priority, uint32_t a, uint32_t b,
                    uint32_t c);
  ~CIspEngineExeLoop() override;

  virtual uint32_t SendHWRequest(eDataSource, _sIspRequest*, uint8_t*, uint8_t*, uint32_t, uint8_t*,
                                 uint32_t, uint32_t*, uint32_t) {
    return 0xFFFF'FFFF;
  }

 protected:
  RESOURCE lock = 0;
  uint32_t a, b, c;
  uint32_t ab, abc;
};

class CIspHWState : public CObject {
 public:
  static constexpr uint32_t kUnknown = 0x554E'4B4E;  ///< "UNKN" as four bytes.
  struct sEntry {
    uint32_t state;
    uint32_t owner;
  };

  CIspHWState(const char* name, CObject* parent, uint32_t banks, uint32_t sections);
  ~CIspHWState() override;

  int Info() const override;
  virtual void PowerOnSection(uint8_t) {}
  /// The sections powered down, or null; `count` their number.
  virtual const uint8_t* PowerOffOneDomain(uint8_t, uint32_t& count) {
    count = 0;
    return nullptr;
  }

 protected:
  uint32_t bankCount;
  uint32_t sectionCount;
  sEntry* sectionState;
  sEntry* bankState;  ///< [section * banks + bank].
  sEntry* sectionPowerState;
  RESOURCE lock = 0;
};

class CIspHwResourceService : public CFilter {
 public:
  CIspHwResourceService(const char* name, CObject* parent, int priority);
  ~CIspHwResourceService() override;

  static inline CIspHwResourceService* instance = nullptr;

 protected:
  RESOURCE lock = 0;
  uint32_t state = 0;
};
