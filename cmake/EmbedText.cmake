# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns -DSYMBOL=name -P EmbedText.cmake
# Writes a C++ source that defines `std::string_view ns::name()` returning the file's bytes, so the
# binary carries exactly the text that lies in the source tree.
file(READ "${INPUT}" text)
set(delimiter "tamb_embed")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the raw-string delimiter ${delimiter}")
endif()
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${SYMBOL}()
{
    static constexpr char text[] = R\"${delimiter}(${text})${delimiter}\";
    return {text, sizeof text - 1};
}

} // namespace ${NAMESPACE}
")
