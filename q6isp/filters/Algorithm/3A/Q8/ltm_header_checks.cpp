// The local tone-mapping filter's command payloads and output buffer are laid out as their
// headers assert; this file makes the build check them.
#include "q6isp/drivers/Algorithm/LTM/sLTMMetaDataBuffer.h"
#include "q6isp/filters/Algorithm/3A/Q8/ltm_commands.h"
