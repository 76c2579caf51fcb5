// The one symbol that a native image exports.
#include "hal/native/processor.h"

extern "C" [[gnu::visibility("default")]] void hal_native_entry(hal::native::Processor* processor,
                                                                uint64_t argument) {
  hal::port::processor = processor;
  hal::port::interrupts = &processor->interrupts();
  hal::port::calls = processor->hot_calls();
  hal::native::Reset(argument);
}
