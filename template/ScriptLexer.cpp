/*
 * Turns script source into a vector of tokens, each stamped with the line and column where it
 * starts, so errors can name file:line:column. Tokenize loops: SkipSpace eats whitespace and
 * comments and reports whether a newline was crossed, then the first character picks a name or
 * keyword, a number (ReadNumber), a quoted string (ReadString, which decodes escapes to UTF-8
 * through ReadHex and AppendUtf8) or a punctuator. Position only moves through Advance, which
 * keeps Line_ and Column_ in step. Each fault throws EScriptError through Fail, and the vector
 * always ends with one end token.
 */
#include "ScriptLexer.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

// The message reads "File:Line:Column: Message", while the four parts are also kept separately.
EScriptError::EScriptError(const std::string& File, int Line, int Column, const std::string& Message)
    : ESWFError(File + ":" + std::to_string(Line) + ":" + std::to_string(Column) + ": " + Message),
      File(File),
      Line(Line),
      Column(Column),
      Message(Message) {}

namespace {
// A name equal to one of these becomes a Keyword token, so true, false and null come out as
// keywords, not names.
const std::array<const char*, 23> Keywords = {"var",    "function",   "if",    "else",     "while",  "do",
                                              "for",    "in",         "break", "continue", "return", "switch",
                                              "case",   "default",    "new",   "this",     "typeof", "void",
                                              "delete", "instanceof", "true",  "false",    "null"};

// Longest first, so the longest punctuator at a position wins.
const std::array<const char*, 48> Puncts = {
    ">>>=", "===", "!==", ">>>", "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
    "*=",   "/=",  "%=",  "&=",  "|=",  "^=",  "<<", ">>", "{",  "}",  "(",  ")",  "[",  "]",  ";",  ",",
    "<",    ">",   "+",   "-",   "*",   "/",   "%",  "&",  "|",  "^",  "!",  "~",  "?",  ":",  "=",  "."};

bool IsNameStart(char C) {
    return std::isalpha(static_cast<unsigned char>(C)) || C == '_' || C == '$';
}
bool IsNamePart(char C) {
    return IsNameStart(C) || std::isdigit(static_cast<unsigned char>(C));
}

// Encodes a code point of at most 0xFFFF as one to three bytes. For example, 0xE9 gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& Out, unsigned C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}
}  // namespace

TScriptLexer::TScriptLexer(std::string Source, std::string FileName)
    : Src_(std::move(Source)), File_(std::move(FileName)) {}

// A newline bumps Line_ and resets Column_ to 1. Columns count bytes, not characters.
char TScriptLexer::Advance() {
    char C = Src_[Pos_++];
    if (C == '\n') {
        ++Line_;
        Column_ = 1;
    } else {
        ++Column_;
    }
    return C;
}

void TScriptLexer::Fail(int Line, int Column, const std::string& Message) const {
    throw EScriptError(File_, Line, Column, Message);
}

// Returns true if a newline was crossed, including one inside a block comment. A line comment
// stops before its '\n', which the next round of the loop then counts.
bool TScriptLexer::SkipSpace() {
    bool Newline = false;
    while (Pos_ < Src_.size()) {
        char C = Peek();
        if (C == '\n') {
            Newline = true;
            Advance();
        } else if (std::isspace(static_cast<unsigned char>(C))) {
            Advance();
        } else if (C == '/' && Peek(1) == '/') {
            while (Pos_ < Src_.size() && Peek() != '\n') Advance();
        } else if (C == '/' && Peek(1) == '*') {
            int L = Line_, Col = Column_;
            Advance();
            Advance();
            while (!(Peek() == '*' && Peek(1) == '/')) {
                if (Pos_ >= Src_.size()) Fail(L, Col, "unterminated comment");
                if (Advance() == '\n') Newline = true;
            }
            Advance();
            Advance();
        } else {
            break;
        }
    }
    return Newline;
}

std::vector<TScriptToken> TScriptLexer::Tokenize() {
    std::vector<TScriptToken> Tokens;
    for (;;) {
        TScriptToken T;
        T.NewlineBefore = SkipSpace();
        T.Line = Line_;
        T.Column = Column_;
        // The end token has empty text and its position is the end of the input.
        if (Pos_ >= Src_.size()) {
            Tokens.push_back(T);
            return Tokens;
        }
        char C = Peek();
        if (IsNameStart(C)) {
            while (IsNamePart(Peek())) T.Text += Advance();
            T.Kind = TScriptTokenKind::Name;
            // The check runs on the whole name, so "variable" stays a Name.
            for (const char* K : Keywords)
                if (T.Text == K) T.Kind = TScriptTokenKind::Keyword;
        } else if (std::isdigit(static_cast<unsigned char>(C)) ||
                   (C == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
            ReadNumber(T);
        } else if (C == '"' || C == '\'') {
            ReadString(T);
        } else {
            T.Kind = TScriptTokenKind::Punct;
            // Longest first: at ">>= x" the match is ">>=", not ">>" or ">".
            for (const char* P : Puncts) {
                if (Src_.compare(Pos_, std::char_traits<char>::length(P), P) == 0) {
                    T.Text = P;
                    break;
                }
            }
            // Empty text means no punctuator matched at this position.
            if (T.Text.empty()) Fail(T.Line, T.Column, std::string("unexpected character '") + C + "'");
            for (size_t i = 0; i < T.Text.size(); ++i) Advance();
        }
        Tokens.push_back(std::move(T));
    }
}

void TScriptLexer::ReadNumber(TScriptToken& T) {
    T.Kind = TScriptTokenKind::Number;
    size_t Start = Pos_;
    // Hex is accumulated as a double with no fraction or exponent. A bare "0x" with no digits
    // fails.
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
        Advance();
        Advance();
        double V = 0;
        if (!std::isxdigit(static_cast<unsigned char>(Peek()))) Fail(T.Line, T.Column, "malformed number");
        while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
            char D = Advance();
            V = V * 16 +
                (std::isdigit(static_cast<unsigned char>(D)) ? D - '0' : (std::tolower(D) - 'a' + 10));
        }
        T.Number = V;
    } else {
        while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        if (Peek() == '.') {
            Advance();
            while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            Advance();
            if (Peek() == '+' || Peek() == '-') Advance();
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail(T.Line, T.Column, "malformed number");
            while (std::isdigit(static_cast<unsigned char>(Peek()))) Advance();
        }
        // strtod parses exactly the consumed slice, so "1.5e3" gives 1500.
        T.Number = std::strtod(Src_.substr(Start, Pos_ - Start).c_str(), nullptr);
    }
    // A number running straight into a name character, as in "12abc" or "0x1g", is rejected.
    if (IsNamePart(Peek())) Fail(T.Line, T.Column, "malformed number");
    // Text keeps the raw spelling, for example "0x1F", while Number holds its value.
    T.Text = Src_.substr(Start, Pos_ - Start);
}

// Reads exactly Digits hex digits. A bad digit is reported at the escape's backslash, passed in as
// Line and Column.
unsigned TScriptLexer::ReadHex(int Digits, int Line, int Column) {
    unsigned V = 0;
    for (int i = 0; i < Digits; ++i) {
        char D = Peek();
        if (!std::isxdigit(static_cast<unsigned char>(D))) Fail(Line, Column, "malformed escape sequence");
        Advance();
        V = V * 16 + (std::isdigit(static_cast<unsigned char>(D)) ? D - '0' : (std::tolower(D) - 'a' + 10));
    }
    return V;
}

void TScriptLexer::ReadString(TScriptToken& T) {
    T.Kind = TScriptTokenKind::String;
    char Quote = Advance();
    for (;;) {
        // A raw newline ends the string with an error, so strings cannot span lines. The escape \n
        // is still allowed.
        if (Pos_ >= Src_.size() || Peek() == '\n') Fail(T.Line, T.Column, "unterminated string");
        // The backslash's position, used for escape errors.
        int L = Line_, Col = Column_;
        char C = Advance();
        if (C == Quote) return;
        if (C != '\\') {
            T.Text += C;
            continue;
        }
        if (Pos_ >= Src_.size()) Fail(T.Line, T.Column, "unterminated string");
        char E = Advance();
        switch (E) {
            case 'n':
                T.Text += '\n';
                break;
            case 't':
                T.Text += '\t';
                break;
            case 'r':
                T.Text += '\r';
                break;
            case 'b':
                T.Text += '\b';
                break;
            case 'f':
                T.Text += '\f';
                break;
            case 'u':
                AppendUtf8(T.Text, ReadHex(4, L, Col));
                break;
            case 'x':
                AppendUtf8(T.Text, ReadHex(2, L, Col));
                break;
            // Either quote character can be escaped, whichever quote opened the string.
            case '\\':
            case '"':
            case '\'':
                T.Text += E;
                break;
            default:
                Fail(L, Col, std::string("unknown escape sequence '\\") + E + "'");
        }
    }
}
