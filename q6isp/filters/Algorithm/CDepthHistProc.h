// The time-of-flight channel's filter. While enabled it hands one empty output buffer downstream
// for every frame it receives, for the next stage to fill with the depth histogram; on request it
// gathers the projector's eye-safety compliance record from the sensor, the projector strobe and
// the power supply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/wire/tof_compliance.h"

class CBuffer;
class CImageSensor;
class CStrobeDriver;

enum eDepthHistCmd : int {
  kDepthCmdEnableSet = 6,
  kDepthCmdEnableGet = 7,
  kDepthCmdPrioritySet = 8,
  kDepthCmdComplianceGet = 9,
  kDepthCmdSetupDevice = 10,
  kDepthCmdCount = 11,
};

/// Codes 6 and 7.
struct sDepthHistCmdEnable {
  uint8_t bImmediate;
  uint8_t enable;
};
/// Code 8.
struct sDepthHistCmdPriority {
  uint8_t bImmediate;
  uint8_t pad[3];
  int32_t priority;
};
/// Codes 9 and 10 carry the channel ahead of their flag byte.
struct sDepthHistCmdCompliance {
  uint64_t channel;
  uint8_t bImmediate;  ///< 1.
  uint8_t pad[7];
  sCIspTofProjectorCompliance* record;
};
static_assert(offsetof(sDepthHistCmdCompliance, bImmediate) == 8 &&
              offsetof(sDepthHistCmdCompliance, record) == 16);
struct sDepthHistCmdDevices {
  uint64_t channel;
  uint8_t bImmediate;  ///< 1.
  uint8_t pad[7];
  CImageSensor* sensor;
  CStrobeDriver* strobe;
};
static_assert(offsetof(sDepthHistCmdDevices, sensor) == 16);

class CDepthHistProc : public CAFilterBase {
 public:
  static constexpr size_t kStackSize = 1792;
  /// Codes 0 to 10 except 5.
  static constexpr uint32_t kAcceptedCodes = 0x7DF;

  CDepthHistProc(const char* name, CObject* parent, int priority);

  int EnableSet(bool enable, bool bImmediate);
  int TofProjectorComplianceGet(unsigned long channel, sCIspTofProjectorCompliance* record);
  int SetupDeviceByChannel(unsigned int channel, CImageSensor* sensor, CStrobeDriver* strobe);

  virtual void Initialization() { enabled = 0; }
  int Info() const override;

 protected:
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  void CmdReset(std::byte* payload, size_t size);
  void CmdUpdateSuspend(std::byte* payload, size_t size);
  void CmdUpdateResume(std::byte* payload, size_t size);
  void CmdProperty(std::byte* payload, size_t size);
  void CmdEnableSet(std::byte* payload, size_t size);
  void CmdEnableGet(std::byte* payload, size_t size);
  void CmdPrioritySet(std::byte* payload, size_t size);
  void CmdComplianceGet(std::byte* payload, size_t size);
  void CmdSetupDevice(std::byte* payload, size_t size);
  static const std::array<Handler, kDepthCmdCount> kHandlers;

  void ReadSensorValues(sCIspTofProjectorCompliance& record);
  void ReadSupplyParams(unsigned long channel, sCIspTofProjectorCompliance& record);

  uint8_t enabled = 0;
  uint8_t suspended = 0;
  CImageSensor* sensor = nullptr;
  CStrobeDriver* strobe = nullptr;
};
