# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=identifier -P embed_text.cmake
# Writes a C++ source that defines `const char NAME[]` as the text of INPUT.
file(READ "${INPUT}" text)
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Made by the build from ${source}; edit that file instead.\n"
  "extern const char ${NAME}[];\n"
  "const char ${NAME}[] = R\"embedded(${text})embedded\";\n")
