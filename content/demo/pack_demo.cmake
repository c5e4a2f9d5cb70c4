# Packs the demo content at build time (cmake -P, run by content/demo/CMakeLists.txt):
#   1. copies the content folder to a stage folder in the build tree, so that generated files never land
#      in the sources;
#   2. draws the demo's pictures into the stage with the client's own `path` command (the map screen's
#      field with the path the player takes, the window's frame);
#   3. makes the demo's clips (music and a sound) into the stage's audio folder with its clip maker;
#   4. packs the stage twice with `client pack`: the content server's bundle root and the copy packaged
#      with the application. The packer writes the same bytes for the same content, so the two roots are
#      identical and a version changes only when its archive's content does.
#
# Variables: CLIENT (the client program), CLIPS (the clip maker), CONTENT (content/demo), STAGE, SERVER_ROOT, PACKAGE_ROOT;
# EMULATOR (optional, items separated by "|"): what runs the two programs in a cross build.

foreach(variable CLIENT CLIPS CONTENT STAGE SERVER_ROOT PACKAGE_ROOT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "pack_demo.cmake: ${variable} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
file(COPY "${CONTENT}/" DESTINATION "${STAGE}")

# One picture: `client path MAP --render PNG` with the queries of QUERIES (or none) drawn over the map.
function(draw map queries png)
  if(queries)
    set(input "${queries}")
  else()
    set(input /dev/null)
  endif()
  execute_process(COMMAND ${EMULATOR} "${CLIENT}" path "${map}" --render "${png}"
    INPUT_FILE "${input}" OUTPUT_VARIABLE answers ERROR_VARIABLE problems RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "demo content: drawing ${png} from ${map} failed (${code}):\n${problems}")
  endif()
endfunction()

draw("${STAGE}/config/FieldMap.txt" "${CONTENT}/art/FieldMap.queries.txt" "${STAGE}/ui/map/FieldMap.png")
draw("${CONTENT}/art/WindowFrame.map.txt" "" "${STAGE}/ui/window/WindowFrame.png")

execute_process(COMMAND ${EMULATOR} "${CLIPS}" "${STAGE}/audio" ERROR_VARIABLE problems RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "demo content: making the clips failed (${code}):\n${problems}")
endif()

foreach(root "${SERVER_ROOT}" "${PACKAGE_ROOT}")
  execute_process(COMMAND ${EMULATOR} "${CLIENT}" pack --content "${STAGE}" --out "${root}" --platform Android
    OUTPUT_VARIABLE versions ERROR_VARIABLE problems RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "demo content: packing into ${root} failed (${code}):\n${problems}")
  endif()
endforeach()
string(REGEX MATCHALL "\n" lines "${versions}")
list(LENGTH lines count)
message(STATUS "demo content: ${count} archives packed into ${SERVER_ROOT} and ${PACKAGE_ROOT}")
