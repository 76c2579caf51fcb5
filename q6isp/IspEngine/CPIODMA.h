// The ISP's programmed-I/O DMA engine: it executes lists of register-write packets, reads
// registers back into memory and copies memory, and raises a completion interrupt for the
// commands that ask for one. The system has two, "myPIODMA" (line 20) and "myPIODMA2" (line 21).
//
// Invariants: the notification ring holds one entry per notifying command, in submission order,
// and the handler takes one entry per counted completion; a submission that leaves the engine
// with two free slots is marked, and the next submission waits for it, so the hardware queue
// never overflows.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/wire/pio_dma.h"
#include "q6isp/bases/CDeviceDriver.h"
#include "rtxc/rtxc.h"

/// The register window that a packet addresses.
enum pioDmaBase_e : uint32_t {
  kPioBank = 0,  ///< Banks 0 and 1 by offset.
  kPioThirdWindow = 1,
};

/// One write-packet header.
union PIODMA_PacketHeader_u {
  uint32_t word;
};
static_assert(sizeof(PIODMA_PacketHeader_u) == 4);

/// A generic memory/register packet.
union PIODMA_Generic_PacketHeader_u {
  uint32_t words[4];
};
static_assert(sizeof(PIODMA_Generic_PacketHeader_u) == 16);

namespace pio_dma {
inline constexpr uint64_t kBase0 = q6isp::wire::pio_dma::kBase[0];
inline constexpr uint64_t kBase1 = q6isp::wire::pio_dma::kBase[1];
inline constexpr unsigned kLine0 = q6isp::wire::pio_dma::kLine[0];
inline constexpr unsigned kLine1 = q6isp::wire::pio_dma::kLine[1];
inline constexpr uint32_t kInterruptStatus = 0x04, kInterruptEnable = 0x08, kStatus = 0x0C;
inline constexpr uint32_t kWindowBase0 = 0x24;  ///< Four words, then four zero words at 0x34.
inline constexpr uint32_t kReservedWords = 0x34;
inline constexpr uint32_t kDestinationLow = 0x44, kDestinationHigh = 0x48;
inline constexpr uint32_t kListLow = 0x4C, kListHigh = 0x50, kCommand = 0x54;
inline constexpr uint32_t kEnableAll = 63;
inline constexpr uint32_t kWindowBases[4] = {0x22B8'0000, 0x22B9'0000, 0x22BA'0000, 0x22B4'0000};
inline constexpr unsigned kMaxPacketWords = 4096;
/// A write packet's header holds offset bits 2-17: it reaches the first 256 KiB of its window.
inline constexpr uint32_t kWritePacketReach = 0x4'0000;
inline constexpr unsigned kRingSize = 128;
inline constexpr uint32_t kBusy = 0xFFFF'FFFF;
enum Operation : uint32_t { kExecute = 0, kReadBack = 1, kCopy = 2 };
}  // namespace pio_dma

class CPIODMA : public CDeviceDriver {
 public:
  using Callback = int (*)(void* context);
  enum _eSrcTableElementSize : uint32_t { kElement1 = 1, kElement2 = 2, kElement4 = 4 };

  CPIODMA(const char* name, CObject* parent, hal::Window registerBase);
  ~CPIODMA() override;

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  /// Registers the handler (again, when `reinit`), enables the interrupts and sets the windows.
  virtual int Init(bool reinit);  // 19

  /// Each returns 0 when submitted, pio_dma::kBusy when no command slot is free.
  [[nodiscard]] uint32_t UpdatePIO(uint64_t list, uint32_t words, void* context, Callback callback,
                                   bool writeBack);
  [[nodiscard]] uint32_t ReadbackPIO(uint64_t list, uint32_t words, uint64_t destination,
                                     uint32_t destinationWords, void* context, Callback callback,
                                     bool writeBackList, bool invalidateDestination);
  [[nodiscard]] uint32_t Memcpy(uint64_t source, uint64_t destination, uint32_t words,
                                void* context, Callback callback, bool writeBackSource,
                                bool invalidateDestination, bool wait);

  static void GeneratebackPIO(uint32_t count, uint32_t offset, bool increment, bool flag2,
                              PIODMA_PacketHeader_u& header, pioDmaBase_e base);
  static void PacketPIOUpdateBank(uint32_t bank, PIODMA_PacketHeader_u& header);
  static void GeneratebackGenericPIO(PIODMA_Generic_PacketHeader_u* packet, bool first,
                                     bool increment, bool srcIsRegister, bool dstIsRegister,
                                     uint64_t src, uint64_t dst, uint32_t bytes, pioDmaBase_e base);
  /// Whether write packets reach `words` registers from in-window byte `offset` (`increment`) or
  /// one register written `words` times.
  static constexpr bool WritePacketReaches(uint32_t offset, uint32_t words, bool increment) {
    const uint64_t end = uint64_t{offset} + (increment ? uint64_t{words} * 4 : 4);
    return end <= pio_dma::kWritePacketReach;
  }
  /// Packets writing `words` words from `data` to the register at its low 32-bit address;
  /// answers the words written into `out`. Registers that no write packet reaches (beyond the
  /// first 256 KiB of bank 0 or bank 1) get nothing: 0.
  static uint32_t GenPIOOneWrite(uint32_t* out, uint32_t limit, const void* data, uint32_t words,
                                 uint64_t registerAddress);
  /// Bytes of the largest packet list that loads register table `table`.
  static uint32_t GenPIOTableWriteMaximumSize(uint32_t table);
  /// This generation writes no packet for one component of a table.
  static uint32_t GenPIOOneCompOfTableWrite(uint32_t*, uint32_t, const void*, uint32_t,
                                            _eSrcTableElementSize, uint32_t, uint32_t, uint32_t,
                                            uint32_t&) {
    return 0;
  }

  static int isrHandler(void* context, int line);

  static inline CPIODMA* pInstance = nullptr;
  static inline CPIODMA* pInstance2 = nullptr;

 private:
  struct Notification {
    Callback callback;
    void* context;
    bool wait;
  };
  struct Submission;
  uint32_t Submit(const Submission& submission);
  void Complete();

  bool second_;
  int interruptHandle_ = 0;
  Notification ring_[pio_dma::kRingSize] = {};
  uint32_t readIndex_ = 0;
  uint32_t writeIndex_ = 0;
  uint32_t lastCount_ = 0;
  uint32_t lastStatus_ = 0;
  bool waiterPending_ = false;
  RESOURCE lock_ = 0;
  SEMA wakeUp_ = 0;
};
