# The 32-bit tree: PGMON074.DLL and the 32-bit VRDXLDCS.DLL, the platform
# and stand-ins they run on, and their tests. Every other deliverable is
# built for 64 bits only. Included before project(), so that the compilers
# are checked with -m32 and libraries are found in the i386 folders.

# Files are 64-bit (offsets, byte-range locks) as in the 64-bit processes
# sharing them.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# clang leaves some 64-bit atomic operations of i386 to libatomic.
link_libraries(atomic)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# Cheap to build: no sanitizers, light optimisation, no debug info.
set(VRDX_SANITIZE OFF CACHE BOOL "" FORCE)
set(VRDX_BENCH OFF CACHE BOOL "" FORCE)
set(CMAKE_BUILD_TYPE Target32 CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_TARGET32 "-O1")
set(CMAKE_CXX_FLAGS_TARGET32 "-O1")

# Debian ships no i386 development package of net-snmp beside the 64-bit
# one: the i386 run-time library with the shared headers.
set(NETSNMP_LIBRARY /usr/lib/i386-linux-gnu/libnetsnmp.so.40 CACHE FILEPATH "")

# What the two deliverables and their tests need, nothing more.
set(VRDX_FOLDERS32
  platform
  color/tables/model
  tools/print_setup
  outside/snmpc
  outside/simprinter
  outside/portmon
  outside/statusmon
  outside/netopt
  outside/dcsservice
  monitor
  sensorload
  tests/crossbit)

# The 64-bit tree whose processes the cross-bitness tests run beside this
# tree's (its bin/ folder).
set(VRDX_BIN64 "" CACHE PATH "bin/ folder of a built 64-bit tree, for the cross-bitness tests")
