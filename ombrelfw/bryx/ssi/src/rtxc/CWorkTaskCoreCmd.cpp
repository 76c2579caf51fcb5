// The commands of a work task's core. The core takes its work as data messages, so it answers
// commands 0 and 1 with 0 and does nothing for them; any other command is a programming error that
// stops the system.
#include "ombrelfw/bryx/ssi/src/rtxc/CWorkTask.h"
#include "vrn/core/CLogger.h"

namespace ombrel {
namespace {

constexpr char kLogSource[] = "./bryx/ssi/src/rtxc/CWorkTaskCoreCmd";

}  // namespace

int CWorkTaskCore::CmdProcessor(int kind, size_t, size_t, void*) {
  VRN_ASSERT_TEXT(kind == 0 || kind == 1, "0");
  return 0;
}

}  // namespace ombrel
