// The console: where the logger prints until it has a way to the host. Without a device, nowhere.
#pragma once

#include <cstdarg>

namespace bsp::console {

using Device = void (*)(int character, void* context);

void Bind(Device device, void* context);
/// A text of more than 255 characters is cut.
int VPrint(const char* format, va_list arguments);

}  // namespace bsp::console
