# Turns the bundled sample data file into a C++ array, byte for byte.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
     "// Generated from examples/sample.M; do not edit.\n"
     "#include \"cli/bundled_sample.h\"\n"
     "namespace pellim_cli {\n"
     "const char kBundledSampleBytes[] = {${bytes} '\\0'};\n"
     "const std::size_t kBundledSampleSize = sizeof kBundledSampleBytes - 1;\n"
     "}  // namespace pellim_cli\n")
