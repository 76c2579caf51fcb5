// The jobs that the configuration block's go words start, for data sources that no unit model
// of their own plays: a go takes its bank and destinations, sets the source's busy bit, runs for
// a cost the scenario sets and then reports the source done (0x094 bit s for sources 0-21, 0x098
// bit s - 22 for the others) and clears its busy bit.
//
// While a job runs from a bank, the register sections that its source uses (its home sections and
// those of its destinations) belong to it: any write into them in that bank fails the run, as it
// would change a frame under way on the hardware.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/camera/configuration_block.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {

class ConfigurationJobs {
 public:
  /// One job as it ran.
  struct Run {
    ConfigurationBlock::LatchedGo go;
    Time started;
    Time done;
  };
  using GoListener = std::function<void(const ConfigurationBlock::LatchedGo&)>;

  /// Watches every write into the banks.
  ConfigurationJobs(Board& board, IspBanks& banks);

  /// Each go of `source` runs for `cost`; `at_go` hears it first.
  void Serve(unsigned source, Duration cost, GoListener at_go = {});

  const std::vector<Run>& runs() const { return runs_; }
  /// Whether a job of `source` runs now.
  bool running(unsigned source) const;

 private:
  struct Active {
    bool running;
    unsigned bank;
    std::vector<uint8_t> sections;
    size_t run;
  };

  void Start(const ConfigurationBlock::LatchedGo& go, Duration cost, const GoListener& at_go);
  void Finish(unsigned source);
  void Written(unsigned bank, uint64_t offset) const;
  static std::vector<uint8_t> SectionsOf(const ConfigurationBlock::LatchedGo& go);
  static void SetBusy(ConfigurationBlock& block, unsigned source, bool busy);

  Board& board_;
  IspBanks& banks_;
  std::vector<Active> active_;
  std::vector<Run> runs_;
  /// The section of each register word; -1 for none.
  std::vector<int8_t> section_of_word_;
};

}  // namespace rig::camera
