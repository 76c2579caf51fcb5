# Which port this build is for, and the compiler options of firmware and rig.

option(FW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(FW_FUZZ "Instrument for libFuzzer and build the fuzz targets" OFF)

# FW_PORT names the per-port folder to compile: `native` or `arm64`.
if(CMAKE_CROSSCOMPILING)
  set(FW_PORT arm64)
  set(FW_NATIVE OFF)
else()
  set(FW_PORT native)
  set(FW_NATIVE ON)
endif()

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(FW_IMAGE_DIR ${CMAKE_BINARY_DIR}/images)
set(FW_ARM64_DIR ${CMAKE_SOURCE_DIR}/build/arm64 CACHE PATH "Where the rig finds the arm64 build")

include_directories(${CMAKE_SOURCE_DIR})
add_compile_options(
  -Wall -Wextra -Werror -Wimplicit-fallthrough
  -Wno-missing-designated-field-initializers -Wno-missing-field-initializers
  # Records in shared memory are read through several types.
  -fno-strict-aliasing
  # Both ports must round alike: a fused step is always an explicit std::fma.
  -ffp-contract=off -fno-math-errno
  # Backtraces follow frame records.
  -fno-omit-frame-pointer
  -ffunction-sections -fdata-sections
  # Log lines name their source by its path in the tree.
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -fmacro-prefix-map=../../=)

if(FW_SANITIZE)
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr,function
                 -fno-sanitize-recover=all -fsanitize-address-use-after-return=never)
  add_compile_options(-O1 -gline-tables-only ${sanitizers})
  add_link_options(${sanitizers})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(FW_NATIVE)
  add_compile_options(-O2 -gdwarf-4)  # Valgrind reads no later format.
else()
  # The images must fit their run-time size: the sensor hub's is a hard limit. Optimising each
  # image whole at link takes about 15 % off its code. The link generates the code, so it too must
  # fuse no floating-point steps.
  add_compile_options(-Oz -g $<$<COMPILE_LANGUAGE:C,CXX>:-flto>)
  add_link_options(-flto -Oz LINKER:-mllvm,-fp-contract=off)
endif()

if(FW_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(FW_NATIVE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(-fuse-ld=lld-19)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  include(GoogleTest)
  enable_testing()
endif()

# What every firmware source is compiled with. Objects are `constinit` and never destroyed.
set(FW_FIRMWARE_OPTIONS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-c++-static-destructors
  -fvisibility=hidden -Wglobal-constructors
  # The heaps align to 8 bytes; more takes the aligned form of `new`.
  -fnew-alignment=8)

# The unsanitized native build optimises firmware across its sources at link, as the deliverable
# images are, so that its speed and instruction counts are those of the code that ships. The
# sanitized builds keep separate objects: their reports then follow the sources.
if(FW_NATIVE AND NOT FW_SANITIZE)
  list(APPEND FW_FIRMWARE_OPTIONS -flto)
  add_link_options(-flto LINKER:-mllvm,-fp-contract=off)
endif()
