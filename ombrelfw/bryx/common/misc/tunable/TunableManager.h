// The engine's tunable registers. The engine needs register values written before it is used, and
// loses most of them while it is off: the manager writes its tables once, keeps a snapshot of the
// registers it wrote, and writes the snapshot back after each power-up, together with the
// data-stream id (DSID) that the engine's DMA channels carry. Only the execution loop's task uses
// it, so it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/common/misc/tunable/TunableTable.h"
#include "vrn/core/CObject.h"

class TunableManager : public CObject {
 public:
  /// One register of the snapshot.
  struct sLoadedTunable {
    uint64_t address;  ///< Physical.
    uint32_t value;
  };

  /// The single manager for the engine of `version`: one without tunables above version 5.
  static TunableManager* Create(eOmbrelVersionID version, CObject* parent);

  ~TunableManager() override;

  int Info() const override;

  virtual void Reset();
  virtual void DSIDSet(uint32_t a, uint32_t b, uint32_t c);

  void WriteTunables(const sTunableTable* tunable_table);
  void LoadTunables(const sTunableTable* tunable_table, bool fresh);
  void CompleteLoading() { mLoadingComplete = true; }
  /// Writes the snapshot back, then the DSIDs last given.
  void ReloadTunables();

  uint32_t DSID(size_t index) const { return mDSID[index]; }

  static inline TunableManager* mInstance = nullptr;

 protected:
  TunableManager(const char* name, CObject* parent, uint32_t loadedMax, bool hasTunables = true);

  void StoreDSID(uint32_t a, uint32_t b, uint32_t c);
  /// The mapped block that holds the physical `address`.
  hal::Window RegistersAt(uint64_t address, uint64_t* offset);
  hal::Window Map(uint64_t base, uint64_t size);

 private:
  static constexpr size_t kBlocks = 8;
  struct Block {
    uint64_t base;
    uint64_t size;
    hal::Window window;
  };

  uint32_t mDSID[3] = {1, 2, 0};
  bool mHasTunables;
  sLoadedTunable* mLoadedTunables = nullptr;
  uint32_t mLoadedTunablesSize = 0;
  const uint32_t mLoadedTunablesSizeMax;
  bool mLoadingComplete = false;
  Block blocks_[kBlocks] = {};
  size_t blockCount_ = 0;
};

/// The tunable version of a hardware version; fatal for one that no table serves.
tunableVersionType TunableVersionOf(eOmbrelVersionID version);
