// The face-depth projector driver that the classic image's projector control uses: the real
// driver once a step has probed it on its chip model, else the driver's double.
#pragma once

class CStrobeDriver;

namespace classic_test {

CStrobeDriver* ProjectorDriver();

}  // namespace classic_test
