// The seam's contract on each kernel: the camera's task kernel, and the real-time kernel on the
// neural engine's board and on the video encoder's.
#include <memory>
#include <string>

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Boots the contract image that the parameter names on its board and judges the run from the
// host's log alone. The cases run inside the image, so a failure there shows up here only as text.
class Contract : public rig::Scenario, public testing::WithParamInterface<std::string> {
 protected:
  rig::VrnHost& Boot() {
    const std::string image = "os_contract_" + GetParam();
    if (GetParam() == "rtxc") {
      camera_ = std::make_unique<rig::CameraBoard>(board, image);
      camera_->Boot();
      return camera_->host();
    }
    // Every parameter other than "rtxc" and "ombrel" gets the video encoder's map, so a further
    // board needs its own choice here.
    const vrn::wire::BoardMap& map =
        GetParam() == "ombrel" ? vrn::wire::kNeuralEngineBoard : vrn::wire::kVideoEncoderBoard;
    marlo_ = std::make_unique<rig::MarloBoard>(board, map, image);
    marlo_->Boot();
    return marlo_->host();
  }

 private:
  // Members, because the host that Boot() answers by reference must outlive the call.
  std::unique_ptr<rig::CameraBoard> camera_;
  std::unique_ptr<rig::MarloBoard> marlo_;
};

TEST_P(Contract, HoldsOnEveryKernel) {
  rig::VrnHost& host = Boot();
  host.AwaitLog("self-test done", 10s);
  // Without this line, a run that skipped the cases could pass merely because it printed no
  // "FAILED".
  EXPECT_THAT(host.log().text(), HasSubstr("case masking\n"));
  EXPECT_THAT(host.log().text(), Not(HasSubstr("FAILED")));
}

INSTANTIATE_TEST_SUITE_P(Kernels, Contract, testing::Values("rtxc", "ombrel", "cendro"),
                         [](const auto& info) { return info.param; });

}  // namespace
