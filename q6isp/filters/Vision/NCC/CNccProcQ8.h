// The NCC filter: for every video-HDR frame it estimates the affine transform between the frame's
// two vision images. Key points of the second image come from the ISP's key-point operation;
// a 16 × 16 patch around each is matched by the ISP's normalised cross-correlation inside a
// 36 × 36 window of the first image; RANSAC fits the transform to the pairs, scaled to the full
// frame; the transform goes into the frame metadata, which moves on to algorithm control, and the
// raw key points into the host's metadata when the frame has a key-point section.
//
// Everything is allocated once at construction and re-configured every frame; the operations run
// one after the other in the filter's task. Sizes and offsets that reach a DMA or a host buffer
// are checked first: images narrower or lower than 40 pixels have no key points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/IspEngine/Q8/CIspOperationNccQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/filters/Vision/RANSAC/CRANSAC.h"
#include "q6isp/wire/general_process.h"
#include "vrn/core/CFilter.h"

class CBuffer;
class CDebugUtility;
class CProfileUtility;

class CNccProc : public CMultiFilter {
 public:
  CNccProc(const char* name, CObject* parent, int priority, unsigned int value, size_t channels,
           size_t inputPins, size_t outputPins, size_t poolPins);

 protected:
  uint32_t ValueGet() const { return value_; }

 private:
  /// Kept for the graph; nothing reads it.
  uint32_t value_;
};

class CNccProcQ8 : public CNccProc {
 public:
  static constexpr size_t kStackBytes = 16 * 1024;
  static constexpr unsigned kMaxPoints = 475;
  static constexpr unsigned kMaxListPoints = 2048;
  static constexpr size_t kKeyPointBytes = 8192;
  static constexpr size_t kResultBlockBytes = 64;
  static constexpr uint32_t kSharedTag = 0x4D49'5343;  // "MISC"
  static constexpr uint32_t kBitPerfectProperty = 0x6501;

  /// The frame counters and the bit-perfect flag (which nothing reads).
  struct ControlBlock {
    uint64_t framesReceived;
    uint64_t framesCompleted;
    bool bitPerfectTest;
  };

  /// One NCC result: the match position, x in bits 16-31 and y in 0-15, in half pixels of the
  /// template's place in the window (20: no displacement).
  struct sNccResult {
    uint32_t match;
    uint32_t unused;
  };
  static_assert(sizeof(sNccResult) == 8);

  /// The operations, their records and the arrays of one frame, all made at construction.
  class Resource {
   public:
    int Initialize(CObject* owner, int debugLevel);
    void Release();
    bool IsInitialised() const { return initialised; }

    CProfileUtility* profile = nullptr;
    CDebugUtility* debug = nullptr;
    hal::Address keyPio{};
    CIspOperationResKeyQ8::Config keyConfig{};
    CIspOperationRuntimeResourceQ8 keyRuntime;
    CIspOperationResKeyQ8* keyOp = nullptr;
    hal::Address nccPio{};
    CIspOperationNccQ8::Config nccConfig{};
    CIspOperationRuntimeResourceQ8 nccRuntime;
    CIspOperationNccQ8* nccOp = nullptr;
    CRANSAC* ransac = nullptr;
    uint32_t numPoints = 0;
    hal::Address keyPointWords{};                     ///< 8,192 bytes: x | y << 11 a word.
    hal::Address nccResults{};                        ///< 475 sNccResult.
    hal::Address keyX{}, keyY{}, matchX{}, matchY{};  ///< 475 int32 each.
    hal::Address resultBlock{};  ///< 64 bytes: the key-point run's count in word 0.
    uint64_t channel = 0;
    bool initialised = false;
  };

  CNccProcQ8(const char* name, CObject* parent, int priority, unsigned int value,
             unsigned long channels);
  ~CNccProcQ8() override;

  const ControlBlock* ControlBlockGet() const { return pCb; }
  const Resource* ResourceGet() const { return pRes; }

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;

 private:
  struct Frame;

  // Frame steps (ncc_frame.cpp).
  bool InputsValid(std::span<CBuffer*> buffers);
  bool ReadFrame(Frame& frame, std::span<CBuffer*> buffers);
  uint32_t DetectKeyPoints(Frame& frame);
  bool MatchKeyPoints(const Frame& frame);
  void EstimateTransform(Frame& frame);
  void WriteHostKeyPoints(const Frame& frame, CBuffer* host);

  ControlBlock* pCb = nullptr;
  Resource* pRes = nullptr;
  bool initialised_ = false;
};
