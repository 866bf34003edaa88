# Shared compile options for every halvo target.
add_library(halvo_options INTERFACE)
target_compile_options(halvo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-unused-parameter)
if(HALVO_WERROR)
  target_compile_options(halvo_options INTERFACE -Werror)
endif()
# The engine's heaps hand out 8-byte aligned blocks: types that need more
# must use the aligned forms of new.
target_compile_options(halvo_options INTERFACE
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-faligned-new=8>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:Clang>>:-fnew-alignment=8>)
if(HALVO_SANITIZE)
  # Global new and delete stay the system's, so the sanitizers see them.
  target_compile_definitions(halvo_options INTERFACE HALVO_SANITIZE)
  target_compile_options(halvo_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(halvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(HALVO_TSAN)
  target_compile_options(halvo_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(halvo_options INTERFACE -fsanitize=thread)
endif()
