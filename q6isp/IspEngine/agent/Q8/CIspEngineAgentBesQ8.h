// The back-end warp tile agent: per channel it takes a set of five buffers (input, output,
// configuration, auxiliary, compressed sizes) from the user agent, and warps the input tile by
// tile through the back-end scaler on the engine, one tile in flight at a time. The user agent
// reads its strip frame count and hands it the compression configuration.
//
// It keeps one engine client, one request shadow, one DMA manager and its driver for its life.
// Without a request shadow (the pool was empty) it refuses every run and only releases buffers.
// The tile loop is in warp_tiles.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/warp_tiles.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFilter.h"

class CBuffer;
class CIspEngineClientQ8;
class CIspHWRegConfigQ8;
class CISPBESProcDrvQ8;
class CISPLogicalDMAManagerQ8;

class CIspEngineAgentBesQ8 : public CMultiFilter {
 public:
  static constexpr size_t kStackBytes = 16 * 1024;
  static constexpr uint32_t kCoefficientWords = 432;
  /// What the coefficient buffer holds a tile: 2 + 6n + 6 words within 432.
  static constexpr uint32_t kMaxMatrices = 70;
  static constexpr size_t kScratchBytes = 1'791;
  static constexpr unsigned kNamedBuffers = 6;
  static constexpr uint32_t kTraceEvent = 275;
  /// Status bits 9-11 of source 68.
  static constexpr uint32_t kDoneBits = 0xE00;

  /// The auxiliary buffer's metadata, as the flow fills it.
  struct sAuxiliaryMetaData {
    uint32_t stripFrameCount;
    uint8_t lastTile;
    uint8_t reserved[3];
    CBuffer* named[kNamedBuffers];
  };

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
  uint32_t StripFrameCountGet() const { return stripFrameCount_; }
  virtual int FilterStarted();
  virtual int FilterStopped();

  /// Chroma offsets in pixels; no command sets them.
  void ChromaOffsetSet(float horizontal, float vertical);
  CISPBESProcDrvQ8* DriverGet() const { return driver_; }

 protected:
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  struct Planes;
  struct TileFormats;

  void TakeEngine();
  void ReturnEngine();
  /// The tile table in the configuration buffer's metadata, when it and its matrices lie inside
  /// it; the embedded compression block is taken on the way.
  _sCBesWarpPicTileInfo* TileTableOf(CBuffer* configuration);
  void TakeEmbeddedCompression(std::span<std::byte> metadata, uint32_t offset);
  sCIspGeneralProcessOutputCompressedSize* SizesOf(CBuffer* sizes);
  void HandOn(size_t channel, CBuffer* input, CBuffer* sizes, const sAuxiliaryMetaData* aux);
  /// False when the tile is refused.
  bool CheckTile(const q6isp::wire::sCBesWarpTile& tile, uint32_t firstMatrix,
                 const TileFormats& formats, const Planes& in, const Planes& out) const;
  void RunTile(const q6isp::wire::sCBesWarpTile& tile, const TileFormats& formats, const Planes& in,
               const Planes& out, bool single, uint8_t lastTile, bool continuation);
  void ProgramInput(const q6isp::wire::sCBesWarpTile& tile, const TileFormats& formats,
                    const Planes& in);
  void ProgramOutput(const q6isp::wire::sCBesWarpTile& tile, const TileFormats& formats,
                     const Planes& out, bool continuation);
  void StartTile(bool single);

  CIspEngineClientQ8* client_ = nullptr;
  uint32_t interrupt_ = 0;
  SEMA semaphore_ = 0;
  bool signalTaken_ = false;
  void* requestCell_ = nullptr;
  uint32_t requestIndex_ = 0;
  CIspHWRegConfigQ8* request_ = nullptr;
  void* managerCell_ = nullptr;
  uint32_t managerIndex_ = 0;
  CISPLogicalDMAManagerQ8* manager_ = nullptr;
  CISPBESProcDrvQ8* driver_ = nullptr;
  uint32_t setsReceived_ = 0;
  uint64_t processingTime_ = 0;
  uint64_t firstTime_ = 0;
  uint64_t lastTime_ = 0;
  uint32_t stripFrameCount_ = 0;
  std::byte* scratch_ = nullptr;
  int* coefficients_ = nullptr;
  q6isp::wire::sCIspCmdChGeneralProcessCompressConfig compress_{};
  float chromaOffset_[2] = {0, 0};
  /// The running compressed offsets, luma and chroma.
  uint32_t compressedOffset_[2] = {0, 0};
  uint32_t messageSequence_ = 0;
  /// The configuration buffer's tile table, copied once, and the matrices that follow it.
  _sCBesWarpPicTileInfo table_{};
  /// How many matrices the configuration buffer holds behind the table.
  uint32_t availableMatrices_ = 0;
  /// The matrices of the tile in hand.
  float tileMatrices_[kMaxMatrices][9] = {};
};
