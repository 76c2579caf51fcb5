// The LPDP receivers' trims. Their messages carry the tuning command's source name.
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "vrn/core/CLogger.h"

namespace {

// Checks the trim values given for the PHY receivers and keeps the accepted ones in iTrim, from
// where CLPDPQ8's PowerUpReceiver writes them to the hardware. ReceiverTuningSet splits the call
// by its count and hands two values to TakeTrim one after the other; no register is written here.
constexpr char kLogSource[] = "CNccProcQ8Cmd";
constexpr char kOperation[] = "ReceiverTuningSet";
constexpr uint32_t kMinTrim = 1, kMaxTrim = 15;

}  // namespace

// A refused value leaves the receiver's earlier trim in place.
bool CLPDP::TakeTrim(unsigned receiver, uint32_t value) {
  if (value < kMinTrim || value > kMaxTrim) {
    VRN_ERROR("%s: %s: Illegal LPDP iTrim value: 0x%x", NameGet(), kOperation, value);
    return false;
  }
  iTrim[receiver] = value;
  return true;
}

uint32_t CLPDP::ReceiverTuningSet(const uint32_t* values, uint32_t count) {
  if (values == nullptr) {
    VRN_ERROR("%s: %s: Invalid NULL tuning param", NameGet(), kOperation);
    return 1;
  }
  if (count == 0) {
    VRN_WARNING("%s: %s: Not enough tuning values for each PHY RX, expect %lu got %u", NameGet(),
                kOperation, static_cast<unsigned long>(kReceivers), count);
    return 1;
  }
  if (count == 1) {
    if (values[0] >= kMinTrim && values[0] <= kMaxTrim) {
      iTrim = {values[0], values[0]};
      return 0;
    }
    for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
      VRN_ERROR("%s: %s: Illegal LPDP iTrim value: 0x%x", NameGet(), kOperation, values[0]);
    }
    return 1;
  }
  if (count > kReceivers) {
    VRN_WARNING("%s: %s: Number of tuning values exceed supported max %lu", NameGet(), kOperation,
                static_cast<unsigned long>(kReceivers));
  }
  // Both calls run before the results are joined, so a bad first value does not keep out a good
  // second: {0, 9} returns 1 but still sets receiver 1 to 9.
  const bool first = TakeTrim(0, values[0]);
  const bool second = TakeTrim(1, values[1]);
  return first && second ? 0 : 1;
}
