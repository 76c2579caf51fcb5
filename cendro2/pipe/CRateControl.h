// A client's rate control as a task object of the encoder. The codec controllers call its public
// operations (those of RateController) from their own task; its own task serves only the four
// commands below, which run the same routines without the lines that name the calling task.
//
// The object lives as long as the codec controller that created it; its destructor ends the task
// before the state goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cendro2/pipe/CCENDROFilterBase.h"
#include "cendro2/ratecontrol/RateController.h"

namespace cendro {

/// The posted form of a stream's rate-control parameters: 144 bytes, fields in this order.
struct sCRCInitRecord {
  uint32_t codec;  ///< 1 HEVC, any other value H.264.
  uint32_t width;
  uint32_t height;
  uint8_t rcMode;  ///< RateMode; above 3 the contexts stay uninitialised.
  uint8_t reserved0[3];
  uint32_t bitrate;
  uint32_t frameRate;
  uint32_t targetFrameRate;
  uint32_t idrPeriod;
  uint32_t qpOffset;
  uint32_t minQP;
  uint32_t maxQP;
  uint32_t minQPMode;
  uint32_t maxQPMode;
  uint32_t unreadWord0;
  uint8_t singleFrameBuffer;
  uint8_t spareFlag;
  uint8_t bUseFrameDrop;
  uint8_t bUseCAVLCBits;
  uint8_t cavlcBitsScaleEnable;
  uint8_t refCountsPresent;
  uint8_t bAllowFrameReordering;
  uint8_t hierarchyFlag;
  uint32_t numBFrames;
  uint32_t unreadWord1;
  uint32_t refCountP;
  uint32_t refCountB;
  uint32_t refCountL1;
  uint32_t refBFrames;
  uint32_t qpInitI;
  uint32_t qpInitP;
  uint32_t qpInitB;
  uint32_t picTemporalIdConfig;
  uint32_t picVirtualTIdConfig;
  uint32_t cqp;
  uint32_t lookaheadDepth;
  uint8_t enableStaticAreasLowQP;
  uint8_t reserved1[3];
  uint32_t lookAheadPassRcIndex;  ///< Only the low byte is read.
  uint8_t dataRateLimitEnable;
  uint8_t reserved2[3];
  float drlDuration1;  ///< Seconds.
  float drlDuration2;
  float drlLimit1;  ///< Bits in the window.
  float drlLimit2;
};
static_assert(sizeof(sCRCInitRecord) == 144 && offsetof(sCRCInitRecord, bitrate) == 16 &&
              offsetof(sCRCInitRecord, singleFrameBuffer) == 56 &&
              offsetof(sCRCInitRecord, numBFrames) == 64 &&
              offsetof(sCRCInitRecord, enableStaticAreasLowQP) == 116 &&
              offsetof(sCRCInitRecord, drlDuration1) == 128);

/// The parameters that a posted record stands for.
sCRCInitParams ParamsOf(const sCRCInitRecord& record);

/// Each posted command's record: a header word, then the command's fields.
namespace rate_command {

struct Init {
  uint32_t header;
  sCRCInitRecord parameters;
};
static_assert(sizeof(Init) == 148);

/// `qp` is written back.
struct QpDecision {
  uint32_t header;
  uint32_t sliceType;  ///< SliceType.
  uint32_t displayOrder;
  uint32_t qp;
  uint32_t encodeOrder;
  uint32_t notBSlice;
  uint8_t forceIntraQP;
  uint8_t rampBitrate;
  uint8_t qpHoldHint;
  uint8_t changeAtIntraOnly;
  uint32_t total_dSSD;
  uint32_t holdOnChange;
};
static_assert(sizeof(QpDecision) == 36 && offsetof(QpDecision, qp) == 12 &&
              offsetof(QpDecision, forceIntraQP) == 24);

struct Accumulation {
  uint32_t header;
  sCRCStatPerFrame statistics;
  uint32_t sliceType;
  uint32_t displayOrder;
  uint32_t encodeOrder;
  uint32_t spare;
  uint8_t staticArea;
};
static_assert(sizeof(Accumulation) == 60 && offsetof(Accumulation, staticArea) == 56);

struct BitUpdate {
  uint32_t header;
  sCRCStatPerFrame statistics;
  uint32_t engine;  ///< Engine.
  uint32_t frameNumber;
  uint32_t ctxIndex;
};
static_assert(sizeof(BitUpdate) == 52 && offsetof(BitUpdate, engine) == 40);

}  // namespace rate_command

class CRateControl final : public CCENDROFilterBase, public RateController {
 public:
  enum Command : int { kInit = 1, kQpDecision = 2, kAccumulation = 3, kBitUpdate = 4 };

  /// With `verbose` off the object prints only the refusal of an unknown command.
  CRateControl(const char* name, CObject* parent, int priority, size_t stack_size, bool verbose);
  ~CRateControl() override;

 protected:
  /// Always answers 0.
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  void RunQpDecision(rate_command::QpDecision& record);
  void RunAccumulation(const rate_command::Accumulation& record);
  void RunBitUpdate(const rate_command::BitUpdate& record);
};

}  // namespace cendro
