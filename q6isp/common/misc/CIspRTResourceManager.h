// The ISP's runtime resource manager: which statistics unit, front-end processor (FEP), AFE-
// processing bank and driver handles serve each channel, fixed or shared out by a multi-camera
// session, and whether a statistics unit runs inline (mode 0) or from memory through algorithm
// control (mode 1). The base answers every query with 0; the generation's subclass decides. One
// object, made by the channel controller; `instance` is null before and after, and callers test
// it first.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CAFEProcDrvQ8;
class CFEStatsDrvQ8;
namespace q6isp::wire {
struct sCIspCmdMultiCamSessionCreate;
}

class CIspRTResourceManager : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;

  CIspRTResourceManager(const char* name, CObject* parent);
  ~CIspRTResourceManager() override;

  /// Also the SIF queue warning's level.
  int DbgLevelSet(int level) override;
  virtual int PropertyWrite(uint32_t channel, uint32_t id, uint32_t value);
  virtual int PropertyRead(uint32_t channel, uint32_t id, uint32_t* value);
  /// `rates`: six data rates in bit/s, by channel. 0, or -1 when the record's count does not
  /// match its mask.
  virtual int CreateSession(const q6isp::wire::sCIspCmdMultiCamSessionCreate* session,
                            const uint64_t* rates);
  /// The record is not read (null for every session).
  virtual int DestroySession(const void* session);
  /// The FEP of a channel (0-5).
  virtual uint32_t GetFEPIndex(uint32_t channel);
  /// The statistics unit (0 or 1) of a channel (0-5).
  virtual uint32_t GetStatsIndex(uint32_t channel);
  virtual uint32_t GetAFEProcIndex(uint32_t channel);
  virtual uint32_t GenerateStatsModeForConfigIndex(uint32_t channel, uint32_t config);
  virtual uint32_t GetStatsMode(uint32_t unit);
  virtual uint32_t GetSIFIndex(uint32_t channel);
  /// The statistics driver of the channel's unit and pipe.
  virtual CFEStatsDrvQ8* GetStatsDrvHandle(uint32_t channel);
  /// The two pipes of the channel's AFE-processing bank, the channel's own first; the bank.
  virtual uint32_t GetAFEProcDrvHandle(uint32_t channel, CAFEProcDrvQ8** drivers);

  /// True without a session (or with the fixed rules forced): each channel has its fixed units.
  bool StaticAssignGet() const { return staticAssign != 0; }

  static inline CIspRTResourceManager* instance = nullptr;

 protected:
  /// Property 0x6600: keep the fixed assignment during sessions.
  bool forceStatic = false;
  /// 1: no session, fixed assignment.
  uint8_t staticAssign = 1;
  /// Property 0x6601; the level that the SIF queue warning is compared with.
  int32_t sifDebugLevel = 0;
};
