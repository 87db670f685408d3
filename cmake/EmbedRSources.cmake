# Run at build time (cmake -P): writes OUTPUT, a C++ source that holds the R
# files byte for byte as std::string_view constants of namespace NAMESPACE,
# declared in HEADER.
#   -DOUTPUT=<file.cpp> -DNAMES=<name;...> -DFILES=<file.R;...>
#   -DHEADER=<rrun/RSources.h> -DNAMESPACE=<RSources>
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(text "// Generated from R files at build time: do not edit.\n")
string(APPEND text "#include \"${HEADER}\"\n\nnamespace {\n")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "const char k_${name}[] = {\n  ${bytes}'\\0'};\n")
  set(size_${name} ${size})
endforeach()
string(APPEND text "}  // namespace\n\n")
foreach(name IN LISTS NAMES)
  string(APPEND text "const std::string_view ${NAMESPACE}::${name}(k_${name}, ${size_${name}});\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
