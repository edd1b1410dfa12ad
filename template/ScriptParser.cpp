/*
 * Turns the lexer's tokens into a syntax tree by recursive descent: Statement dispatches on a
 * statement's first keyword, and expressions descend from Expression through Assignment,
 * ConditionalExpr, the operator levels of BinaryExpr, UnaryExpr, PostfixExpr and CallExpr to
 * PrimaryExpr. Each method starts at the current token and returns with the parser on the first
 * token it did not use. Nodes take the line and column of a token they start at. Every fault goes
 * through Fail, which throws EScriptError with that position. The TNesting guard in Statement,
 * Assignment and UnaryExpr caps how deep the recursion can go.
 */
#include "ScriptParser.h"

#include <cstring>

namespace {
using K = TScriptTokenKind;

// Binary operators by level, loosest first.
const std::vector<std::vector<const char*>> Levels = {{"||"},
                                                      {"&&"},
                                                      {"|"},
                                                      {"^"},
                                                      {"&"},
                                                      {"==", "!=", "===", "!=="},
                                                      {"<", ">", "<=", ">=", "instanceof"},
                                                      {"<<", ">>", ">>>"},
                                                      {"+", "-"},
                                                      {"*", "/", "%"}};

// Each entry is compared with one whole punctuator token, so '>>>=' matches only when it arrives
// as a single token.
const std::vector<const char*> AssignOps = {
    "=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "&=", "|=", "^="};

TNodePtr Node(TNodeKind Kind, const TScriptToken& At) {
    return std::make_unique<TScriptNode>(Kind, At);
}

// The node kinds that can be written to; assignments, increments and delete on anything else fail,
// e.g. 'f() = 1' or '3++'.
bool IsTarget(const TScriptNode& N) {
    return N.Kind == TNodeKind::Name || N.Kind == TNodeKind::Member || N.Kind == TNodeKind::Index;
}
}  // namespace

TScriptParser::TScriptParser(std::vector<TScriptToken> Tokens, std::string FileName)
    : T_(std::move(Tokens)), File_(std::move(FileName)) {
    // An empty list gets one End token, so Cur and Next always have a token to return and
    // ParseProgram yields an empty Program.
    if (T_.empty()) T_.emplace_back();
}

TScriptParser::TNesting::TNesting(TScriptParser& P) : P_(P) {
    // The count is lowered again before failing because a constructor that throws never runs the
    // destructor that would lower it; 200 nested levels pass and the 201st fails.
    if (++P_.Depth_ > 200) {
        --P_.Depth_;
        P_.Fail(P_.Cur(), "nesting too deep");
    }
}

void TScriptParser::Fail(const TScriptToken& At, const std::string& Message) const {
    throw EScriptError(File_, At.Line, At.Column, Message);
}

bool TScriptParser::AcceptPunct(const char* P) {
    if (!Cur().IsPunct(P)) return false;
    Next();
    return true;
}

bool TScriptParser::AcceptKeyword(const char* Kw) {
    if (!Cur().IsKeyword(Kw)) return false;
    Next();
    return true;
}

// Next hands back the token it moves past, so the caller gets the matched punctuator with its
// position.
const TScriptToken& TScriptParser::ExpectPunct(const char* P) {
    if (!Cur().IsPunct(P)) Fail(Cur(), std::string("expected '") + P + "'");
    return Next();
}

std::string TScriptParser::ExpectName() {
    if (Cur().Kind != K::Name) Fail(Cur(), "expected a name");
    return Next().Text;
}

// A statement ends with ';', or without one before '}', at the end, or at a line break.
void TScriptParser::ExpectSemicolon() {
    if (AcceptPunct(";")) return;
    // Only the ';' case consumes a token; after a line break the next token starts a new
    // statement, so 'a = 1' and 'b = 2' on two lines give two statements.
    if (Cur().IsPunct("}") || Cur().Kind == K::End || Cur().NewlineBefore) return;
    Fail(Cur(), "expected ';'");
}

TNodePtr TScriptParser::ParseProgram() {
    auto P = Node(TNodeKind::Program, Cur());
    while (Cur().Kind != K::End) P->Kids.push_back(Statement());
    return P;
}

TNodePtr TScriptParser::Statement() {
    // Each statement counts one level of nesting, released when this method returns or throws.
    TNesting Guard(*this);
    // At refers into T_, which is not changed after construction, so it stays valid after Next
    // moves on.
    const TScriptToken& At = Cur();
    // A '{' at the start of a statement is always a block, never an object literal.
    if (At.IsPunct("{")) return Block();
    if (AcceptPunct(";")) return Node(TNodeKind::Empty, At);
    if (At.Kind == K::Keyword) {
        std::string W = At.Text;
        if (W == "var") {
            auto V = VarStatement(false);
            ExpectSemicolon();
            return V;
        }
        if (W == "function") {
            Next();
            // Next has moved past 'function' while At still names it, so the declaration keeps
            // that position.
            return FunctionRest(TNodeKind::FunctionDecl, At, true);
        }
        if (W == "if") return IfStatement();
        if (W == "for") return ForStatement();
        if (W == "switch") return SwitchStatement();
        if (W == "while") {
            Next();
            auto N = Node(TNodeKind::While, At);
            ExpectPunct("(");
            N->Kids.push_back(Expression());
            ExpectPunct(")");
            N->Kids.push_back(Statement());
            return N;
        }
        if (W == "do") {
            Next();
            auto N = Node(TNodeKind::DoWhile, At);
            N->Kids.push_back(Statement());
            if (!AcceptKeyword("while")) Fail(Cur(), "expected 'while'");
            ExpectPunct("(");
            N->Kids.push_back(Expression());
            ExpectPunct(")");
            AcceptPunct(";");
            return N;
        }
        // No label may follow, so anything else on the same line fails in ExpectSemicolon.
        if (W == "break" || W == "continue") {
            Next();
            auto N = Node(W == "break" ? TNodeKind::Break : TNodeKind::Continue, At);
            ExpectSemicolon();
            return N;
        }
        if (W == "return") {
            Next();
            auto N = Node(TNodeKind::Return, At);
            // A value is parsed only when it starts on the same line and is no statement end, so
            // 'return' with x on the next line returns nothing and x becomes its own statement.
            if (!Cur().IsPunct(";") && !Cur().IsPunct("}") && Cur().Kind != K::End && !Cur().NewlineBefore)
                N->Kids.push_back(Expression());
            ExpectSemicolon();
            return N;
        }
        // These keywords belong inside other constructs; meeting one here means a stray one, such
        // as an else with no if before it.
        if (W == "else" || W == "case" || W == "default" || W == "in") Fail(At, "unexpected '" + W + "'");
    }
    // Any other token, including keywords such as 'this' or 'new', starts an expression statement.
    auto N = Node(TNodeKind::ExprStmt, At);
    N->Kids.push_back(Expression());
    ExpectSemicolon();
    return N;
}

TNodePtr TScriptParser::Block() {
    auto N = Node(TNodeKind::Block, Cur());
    ExpectPunct("{");
    while (!Cur().IsPunct("}")) {
        if (Cur().Kind == K::End) Fail(Cur(), "expected '}'");
        N->Kids.push_back(Statement());
    }
    // Consumes the '}' the loop stopped at.
    Next();
    return N;
}

TNodePtr TScriptParser::VarStatement(bool NoIn) {
    // Called with Cur on 'var'; Next consumes it and the Var node takes its position, so 'var a =
    // 1, b' gives one Var with two VarDecl nodes, the second without kids.
    auto N = Node(TNodeKind::Var, Next());
    do {
        auto D = Node(TNodeKind::VarDecl, Cur());
        D->Text = ExpectName();
        // A type annotation ("var x:Number") is accepted and ignored.
        if (AcceptPunct(":")) ExpectName();
        // The initializer is an Assignment, not an Expression, so a comma starts the next
        // declaration instead of forming a Sequence.
        if (AcceptPunct("=")) D->Kids.push_back(Assignment(NoIn));
        N->Kids.push_back(std::move(D));
    } while (AcceptPunct(","));
    return N;
}

TNodePtr TScriptParser::FunctionRest(TNodeKind Kind, const TScriptToken& At, bool NeedName) {
    auto N = Node(Kind, At);
    // Function expressions may leave out the name; with NeedName set, as for declarations, a
    // missing name fails.
    if (Cur().Kind == K::Name)
        N->Text = Next().Text;
    else if (NeedName)
        Fail(Cur(), "expected a name");
    ExpectPunct("(");
    if (!Cur().IsPunct(")")) {
        do {
            N->Params.push_back(ExpectName());
            if (AcceptPunct(":")) ExpectName();
        } while (AcceptPunct(","));
    }
    ExpectPunct(")");
    if (AcceptPunct(":")) ExpectName();
    auto Body = Block();
    // The body's statements move straight into Kids, so a function has no Block child; the emptied
    // Block node is dropped.
    N->Kids = std::move(Body->Kids);
    return N;
}

TNodePtr TScriptParser::IfStatement() {
    auto N = Node(TNodeKind::If, Next());
    ExpectPunct("(");
    N->Kids.push_back(Expression());
    ExpectPunct(")");
    N->Kids.push_back(Statement());
    // The else slot is pushed even when empty, so If always has three kids; an else binds to the
    // nearest if because the inner Statement call takes it first.
    N->Kids.push_back(AcceptKeyword("else") ? Statement() : nullptr);
    return N;
}

TNodePtr TScriptParser::ForStatement() {
    const TScriptToken& At = Next();
    ExpectPunct("(");
    TNodePtr Init;
    // The init is parsed before it is known whether this is a for-in loop; 'in' is no binary
    // operator here, so the expression stops before it.
    if (Cur().IsKeyword("var")) {
        Init = VarStatement(true);
    } else if (!Cur().IsPunct(";")) {
        Init = Expression(true);
    }
    // for-in needs one target: a single 'var x' without initializer, or a plain name; 'for (var a,
    // b in o)' and 'for (a.b in o)' fail.
    if (Init && Cur().IsKeyword("in")) {
        const TScriptNode* Var = Init.get();
        bool Declared = Init->Kind == TNodeKind::Var;
        if (Declared) {
            if (Init->Kids.size() != 1 || !Init->Kids[0]->Kids.empty())
                Fail(Cur(), "expected one variable before 'in'");
            Var = Init->Kids[0].get();
        } else if (Init->Kind != TNodeKind::Name) {
            Fail(Cur(), "expected a variable before 'in'");
        }
        Next();
        auto N = Node(TNodeKind::ForIn, At);
        // Only the variable's name is kept; the Var or Name node is dropped with Init.
        N->Text = Var->Text;
        N->Flag = Declared;
        N->Kids.push_back(Expression());
        ExpectPunct(")");
        N->Kids.push_back(Statement());
        return N;
    }
    auto N = Node(TNodeKind::For, At);
    // An expression init is wrapped in ExprStmt at the expression's own position, so a non-null
    // init is always a Var or an ExprStmt.
    if (Init && Init->Kind != TNodeKind::Var) {
        auto S = Node(TNodeKind::ExprStmt, At);
        S->Line = Init->Line;
        S->Column = Init->Column;
        S->Kids.push_back(std::move(Init));
        Init = std::move(S);
    }
    N->Kids.push_back(std::move(Init));
    ExpectPunct(";");
    // An empty test or update becomes a null kid, keeping four slots: 'for (;;) x' gives null,
    // null, null and the body.
    N->Kids.push_back(Cur().IsPunct(";") ? nullptr : Expression());
    ExpectPunct(";");
    N->Kids.push_back(Cur().IsPunct(")") ? nullptr : Expression());
    ExpectPunct(")");
    N->Kids.push_back(Statement());
    return N;
}

TNodePtr TScriptParser::SwitchStatement() {
    // Each clause becomes a Case whose statements run until the next 'case', 'default' or '}',
    // kept in source order; a second default fails.
    auto N = Node(TNodeKind::Switch, Next());
    ExpectPunct("(");
    N->Kids.push_back(Expression());
    ExpectPunct(")");
    ExpectPunct("{");
    bool HasDefault = false;
    while (!AcceptPunct("}")) {
        const TScriptToken& At = Cur();
        auto C = Node(TNodeKind::Case, At);
        if (AcceptKeyword("case")) {
            C->Kids.push_back(Expression());
        } else if (AcceptKeyword("default")) {
            if (HasDefault) Fail(At, "more than one 'default' in a switch");
            HasDefault = true;
            C->Kids.push_back(nullptr);
        } else {
            Fail(At, "expected 'case', 'default' or '}'");
        }
        ExpectPunct(":");
        while (!Cur().IsKeyword("case") && !Cur().IsKeyword("default") && !Cur().IsPunct("}")) {
            // Checking End first reports the missing '}' instead of the expression error Statement
            // would give.
            if (Cur().Kind == K::End) Fail(Cur(), "expected '}'");
            C->Kids.push_back(Statement());
        }
        N->Kids.push_back(std::move(C));
    }
    return N;
}

// ---- Expressions ----

TNodePtr TScriptParser::Expression(bool NoIn) {
    const TScriptToken& At = Cur();
    auto E = Assignment(NoIn);
    // Only a comma makes a Sequence; 'a, b, c' gives one Sequence of three, a lone expression is
    // returned as it is.
    if (!Cur().IsPunct(",")) return E;
    auto S = Node(TNodeKind::Sequence, At);
    S->Kids.push_back(std::move(E));
    while (AcceptPunct(",")) S->Kids.push_back(Assignment(NoIn));
    return S;
}

TNodePtr TScriptParser::Assignment(bool NoIn) {
    TNesting Guard(*this);
    const TScriptToken& At = Cur();
    // The left side is parsed in full first and checked as a target only when an assignment
    // operator follows; the fault points at its first token.
    auto Left = ConditionalExpr(NoIn);
    for (const char* Op : AssignOps) {
        if (!Cur().IsPunct(Op)) continue;
        if (!IsTarget(*Left)) Fail(At, "invalid assignment target");
        Next();
        auto N = Node(TNodeKind::Assign, At);
        N->Text = Op;
        N->Kids.push_back(std::move(Left));
        // Recursing on the right makes assignment group to the right: 'a = b += 1' gives Assign(a,
        // Assign(b, 1)).
        N->Kids.push_back(Assignment(NoIn));
        return N;
    }
    return Left;
}

TNodePtr TScriptParser::ConditionalExpr(bool NoIn) {
    const TScriptToken& At = Cur();
    auto Test = BinaryExpr(0, NoIn);
    if (!AcceptPunct("?")) return Test;
    auto N = Node(TNodeKind::Conditional, At);
    N->Kids.push_back(std::move(Test));
    // The middle branch is parsed with NoIn false and closed by ':'; the else branch is an
    // Assignment, so 'a ? b : c ? d : e' nests to the right.
    N->Kids.push_back(Assignment(false));
    ExpectPunct(":");
    N->Kids.push_back(Assignment(NoIn));
    return N;
}

TNodePtr TScriptParser::BinaryExpr(int Level, bool NoIn) {
    // Each level parses operands at the next tighter level, and past the last level UnaryExpr
    // takes over, so 'a + b * c' puts the '*' node under the '+' node.
    if (Level == static_cast<int>(Levels.size())) return UnaryExpr();
    const TScriptToken& At = Cur();
    auto Left = BinaryExpr(Level + 1, NoIn);
    for (;;) {
        const char* Found = nullptr;
        for (const char* Op : Levels[Level])
            if ((Cur().Kind == K::Punct || Cur().Kind == K::Keyword) && Cur().Text == Op) Found = Op;
        if (!Found) return Left;
        Next();
        // Levels 0 and 1 hold '||' and '&&', which become Logical nodes; every other level gives
        // Binary.
        bool Logical = Level <= 1;
        auto N = Node(Logical ? TNodeKind::Logical : TNodeKind::Binary, At);
        N->Text = Found;
        N->Kids.push_back(std::move(Left));
        N->Kids.push_back(BinaryExpr(Level + 1, NoIn));
        // Looping rather than recursing on the right groups a level to the left: 'a - b - c' gives
        // Binary(-, Binary(-, a, b), c).
        Left = std::move(N);
    }
}

TNodePtr TScriptParser::UnaryExpr() {
    // Guarded here because prefix operators recurse into UnaryExpr without passing Assignment, as
    // in a long run of '!'.
    TNesting Guard(*this);
    const TScriptToken& At = Cur();
    if (At.IsPunct("++") || At.IsPunct("--")) {
        Next();
        auto N = Node(TNodeKind::Update, At);
        N->Text = At.Text;
        // Flag marks the prefix form; the operand must still be a target, so '++x' passes and
        // '++1' fails.
        N->Flag = true;
        auto Target = UnaryExpr();
        if (!IsTarget(*Target)) Fail(At, "invalid increment target");
        N->Kids.push_back(std::move(Target));
        return N;
    }
    for (const char* Op : {"!", "~", "-", "+", "typeof", "void", "delete"}) {
        if ((At.Kind == K::Punct || At.Kind == K::Keyword) && At.Text == Op) {
            Next();
            auto N = Node(TNodeKind::Unary, At);
            N->Text = Op;
            // Unary operators recurse, so '!-x' nests two Unary nodes; only delete checks its
            // operand.
            N->Kids.push_back(UnaryExpr());
            if (N->Text == "delete" && !IsTarget(*N->Kids[0]))
                Fail(At, "delete needs a variable or a property");
            return N;
        }
    }
    return PostfixExpr();
}

TNodePtr TScriptParser::PostfixExpr() {
    const TScriptToken& At = Cur();
    auto E = CallExpr();
    // A line break before '++' or '--' ends the expression here, so the operator applies to the
    // next statement; Flag stays false for the postfix form.
    if ((Cur().IsPunct("++") || Cur().IsPunct("--")) && !Cur().NewlineBefore) {
        if (!IsTarget(*E)) Fail(Cur(), "invalid increment target");
        auto N = Node(TNodeKind::Update, At);
        N->Text = Next().Text;
        N->Kids.push_back(std::move(E));
        return N;
    }
    return E;
}

TNodePtr TScriptParser::CallExpr() {
    const TScriptToken& At = Cur();
    if (AcceptKeyword("new")) {
        auto N = Node(TNodeKind::New, At);
        // The constructor is a member expression without calls: "new a.b.C(x)".
        TNodePtr Ctor = Cur().IsKeyword("new") ? CallExpr() : MemberTail(PrimaryExpr(), false);
        N->Kids.push_back(std::move(Ctor));
        // Arguments are optional: 'new Foo' gives a New node with only the constructor.
        if (Cur().IsPunct("(")) {
            for (auto& A : Arguments()) N->Kids.push_back(std::move(A));
        }
        return MemberTail(std::move(N), true);
    }
    return MemberTail(PrimaryExpr(), true);
}

TNodePtr TScriptParser::MemberTail(TNodePtr E, bool AllowCalls) {
    // Chains such as 'a.b[c](d).e' build up left to right, each new node taking the previous one
    // as its first kid.
    for (;;) {
        const TScriptToken& At = Cur();
        if (AcceptPunct(".")) {
            auto N = Node(TNodeKind::Member, At);
            // Keywords are accepted after '.', so 'o.delete' names a property.
            if (Cur().Kind != K::Name && Cur().Kind != K::Keyword) Fail(Cur(), "expected a name");
            N->Text = Next().Text;
            N->Kids.push_back(std::move(E));
            E = std::move(N);
        } else if (AcceptPunct("[")) {
            auto N = Node(TNodeKind::Index, At);
            N->Kids.push_back(std::move(E));
            N->Kids.push_back(Expression());
            ExpectPunct("]");
            E = std::move(N);
        } else if (AllowCalls && Cur().IsPunct("(")) {
            auto N = Node(TNodeKind::Call, At);
            N->Kids.push_back(std::move(E));
            for (auto& A : Arguments()) N->Kids.push_back(std::move(A));
            E = std::move(N);
        } else {
            return E;
        }
    }
}

std::vector<TNodePtr> TScriptParser::Arguments() {
    std::vector<TNodePtr> Args;
    ExpectPunct("(");
    if (!Cur().IsPunct(")")) {
        // Each argument is an Assignment, so commas separate arguments rather than forming a
        // Sequence; '()' gives an empty list.
        do Args.push_back(Assignment(false));
        while (AcceptPunct(","));
    }
    ExpectPunct(")");
    return Args;
}

TNodePtr TScriptParser::PrimaryExpr() {
    const TScriptToken& At = Cur();
    switch (At.Kind) {
        case K::Number: {
            auto N = Node(TNodeKind::Number, Next());
            N->Number = At.Number;
            return N;
        }
        case K::String: {
            auto N = Node(TNodeKind::String, Next());
            N->Text = At.Text;
            return N;
        }
        case K::Name: {
            // 'undefined' arrives as a name token and gets its own node kind here.
            auto N = Node(At.Text == "undefined" ? TNodeKind::Undefined : TNodeKind::Name, Next());
            N->Text = At.Text;
            return N;
        }
        case K::Keyword:
            if (At.Text == "function") {
                Next();
                return FunctionRest(TNodeKind::Function, At, false);
            }
            if (At.Text == "this") return Node(TNodeKind::This, Next());
            if (At.Text == "true") return Node(TNodeKind::True, Next());
            if (At.Text == "false") return Node(TNodeKind::False, Next());
            if (At.Text == "null") return Node(TNodeKind::Null, Next());
            break;
        case K::Punct:
            // Parentheses leave no node of their own; '(a)' returns a's node, which can still be
            // assigned to.
            if (AcceptPunct("(")) {
                auto E = Expression();
                ExpectPunct(")");
                return E;
            }
            if (At.Text == "[") {
                // A trailing comma is accepted, so '[1,]' gives one element; an empty slot as in
                // '[1,,2]' fails because Assignment meets ','.
                auto N = Node(TNodeKind::ArrayLit, Next());
                while (!AcceptPunct("]")) {
                    N->Kids.push_back(Assignment(false));
                    if (!Cur().IsPunct("]")) ExpectPunct(",");
                }
                return N;
            }
            if (At.Text == "{") {
                auto N = Node(TNodeKind::ObjectLit, Next());
                while (!AcceptPunct("}")) {
                    const TScriptToken& KeyAt = Cur();
                    auto Key = Node(TNodeKind::String, KeyAt);
                    if (KeyAt.Kind == K::Name || KeyAt.Kind == K::String || KeyAt.Kind == K::Keyword ||
                        KeyAt.Kind == K::Number) {
                        Key->Text = KeyAt.Text;
                        Next();
                    } else {
                        Fail(KeyAt, "expected a property name");
                    }
                    ExpectPunct(":");
                    N->Kids.push_back(std::move(Key));
                    N->Kids.push_back(Assignment(false));
                    // As in arrays, a comma before the closing '}' is accepted.
                    if (!Cur().IsPunct("}")) ExpectPunct(",");
                }
                return N;
            }
            break;
        case K::End:
            Fail(At, "unexpected end of script");
    }
    // Reached for tokens that cannot start an expression; a stray ')' gives "unexpected ')'".
    Fail(At, "unexpected '" + At.Text + "'");
}

TNodePtr ParseScript(const std::string& Source, const std::string& FileName) {
    // The whole source is tokenized before parsing begins.
    TScriptParser P(TScriptLexer(Source, FileName).Tokenize(), FileName);
    return P.ParseProgram();
}
