// The INI text format of the settings and project files: "[Section]" lines, "Key=Value" lines, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An INI file held in memory. Section and key names compare without regard to (ASCII) case; the first
// section and the first key of a name are the ones read and written. Writing a key that exists replaces its
// line in place, a new key goes to the end of its section, a new section to the end of the file; every other
// line (comments, blank lines, lines without "=") is kept as it was.
class TIniFile {
  public:
    // Values longer than this are read only up to it.
    static constexpr size_t MaxValueLength = 2047;

    TIniFile() = default;
    // Reads FileName; a file that does not exist is an empty INI file. Raises ESWFError when it cannot be
    // read.
    explicit TIniFile(const std::string& FileName);
    // A UTF-8 byte-order mark before the first line (as Windows Notepad writes) is no part of the text.
    static TIniFile FromText(std::string_view Text);

    // The file's text, every line ended by CR LF, behind the byte-order mark when the text read had one.
    std::string Text() const;
    // Writes the text to FileName through a temporary file beside it, so a failed save keeps the old file.
    void SaveToFile(const std::string& FileName) const;

    std::string ReadString(std::string_view Section, std::string_view Key, const std::string& Default) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives Default.
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
    // An integer; any value other than 0 is true.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;

    // A value is one line: a line break and what follows it are not written.
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    void WriteInteger(std::string_view Section, std::string_view Key, int32_t Value);
    void WriteBool(std::string_view Section, std::string_view Key, bool Value);

    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    // Section names in file order (each distinct name once, as first spelled).
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order.
    std::vector<std::string> ReadSection(std::string_view Section) const;
    // Number of key lines of a section (0 when it is missing).
    size_t KeyCount(std::string_view Section) const;
    void EraseSection(std::string_view Section);
    void DeleteKey(std::string_view Section, std::string_view Key);

  private:
    struct TSection {
        std::string Header;  // the "[Name]" line as read; empty for the lines before the first section
        std::string Name;
        std::vector<std::string> Lines;
        std::unordered_map<std::string, size_t> KeyIndex;  // lower-case key -> first line holding it
        void IndexKeys();
    };

    const TSection* Find(std::string_view Section) const;
    TSection* Find(std::string_view Section);
    void IndexSections();

    std::vector<TSection> Sections_;
    std::unordered_map<std::string, size_t> SectionIndex_;  // lower-case name -> first section of that name
    bool ByteOrderMark_ = false;
};
