// The back-end warp tile agent: per channel it takes a set of five buffers (input, output,
// configuration, auxiliary, compressed sizes) from the user agent, and warps the input tile by
// tile through the back-end scaler on the engine, one tile in flight at a time. The user agent
// reads its strip frame count and hands it the compression configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/general_process.h"
#include "vrn/core/CFilter.h"

class CBuffer;
struct _sCBesWarpPicTileInfo;
struct sCIspGeneralProcessOutputCompressedSize;

class CIspEngineAgentBesQ8 : public CMultiFilter {
 public:
  CIspEngineAgentBesQ8(const char* name, CObject* parent, int priority, int poolCount,
                       size_t channels);
  ~CIspEngineAgentBesQ8() override;

  void Initialization();
  static int ISRBesProcDone(void* context, unsigned int status, eQeltInterruptSource source,
                            unsigned int a, unsigned int semaphore);
  void PicWarpTileProcess(CBuffer* input, CBuffer* output, _sCBesWarpPicTileInfo* tiles,
                          sCIspGeneralProcessOutputCompressedSize* sizes, unsigned char lastTile);
  /// Copies the 4,116-byte record.
  void CompressConfigSet(q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config);
  /// The frame count last taken from an auxiliary buffer; 0 before the first.
  uint32_t StripFrameCountGet() const;
  virtual int FilterStarted();
  virtual int FilterStopped();

 protected:
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
};
