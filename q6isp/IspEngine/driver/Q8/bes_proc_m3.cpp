// The warp and sensor co-processors beside the back-end block. They have no acknowledgement: a
// load clears the program memory, copies the image, stops the processor, waits one kernel tick and
// starts it. The class-wide lock serialises the drivers' count and the loads.
#include <cstring>

#include "hal/registers.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/bes_proc_defaults.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "rtxc/rtxc.h"

namespace regs = q6isp::wire::bes_proc;

namespace bes_m3 {

void Load(const regs::Coprocessor& processor, std::span<const uint8_t> image, bool& loaded) {
  const hal::Window memory{hal::Address(processor.memory)};
  for (uint32_t offset = 0; offset + 4 <= processor.size; offset += 4) memory.write32(offset, 0);
  for (size_t offset = 0; offset < image.size(); offset += 4) {
    uint32_t word = 0;
    std::memcpy(&word, image.data() + offset, std::min<size_t>(4, image.size() - offset));
    memory.write32(offset, word);
  }
  const hal::Window control{hal::Address(processor.control)};
  control.write32(0, regs::kCoprocessorStop);
  KS_delay(0, 1);
  control.write32(0, regs::kCoprocessorStart);
  loaded = true;
}

void Stop(const regs::Coprocessor& processor, bool& loaded) {
  hal::Window{hal::Address(processor.control)}.write32(0, regs::kCoprocessorStop);
  KS_delay(0, 1);
  loaded = false;
}

}  // namespace bes_m3

void CISPBESProcDrvQ8::LoadWarpM3() {
  bes_m3::Load(regs::kWarpM3, bes_defaults::WarpMicrocode(), staticWarpM3Loaded);
}

void CISPBESProcDrvQ8::StopWarpM3() { bes_m3::Stop(regs::kWarpM3, staticWarpM3Loaded); }

void CISPBESProcDrvQ8::LoadSensorM3() {
  bes_m3::Load(regs::kSensorM3, bes_defaults::SensorMicrocode(), staticSensorM3Loaded);
}

void CISPBESProcDrvQ8::Suspend() {
  bes_m3::Stop(regs::kWarpM3, staticWarpM3Loaded);
  bes_m3::Stop(regs::kSensorM3, staticSensorM3Loaded);
}

void CISPBESProcDrvQ8::Resume() {
  if (!staticSensorM3Loaded) LoadSensorM3();
  if (!staticWarpM3Loaded) LoadWarpM3();
}
