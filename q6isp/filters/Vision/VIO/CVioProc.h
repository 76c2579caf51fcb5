// The generation-neutral half of the VIO filter: a multi-channel filter of one input and one
// output port a channel, and the three setters that post their work to the filter's task and wait
// for it. What the task does with them is the implementation's (CVioProcQ8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFilter.h"

namespace q6isp::wire {
struct sCIspCmdChVioRunTimeParam;
}

/// The filter commands of the VIO filter, as CmdProcessor receives them.
enum eVioCmd : int {
  kVioCmdSetConfig = 0,
  kVioCmdSetParameters = 1,
  kVioCmdPropertyWrite = 2,
  /// Enables or disables a channel, so that set-up and tear-down never overlap a frame.
  kVioCmdSetEnable = 3,
};

/// kVioCmdSetConfig: the list is copied before the acknowledgement.
struct sVioCmdSetConfig {
  uint64_t channel;
  uint32_t type;  ///< eCIspVioConfigType.
  uint32_t size;  ///< Bytes.
  const void* data;
  int32_t result;  ///< 0, or −1 when the list was refused.
};

/// kVioCmdSetParameters.
struct sVioCmdSetParameters {
  uint32_t channel;
  uint32_t frameRate;  ///< 0xFFFFFFFF: unchanged.
  uint32_t thresh;     ///< 0xFFFFFFFF: unchanged.
  int32_t result;
};

/// kVioCmdPropertyWrite.
struct sVioCmdPropertyWrite {
  uint64_t channel;
  uint8_t flag;  ///< 1.
  uint32_t property;
  uint32_t value;
  int32_t result;
};

/// kVioCmdSetEnable.
struct sVioCmdSetEnable {
  uint64_t channel;
  uint32_t enable;
  int32_t result;
};

class CVioProc : public CMultiFilter {
 public:
  CVioProc(const char* name, CObject* parent, int priority, unsigned int value, size_t channels,
           size_t inputPins, size_t outputPins, size_t poolPins);

  /// Hands a list to the channel: type 1 the operation list, 0 the action list, others ignored.
  /// 0, or −1 when it was refused and the channel keeps its old list.
  int SetConfig(unsigned long channel, unsigned int type, const void* data, unsigned int length);
  /// Stores the record's `frameRate` and `thresh`, each unless all ones.
  int SetParameters(unsigned long channel,
                    const q6isp::wire::sCIspCmdChVioRunTimeParam* parameters);
  /// Accepted and ignored.
  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);

  /// Non-zero while the channel (0 to 7) is enabled.
  virtual int GetEnable(unsigned long channel) = 0;

 protected:
  uint32_t ValueGet() const { return value_; }

 private:
  /// Kept for the graph; nothing reads it.
  uint32_t value_;
};
