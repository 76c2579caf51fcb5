#include "vrn/bsp/console.h"

#include <cstdio>
#include <string_view>

namespace bsp::console {
namespace {

constinit Device bound_device = nullptr;
constinit void* bound_context = nullptr;

}  // namespace

void Bind(Device device, void* context) {
  bound_device = device;
  bound_context = context;
}

int VPrint(const char* format, va_list arguments) {
  char text[256];
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  if (!bound_device || length < 0) return length;
  for (const char character : std::string_view(text)) bound_device(character, bound_context);
  return length;
}

}  // namespace bsp::console
