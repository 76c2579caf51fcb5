// The power supply of the camera-module test image: the board's rail lists for the positions that
// its scenarios populate (clock and shutdown GPIOs, and the wide camera's focus supply), with no
// camera PMU behind it.
#pragma once

class CObject;

namespace modules_test {

/// Creates the supply and the GPIO drivers it switches through; waits until its task runs.
void PowerSupplyCreate(CObject* parent);

}  // namespace modules_test
