#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"

#include "q6isp/drivers/GPIO/wire/pemberk.h"
