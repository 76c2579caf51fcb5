# Toolchain for the real images: static, bare-metal AArch64, built with Clang and lld over the
# libc++ headers, picolibc (string, printf, libm) and the cross compiler's libgcc.

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_ASM_COMPILER clang-19)
set(CMAKE_C_COMPILER_TARGET aarch64-none-elf)
set(CMAKE_CXX_COMPILER_TARGET aarch64-none-elf)
set(CMAKE_ASM_COMPILER_TARGET aarch64-none-elf)

find_program(CMAKE_OBJCOPY llvm-objcopy-19 REQUIRED)
find_program(CMAKE_SIZE llvm-size-19 REQUIRED)

set(picolibc /usr/lib/picolibc/aarch64-linux-gnu)
set(libcxx_headers /usr/lib/llvm-19/include/c++/v1)
set(libgcc /usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a)

# Armv8.1 brings PAN and single-instruction atomics. Frame records feed the firmware's backtraces.
# Start-up code runs with the MMU off, where an unaligned access faults.
set(machine "-march=armv8.1-a")
set(code "${machine} -nostdlibinc -ffunction-sections -fdata-sections -fno-omit-frame-pointer")
string(APPEND code " -mstrict-align -fno-unwind-tables -fno-asynchronous-unwind-tables")
string(APPEND code " -mno-omit-leaf-frame-pointer")

set(CMAKE_ASM_FLAGS_INIT "${machine}")
set(CMAKE_C_FLAGS_INIT "${code} -isystem ${picolibc}/include")
set(CMAKE_CXX_FLAGS_INIT "${code} -fno-threadsafe-statics -D_DEFAULT_SOURCE \
-isystem ${CMAKE_CURRENT_LIST_DIR}/arm64_include -isystem ${libcxx_headers} \
-isystem ${picolibc}/include")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -static -Wl,--gc-sections")
set(CMAKE_C_STANDARD_LIBRARIES "${picolibc}/lib/libc.a ${libgcc}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
