// Steps that put the real face-depth projector driver under the classic image's projector
// control, in place of its double: the driver probed on its chip model as the strobe table's
// projector row does, and removed again.
//
//   pjnew (bus, channel)   probes the projector on the bus; its IDGet, or 0.
//   pjdel                  deletes it; the double serves again.
//   pjheld (a)             a = 0: armed, 1: protection mode, 2: the pulse count register read.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/STROBE/CStrobeDastro.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/pj_projector.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"
#include "vrn/core/CObject.h"

namespace {

constinit CStrobeDastro* projector = nullptr;

uint64_t Make(uint64_t bus, uint64_t channel, uint64_t) {
  delete projector;
  projector = nullptr;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  if (controller == nullptr) return 0;
  CStrobeDriver* driver =
      CStrobeDastro::IsAttached(controller, "FrontProjector", CRoot::Instance(), channel);
  projector = static_cast<CStrobeDastro*>(driver);
  return projector != nullptr ? projector->IDGet() : 0;
}

uint64_t Delete(uint64_t, uint64_t, uint64_t) {
  delete projector;
  projector = nullptr;
  return 0;
}

uint64_t Held(uint64_t a, uint64_t, uint64_t) {
  if (projector == nullptr) return 0xFFFF;
  if (a == 0) return projector->Armed() ? 1 : 0;
  if (a == 1) return projector->ProjectorProtectionModeGet();
  return projector->StrobePulseCountGet(false);
}

constexpr DrvStep kSteps[] = {{"pjnew", Make}, {"pjdel", Delete}, {"pjheld", Held}};

}  // namespace

CStrobeDriver* classic_test::ProjectorDriver() {
  if (projector != nullptr) return projector;
  return Strobe();
}

DRV_STEPS(pj, kSteps);
