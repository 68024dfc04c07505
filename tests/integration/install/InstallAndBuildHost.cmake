# Installs the build tree into a fresh prefix, then configures, builds and runs the host in
# host/ against it, with nothing of the build tree on its paths.
#   cmake -DBUILD_TREE=… -DWORK=… -DHOST_SOURCE=… -DCXX=… -DGENERATOR=… "-DFLAGS=…"
#         -P InstallAndBuildHost.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
endfunction()

set(prefix ${WORK}/prefix)
set(host_build ${WORK}/host-build)
file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${prefix})
foreach(installed lib/cmake/OvraClientKit/OvraClientKitConfig.cmake
    include/OvraClient/platform/foundation/MainQueue.h
    include/OvraClient/OvraClientLib/Common/Utils/KoxLibUtils.h)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${host_build} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
run(${CMAKE_COMMAND} --build ${host_build})
run(${host_build}/installed-host)
message(STATUS "installed host built and ran against ${prefix}")
