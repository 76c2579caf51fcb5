// The shipped image: its board's platform description.
#include "k4417pmp/main/board.h"
#include "k4417pmp/main/startup.h"

namespace k4417pmp {

void Main() { RunImage(ShippedPlatform()); }

}  // namespace k4417pmp
