// The multi-camera frame history, the form that the graph creates as "Chronel". Channels form up
// to three sync groups with a master each; live frames of a group are held until their partners
// with the same sync tag have arrived and then go on together, master first (pairing in
// chronel_pairing.cpp, its sending in chronel_pair_send.cpp); a still capture on the master takes
// the matching frames of every camera of the group through the multi-capture state machine
// (chronel_multi_capture.cpp). Its own commands and life are in CChronelQ5.cpp.
//
// Invariants: at most one unpaired frame a channel is held; the pairing entries come from their
// own pool of channels × sync depth entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/metadata/history_fields.h"
#include "q6isp/filters/Chronel/CChronel.h"

/// A channel's synchronisation record.
struct sChronelSyncRecord {
  CMsgQueue* pairingQueue = nullptr;
  uint8_t syncStarted = 0;
  q6isp::sSlaveAwbState slaveAwb{};
  uint8_t awbSyncActive = 1;
  uint32_t awbSyncFrame = 0;
};

/// A sync group: its channels, the started ones, its master.
struct sChronelSyncGroup {
  uint32_t channelMask = 0;
  uint32_t activeMask = 0;
  uint8_t master = 255;  ///< 255: none.
  uint8_t activeCount = 0;
  uint8_t masterChanged = 0;
};

class CChronelQ5 : public CChronel {
 public:
  static constexpr size_t kGroups = 3;
  static constexpr uint8_t kNone = 255;
  static constexpr size_t kUnpairedLimit = 1;

  /// (name, parent, priority, maximum depth, sync depth): 16 and 16 in the system.
  CChronelQ5(const char* name, CObject* parent, int priority, unsigned maxDepth,
             unsigned syncDepth);
  ~CChronelQ5() override;

  /// Prints the synchronisation state.
  virtual void CurrZRSyncInfo() {}
  int Info() const override;

  // ---- cc-xh: read-only views for tests.
  const sChronelSyncGroup& GroupGet(size_t group) const { return syncGroups[group]; }
  uint8_t GroupOfChannel(size_t ch) const { return groupOfChannel[ch]; }
  size_t PairingCountGet(size_t ch) const;

 protected:
  /// A stand-in for a test image (see CChronel).
  CChronelQ5(const char* name, CObject* parent, int priority, const Layout& layout)
      : CChronel(name, parent, priority, layout) {}

  // ---- cc-xh: life and commands (CChronelQ5.cpp)
  void ChannelStarted(size_t ch) override;
  void ChannelStopped(size_t ch) override;
  void ParamReset(size_t ch) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int CmdSnapShot(ChChronelDescr& d, sChronelSnapShot& request) override;
  void CmdFlushMasterSlaveSyncFrames(ChChronelDescr& d);
  void CmdMSControlEnable(uint32_t mask);
  void CmdSuspendQueueMulti(ChChronelDescr& d, uint16_t suspend);
  void CmdMultiCamSessions(const sChronelCmdMultiCamSessions& command);
  /// The channel leaves the synchronisation; its pending frame is released.
  void LeaveSync(size_t ch);
  void FlushPairing(size_t ch);
  void ReleasePending(size_t ch);

  // ---- cc-xh: multi-camera capture (chronel_multi_capture.cpp)
  int MultiCameraRequest(ChChronelDescr& d, sChronelSnapShot& request);
  bool StillMaskValid(size_t ch, uint32_t mask);
  void FramesProcess(ChChronelDescr& d, int selected, int hold, int count, eAEBracketingMode mode,
                     eCIspCaptureFrameType type) override;
  int FSMCheckQueue();
  int FSMOutputMultiCap();
  sFrameDescriptor* GetSlaveFrame(size_t ch, uint32_t tag);
  /// The channels of the master's group but the master, in order.
  uint32_t PartnersOf(size_t master) const;

  // ---- cc-xh: pairing (chronel_pairing.cpp, chronel_pair_send.cpp)
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void MasterSlaveProcess(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  struct Group;
  void CompleteGroup(Group& group);
  void GroupRoles(Group& group);
  void GroupHostMetaData(Group& group);
  /// Stores the group's frames; false when nothing of it can go on.
  bool GroupStore(Group& group);
  void GroupSlaveAwb(Group& group);
  void GroupLiveFlags(Group& group);
  void GroupHistoryWords(Group& group);
  void GroupCaptureMembers(Group& group);
  void DropMember(Group& group, size_t ch);
  void SendInOrder(Group& group, bool capture, bool masterFirst, eCIspCaptureFrameType type,
                   uint8_t keep);
  void SendOneFrInSyncGroup(Group& group, size_t ch, eCIspCaptureFrameType type);
  void SlaveAWBProcess(size_t ch, q6isp::sMetaData& record);
  void AssignPairedChannelsForPDE(Group& group);

  std::array<sChronelSyncRecord, kChannels> syncRecords{};
  CPool* pairingPool = nullptr;
  unsigned syncDepth = 0;
  uint8_t msControl = 0;
  uint8_t captureMaster = kNone;
  uint32_t groupCount = 0;
  uint8_t startedCount = 0;
  std::array<uint8_t, kChannels> groupOfChannel{kNone, kNone, kNone, kNone, kNone, kNone};
  std::array<sChronelSyncGroup, kGroups> syncGroups{};
  std::array<sFrameDescriptor*, kChannels> pendingFrames{};
  sFrameDescriptor* captureFrame = nullptr;
  int32_t captureIndex = 0;
  eCIspCaptureFrameType captureType = kCaptureMain;
  fsm::Machine* multiCapFsm = nullptr;
  /// A multi-camera request is taking frames: FramesProcess takes them for the group.
  bool multiCapture = false;

 private:
  friend struct ChronelQ5Fsm;
};
