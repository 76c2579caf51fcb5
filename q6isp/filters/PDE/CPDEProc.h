// The depth engine filter "PDE" (in 0.0-0.5, out 0.0-0.6, 12 pools), inert: see
// CInertVisionFilter. Its commands keep what they are given: the output configuration, the
// out-of-bound depth switch, the pattern-correlation processor and one opaque calibration record a
// channel, all zeros until written. The data-file commands are accepted and not decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"

class CPCEAlgoProcessor;

class CPDEProc : public CInertVisionFilter {
 public:
  static constexpr size_t kChannels = 6;
  static constexpr size_t kCalDataSize = 1024;

  /// One output's configuration, as the channel's output command hands it over.
  struct sOutputConfig {
    uint16_t output;
    uint16_t width;
    uint16_t height;
    uint16_t reserved;
    uint32_t format;
  };
  static_assert(sizeof(sOutputConfig) == 12 && offsetof(sOutputConfig, format) == 8);

  CPDEProc(const char* name, CObject* parent, int priority, unsigned int reserved);
  ~CPDEProc() override;

  void UpdatePCEAlgoPtr(CPCEAlgoProcessor* processor);
  int EnableOutOfBoundDepth(unsigned long channel, bool enable);  // 6
  /// Copies the channel's 1,024-byte calibration record to `data`.
  int CalDataGet(unsigned long channel, void* data);
  int CalDataSet(unsigned long channel, const void* data);
  /// Keeps the channel's last output configuration.
  int OutputConfig(unsigned long channel, const sOutputConfig* configuration);
  int HalvexSetCalib(const void* command);
  int HalvexSetRef(const void* command);
  int HalvexSetSpotDB(const void* command);
  using CInertVisionFilter::PropertyWrite;
  /// The rear depth calibration from the distortion drivers of the camera pair.
  int SDoFGenerateRearPceCalib(unsigned long channel);

  // What the commands kept, for the debug agent and the tests.
  CPCEAlgoProcessor* PCEAlgo() const { return pceAlgo_; }
  bool OutOfBoundDepth(unsigned long channel) const;
  /// Zeros until the channel's first configuration, and for a channel outside the filter's.
  sOutputConfig OutputConfigOf(unsigned long channel) const;

  int Info() const override;

 protected:
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;

 private:
  enum Command : int {
    kCmdEnableOutOfBoundDepth = 6,
    kCmdUpdatePCEAlgo,
    kCmdCalDataGet,
    kCmdCalDataSet,
    kCmdOutputConfig,
    kCmdHalvex,
  };
  static_assert(int{kFirstOwnCommand} <= int{kCmdEnableOutOfBoundDepth});
  struct Channel {
    std::array<std::byte, kCalDataSize> calData;
    sOutputConfig outputConfig;
    bool outOfBoundDepth;
  };

  CPCEAlgoProcessor* pceAlgo_ = nullptr;
  std::array<Channel, kChannels> channels_ = {};
};
