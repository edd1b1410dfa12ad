/*
 * Parses text into a list of sections, the first of them nameless for the lines before any header.
 * Each section keeps its raw lines and an index from each lower-cased key to the first line
 * holding it; SectionIndex_ maps lower-cased names to the first section of that name. Reads go
 * through the two indexes. Writes edit the raw lines, and wherever positions shift, the affected
 * index is rebuilt, or it would point at the wrong line. Text() joins the stored lines unchanged,
 * so a file that is read and saved keeps its comments and spelling.
 */
#include "IniFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "Stream.h"

namespace {

// ASCII letters only; other bytes, such as UTF-8 sequences, are left as they are.
std::string Lower(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return R;
}

// Only spaces and tabs count as blank.
std::string_view Trim(std::string_view S) {
    const auto Blank = [](char C) { return C == ' ' || C == '\t'; };
    while (!S.empty() && Blank(S.front())) S.remove_prefix(1);
    while (!S.empty() && Blank(S.back())) S.remove_suffix(1);
    return S;
}

// The name of a "[Name]" line, or false when the line is no section line.
bool SectionName(std::string_view Line, std::string& Name) {
    const std::string_view T = Trim(Line);
    if (T.empty() || T.front() != '[') return false;
    const size_t Close = T.find(']');
    if (Close == std::string_view::npos) return false;
    // "[ Show ] x" gives "Show"; text after the bracket is ignored, and "[]" gives an empty name.
    Name = std::string(Trim(T.substr(1, Close - 1)));
    return true;
}

// The key of a "Key=Value" line; empty when the line holds none.
std::string_view LineKey(std::string_view Line) {
    const size_t Eq = Line.find('=');
    // A line with nothing before "=" has an empty key and is never indexed.
    return Eq == std::string_view::npos ? std::string_view() : Trim(Line.substr(0, Eq));
}

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view OneLine(std::string_view Value) {
    return Value.substr(0, Value.find_first_of("\r\n"));
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

bool ParseInteger(std::string_view S, int32_t& Result) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    bool Negative = false;
    if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
        Negative = S.front() == '-';
        S.remove_prefix(1);
    }
    if (!S.empty() && S.front() == '$') {
        S.remove_prefix(1);
    } else if (S.size() >= 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
        S.remove_prefix(2);
    } else {
        // decimal, within the 32-bit range
        if (S.empty()) return false;
        int64_t V = 0;
        for (char C : S) {
            if (C < '0' || C > '9') return false;
            V = V * 10 + (C - '0');
            // Refuses the value once it passes 2147483648, the most a negated value can use; the
            // check below rejects that value when it is positive.
            if (V > int64_t(INT32_MAX) + 1) return false;
        }
        if (Negative) V = -V;
        if (V > INT32_MAX) return false;
        Result = static_cast<int32_t>(V);
        return true;
    }
    // hexadecimal: a 32-bit pattern, so "$FFFFFFFF" is -1
    if (S.empty()) return false;
    uint32_t V = 0;
    for (char C : S) {
        const int D = HexDigit(C);
        // More than eight significant digits would shift bits out, so they are refused; leading
        // zeros pass.
        if (D < 0 || (V >> 28) != 0) return false;
        V = V << 4 | static_cast<uint32_t>(D);
    }
    // Negation wraps: "-$1" gives 0xFFFFFFFF, that is -1.
    if (Negative) V = 0u - V;
    Result = static_cast<int32_t>(V);
    return true;
}

}  // namespace

void TIniFile::TSection::IndexKeys() {
    KeyIndex.clear();
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::string_view Key = LineKey(Lines[i]);
        // emplace keeps the first line of a repeated key.
        if (!Key.empty()) KeyIndex.emplace(Lower(Key), i);
    }
}

TIniFile::TIniFile(const std::string& FileName) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(FileName.c_str(), "rb"), std::fclose);
    if (!File) {
        // A missing file or path leaves the object with no sections at all.
        if (errno == ENOENT || errno == ENOTDIR) return;
        throw ESWFError("Cannot open file \"" + FileName + "\": " + std::strerror(errno));
    }
    std::string Text;
    char Buffer[65536];
    size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, File.get())) > 0) Text.append(Buffer, N);
    if (std::ferror(File.get())) throw ESWFError("Cannot read file \"" + FileName + "\"");
    *this = FromText(Text);
}

TIniFile TIniFile::FromText(std::string_view Text) {
    TIniFile Ini;
    if (Text.starts_with(Utf8ByteOrderMark)) {
        Text.remove_prefix(Utf8ByteOrderMark.size());
        Ini.ByteOrderMark_ = true;
    }
    Ini.Sections_.emplace_back();
    size_t Pos = 0;
    while (Pos < Text.size()) {
        // CR LF ends a line; a lone LF or CR is taken as a line end as well
        size_t End = Text.find_first_of("\r\n", Pos);
        if (End == std::string_view::npos) End = Text.size();
        const std::string_view Line = Text.substr(Pos, End - Pos);
        // On the last line End equals the size and Pos passes it, which ends the loop. A final
        // line break adds no empty line, so Text() gives the same lines back.
        Pos = End + (Text.substr(End, 2) == "\r\n" ? 2 : 1);
        std::string Name;
        if (SectionName(Line, Name)) {
            // The header keeps its spacing as read, so Text() writes it back unchanged.
            Ini.Sections_.push_back({std::string(Line), Name, {}, {}});
        } else {
            Ini.Sections_.back().Lines.emplace_back(Line);
        }
    }
    for (TSection& S : Ini.Sections_) S.IndexKeys();
    Ini.IndexSections();
    return Ini;
}

void TIniFile::IndexSections() {
    SectionIndex_.clear();
    for (size_t i = 0; i < Sections_.size(); ++i)
        if (!Sections_[i].Header.empty()) SectionIndex_.emplace(Lower(Sections_[i].Name), i);
}

std::string TIniFile::Text() const {
    std::string R(ByteOrderMark_ ? Utf8ByteOrderMark : "");
    for (const TSection& S : Sections_) {
        if (!S.Header.empty()) R.append(S.Header).append("\r\n");
        for (const std::string& L : S.Lines) R.append(L).append("\r\n");
    }
    return R;
}

void TIniFile::SaveToFile(const std::string& FileName) const {
    const std::string T = Text();
    TSafeFileWriter Writer(FileName);
    Writer.Stream().Write(T.data(), T.size());
    Writer.Commit();
}

const TIniFile::TSection* TIniFile::Find(std::string_view Section) const {
    const auto It = SectionIndex_.find(Lower(Section));
    return It == SectionIndex_.end() ? nullptr : &Sections_[It->second];
}

TIniFile::TSection* TIniFile::Find(std::string_view Section) {
    // This overload is reached only through a non-const object, so the cast removes const from an
    // object that is not const.
    return const_cast<TSection*>(std::as_const(*this).Find(Section));
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 const std::string& Default) const {
    const TSection* S = Find(Section);
    if (!S) return Default;
    const auto It = S->KeyIndex.find(Lower(Key));
    if (It == S->KeyIndex.end()) return Default;
    const std::string& Line = S->Lines[It->second];
    // The value is not trimmed: "Key = v" reads as " v".
    return Line.substr(Line.find('=') + 1, MaxValueLength);
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const {
    int32_t V;
    // ParseInteger skips whitespace before the number, but anything after the number makes the
    // result Default.
    return ParseInteger(ReadString(Section, Key, ""), V) ? V : Default;
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    // "2" reads as true; a value that does not parse gives Default.
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    // The key keeps the spelling given here and replaces the spelling of any line it overwrites.
    std::string Line = std::string(Key) + "=" + std::string(OneLine(Value));
    TSection* S = Find(Section);
    if (!S) {
        // An INI built empty has no sections, so the nameless one is added first; as after
        // FromText, the first section is then always the headerless one.
        if (Sections_.empty()) Sections_.emplace_back();
        const std::string Name(Section);
        Sections_.push_back({"[" + Name + "]", Name, {}, {}});
        SectionIndex_.emplace(Lower(Section), Sections_.size() - 1);
        S = &Sections_.back();
    }
    const std::string LowerKey = Lower(Key);
    const auto It = S->KeyIndex.find(LowerKey);
    if (It != S->KeyIndex.end()) {
        S->Lines[It->second] = std::move(Line);
        return;
    }
    // after the section's last non-blank line, so blank lines keep separating it from the next section
    size_t At = S->Lines.size();
    while (At > 0 && Trim(S->Lines[At - 1]).empty()) --At;
    S->Lines.insert(S->Lines.begin() + static_cast<ptrdiff_t>(At), std::move(Line));
    if (At + 1 == S->Lines.size()) {
        S->KeyIndex.emplace(LowerKey, At);
    } else {
        S->IndexKeys();
    }
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int32_t Value) {
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view Section) const {
    return Find(Section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const {
    const TSection* S = Find(Section);
    return S && S->KeyIndex.count(Lower(Key));
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> Names;
    for (size_t i = 0; i < Sections_.size(); ++i) {
        const auto It = SectionIndex_.find(Lower(Sections_[i].Name));
        // A later section that repeats a name is skipped, because no index points to it.
        if (!Sections_[i].Header.empty() && It != SectionIndex_.end() && It->second == i)
            Names.push_back(Sections_[i].Name);
    }
    return Names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view Section) const {
    std::vector<std::string> Keys;
    const TSection* S = Find(Section);
    if (!S) return Keys;
    for (size_t i = 0; i < S->Lines.size(); ++i) {
        const std::string_view Key = LineKey(S->Lines[i]);
        const auto It = S->KeyIndex.find(Lower(Key));
        // Only a key's first line is listed, so a repeated key appears once.
        if (!Key.empty() && It != S->KeyIndex.end() && It->second == i) Keys.emplace_back(Key);
    }
    return Keys;
}

size_t TIniFile::KeyCount(std::string_view Section) const {
    const TSection* S = Find(Section);
    // Counts distinct key names, since repeated keys share one index entry.
    return S ? S->KeyIndex.size() : 0;
}

void TIniFile::EraseSection(std::string_view Section) {
    const std::string Name = Lower(Section);
    // Removes every section of that name, not just the first; positions shift, so the names are
    // indexed again.
    std::erase_if(Sections_, [&](const TSection& S) { return !S.Header.empty() && Lower(S.Name) == Name; });
    IndexSections();
}

void TIniFile::DeleteKey(std::string_view Section, std::string_view Key) {
    TSection* S = Find(Section);
    if (!S) return;
    const auto It = S->KeyIndex.find(Lower(Key));
    if (It == S->KeyIndex.end()) return;
    // Only the first line of the key goes; after reindexing, a later repeat of the key becomes the
    // one read.
    S->Lines.erase(S->Lines.begin() + static_cast<ptrdiff_t>(It->second));
    S->IndexKeys();
}
