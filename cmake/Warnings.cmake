# Project-wide warning flags; warnings are errors unless HIRESCAM_WERROR is off.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-align -Wnull-dereference)
if(HIRESCAM_WERROR)
  add_compile_options(-Werror)
endif()
