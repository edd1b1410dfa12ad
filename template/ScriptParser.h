// The syntax tree of a script and the parser that builds it from tokens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ScriptLexer.h"

enum class TNodeKind {
    // Expressions
    Number,  // Number
    String,  // Text
    Name,    // Text
    This,
    True,
    False,
    Null,
    Undefined,
    ArrayLit,     // Kids: the elements
    ObjectLit,    // Kids: key (a String node), value, key, value...
    Function,     // Text: the name (may be empty), Params, Kids: the body
    Member,       // Kids: object; Text: the property name
    Index,        // Kids: object, key
    Call,         // Kids: callee, arguments...
    New,          // Kids: constructor, arguments...
    Unary,        // Text: the operator; Kids: operand
    Update,       // Text: "++" or "--"; Flag: prefix; Kids: target
    Binary,       // Text: the operator; Kids: left, right
    Logical,      // Text: "&&" or "||"; Kids: left, right
    Assign,       // Text: "=" or a compound operator; Kids: target, value
    Conditional,  // Kids: test, then, else
    Sequence,     // Kids: the expressions
    // Statements
    Program,       // Kids: the statements
    Var,           // Kids: VarDecl nodes
    VarDecl,       // Text: the name; Kids: the initializer, if any
    FunctionDecl,  // as Function
    ExprStmt,      // Kids: the expression
    Block,         // Kids: the statements
    If,            // Kids: test, then, else (may be null)
    While,         // Kids: test, body
    DoWhile,       // Kids: body, test
    For,           // Kids: init, test, update (each may be null), body
    ForIn,         // Text: the variable; Flag: declared with var; Kids: object, body
    Break,
    Continue,
    Return,  // Kids: the value, if any
    Switch,  // Kids: discriminant, Case nodes...
    Case,    // Kids: the test (null for default), statements...
    Empty,
};

struct TScriptNode;
using TNodePtr = std::unique_ptr<TScriptNode>;

struct TScriptNode {
    TNodeKind Kind;
    int Line = 0, Column = 0;
    std::string Text;
    double Number = 0;
    bool Flag = false;
    std::vector<std::string> Params;
    std::vector<TNodePtr> Kids;

    TScriptNode(TNodeKind K, const TScriptToken& At) : Kind(K), Line(At.Line), Column(At.Column) {}
    TScriptNode* Kid(size_t i) const { return i < Kids.size() ? Kids[i].get() : nullptr; }
};

class TScriptParser {
  public:
    TScriptParser(std::vector<TScriptToken> Tokens, std::string FileName);
    // The whole script as a Program node.
    TNodePtr ParseProgram();

  private:
    std::vector<TScriptToken> T_;
    std::string File_;
    size_t Pos_ = 0;
    int Depth_ = 0;  // statements and expressions being parsed inside one another

    // Bounds the nesting, so a deeply nested script is a fault instead of a stack overflow.
    class TNesting {
      public:
        explicit TNesting(TScriptParser& P);
        ~TNesting() { --P_.Depth_; }

      private:
        TScriptParser& P_;
    };

    const TScriptToken& Cur() const { return T_[Pos_]; }
    const TScriptToken& Next() { return T_[Pos_ < T_.size() - 1 ? Pos_++ : Pos_]; }
    bool AcceptPunct(const char* P);
    bool AcceptKeyword(const char* K);
    const TScriptToken& ExpectPunct(const char* P);
    std::string ExpectName();
    void ExpectSemicolon();
    [[noreturn]] void Fail(const TScriptToken& At, const std::string& Message) const;

    TNodePtr Statement();
    TNodePtr Block();
    TNodePtr VarStatement(bool NoIn);
    TNodePtr FunctionRest(TNodeKind Kind, const TScriptToken& At, bool NeedName);
    TNodePtr IfStatement();
    TNodePtr ForStatement();
    TNodePtr SwitchStatement();

    TNodePtr Expression(bool NoIn = false);
    TNodePtr Assignment(bool NoIn);
    TNodePtr ConditionalExpr(bool NoIn);
    TNodePtr BinaryExpr(int MinLevel, bool NoIn);
    TNodePtr UnaryExpr();
    TNodePtr PostfixExpr();
    TNodePtr CallExpr();
    TNodePtr MemberTail(TNodePtr Object, bool AllowCalls);
    TNodePtr PrimaryExpr();
    std::vector<TNodePtr> Arguments();
};

// Parses a script; throws EScriptError at its first fault.
TNodePtr ParseScript(const std::string& Source, const std::string& FileName);
