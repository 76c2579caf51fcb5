// The strobe that the flash and laser steps share: the one bound or probed last.
#pragma once

class CStrobeDriver;

namespace fl_test {
CStrobeDriver* Strobe();
}  // namespace fl_test
