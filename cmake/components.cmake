# The kinds of component that the tree is made of. Each takes
#
#   fw_xxx(<name> SOURCES <file>... USES <component>...)
#
# where USES names all that the component may include. Rig components, tests and benchmarks exist
# in native builds only; in an arm64 build their calls do nothing.

# Adds every folder below the current one that has a CMakeLists.txt.
function(fw_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

function(_fw_add_library name sources uses)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${uses})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${uses})
  endif()
endfunction()

function(_fw_firmware_options name)
  target_compile_options(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${FW_FIRMWARE_OPTIONS}>")
endfunction()

# A firmware library, built for both ports. Without SOURCES it is headers only.
function(fw_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  _fw_add_library(${name} "${arg_SOURCES}" "${arg_USES}")
  if(arg_SOURCES)
    _fw_firmware_options(${name})
  endif()
endfunction()

# A firmware image: images/<name>.so natively; images/<name>.elf and .bin, laid out by
# LINKER_SCRIPT, on arm64. TEST_ONLY keeps it out of the `images` target.
function(fw_image name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TEST_ONLY" "LINKER_SCRIPT" "SOURCES;USES")
  if(FW_NATIVE)
    _fw_native_image(${name} ${arg_SOURCES})
  else()
    _fw_arm64_image(${name} "${arg_LINKER_SCRIPT}" ${arg_SOURCES})
  endif()
  _fw_firmware_options(${name})
  target_link_libraries(${name} PRIVATE ${arg_USES} hal)
  target_link_options(${name} PRIVATE LINKER:--gc-sections LINKER:-Map=${FW_IMAGE_DIR}/${name}.map)
  if(NOT arg_TEST_ONLY)
    add_dependencies(images ${name})
  endif()
endfunction()

# An image on the camera board. It defines target_task(), and may bring its own main().
function(fw_camera_image name)
  fw_image(${name} ${ARGN} LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/vrn/bsp/arm64/image.ld)
  target_link_libraries(${name} PRIVATE vrn_bsp)
endfunction()

function(_fw_native_image name)
  set(exports ${CMAKE_SOURCE_DIR}/hal/native/exports.map)
  add_library(${name} MODULE ${ARGN} $<TARGET_OBJECTS:hal_entry>)
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${FW_IMAGE_DIR} LINK_DEPENDS ${exports})
  # Aligned to the largest page of any image, so that a pointer is aligned as its bus address is.
  target_link_options(${name} PRIVATE
    LINKER:--version-script=${exports} LINKER:-z,now,-z,norelro,-z,max-page-size=16384)
  if(NOT FW_SANITIZE)  # The sanitizers' runtime lies in the rig, so their calls stay undefined.
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  endif()
endfunction()

function(_fw_arm64_image name script)
  cmake_path(ABSOLUTE_PATH script)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES
    SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${FW_IMAGE_DIR} LINK_DEPENDS ${script})
  # Identical functions whose address nothing takes are kept once.
  target_link_options(${name} PRIVATE LINKER:-T,${script} LINKER:--icf=safe)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND llvm-objcopy-19 -O binary ${name}.elf ${name}.bin
    COMMAND llvm-size-19 ${name}.elf
    WORKING_DIRECTORY ${FW_IMAGE_DIR} BYPRODUCTS ${FW_IMAGE_DIR}/${name}.bin)
endfunction()

# A part of the rig: ordinary hosted C++.
function(rig_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  if(FW_NATIVE)
    _fw_add_library(${name} "${arg_SOURCES}" "${arg_USES}")
  endif()
endfunction()

# A program of the native build. IMAGES names the images that it loads.
function(_fw_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;IMAGES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_USES})
  if(arg_IMAGES)
    add_dependencies(${name} ${arg_IMAGES})
  endif()
endfunction()

# What `./dev run <image>` starts: bin/run_<image>. Its SOURCES define rig::Job.
function(rig_run image)
  if(FW_NATIVE)
    _fw_program(run_${image} ${ARGN})
    target_link_libraries(run_${image} PRIVATE rig_run)
    add_dependencies(run_${image} ${image})
    add_test(NAME run_${image}.native COMMAND run_${image} --output ${CMAKE_BINARY_DIR}/run/native)
    add_test(NAME run_${image}.arm64
             COMMAND run_${image} --arm64 --output ${CMAKE_BINARY_DIR}/run/arm64)
    # `./dev test --seeds` runs what carries this label once a seed. The emulated core takes the
    # camera's rows some 300 s alone and near the preset's 600 s beside a full parallel suite.
    set_tests_properties(run_${image}.native run_${image}.arm64 PROPERTIES LABELS seeded)
    set_tests_properties(run_${image}.arm64 PROPERTIES TIMEOUT ${FW_ARM64_TEST_TIMEOUT})
  endif()
endfunction()

# What `./dev fuzz <image>` starts: bin/hostile_<image>, which sends the booted image mutations of
# valid traffic. Its SOURCES define rig::MakeHostileTarget. CTest runs a short pass of a fixed seed
# of MESSAGES, unless there are none. It runs under the sanitizers, whose reports it turns into
# findings, so only the sanitized build tests it; the release build has it to replay a long seed
# faster, the same messages on the same virtual times.
function(rig_hostile image)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MESSAGES" "")
  if(FW_NATIVE)
    _fw_program(hostile_${image} ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(hostile_${image} PRIVATE rig_hostile_host)
    add_dependencies(hostile_${image} ${image})
    if(arg_MESSAGES AND FW_SANITIZE)
      add_test(NAME hostile_${image}.seed_1
               COMMAND hostile_${image} --seed 1 --messages ${arg_MESSAGES})
    endif()
  endif()
endfunction()

# Unit tests of code that needs no processor: they link it directly.
function(fw_test name)
  if(FW_NATIVE)
    _fw_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         NO_PRETTY_VALUES)
  endif()
endfunction()

# How long CTest lets a test on the emulated core run: the longest scenarios (a hundred suspends,
# the camera's rows) take 300-450 s there beside a full parallel suite, near the preset's 600 s.
set(FW_ARM64_TEST_TIMEOUT 1200)

# Tests that boot IMAGES on the rig. CTest runs each on both cores, but for those whose name
# contains `NativeOnly` or `Arm64Only`.
function(fw_scenario name)
  if(FW_NATIVE)
    _fw_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE rig_testing)
    gtest_discover_tests(${name} TEST_PREFIX ${name}. TEST_SUFFIX .native TEST_FILTER "-*Arm64Only*"
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES LABELS seeded)
    gtest_discover_tests(${name} TEST_PREFIX ${name}. TEST_SUFFIX .arm64 TEST_FILTER "-*NativeOnly*"
                         EXTRA_ARGS --arm64
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES LABELS seeded TIMEOUT ${FW_ARM64_TEST_TIMEOUT})
  endif()
endfunction()

# Runs the tests of scenario program `name` that match FILTER under each of SEEDS too, natively,
# and with ARM64 on the emulated core as well. A seed that once showed a race keeps showing that it
# stays mended. Programs that several packages share give each call a GROUP of its own: its tests
# are named <program>.<group>.seed<N>.
function(fw_scenario_seeds name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ARM64" "FILTER;GROUP" "SEEDS")
  set(prefix ${name})
  if(arg_GROUP)
    set(prefix ${name}.${arg_GROUP})
  endif()
  if(FW_NATIVE)
    foreach(seed IN LISTS arg_SEEDS)
      add_test(NAME ${prefix}.seed${seed}.native
               COMMAND ${name} --seed=${seed} --gtest_filter=${arg_FILTER})
      if(arg_ARM64)
        add_test(NAME ${prefix}.seed${seed}.arm64
                 COMMAND ${name} --arm64 --seed=${seed} --gtest_filter=${arg_FILTER})
      endif()
    endforeach()
  endif()
endfunction()

# A Google Benchmark program, named *_bench. `./dev bench` runs them all from the release build.
function(fw_benchmark name)
  if(FW_NATIVE)
    _fw_program(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(benchmarks ${name})
  endif()
endfunction()

# A libFuzzer target, named *_fuzz. `./dev fuzz` runs them from the fuzz build, where all that
# they reach is instrumented. The sanitized build has them too, guided by their own code alone,
# for CTest's short pass of a fixed seed.
function(fw_fuzzer name)
  if(FW_FUZZ)
    _fw_program(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
  elseif(FW_SANITIZE)
    _fw_program(${name} ${ARGN})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.seed_1 COMMAND ${name} -seed=1 -runs=50000 -verbosity=0)
  endif()
endfunction()

file(MAKE_DIRECTORY ${FW_IMAGE_DIR})
add_custom_target(images)
add_custom_target(benchmarks)
add_custom_target(fuzzers)
