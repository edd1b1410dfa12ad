// libFuzzer target: any bytes read as an INI file give the same file again once written and read back, and
// every value reads without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TIniFile Ini = TIniFile::FromText(std::string_view(reinterpret_cast<const char*>(Data), Size));
    for (const std::string& Section : Ini.ReadSections())
        for (const std::string& Key : Ini.ReadSection(Section)) {
            if (Ini.ReadString(Section, Key, "").size() > TIniFile::MaxValueLength) std::abort();
            Ini.ReadInteger(Section, Key, 0);
        }
    const std::string Text = Ini.Text();
    TIniFile Again = TIniFile::FromText(Text);
    if (Again.Text() != Text) std::abort();
    // a written value reads back, whatever the file held
    Again.WriteString("Fuzz", "Key", "value");
    if (Again.ReadString("fuzz", "KEY", "") != "value") std::abort();
    return 0;
}
