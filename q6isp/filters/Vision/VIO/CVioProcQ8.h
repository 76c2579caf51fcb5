// The VIO filter: per camera channel it runs the host's chains of resize and key-point operations
// on the ISP engine over each video frame's pyramid and posts one output buffer a frame, with the
// frame's metadata buffer, towards the host.
//
// The host uploads, once, an operation list (configurations) and an action list (which operation
// runs on which buffers, in order). Every frame re-applies the configurations, runs the actions
// one after another, each waiting for its done interrupt, and fills the output header and
// sections (q6isp/wire/vio.h). Operations live in two tables of 256: global ones by id, local ones
// by their position in the list; their packets lie in one PIO area of 512 blocks, block = the
// list position of the entry that made the operation (256 + position for local ones), shared by
// all channels.
//
// Invariants: the engine client, its DMA managers and the PIO area exist exactly while some
// channel is enabled (post-initialised); enabling and disabling run in the filter's task, between
// frames. Everything the host sent is checked on the filter's own copy before it places a DMA.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/filters/Vision/VIO/CVioProc.h"
#include "rtxc/rtxc.h"

class CBuffer;
class CIspEngineClientQ8;
class CIspOperationResKeyQ8;
class CISPLogicalDMAManagerQ8;

namespace q6isp::wire {
struct sCIspCmdChGeneralProcessListHeader;
struct sCIspVisionOperationEntry;
struct sCIspVisionRunEntry;
}  // namespace q6isp::wire

class CVioProcQ8 : public CVioProc {
 public:
  static constexpr size_t kStackBytes = 16 * 1024;
  static constexpr unsigned kMaxChannels = 8;
  static constexpr unsigned kOperations = 256;
  static constexpr unsigned kPioBlocks = 2 * kOperations;
  static constexpr uint32_t kDefaultFrameRate = 6;
  static constexpr uint32_t kNoThreshold = 0xFFFF'FFFF;
  static constexpr uint32_t kTraceEvent = 301;
  /// Status bits 18 to 21: a vision operation finished.
  static constexpr uint32_t kDoneBits = 0x3C'0000;

  /// The input message's argument block, as the video flow fills it.
  struct sInputArgument {
    uint32_t frameNumber;
    uint16_t values[2];
    uint8_t plane;  ///< The pyramid plane that the actions and the dump read.
    uint8_t reserved[3];
  };
  static_assert(sizeof(sInputArgument) == 12);

  CVioProcQ8(const char* name, CObject* parent, int priority, unsigned int value,
             unsigned long channels);
  ~CVioProcQ8() override;

  /// `blobSize` = size rounded up to 64. 0, or −1 for a channel of 8 or more.
  int SetBlobSize(unsigned long channel, unsigned int size);
  /// `reserveSize` = reserve + 2,048 and `dumpSize` = dump, each rounded up to 64.
  int SetReserveSize(unsigned long channel, unsigned int reserve, unsigned int dump);
  /// blob + reserve + dump + 576, kept as the size that the output header states; 0 for a channel
  /// of 8 or more.
  unsigned int GetOutputSize(unsigned long channel);
  /// Stores the channel's enable; the first channel enabled post-initialises the filter, the last
  /// one disabled de-initialises it, both in the filter's task.
  int SetEnable(unsigned long channel, unsigned int enable);
  int GetEnable(unsigned long channel) override;

  static int ISRVisProcDone(void* context, unsigned int status, eQeltInterruptSource source,
                            unsigned int value, unsigned int semaphore);

  /// Configures every key-point entry of the channel's operation list as a global operation;
  /// false when an entry names an id of 256 or more, and the frame must be dropped.
  [[nodiscard]] bool CheckAndUpdateAnGlobalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                              unsigned long channel);
  /// The local operation at list position `index`, configured once a frame; null when there is
  /// none (a position of 256 or more, or an entry that is no key-point operation).
  CIspOperationResKeyQ8* UpdateAnLocalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                         unsigned int index, unsigned long channel);

  virtual int FilterStarted();
  virtual int FilterStopped();

  bool IsPostInitialised() const { return postInitialised_; }

 protected:
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  /// A DMA manager taken from the engine client's pool, with its cell and index there.
  struct Manager {
    void* cell = nullptr;
    uint32_t index = 0;
    CISPLogicalDMAManagerQ8* manager = nullptr;
  };
  /// A list held by a channel: the filter's host-shared copy.
  struct List {
    hal::Address address{};
    q6isp::wire::sCIspCmdChGeneralProcessListHeader* header = nullptr;
    uint32_t size = 0;
  };
  struct Frame;

  void Initialization();

  // Set-up and tear-down (vio_post_init.cpp).
  int PostInit();
  int PostDeInit();
  Manager TakeManager();
  void ReturnManager(Manager& manager);
  void DestroyOperations();
  void ApplyEnable(unsigned long channel, uint32_t enable);

  // Commands (CVioProcQ8.cpp).
  int CmdSetConfig(const sVioCmdSetConfig& command);
  int CmdSetParameters(const sVioCmdSetParameters& command);

  // Operations (vio_operations.cpp).
  /// The type check, the threshold override (in `entry`, a copy, and in `stored`, the entry's
  /// bytes in the filter's copy of the list) and the create-or-reapply step of one key-point
  /// entry, whose packets go to PIO block `pioBlock`.
  CIspOperationResKeyQ8* ConfigureOperation(CIspOperationResKeyQ8*& slot,
                                            q6isp::wire::sCIspVisionOperationEntry& entry,
                                            std::byte* stored, unsigned long channel,
                                            uint32_t pioBlock);

  // Frames (vio_frame.cpp).
  bool FrameReady(unsigned long channel);
  bool WriteOutputHeader(Frame& frame, CBuffer* pyramid);
  bool RunActions(const Frame& frame);
  bool RunAction(const Frame& frame, const q6isp::wire::sCIspVisionRunEntry& action, uint32_t i);
  bool BufferInfos(const Frame& frame, const q6isp::wire::sCIspVisionRunEntry& action, uint32_t i,
                   CIspOperationQ8::_sBufferInfo* infos);
  void FrameDone(const Frame& frame, std::span<CBuffer*> buffers, bool post);

  uint32_t interruptHandle_ = 0;
  CIspEngineClientQ8* client_ = nullptr;
  hal::Address pioAddress_{};
  std::byte* pioArea_ = nullptr;
  std::byte* localPio_ = nullptr;  ///< Blocks 256 to 511.
  uint32_t pioBlockSize_ = 0;
  CIspOperationResKeyQ8* globalOps_[kOperations] = {};
  CIspOperationResKeyQ8* localOps_[kOperations] = {};
  uint8_t localConfigured_[kOperations] = {};
  Manager slots_[2];
  Manager third_;
  void* requestCell_ = nullptr;
  uint32_t requestIndex_ = 0;
  bool constructed_ = false;
  bool postInitialised_ = false;
  SEMA completion_[2] = {0, 0};
  List pOpListHdr[kMaxChannels];
  List pActionListHdr[kMaxChannels];
  uint32_t blobSize[kMaxChannels] = {};
  uint32_t reserveSize[kMaxChannels] = {};
  uint32_t dumpSize[kMaxChannels] = {};
  CBuffer* output_ = nullptr;
  uint32_t outputSize[kMaxChannels] = {};
  uint32_t enable[kMaxChannels] = {};
  uint32_t frameRate[kMaxChannels] = {};
  uint32_t thresh[kMaxChannels] = {};
};
