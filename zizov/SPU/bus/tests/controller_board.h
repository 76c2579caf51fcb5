// The I2C master on bus 2 of the test boards, and its controller.
#pragma once

#include "zizov/SPU/bus/i2c/I2CController.h"

I2CMasterHardware& BoardMaster();
I2CController& BoardMasterController();
