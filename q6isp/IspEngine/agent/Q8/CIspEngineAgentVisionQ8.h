// The vision engine agent: per channel it runs the host's lists of resize and key-point
// operations on the buffers that the user agent passes to it, keeping 256 global operations
// across buffer sets and 256 local ones, and passes all buffers on.
//
// Operations and their packets persist; a configuration is applied again only when the operation
// list carries it. Run-list entries alternate between the two bank DMA managers. An entry that
// names what is not there (an operation, an index, a buffer, more descriptors than seven) is
// skipped with a warning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/vision_lists.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"

class CBuffer;
class CIspEngineClientQ8;
class CIspHWRegConfigQ8;
class CIspOperationResKeyQ8;
class CISPLogicalDMAManagerQ8;

class CIspEngineAgentVisionQ8 : public CMultiFilter {
 public:
  static constexpr size_t kStackBytes = 16 * 1024;
  static constexpr unsigned kOperations = 256;
  static constexpr unsigned kArrayBuffers = 16;
  static constexpr unsigned kBuffersPerHandOn = 5;
  static constexpr uint32_t kTraceEvent = 301;
  static constexpr uint32_t kFrontEndDoneBits = 0x1C'0000, kBackEndDoneBits = 0x40;
  static constexpr size_t kFifoEntries = 512;
  static constexpr int kDebugLevel = 50;

  /// The first buffer's metadata, as the flow fills it. The user agent stamps the metadata's
  /// time field (bytes 8-15) on the way in, so the buffers follow it.
  struct sVisionBuffers {
    uint32_t word0;
    uint32_t arrayCount;
    uint64_t time;
    CBuffer* list;
    CBuffer* runList;
    CBuffer* third;
    CBuffer* array[kArrayBuffers];
  };

  CIspEngineAgentVisionQ8(const char* name, CObject* parent, int priority, int poolCount,
                          size_t channels);
  ~CIspEngineAgentVisionQ8() override;

  void Initialization();
  static int ISRVisProcDoneFe(void* context, unsigned int status, eQeltInterruptSource source,
                              unsigned int a, unsigned int semaphore);
  static int ISRVisProcDoneBe(void* context, unsigned int status, eQeltInterruptSource source,
                              unsigned int a, unsigned int semaphore);
  void CheckAndUpdateAnGlobalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                unsigned int size);
  CIspOperationResKeyQ8* UpdateAnLocalOp(q6isp::wire::sCIspCmdChGeneralProcessListHeader* list,
                                         unsigned int index, unsigned int size);
  /// Prints "GPVis: dual bank %s\n".
  void SetDualBank(bool on);
  virtual int FilterStarted();
  virtual int FilterStopped();

  CIspOperationResKeyQ8* GlobalOperationGet(unsigned index) const {
    return index < kOperations ? global_[index] : nullptr;
  }

 protected:
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  struct Bank {
    void* cell = nullptr;
    uint32_t index = 0;
    CISPLogicalDMAManagerQ8* manager = nullptr;
  };

  Bank TakeManager();
  void ReturnManager(Bank& bank);
  bool AllocatePio();
  /// A copy of list entry `position`, when it lies inside the list's `size` bytes.
  bool EntryOf(const q6isp::wire::sCIspCmdChGeneralProcessListHeader* list, uint32_t size,
               uint32_t position, q6isp::wire::sCIspVisionOperationEntry& entry) const;
  /// The operation at `slot` configured by `entry`, made when there is none; null when the slot
  /// holds another kind.
  CIspOperationResKeyQ8* Apply(CIspOperationResKeyQ8*& slot,
                               const q6isp::wire::sCIspVisionOperationEntry& entry, std::byte* pio,
                               bool print);
  void RunList(const sVisionBuffers& buffers);
  /// False when the entry is skipped.
  bool RunEntry(const sVisionBuffers& buffers, const q6isp::wire::sCIspVisionRunEntry& entry,
                uint32_t j);
  void HandOn(size_t channel, const sVisionBuffers& buffers);

  CIspEngineClientQ8* client_ = nullptr;
  uint32_t frontEndHandle_ = 0;
  uint32_t backEndHandle_ = 0;
  uint32_t pioSize_ = 0;
  hal::Address pioBlock_{};
  std::byte* globalPio_ = nullptr;
  std::byte* localPio_ = nullptr;
  CIspOperationResKeyQ8* global_[kOperations] = {};
  CIspOperationResKeyQ8* local_[kOperations] = {};
  uint8_t localUpdated_[kOperations] = {};
  uint8_t globalUpdated_[kOperations] = {};
  Bank banks_[2];
  Bank third_;
  hal::Address sparePio_{};
  uint8_t dualBank_ = 0;
  void* requestCell_ = nullptr;
  uint32_t requestIndex_ = 0;
  CIspHWRegConfigQ8* request_ = nullptr;
  CFifo fifos_[2] = {CFifo(kFifoEntries), CFifo(kFifoEntries)};
  SEMA bankSemaphores_[2] = {0, 0};
  /// The result record of each bank's run in flight.
  q6isp::wire::sCIspBuffer extras_[2] = {};
  uint32_t setsReceived_ = 0;
  uint64_t firstTime_ = 0;
  uint64_t lastTime_ = 0;
  uint64_t preparationTime_ = 0;
  uint64_t runTime_ = 0;
  uint64_t handOnTime_ = 0;
  uint32_t messageSequence_ = 0;
  /// The list buffer's metadata of the set in hand.
  q6isp::wire::sCIspCmdChGeneralProcessListHeader* list_ = nullptr;
  uint32_t listSize_ = 0;
};
