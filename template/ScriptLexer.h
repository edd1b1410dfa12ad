// Tokens of the player's script language, an ActionScript 2 style language.
#pragma once

#include <string>
#include <vector>

#include "Stream.h"

// A fault in a script, reported as "file:line:column: message".
class EScriptError : public ESWFError {
  public:
    EScriptError(const std::string& File, int Line, int Column, const std::string& Message);
    std::string File;
    int Line, Column;
    std::string Message;
};

enum class TScriptTokenKind { End, Name, Keyword, Number, String, Punct };

struct TScriptToken {
    TScriptTokenKind Kind = TScriptTokenKind::End;
    std::string Text;  // the name, keyword or punctuator; the decoded value of a string
    double Number = 0;
    int Line = 1, Column = 1;
    bool NewlineBefore = false;  // a line break separates it from the previous token

    bool Is(TScriptTokenKind K, const char* T) const { return Kind == K && Text == T; }
    bool IsPunct(const char* T) const { return Is(TScriptTokenKind::Punct, T); }
    bool IsKeyword(const char* T) const { return Is(TScriptTokenKind::Keyword, T); }
};

class TScriptLexer {
  public:
    TScriptLexer(std::string Source, std::string FileName);
    // All tokens of the source, ending with an End token.
    std::vector<TScriptToken> Tokenize();

  private:
    std::string Src_, File_;
    size_t Pos_ = 0;
    int Line_ = 1, Column_ = 1;

    char Peek(size_t Ahead = 0) const { return Pos_ + Ahead < Src_.size() ? Src_[Pos_ + Ahead] : '\0'; }
    char Advance();
    [[noreturn]] void Fail(int Line, int Column, const std::string& Message) const;
    // Skips blanks and comments; true when a line break was passed.
    bool SkipSpace();
    void ReadNumber(TScriptToken& T);
    void ReadString(TScriptToken& T);
    unsigned ReadHex(int Digits, int Line, int Column);
};
