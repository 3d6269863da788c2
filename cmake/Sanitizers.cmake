# Builds everything with the sanitizers named in HIRESCAM_SANITIZE (comma-separated, as -fsanitize takes them).
if(HIRESCAM_SANITIZE)
  add_compile_options(-fsanitize=${HIRESCAM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${HIRESCAM_SANITIZE})
endif()
