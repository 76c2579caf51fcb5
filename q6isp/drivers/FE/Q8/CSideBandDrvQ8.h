// The Q8 front end's five side-band inputs, which route an embedded-data stream selected by its
// stream identifier to a side-band output, and five side-band outputs, which write one to memory
// through their DMA. Each works on its block in register bank 0.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CSideBandDrv.h"

class CSideBandInDrvQ8 final : public CSideBandInDrv {
 public:
  /// `input` 0-4.
  CSideBandInDrvQ8(const char* name, CObject* parent, uint32_t input);

  uint32_t Reset() override;
  void StreamIDSelect(bool enable, uint32_t slot, uint32_t streamId,
                      eSBDataDestination destination) override;
  void Destination(eSBDataDestination destination) override;
  void Go() override;
  /// Unmasks or masks the input's interrupt source.
  void Enable(bool enable) override;

 private:
  hal::Window block;
  hal::Window destinationWord;
};

class CSideBandOutDrvQ8 final : public CSideBandOutDrv {
 public:
  /// `destination` 0-4, also the output's index.
  CSideBandOutDrvQ8(const char* name, CObject* parent, eSBDataDestination destination);

  uint32_t Reset() override;
  void StreamSize(uint32_t bytes) override;
  void QChainSet(uint32_t bit) override;
  void UpdateBandwidth(uint32_t a, uint32_t b) override;
  void OutputDMAConfig(uint64_t address, uint32_t bytes) override;
  void OutputDMAEnable(bool enable) override;
  void Enable(bool enable) override;

 private:
  hal::Window block;
  hal::Window dma;
};
