# Writes OUTPUT, a C++ source giving the bytes of INPUT as the built-in template resource.
file(READ ${INPUT} HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${HEX}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" BYTES "${BYTES}")
file(WRITE ${OUTPUT} "// Made by the build from the player template; do not edit.
#include <cstdint>
#include <vector>

const std::vector<uint8_t>& BuiltInTemplateResource() {
    static const std::vector<uint8_t> Bytes = {
${BYTES}};
    return Bytes;
}
")
