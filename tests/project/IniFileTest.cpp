/*
 * Tests TIniFile against INI text built in memory and files on disk. Text goes in through FromText
 * or the path constructor and comes out through Text or SaveToFile. Lookups go through ReadString
 * and the typed readers, and changes go through the Write, Delete and Erase calls. The cases fix
 * the parsing rules (case-blind names, the first match wins, three kinds of line end, the
 * byte-order mark), the in-place edits and the CR LF output. They also check that a failed save
 * leaves the old target untouched.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include "ProjectFakes.h"

using namespace projecttest;

namespace {

// One lookup: the text parsed, the section and key asked for, and the string ReadString must
// return.
struct TReadCase {
    const char* Name;
    std::string Text;
    const char* Section;
    const char* Key;
    std::string Expected;  // "<default>" when the key is not found
};

TEST(IniFile, ReadsStrings) {
    // 3000 characters, longer than a value can be, so the "cut at 2047" case expects only the
    // first 2047 of them.
    const std::string Long(3000, 'x');
    const TReadCase Cases[] = {
        {"plain", "[Main]\r\nKey=Value\r\n", "Main", "Key", "Value"},
        {"names ignore case", "[mAIN]\r\nkEY=Value\r\n", "Main", "KEY", "Value"},
        {"first section of a name", "[A]\r\nK=1\r\n[a]\r\nK=2\r\n", "A", "K", "1"},
        {"first key of a name", "[A]\r\nK=1\r\nk=2\r\n", "A", "K", "1"},
        {"later section of that name ignored", "[A]\r\n[B]\r\n[A]\r\nK=2\r\n", "A", "K", "<default>"},
        {"value keeps = and blanks", "[A]\r\nK= a=b ;c \r\n", "A", "K", " a=b ;c "},
        {"blanks around the key and the header", " [ A ] \r\n  K  =v\r\n", "A", "K", "v"},
        {"empty value", "[A]\r\nK=\r\n", "A", "K", ""},
        {"key of another section", "[A]\r\nK=1\r\n[B]\r\n", "B", "K", "<default>"},
        {"lines before any section", "K=1\r\n[A]\r\n", "A", "K", "<default>"},
        {"line without =", "[A]\r\nK\r\n", "A", "K", "<default>"},
        {"LF line ends", "[A]\nX=1\nK=2\n", "A", "K", "2"},
        {"lone CR line ends", "[A]\rK=2\r", "A", "K", "2"},
        {"last line without line end", "[A]\r\nK=trunc", "A", "K", "trunc"},
        {"header without ]", "[A]\r\n[B\r\nK=1\r\n", "A", "K", "1"},
        {"value cut at 2047 characters", "[A]\r\nK=" + Long + "\r\n", "A", "K", Long.substr(0, 2047)},
        {"missing section", "", "A", "K", "<default>"},
        {"UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[A]\r\nK=1\r\n", "A", "K", "1"},
        {"byte-order mark later is no mark", "[B]\r\n\xEF\xBB\xBF[A]\r\nK=1\r\n", "A", "K", "<default>"},
    };
    for (const TReadCase& C : Cases) {
        // Each case is named in the failure output, so a broken rule can be found in the table.
        SCOPED_TRACE(C.Name);
        const TIniFile Ini = TIniFile::FromText(C.Text);
        // "<default>" is passed as the default, so any case that expects it is one where the key
        // must not be found.
        EXPECT_EQ(Ini.ReadString(C.Section, C.Key, "<default>"), C.Expected);
    }
}

TEST(IniFile, ReadsIntegersAndBooleans) {
    // Each value is written as K in section A and read both ways. A value that is not a whole
    // integer in range falls back to 77, and every nonzero integer reads as true.
    const struct {
        const char* Value;
        int32_t Integer;  // with default 77
        bool Boolean;     // with default true
    } Cases[] = {
        {"12", 12, true},
        {"-7", -7, true},
        {"+3", 3, true},
        {"0", 0, false},
        {" 5", 5, true},
        {"$1F", 31, true},
        {"0x1f", 31, true},
        {"0X10", 16, true},
        {"$0", 0, false},
        {"$FFFFFFFF", -1, true},
        {"-$10", -16, true},
        {"2147483647", INT32_MAX, true},
        {"-2147483648", INT32_MIN, true},
        {"2147483648", 77, true},
        {"$123456789", 77, true},
        {"12a", 77, true},
        {"5 ", 77, true},
        {"1.5", 77, true},
        {"", 77, true},
        {"$", 77, true},
        {"0x", 77, true},
        {"-", 77, true},
        {"true", 77, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Value);
        const TIniFile Ini = TIniFile::FromText(std::string("[A]\r\nK=") + C.Value + "\r\n");
        EXPECT_EQ(Ini.ReadInteger("A", "K", 77), C.Integer);
        EXPECT_EQ(Ini.ReadBool("A", "K", true), C.Boolean);
    }
    // A default-constructed TIniFile has no sections, so both readers return the default they are
    // given.
    const TIniFile Empty;
    EXPECT_EQ(Empty.ReadInteger("A", "K", -5), -5);
    EXPECT_FALSE(Empty.ReadBool("A", "K", false));
}

TEST(IniFile, WritesInPlaceAtSectionEndsAndFileEnd) {
    const struct {
        const char* Name;
        std::string Before;
        // Edits the parsed file. The expected text then shows where new lines go and which lines
        // are kept.
        std::function<void(TIniFile&)> Change;
        std::string After;
    } Cases[] = {
        {"replaced in place, other lines kept", "; note\r\n[A]\r\nX=1\r\nk=2\r\n\r\nY=3\r\n",
         [](TIniFile& I) { I.WriteString("a", "K", "9"); }, "; note\r\n[A]\r\nX=1\r\nK=9\r\n\r\nY=3\r\n"},
        {"new key after the last line of its section", "[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n",
         [](TIniFile& I) { I.WriteInteger("A", "Z", -3); }, "[A]\r\nX=1\r\nZ=-3\r\n\r\n[B]\r\nY=2\r\n"},
        {"new section at the end", "[A]\r\nX=1\r\n", [](TIniFile& I) { I.WriteBool("B", "On", true); },
         "[A]\r\nX=1\r\n[B]\r\nOn=1\r\n"},
        {"into an empty file", "", [](TIniFile& I) { I.WriteBool("B", "On", false); }, "[B]\r\nOn=0\r\n"},
        {"a line break ends the value", "", [](TIniFile& I) { I.WriteString("A", "K", "one\r\n[B]\r\nX=1"); },
         "[A]\r\nK=one\r\n"},
        {"LF lines are written with CR LF", "[A]\nX=1\n", [](TIniFile&) {}, "[A]\r\nX=1\r\n"},
        {"erase every section of the name", "[A]\r\nX=1\r\n[B]\r\n[a]\r\nY=2\r\n",
         [](TIniFile& I) { I.EraseSection("A"); }, "[B]\r\n"},
        {"delete a key", "[A]\r\nX=1\r\nY=2\r\n", [](TIniFile& I) { I.DeleteKey("A", "x"); },
         "[A]\r\nY=2\r\n"},
        {"write after a delete", "[A]\r\nX=1\r\nY=2\r\n",
         [](TIniFile& I) {
             // After the delete, Y is the only key of A, so the write replaces it and adds no new
             // line.
             I.DeleteKey("A", "X");
             I.WriteString("A", "Y", "3");
         },
         "[A]\r\nY=3\r\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIniFile Ini = TIniFile::FromText(C.Before);
        C.Change(Ini);
        // Text always renders with CR LF line ends, even for the case that makes no change to its
        // LF input.
        EXPECT_EQ(Ini.Text(), C.After);
    }
}

TEST(IniFile, WrittenValuesReadBackUnchanged) {
    TIniFile Ini;
    // 2047 is the longest value that survives, per the cut in ReadsStrings.
    const std::string Max(2047, 'v');
    // UTF-8 bytes plus quotes, "=", ";" and brackets, which a parser could mistake for syntax.
    // Together with the empty value, this shows values are stored raw, with nothing quoted or
    // escaped.
    const std::string Utf8 = "Fotos/\xC3\xA9t\xC3\xA9 & \"Sommer\" = 1 ; [x]";
    Ini.WriteString("S", "Max", Max);
    Ini.WriteString("S", "Utf8", Utf8);
    Ini.WriteString("S", "Empty", "");
    Ini.WriteInteger("S", "Min", INT32_MIN);
    // The cast gives a negative int32_t. Casting the value read back to uint32_t must give the
    // same bits.
    Ini.WriteInteger("S", "Colour", static_cast<int32_t>(0xFF000005u));
    const TIniFile Back = TIniFile::FromText(Ini.Text());
    EXPECT_EQ(Back.ReadString("S", "Max", ""), Max);
    EXPECT_EQ(Back.ReadString("S", "Utf8", ""), Utf8);
    EXPECT_EQ(Back.ReadString("S", "Empty", "d"), "");
    EXPECT_EQ(Back.ReadInteger("S", "Min", 0), INT32_MIN);
    EXPECT_EQ(static_cast<uint32_t>(Back.ReadInteger("S", "Colour", 0)), 0xFF000005u);
    EXPECT_EQ(Back.ReadSections(), std::vector<std::string>{"S"});
    // Keys come back in the order they were written, and the section name "s" matches "S".
    EXPECT_EQ(Back.ReadSection("s"), (std::vector<std::string>{"Max", "Utf8", "Empty", "Min", "Colour"}));
    EXPECT_EQ(Back.KeyCount("S"), 5u);
    EXPECT_TRUE(Back.ValueExists("s", "EMPTY"));
    EXPECT_FALSE(Back.ValueExists("S", "Other"));
}

// Windows Notepad saves with a byte-order mark: such a file reads as it is meant, and a file changed and
// saved again keeps its mark, so nothing else reading it sees another kind of file.
TEST(IniFile, ByteOrderMarkIsReadOverAndKept) {
    // The file starts with the three UTF-8 byte-order mark bytes, so they must not become part of
    // the first section name.
    TTempFolder Temp;
    WriteFile(Temp / "bom.ini", "\xEF\xBB\xBF[Options]\r\nWidth=800\r\n[Main]\r\nK=\xC3\xA9\r\n");
    TIniFile Ini(Temp / "bom.ini");
    EXPECT_EQ(Ini.ReadSections(), (std::vector<std::string>{"Options", "Main"}));
    EXPECT_EQ(Ini.ReadInteger("Options", "Width", 0), 800);
    EXPECT_EQ(Ini.ReadString("Main", "K", ""), "\xC3\xA9");
    Ini.WriteInteger("Options", "Height", 600);
    Ini.SaveToFile(Temp / "bom.ini");
    // The mark stays in front, and the new key goes right after Width, before the next section.
    EXPECT_EQ(ReadFile(Temp / "bom.ini"),
              "\xEF\xBB\xBF[Options]\r\nWidth=800\r\nHeight=600\r\n[Main]\r\nK=\xC3\xA9\r\n");
    // a file without one is written without one
    EXPECT_EQ(TIniFile::FromText("[A]\r\nK=1\r\n").Text(), "[A]\r\nK=1\r\n");
}

TEST(IniFile, FilesOnDisk) {
    TTempFolder Temp;
    // A missing file, or a path whose folder does not exist, loads as an empty file with no error.
    EXPECT_EQ(TIniFile(Temp / "missing.ini").Text(), "");
    EXPECT_EQ(TIniFile(Temp / "no-folder/x.ini").Text(), "");

    TIniFile Ini;
    Ini.WriteString("A", "K", "v");
    Ini.SaveToFile(Temp / "a.ini");
    EXPECT_EQ(ReadFile(Temp / "a.ini"), "[A]\r\nK=v\r\n");
    EXPECT_EQ(TIniFile(Temp / "a.ini").ReadString("A", "K", ""), "v");

    // a save that cannot replace its target keeps what was there
    std::filesystem::create_directories(Temp / "target.ini/inside");
    // A directory stands where the file should go, so SaveToFile throws ESWFError instead of
    // replacing it.
    EXPECT_THROW(Ini.SaveToFile(Temp / "target.ini"), ESWFError);
    EXPECT_TRUE(std::filesystem::is_directory(Temp / "target.ini/inside"));
    // Only a.ini and target.ini remain, so the failed save left no other file behind in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Temp.Folder()), {}), 2);
    EXPECT_THROW(Ini.SaveToFile(Temp / "no-folder/x.ini"), ESWFError);
}

}  // namespace
