# Shared compile options for every halvo target.
add_library(halvo_options INTERFACE)
target_compile_options(halvo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-unused-parameter)
if(HALVO_WERROR)
  target_compile_options(halvo_options INTERFACE -Werror)
endif()
if(HALVO_SANITIZE)
  target_compile_options(halvo_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(halvo_options INTERFACE -fsanitize=address,undefined)
endif()
