// The local tone-mapping driver's base: the property interface through which the filter hands on
// the host's settings, the filter strength of the temporal filters, the update states (started,
// suspended, N-shot) and the last face-detection result. It forwards its parameter operations to
// an attached core driver; this system attaches none. CLTMDrvLTM52 does the frame processing.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/LTM/ltm_records.h"
#include "q6isp/drivers/Algorithm/LTM/ltm_settings.h"
#include "vrn/core/CObject.h"

struct sCLRProcHITHStat;

namespace q6isp {

struct sMetaData;

/// Properties of the driver: ids 512 to 525.
namespace ltm_driver_property {
inline constexpr uint32_t kFreezeStrength = 512;
inline constexpr uint32_t kStrength = 513;
inline constexpr uint32_t kFilterOwned = 514;  ///< The owning filter handles it.
inline constexpr uint32_t kMotionCompensation = 515;
inline constexpr uint32_t kStored516 = 516;
inline constexpr uint32_t kStored517 = 517;
inline constexpr uint32_t kStored518 = 518;
inline constexpr uint32_t kGenRGBToneCurve = 519;
inline constexpr uint32_t kHlgEnable = 520;
inline constexpr uint32_t kUpdateStart = 521;
inline constexpr uint32_t kUpdateStop = 522;
inline constexpr uint32_t kUpdateSuspend = 523;
inline constexpr uint32_t kUpdateResume = 524;
inline constexpr uint32_t kNShotUpdate = 525;
}  // namespace ltm_driver_property

class CLTMDrv : public CObject {
 public:
  static constexpr uint16_t kMaxStrength = 256;
  static constexpr uint16_t kBaseStrength = 192;

  CLTMDrv(const char* name, CObject* parent);
  ~CLTMDrv() override = default;

  int Info() const override;
  virtual int32_t InitParamsSet(uint16_t width, uint16_t height, eLTMMode mode);
  virtual int32_t ResetParams(uint16_t width, uint16_t height);
  virtual void DeInit();
  virtual int32_t Reset();
  /// The older statistics path's entry: nothing here computes it.
  virtual int32_t ProcessSections(const sMetaData* meta, const void* region0, const void* region1,
                                  uint32_t format, const void* auxiliary, const void* section,
                                  sLTMMetaDataBuffer* output);
  virtual int32_t Process(const sCLRProcHITHStat* statistics, const sMetaData* meta,
                          sLTMMetaDataBuffer* output);

  void SetMode(eLTMMode mode);
  int32_t Configure(const sLTMConfigureParams* params);
  void SetIIRStrength(uint32_t strength);
  uint16_t GetIIRStrength() const { return iirStrength; }
  void PropertyWrite(uint32_t id, uint32_t value);
  void PropertyRead(uint32_t id, uint32_t* value) const;
  void SetFaceData(const sCIspFDProcDescr* descriptor, const sCIspFDProcFaceDescr* faces);
  const fdLTMMetaData& faceDataGet() const { return faceData; }

  // Written directly by the owning filter.
  bool genRGBToneCurve = false;
  uint32_t rgbToneCurveState = 0;

 protected:
  friend struct LtmPropertyAccess;
  void ResetMembers();

  /// No core driver is attached in this system; the forwarding operations see null.
  CLTMDrv* coreDriver = nullptr;
  uint16_t iirStrength = kBaseStrength;
  uint16_t savedIirStrength = kBaseStrength;
  bool motionCompensation = false;
  uint16_t stored517 = 0;
  uint32_t stored516 = 0;
  uint32_t stored518 = 9;
  bool hlgEnable = false;
  bool updateStarted = true;
  bool updateSuspended = false;
  bool holdPending = false;
  uint32_t nShotCount = 0;
  fdLTMMetaData faceData{};
};

}  // namespace q6isp
