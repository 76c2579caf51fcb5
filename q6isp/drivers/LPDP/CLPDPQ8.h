// The LPDP receiver of the Q8 ISP: two PHY receivers powered with a count of users each, the lane
// crossbar, five link controllers, the back-end stream blocks and the side-band paths. A channel's
// connectivity record gives its lanes, AUX lane, link, stream, side-band indices and link rate.
// One instance, "LPDP"; the controller's resume resets it through `instance`.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CSideBandInDrvQ8;
class CSideBandOutDrvQ8;
struct sChannelConnectivity;

/// One entry of a list of stream selections.
struct sStreamIDSel {
  uint8_t slot;
  uint8_t streamId;
  uint8_t valid;
};

/// One {offset, value} pair relative to the receiver's base.
struct sLPDPLaneConfig {
  uint32_t offset;
  uint32_t value;
};

using eCLPDPIntSrc = uint32_t;

/// The base of the LPDP receivers: the PHY receivers' trims, and the receiver's operations in
/// the order of the interface's slots.
class CLPDP : public CDeviceDriver {
 public:
  static constexpr unsigned kReceivers = 2;
  static constexpr uint32_t kDefaultTrim = 8;

  CLPDP(const char* name, CObject* parent, hal::Window registerBase)
      : CDeviceDriver(name, parent, registerBase) {}

  virtual void sendWR(uint32_t count, const sLPDPLaneConfig* pairs) = 0;
  virtual void StreamLinkSelect(uint32_t stream, uint32_t link) = 0;
  virtual void AuxLinkSelect(uint32_t aux, uint32_t link) = 0;
  virtual void LinkLaneConfig(const int32_t* lanes, uint32_t link) = 0;
  virtual void PHYLaneConfig(const int32_t* lanes, int32_t aux, uint32_t link, uint64_t rate) = 0;
  virtual void Placeholder6() {}
  virtual void LinkControllerReset(uint32_t link) = 0;
  virtual void LinkStreamEnable(uint32_t link, uint32_t stream) = 0;
  virtual void LinkPortDefaultsSet(uint32_t link) = 0;
  virtual void BEProgramming(uint32_t stream) = 0;
  virtual void MainLinkProgramming(uint32_t stream) = 0;
  virtual void AlpmConfig(uint32_t link, bool enable) = 0;
  virtual void DPRX_PHY_ErrorCounterEnable(uint32_t lane) = 0;
  virtual void DPRX_PHY_ErrorCounterReset(uint32_t lane) = 0;
  virtual uint32_t DPRX_PHY_ErrorCounterRead(uint32_t lane) = 0;
  virtual void DPRX_PHY_PMU_REG1() {}
  virtual void DPRX_PHY_Tunables(const int32_t* lanes) = 0;
  virtual void lpdprx_lane_eq_common_settings(uint32_t lane) = 0;
  virtual void lpdprx_lane_eq_vm1_cva_dfe(uint32_t lane) = 0;
  virtual void lpdprx_lane_eq_vm2_pca_dfe(uint32_t lane) = 0;
  virtual void lpdprx_lane_eq_vm3_dfe(uint32_t lane) = 0;
  virtual void lpdprx_lane_eq_vm7_cha_dfe(uint32_t lane) = 0;
  virtual void lpdprx_lane_eq_vm5_pca_dfe_cva(uint32_t lane) = 0;
  virtual void ReadAdaptationEqualizationCoefficients(const int32_t* lanes) = 0;
  virtual uint32_t Init() { return 0; }
  virtual void InterruptEnable(eCLPDPIntSrc bits) = 0;
  virtual void InterruptDisable(eCLPDPIntSrc bits) = 0;
  virtual void FullLinkTrainingStatus() {}
  virtual void EqualizationWorkaround() {}
  virtual void GetAdaptiveEqualizationCoefficients(uint32_t* c0, uint32_t* c1, uint32_t* c2,
                                                   uint32_t* c3, uint32_t* c4,
                                                   uint32_t* c5) const = 0;
  virtual int PowerOnOff(bool on, int channel, uint16_t id) = 0;
  virtual void InstallCallback() {}
  virtual int LinkTraining(int channel, uint16_t id, int) = 0;
  /// One value serves both receivers, two are RX0's and RX1's; each must be 1-15. 0 when every
  /// given value was taken, else 1. The trims take effect at each receiver's next power-up.
  virtual uint32_t ReceiverTuningSet(const uint32_t* values, uint32_t count);
  virtual uint32_t SidebandDMAConfig(int channel, int, uint32_t type, uint32_t bytes,
                                     uint64_t address, uint32_t qChainBit, uint32_t bandwidthA,
                                     uint32_t bandwidthB) = 0;
  virtual void SidebandDMAEnable(int channel, uint32_t type, bool enable) = 0;
  virtual void SidebandDataGo(int channel, int) = 0;
  virtual void SidebandDataConfigure(int channel, int, uint32_t type, uint16_t streamId,
                                     bool enable) = 0;
  virtual void SidebandDataConfigure(int channel, bool enable, uint32_t type,
                                     const sStreamIDSel* list, int count) = 0;
  virtual uint32_t ErrorCheck(int channel) = 0;
  virtual void PHYExternalFilterEnable(uint32_t filter) = 0;
  virtual void PHYCheckEqualizationBypass(int channel) = 0;
  virtual void PHYAdaptiveEqualization(uint16_t mode, uint32_t gainA, uint32_t gainB, uint32_t tap1,
                                       uint32_t tap2, uint32_t tap3, uint16_t vmMode, uint16_t) = 0;
  virtual void ResolSet(uint32_t newWidth, uint32_t newHeight) = 0;
  virtual void Placeholder49() {}

 protected:
  std::array<uint32_t, kReceivers> iTrim{kDefaultTrim, kDefaultTrim};

 private:
  bool TakeTrim(unsigned receiver, uint32_t value);
};

class CLPDPQ8 final : public CLPDP {
 public:
  static constexpr unsigned kLanes = 12;
  static constexpr unsigned kLinks = 5;
  static constexpr unsigned kSideBands = 5;
  static constexpr unsigned kStreams = 5;
  /// LinkTraining's and PowerOnOff's answer for a channel without a connectivity record.
  static constexpr int kNoConnectivity = 1;
  /// PowerOnOff's answer when a receiver's reset status does not come.
  static constexpr int kPowerUpTimeout = 2;

  /// Creates the ten side-band drivers, then resets.
  CLPDPQ8(const char* name, CObject* parent, hal::Window registerBase);

  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }

  void sendWR(uint32_t count, const sLPDPLaneConfig* pairs) override;
  void StreamLinkSelect(uint32_t stream, uint32_t link) override;
  void AuxLinkSelect(uint32_t aux, uint32_t link) override;
  void LinkLaneConfig(const int32_t* lanes, uint32_t link) override;
  void PHYLaneConfig(const int32_t* lanes, int32_t aux, uint32_t link, uint64_t rate) override;
  void LinkControllerReset(uint32_t link) override;
  void LinkStreamEnable(uint32_t link, uint32_t stream) override;
  void LinkPortDefaultsSet(uint32_t link) override;
  void BEProgramming(uint32_t stream) override;
  void MainLinkProgramming(uint32_t stream) override;
  void AlpmConfig(uint32_t link, bool enable) override;
  void DPRX_PHY_ErrorCounterEnable(uint32_t lane) override;
  void DPRX_PHY_ErrorCounterReset(uint32_t lane) override;
  uint32_t DPRX_PHY_ErrorCounterRead(uint32_t lane) override;
  void DPRX_PHY_Tunables(const int32_t* lanes) override;
  void lpdprx_lane_eq_common_settings(uint32_t lane) override;
  void lpdprx_lane_eq_vm1_cva_dfe(uint32_t lane) override;
  void lpdprx_lane_eq_vm2_pca_dfe(uint32_t lane) override;
  void lpdprx_lane_eq_vm3_dfe(uint32_t lane) override;
  void lpdprx_lane_eq_vm7_cha_dfe(uint32_t lane) override;
  void lpdprx_lane_eq_vm5_pca_dfe_cva(uint32_t lane) override;
  void ReadAdaptationEqualizationCoefficients(const int32_t* lanes) override;
  void InterruptEnable(eCLPDPIntSrc bits) override;
  void InterruptDisable(eCLPDPIntSrc bits) override;
  void GetAdaptiveEqualizationCoefficients(uint32_t* c0, uint32_t* c1, uint32_t* c2, uint32_t* c3,
                                           uint32_t* c4, uint32_t* c5) const override;
  /// 0, kNoConnectivity or kPowerUpTimeout.
  int PowerOnOff(bool on, int channel, uint16_t) override;
  /// PowerOnOff's result; the link is programmed only after a power-up.
  int LinkTraining(int channel, uint16_t, int) override;
  uint32_t SidebandDMAConfig(int channel, int, uint32_t type, uint32_t bytes, uint64_t address,
                             uint32_t qChainBit, uint32_t bandwidthA, uint32_t bandwidthB) override;
  void SidebandDMAEnable(int channel, uint32_t type, bool enable) override;
  void SidebandDataGo(int channel, int) override;
  void SidebandDataConfigure(int channel, int, uint32_t type, uint16_t streamId,
                             bool enable) override;
  void SidebandDataConfigure(int channel, bool enable, uint32_t type, const sStreamIDSel* list,
                             int count) override;
  /// The sum of the error counters of the channel's lanes.
  uint32_t ErrorCheck(int channel) override;
  void PHYExternalFilterEnable(uint32_t filter) override { externalFilter = filter; }
  /// Whether the equalisation coefficients are read back when the receiver powers off.
  void ReadCoefficientsAtOffSet(bool on) { readCoefficientsAtOff = on ? 1 : 0; }
  void PHYCheckEqualizationBypass(int channel) override;
  void PHYAdaptiveEqualization(uint16_t mode, uint32_t gainA, uint32_t gainB, uint32_t tap1,
                               uint32_t tap2, uint32_t tap3, uint16_t vmMode, uint16_t) override;
  void ResolSet(uint32_t newWidth, uint32_t newHeight) override;

  static inline CLPDPQ8* instance = nullptr;

 private:
  struct Needs;
  /// The channel's connectivity record; its absence is logged.
  const sChannelConnectivity* RecordOf(int channel);
  void Write(uint64_t address, uint32_t value);
  uint32_t Read(uint64_t address);
  void Modify(uint64_t address, uint32_t clear, uint32_t set);
  void WriteLane(uint32_t lane, uint32_t offset, uint32_t value);
  uint32_t ReadLane(uint32_t lane, uint32_t offset);
  void ModifyLane(uint32_t lane, uint32_t offset, uint32_t clear, uint32_t set);
  void WriteLink(uint32_t link, uint32_t offset, uint32_t value);
  void WriteStream(uint32_t stream, uint32_t offset, uint32_t value);
  /// Polls `bit` of `address` up to 1000 times, one tick apart.
  bool Poll(uint64_t address, uint32_t bit);
  Needs NeedsOf(const sChannelConnectivity& record) const;
  bool PowerUpReceiver(unsigned receiver, uint32_t& lastPower);
  void LaneEqualization(uint32_t lane);
  void LaneEqualizationGains(uint32_t lane, uint32_t keep, uint32_t set);
  void VmFinish(uint32_t lane, uint32_t mode);
  uint32_t DividerFor(uint64_t rate, bool& inRange) const;

  uint32_t eqMode = 1;
  uint32_t eqGainA = 10;
  uint32_t eqGainB = 12;
  std::array<uint32_t, 3> dfeTap{};
  uint32_t dfeVmMode = 7;
  uint8_t readCoefficientsAtOff = 0;
  uint8_t tunablesFromConnectivity = 1;
  uint32_t externalFilter = 0;
  uint32_t height = 1080;
  uint32_t width = 1920;
  uint8_t laneHoldOnRead = 1;
  uint64_t rateOverride = 0;
  std::array<uint32_t, kReceivers> users{};
  std::array<std::array<uint32_t, kLanes>, 6> coefficients{};
  std::array<CSideBandInDrvQ8*, kSideBands> sideBandIn{};
  std::array<CSideBandOutDrvQ8*, kSideBands> sideBandOut{};
};
