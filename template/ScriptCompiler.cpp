/*
 * Compiles a parsed script tree into SWF actions. TCodeGen walks the tree and appends actions and
 * label placeholders to one flat Items_ list, keeping a stack of TScope entries for register
 * allocation and loop targets. Each function body is first scanned by TFunctionInfo to decide
 * which names get registers and which values are preloaded. After the walk, Assemble builds a
 * constant pool, merges adjacent pushes and turns labels into branch markers in the output list.
 * Errors are raised as EScriptError with the node's file, line and column.
 */
#include "ScriptCompiler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace {
using N = TNodeKind;

// What a function's body uses and declares, its nested functions left aside except for the names they use:
// a local that a nested function refers to lives in the activation object, not in a register.
struct TFunctionInfo {
    // Only declarations directly in this body; those inside nested functions belong to them.
    std::set<std::string> Declared;  // var and function declarations
    // A captured name stays out of registers, so a parameter or local used in an inner function is
    // reached by name.
    std::set<std::string> Captured;  // names used inside nested functions
    // These flags are set only by uses in this function's own body, not in nested ones.
    bool This = false, Arguments = false, Root = false, Parent = false, Global = false;

    // Everything below a function node is scanned with Nested true. For example, in a body with
    // `var x; function g(){ x; }`, Declared becomes {g, x} and Captured becomes {x}, so x gets no
    // register.
    void Scan(const TScriptNode& Node, bool Nested) {
        switch (Node.Kind) {
            case N::FunctionDecl:
            case N::Function:
                if (!Nested && Node.Kind == N::FunctionDecl) Declared.insert(Node.Text);
                for (const auto& K : Node.Kids)
                    if (K) Scan(*K, true);
                // Returning here keeps the generic loop below from scanning the function's kids a
                // second time.
                return;
            case N::Name:
                if (Nested) {
                    Captured.insert(Node.Text);
                } else {
                    Arguments |= Node.Text == "arguments";
                    Root |= Node.Text == "_root";
                    Parent |= Node.Text == "_parent";
                    Global |= Node.Text == "_global";
                }
                break;
            case N::This:
                This |= !Nested;
                break;
            case N::VarDecl:
                if (!Nested) Declared.insert(Node.Text);
                break;
            case N::ForIn:
                // A nested for-in variable counts as captured; at this level Flag marks a `var`
                // loop variable, which is declared.
                if (Nested)
                    Captured.insert(Node.Text);
                else if (Node.Flag)
                    Declared.insert(Node.Text);
                break;
            default:
                break;
        }
        for (const auto& K : Node.Kids)
            if (K) Scan(*K, Nested);
    }
};

// The innermost loops and switches, for break and continue.
struct TLoop {
    int Break;
    // Continue labels let `continue` skip past switches to the nearest loop.
    int Continue;  // -1 for a switch
    bool ForIn;    // leaves the names still to enumerate on the stack
};

// One function being compiled, or the script's top level.
struct TScope {
    // Top is true only for the script's top level; Function sets it false for every function
    // scope.
    bool Top = true;
    // Register 0 is never given to a name, because RegisterOf uses 0 to mean "no register".
    std::map<std::string, uint8_t> Registers;
    uint8_t ThisRegister = 0;
    // At top level temporaries are limited to registers 0 to 3. Inside functions Function moves
    // NextTemp above the named registers, and MaxRegister feeds RegisterCount.
    int NextTemp = 0, TempLimit = 4, MaxRegister = 0;
    std::vector<TLoop> Loops;
};

// The generated code before its labels become markers: an action, or the place of a label.
struct TItem {
    // Null for a label placeholder made by Place.
    std::unique_ptr<TSWFAction> Action;
    TSWFMarkerRef* Ref = nullptr;  // the branch or block end of Action
    int Label = -1;                // the label Ref resolves to, or the label defined here
};

// Built once on first use. Compound assignments reuse it after dropping the trailing '=', so "+="
// looks up "+".
const std::map<std::string, std::function<std::unique_ptr<TSWFAction>()>>& BinaryOps() {
    static const std::map<std::string, std::function<std::unique_ptr<TSWFAction>()>> Ops = {
        {"+", [] { return std::make_unique<TSWFActionAdd2>(); }},
        {"-", [] { return std::make_unique<TSWFActionSubtract>(); }},
        {"*", [] { return std::make_unique<TSWFActionMultiply>(); }},
        {"/", [] { return std::make_unique<TSWFActionDivide>(); }},
        {"%", [] { return std::make_unique<TSWFActionModulo>(); }},
        {"==", [] { return std::make_unique<TSWFActionEquals2>(); }},
        {"===", [] { return std::make_unique<TSWFActionStrictEquals>(); }},
        {"<", [] { return std::make_unique<TSWFActionLess2>(); }},
        {">", [] { return std::make_unique<TSWFActionGreater>(); }},
        {"instanceof", [] { return std::make_unique<TSWFActionInstanceOf>(); }},
        {"<<", [] { return std::make_unique<TSWFActionBitLShift>(); }},
        {">>", [] { return std::make_unique<TSWFActionBitRShift>(); }},
        {">>>", [] { return std::make_unique<TSWFActionBitURShift>(); }},
        {"&", [] { return std::make_unique<TSWFActionBitAnd>(); }},
        {"|", [] { return std::make_unique<TSWFActionBitOr>(); }},
        {"^", [] { return std::make_unique<TSWFActionBitXor>(); }},
    };
    return Ops;
}

// Operators written as the negation of another: a <= b is !(a > b).
const std::map<std::string, std::string> NegatedOps = {
    {"!=", "=="}, {"!==", "==="}, {"<=", ">"}, {">=", "<"}};

class TCodeGen {
  public:
    explicit TCodeGen(const std::string& File) : File_(File) {}

    // The top-level scope is popped before Assemble, which needs only Items_.
    void Program(const TScriptNode& P, TSWFActionList& Out) {
        Scopes_.emplace_back();
        Body(P.Kids);
        Scopes_.pop_back();
        Assemble(Out);
    }

  private:
    // A reference: the caller's file name must outlive the generator.
    const std::string& File_;
    std::vector<TItem> Items_;
    std::vector<TScope> Scopes_;
    // Labels are numbered across the whole script, nested functions included, since every function
    // appends to the same Items_ list.
    int NextLabel_ = 0;

    [[noreturn]] void Fail(const TScriptNode& At, const std::string& Message) const {
        throw EScriptError(File_, At.Line, At.Column, Message);
    }
    TScope& Scope() { return Scopes_.back(); }

    // ---- Emitting ----

    template <class T>
    T* Emit() {
        // The returned pointer lets callers set fields after emitting; it stays valid as Items_
        // grows because the action lives on the heap.
        auto A = std::make_unique<T>();
        T* P = A.get();
        Items_.push_back({std::move(A)});
        return P;
    }
    int NewLabel() { return NextLabel_++; }
    void Place(int Label) { Items_.push_back({nullptr, nullptr, Label}); }
    template <class T>
    T* Branch(int Label) {
        auto A = std::make_unique<T>();
        T* P = A.get();
        // Records where the branch target lives so Assemble can attach a marker at the label.
        Items_.push_back({std::move(A), &P->Target, Label});
        return P;
    }
    void Jump(int Label) { Branch<TSWFActionJump>(Label); }
    void JumpIf(int Label) { Branch<TSWFActionIf>(Label); }
    // For example, in `if (a <= b)` the condition ends with Greater then Not; the Not is removed
    // and the branch is taken when a > b, skipping the body.
    void JumpUnless(int Label) {
        // A condition that ends with a negation branches on the value before it.
        if (!Items_.empty() && dynamic_cast<TSWFActionNot*>(Items_.back().Action.get()))
            Items_.pop_back();
        else
            Emit<TSWFActionNot>();
        JumpIf(Label);
    }

    TSWFActionPush& NewPush() { return *Emit<TSWFActionPush>(); }
    void PushString(const std::string& S) { NewPush().Values.push_back({S, 0, true}); }
    void PushNumber(double D) {
        // Whole numbers in 32-bit range are pushed as integers, so 3.0 becomes 3; 0.5 and -0.0
        // stay doubles, since an integer cannot hold the sign of -0.
        if (D == std::floor(D) && D >= -2147483648.0 && D <= 2147483647.0 && !(D == 0 && std::signbit(D)))
            NewPush().AddValue(static_cast<int64_t>(D));
        else
            NewPush().AddValue(D);
    }
    // Value type 4 pushes the contents of register R.
    void PushRegister(uint8_t R) { NewPush().AddValue(static_cast<int64_t>(R), 4); }
    void PushBool(bool B) { NewPush().AddValue(B); }
    void PushNull() { NewPush().AddValue(nullptr); }
    void PushUndefined() { NewPush().AddValue(std::monostate{}); }
    void Store(uint8_t R) { Emit<TSWFActionStoreRegister>()->RegisterNumber = R; }
    void Pop() { Emit<TSWFActionPop>(); }

    // Temporary registers, taken and given back in stack order.
    uint8_t TakeTemp(const TScriptNode& At) {
        TScope& S = Scope();
        if (S.NextTemp >= S.TempLimit) Fail(At, "expression too complex");
        S.MaxRegister = std::max(S.MaxRegister, S.NextTemp);
        return static_cast<uint8_t>(S.NextTemp++);
    }
    // Temporaries must be given back in the reverse order they were taken.
    void GiveTemp() { --Scope().NextTemp; }

    // ---- Names ----

    // The register of a name in the current function, 0 when it has none.
    uint8_t RegisterOf(const std::string& Name) {
        auto It = Scope().Registers.find(Name);
        return It == Scope().Registers.end() ? 0 : It->second;
    }
    void GetName(const std::string& Name) {
        if (uint8_t R = RegisterOf(Name)) {
            PushRegister(R);
        } else {
            PushString(Name);
            Emit<TSWFActionGetVariable>();
        }
    }

    // ---- Statements ----

    // A function's or the script's statements, function declarations first.
    void Body(const std::vector<TNodePtr>& Statements) {
        for (const auto& S : Statements)
            if (S->Kind == N::FunctionDecl) FunctionDeclaration(*S);
        for (const auto& S : Statements)
            if (S->Kind != N::FunctionDecl) Statement(*S);
    }

    void FunctionDeclaration(const TScriptNode& F) {
        if (uint8_t R = RegisterOf(F.Text)) {
            // The anonymous function value is left on the stack, so it is stored into the register
            // and then popped.
            Function(F, "");
            Store(R);
            Pop();
        } else {
            // A named function defines a variable in the current scope.
            Function(F, F.Text);
        }
    }

    void Statement(const TScriptNode& S) {
        switch (S.Kind) {
            case N::Empty:
                break;
            case N::ExprStmt:
                Expr(*S.Kids[0], false);
                break;
            case N::Block:
                for (const auto& K : S.Kids) Statement(*K);
                break;
            // Only declarations nested in blocks reach here; Body handles the direct ones.
            case N::FunctionDecl:
                FunctionDeclaration(S);
                break;
            case N::Var:
                for (const auto& D : S.Kids) VarDecl(*D);
                break;
            case N::If: {
                // Without an else branch, Else and End are placed at the same spot.
                int Else = NewLabel(), End = NewLabel();
                Expr(*S.Kids[0], true);
                JumpUnless(Else);
                Statement(*S.Kids[1]);
                if (S.Kid(2)) {
                    Jump(End);
                    Place(Else);
                    Statement(*S.Kids[2]);
                } else {
                    Place(Else);
                }
                Place(End);
                break;
            }
            case N::While: {
                // `continue` jumps to Top, which tests the condition again.
                int Top = NewLabel(), End = NewLabel();
                Place(Top);
                Expr(*S.Kids[0], true);
                JumpUnless(End);
                Loop(*S.Kids[1], {End, Top, false});
                Jump(Top);
                Place(End);
                break;
            }
            case N::DoWhile: {
                // `continue` goes to Next, the test, and a true test branches back to Top.
                int Top = NewLabel(), Next = NewLabel(), End = NewLabel();
                Place(Top);
                Loop(*S.Kids[0], {End, Next, false});
                Place(Next);
                Expr(*S.Kids[1], true);
                JumpIf(Top);
                Place(End);
                break;
            }
            case N::For: {
                // Kids are init, test, update and body. `continue` lands on Next so the update
                // still runs, and a missing test loops until a break.
                int Top = NewLabel(), Next = NewLabel(), End = NewLabel();
                if (S.Kid(0)) Statement(*S.Kids[0]);
                Place(Top);
                if (S.Kid(1)) {
                    Expr(*S.Kids[1], true);
                    JumpUnless(End);
                }
                Loop(*S.Kids[3], {End, Next, false});
                Place(Next);
                if (S.Kid(2)) Expr(*S.Kids[2], false);
                Jump(Top);
                Place(End);
                break;
            }
            case N::ForIn:
                ForIn(S);
                break;
            case N::Switch:
                Switch(S);
                break;
            case N::Break: {
                if (Scope().Loops.empty()) Fail(S, "'break' outside a loop or switch");
                Jump(Scope().Loops.back().Break);
                break;
            }
            case N::Continue: {
                auto& L = Scope().Loops;
                // Switch entries have Continue -1 and are passed over.
                auto It = std::find_if(L.rbegin(), L.rend(), [](const TLoop& X) { return X.Continue >= 0; });
                if (It == L.rend()) Fail(S, "'continue' outside a loop");
                Jump(It->Continue);
                break;
            }
            case N::Return:
                Return(S);
                break;
            default:
                Fail(S, "not a statement");
        }
    }

    void Loop(const TScriptNode& Body, TLoop L) {
        Scope().Loops.push_back(L);
        Statement(Body);
        Scope().Loops.pop_back();
    }

    void VarDecl(const TScriptNode& D) {
        const TScriptNode* Init = D.Kid(0);
        if (uint8_t R = RegisterOf(D.Text)) {
            // A register local with no initializer emits nothing.
            if (!Init) return;
            Expr(*Init, true);
            Store(R);
            Pop();
            return;
        }
        PushString(D.Text);
        if (Init) {
            Expr(*Init, true);
            Emit<TSWFActionDefineLocal>();
        } else {
            Emit<TSWFActionDefineLocal2>();
        }
    }

    // Enumerate2 pushes an end mark and then the names; each turn pops one name, the end mark (null, or
    // undefined in some players, hence ==) ends the loop.
    void ForIn(const TScriptNode& S) {
        // Break targets Drain, continue targets Top, and End is reached only after the end mark
        // was consumed, so the stack is clean there.
        int Top = NewLabel(), Drain = NewLabel(), End = NewLabel();
        Expr(*S.Kids[0], true);
        Emit<TSWFActionEnumerate2>();
        Place(Top);
        uint8_t T = TakeTemp(S);
        // StoreRegister keeps the value on the stack, so Equals2 consumes the name while T holds a
        // copy for the assignment below.
        Store(T);
        PushNull();
        Emit<TSWFActionEquals2>();
        JumpIf(End);
        if (uint8_t R = RegisterOf(S.Text)) {
            PushRegister(T);
            Store(R);
            Pop();
        } else {
            PushString(S.Text);
            PushRegister(T);
            // A `var` loop variable is defined as a local inside a function; at top level it is
            // set as a normal variable.
            if (S.Flag && !Scope().Top)
                Emit<TSWFActionDefineLocal>();
            else
                Emit<TSWFActionSetVariable>();
        }
        // T is given back before the body, so the body can reuse it.
        GiveTemp();
        Loop(*S.Kids[1], {Drain, Top, true});
        Jump(Top);
        // A break leaves the names not yet enumerated on the stack.
        Place(Drain);
        DrainNames();
        Place(End);
    }

    // Each turn compares the top of the stack with null, which consumes it; the loop repeats until
    // it consumes the end mark.
    void DrainNames() {
        int Again = NewLabel();
        Place(Again);
        PushNull();
        Emit<TSWFActionEquals2>();
        JumpUnless(Again);
    }

    // The cases are tested in order against the value kept in a register; the bodies follow one another, so
    // a case without break falls through into the next.
    void Switch(const TScriptNode& S) {
        // The discriminant is evaluated once, stored in T and popped, then compared with
        // StrictEquals against each case in order.
        int End = NewLabel();
        Expr(*S.Kids[0], true);
        uint8_t T = TakeTemp(S);
        Store(T);
        Pop();
        std::vector<int> Labels;
        int Default = End;
        for (size_t i = 1; i < S.Kids.size(); ++i) {
            Labels.push_back(NewLabel());
            const TScriptNode* Test = S.Kids[i]->Kid(0);
            // A default clause is remembered but tested last. With cases 1, default, 2, a value
            // matching neither jumps to the default label, and its body falls through into case 2.
            if (!Test) {
                Default = Labels.back();
                continue;
            }
            PushRegister(T);
            Expr(*Test, true);
            Emit<TSWFActionStrictEquals>();
            JumpIf(Labels.back());
        }
        // T is free once all tests are emitted, so the case bodies may reuse it.
        GiveTemp();
        Jump(Default);
        // Continue -1 makes `continue` inside a switch reach the enclosing loop, while `break`
        // goes to End.
        Scope().Loops.push_back({End, -1, false});
        for (size_t i = 1; i < S.Kids.size(); ++i) {
            Place(Labels[i - 1]);
            const auto& Case = S.Kids[i]->Kids;
            for (size_t k = 1; k < Case.size(); ++k) Statement(*Case[k]);
        }
        Scope().Loops.pop_back();
        Place(End);
    }

    void Return(const TScriptNode& S) {
        if (S.Kid(0))
            Expr(*S.Kids[0], true);
        else
            PushUndefined();
        // Each enclosing for-in of this function still has names on the stack. The return value is
        // parked in a temporary while one DrainNames per open loop clears them, so two nested
        // for-in loops produce two drains.
        int Open = static_cast<int>(std::count_if(Scope().Loops.begin(), Scope().Loops.end(),
                                                  [](const TLoop& L) { return L.ForIn; }));
        if (Open > 0) {
            uint8_t T = TakeTemp(S);
            Store(T);
            Pop();
            for (int i = 0; i < Open; ++i) DrainNames();
            PushRegister(T);
            GiveTemp();
        }
        Emit<TSWFActionReturn>();
    }

    // ---- Functions ----

    // Parameters and locals get registers unless a nested function uses them; this, arguments, _root,
    // _parent and _global are preloaded into the first registers when the body uses them.
    void Function(const TScriptNode& F, const std::string& Name) {
        // Registers are handed out as this, arguments, _root, _parent, _global, the parameters,
        // then the other locals. For `function(a, b){ trace(this); var c; }` that gives this 1, a
        // 2, b 3, c 4, and temporaries start at 5.
        TFunctionInfo Info;
        for (const auto& K : F.Kids) Info.Scan(*K, false);
        std::set<std::string> Params(F.Params.begin(), F.Params.end());
        // A parameter or local named arguments shadows it, so it is not preloaded.
        Info.Arguments &= !Params.count("arguments") && !Info.Declared.count("arguments");

        // The DefineFunction2 target resolves to End, placed after the body, which marks where the
        // body ends.
        auto* D = Branch<TSWFActionDefineFunction2>(NewLabel());
        int End = Items_.back().Label;
        D->FunctionName = Name;
        TScope S;
        S.Top = false;
        int R = 1;
        auto Preload = [&](bool Used, bool& Flag, const char* Key) {
            Flag = Used;
            if (Used) S.Registers[Key] = static_cast<uint8_t>(R++);
        };
        D->PreloadThisFlag = Info.This;
        // `this` is kept in ThisRegister rather than in Registers, because it is a This node, not
        // a Name.
        if (Info.This) S.ThisRegister = static_cast<uint8_t>(R++);
        Preload(Info.Arguments, D->PreloadArgumentsFlag, "arguments");
        D->SuppressThisFlag = !Info.This;
        D->SuppressArgumentsFlag = !Info.Arguments;
        D->SuppressSuperFlag = true;
        Preload(Info.Root, D->PreloadRootFlag, "_root");
        Preload(Info.Parent, D->PreloadParentFlag, "_parent");
        Preload(Info.Global, D->PreloadGlobalFlag, "_global");
        for (const std::string& P : F.Params) {
            uint8_t Reg = 0;
            // A captured parameter gets register 0 and is passed by name. A parameter whose name
            // already has a register (a repeat or a preloaded name) shares it.
            if (!Info.Captured.count(P)) {
                auto It = S.Registers.find(P);
                Reg = It != S.Registers.end() ? It->second : static_cast<uint8_t>(R++);
                S.Registers[P] = Reg;
            }
            D->Parameters.push_back({Reg, P});
        }
        // Declared is a std::set, so locals get registers in name order.
        for (const std::string& L : Info.Declared)
            if (!Info.Captured.count(L) && !S.Registers.count(L)) S.Registers[L] = static_cast<uint8_t>(R++);
        if (R > 255) Fail(F, "too many local variables");
        S.NextTemp = R;
        S.TempLimit = 255;  // the register count is a byte
        S.MaxRegister = R - 1;
        Scopes_.push_back(std::move(S));
        Body(F.Kids);
        // Counts every register used, temporaries included; with none taken in the example above
        // it is 5.
        D->RegisterCount = static_cast<uint8_t>(Scope().MaxRegister + 1);
        Scopes_.pop_back();
        // End goes into the same Items_ list after the body, once the function's scope has been
        // popped.
        Place(End);
    }

    // ---- Expressions ----

    // Emits the expression; its value stays on the stack when Need is set.
    void Expr(const TScriptNode& E, bool Need) {
        switch (E.Kind) {
            case N::Assign:
                return Assign(E, Need);
            case N::Update:
                return Update(E, Need);
            case N::Call:
                return Call(E, Need);
            case N::Sequence:
                for (size_t i = 0; i < E.Kids.size(); ++i) Expr(*E.Kids[i], Need && i + 1 == E.Kids.size());
                return;
            case N::Conditional: {
                int Else = NewLabel(), End = NewLabel();
                Expr(*E.Kids[0], true);
                JumpUnless(Else);
                Expr(*E.Kids[1], Need);
                Jump(End);
                Place(Else);
                Expr(*E.Kids[2], Need);
                Place(End);
                return;
            }
            case N::Logical: {
                // The left value is the result when it decides; otherwise it is dropped for the right one.
                int End = NewLabel();
                // For `a || b`, a is duplicated and JumpIf consumes the copy; a true a jumps to
                // End and stays as the result. Otherwise the Pop drops a and b is evaluated. For
                // && the Not makes the jump happen on a false a.
                Expr(*E.Kids[0], true);
                Emit<TSWFActionPushDuplicate>();
                if (E.Text == "&&") Emit<TSWFActionNot>();
                JumpIf(End);
                Pop();
                Expr(*E.Kids[1], true);
                Place(End);
                break;
            }
            default:
                Value(E);
        }
        if (!Need) Pop();
    }

    void Value(const TScriptNode& E) {
        switch (E.Kind) {
            case N::Number:
                return PushNumber(E.Number);
            case N::String:
                return PushString(E.Text);
            case N::True:
            case N::False:
                return PushBool(E.Kind == N::True);
            case N::Null:
                return PushNull();
            case N::Undefined:
                return PushUndefined();
            case N::This:
                // Without a preloaded register, `this` is read as a variable named "this".
                if (Scope().ThisRegister) return PushRegister(Scope().ThisRegister);
                return GetName("this");
            case N::Name:
                return GetName(E.Text);
            case N::Function:
                return Function(E, "");
            case N::ArrayLit:
                // Elements are pushed last first, then their count.
                for (size_t i = E.Kids.size(); i-- > 0;) Expr(*E.Kids[i], true);
                PushNumber(static_cast<double>(E.Kids.size()));
                Emit<TSWFActionInitArray>();
                return;
            case N::ObjectLit:
                for (const auto& K : E.Kids) Expr(*K, true);
                // Kids alternate key and value, so the count is the number of pairs.
                PushNumber(static_cast<double>(E.Kids.size() / 2));
                Emit<TSWFActionInitObject>();
                return;
            case N::Member:
                Expr(*E.Kids[0], true);
                PushString(E.Text);
                Emit<TSWFActionGetMember>();
                return;
            case N::Index:
                Expr(*E.Kids[0], true);
                Expr(*E.Kids[1], true);
                Emit<TSWFActionGetMember>();
                return;
            case N::New:
                return New(E);
            case N::Unary:
                return Unary(E);
            case N::Binary: {
                Expr(*E.Kids[0], true);
                Expr(*E.Kids[1], true);
                auto Neg = NegatedOps.find(E.Text);
                // A negated operator compiles as its base operator followed by Not, so `a != b`
                // becomes Equals2 then Not.
                Items_.push_back({BinaryOps().at(Neg != NegatedOps.end() ? Neg->second : E.Text)()});
                if (Neg != NegatedOps.end()) Emit<TSWFActionNot>();
                return;
            }
            default:
                Fail(E, "not an expression");
        }
    }

    void Unary(const TScriptNode& E) {
        const TScriptNode& A = *E.Kids[0];
        const std::string& Op = E.Text;
        // A literal such as `-5` is folded into a single push.
        if (Op == "-" && A.Kind == N::Number) return PushNumber(-A.Number);
        if (Op == "delete") {
            if (A.Kind == N::Name) {
                // A register variable cannot be deleted by name, so the result is false and no
                // action is emitted.
                if (RegisterOf(A.Text)) return PushBool(false);
                PushString(A.Text);
                Emit<TSWFActionDelete2>();
                return;
            }
            // Member and index targets push the object and then the key for Delete.
            Expr(*A.Kids[0], true);
            if (A.Kind == N::Member)
                PushString(A.Text);
            else
                Expr(*A.Kids[1], true);
            Emit<TSWFActionDelete>();
            return;
        }
        if (Op == "void") {
            // void evaluates its operand only for side effects.
            Expr(A, false);
            return PushUndefined();
        }
        // Unary minus is computed as 0 - a, and `~a` as a ^ -1.
        if (Op == "-") PushNumber(0);
        Expr(A, true);
        if (Op == "!") Emit<TSWFActionNot>();
        if (Op == "-") Emit<TSWFActionSubtract>();
        if (Op == "+") Emit<TSWFActionToNumber>();
        if (Op == "typeof") Emit<TSWFActionTypeOf>();
        if (Op == "~") {
            PushNumber(-1);
            Emit<TSWFActionBitXor>();
        }
    }

    // Arguments go on the stack last first, then their count.
    void Arguments(const TScriptNode& E) {
        // Kids[0] is the callee, so `f(x, y)` pushes y, then x, then 2.
        for (size_t i = E.Kids.size(); i-- > 1;) Expr(*E.Kids[i], true);
        PushNumber(static_cast<double>(E.Kids.size() - 1));
    }

    // Global functions that are actions of their own.
    bool BuiltIn(const TScriptNode& E, bool Need) {
        const TScriptNode& Callee = *E.Kids[0];
        // A local held in a register shadows the built-in, so the call is compiled as an ordinary
        // call.
        if (Callee.Kind != N::Name || RegisterOf(Callee.Text)) return false;
        const std::string& Name = Callee.Text;
        size_t Args = E.Kids.size() - 1;
        auto Takes = [&](size_t Count) {
            if (Args != Count)
                Fail(E, Name + " takes " + std::to_string(Count) + (Count == 1 ? " argument" : " arguments"));
        };
        bool Result = false;
        if (Name == "trace") {
            Takes(1);
            Expr(*E.Kids[1], true);
            Emit<TSWFActionTrace>();
        } else if (Name == "getTimer") {
            Takes(0);
            Emit<TSWFActionGetTime>();
            Result = true;
        } else if (Name == "stop" || Name == "play" || Name == "nextFrame" || Name == "prevFrame") {
            Takes(0);
            if (Name == "stop") Emit<TSWFActionStop>();
            if (Name == "play") Emit<TSWFActionPlay>();
            if (Name == "nextFrame") Emit<TSWFActionNextFrame>();
            if (Name == "prevFrame") Emit<TSWFActionPreviousFrame>();
        } else if (Name == "gotoAndStop" || Name == "gotoAndPlay") {
            Takes(1);
            Expr(*E.Kids[1], true);
            Emit<TSWFActionGotoFrame2>()->PlayFlag = Name == "gotoAndPlay";
        } else {
            return false;
        }
        // Result records whether the action leaves a value: trace and the frame actions leave
        // none, so undefined is pushed when needed, while getTimer's value is popped when unused.
        if (Need && !Result) PushUndefined();
        if (!Need && Result) Pop();
        return true;
    }

    void Call(const TScriptNode& E, bool Need) {
        if (BuiltIn(E, Need)) return;
        const TScriptNode& Callee = *E.Kids[0];
        Arguments(E);
        // A plain name without a register is called by name; anything else calls through an object
        // and a method name.
        if (Callee.Kind == N::Name && !RegisterOf(Callee.Text)) {
            PushString(Callee.Text);
            Emit<TSWFActionCallFunction>();
        } else {
            MethodTarget(Callee);
            Emit<TSWFActionCallMethod>();
        }
        if (!Need) Pop();
    }

    void New(const TScriptNode& E) {
        const TScriptNode& Ctor = *E.Kids[0];
        Arguments(E);
        if (Ctor.Kind == N::Name && !RegisterOf(Ctor.Text)) {
            PushString(Ctor.Text);
            Emit<TSWFActionNewObject>();
        } else {
            MethodTarget(Ctor);
            Emit<TSWFActionNewMethod>();
        }
    }

    // The object and the method name of a call; an undefined name makes the object itself the function.
    void MethodTarget(const TScriptNode& Callee) {
        // For `o.m()` this pushes o and then "m"; for `o[k]()` it pushes o and then k.
        if (Callee.Kind == N::Member) {
            Expr(*Callee.Kids[0], true);
            PushString(Callee.Text);
        } else if (Callee.Kind == N::Index) {
            Expr(*Callee.Kids[0], true);
            Expr(*Callee.Kids[1], true);
        } else {
            Expr(Callee, true);
            PushUndefined();
        }
    }

    // ---- Assignments ----

    enum class TUpdate { Plain, Compound, Postfix };

    void Assign(const TScriptNode& E, bool Need) {
        const TScriptNode& Value = *E.Kids[1];
        if (E.Text == "=") return Write(*E.Kids[0], TUpdate::Plain, Need, [&] { Expr(Value, true); });
        // Drops the trailing '=', so ">>>=" becomes ">>>".
        std::string Op = E.Text.substr(0, E.Text.size() - 1);
        Write(*E.Kids[0], TUpdate::Compound, Need, [&] {
            Expr(Value, true);
            Items_.push_back({BinaryOps().at(Op)()});
        });
    }

    void Update(const TScriptNode& E, bool Need) {
        auto Step = [&] {
            if (E.Text == "++")
                Emit<TSWFActionIncrement>();
            else
                Emit<TSWFActionDecrement>();
        };
        // A prefix update, or one whose result is unused, needs no old value and is handled as
        // Compound, so `x++;` as a statement saves nothing.
        Write(*E.Kids[0], E.Flag || !Need ? TUpdate::Compound : TUpdate::Postfix, Need, Step);
    }

    // Stores into a variable, register or property. NewValue pushes the value to store; for Compound and
    // Postfix the current value is on the stack and NewValue turns it into the new one. A Postfix result is
    // the old value as a number, the others' the new value.
    void Write(const TScriptNode& Target, TUpdate Kind, bool Need, const std::function<void()>& NewValue) {
        if (Target.Kind == N::Name) {
            if (uint8_t R = RegisterOf(Target.Text)) {
                // With x in register 2, `y = x++` emits push r2, ToNumber, PushDuplicate,
                // Increment, StoreRegister 2, Pop, leaving the old number as the result.
                if (Kind != TUpdate::Plain) PushRegister(R);
                if (Kind == TUpdate::Postfix) {
                    Emit<TSWFActionToNumber>();
                    Emit<TSWFActionPushDuplicate>();
                }
                NewValue();
                Store(R);
                if (!Need || Kind == TUpdate::Postfix) Pop();
                return;
            }
            if (Kind == TUpdate::Postfix) {
                // The old numeric value stays on the stack as the result, and its copy in T is
                // pushed after the name. SetVariable then consumes the name and the incremented
                // copy.
                GetName(Target.Text);
                Emit<TSWFActionToNumber>();
                uint8_t T = TakeTemp(Target);
                Store(T);
                PushString(Target.Text);
                PushRegister(T);
                // T can be returned before NewValue because for Postfix that is only Increment or
                // Decrement, which takes no temporary.
                GiveTemp();
                NewValue();
                Emit<TSWFActionSetVariable>();
                return;
            }
            // The name is pushed first so SetVariable finds it below the value.
            PushString(Target.Text);
            if (Kind == TUpdate::Compound) GetName(Target.Text);
            NewValue();
            SetKeeping<TSWFActionSetVariable>(Target, Need);
            return;
        }
        // A property: the object (and a computed key) are kept in registers when the old value is read.
        Expr(*Target.Kids[0], true);
        bool Computed = Target.Kind == N::Index;
        // A plain store needs no old value, so object, key and value go straight to the setter.
        if (Kind == TUpdate::Plain) {
            if (Computed)
                Expr(*Target.Kids[1], true);
            else
                PushString(Target.Text);
            NewValue();
            SetKeeping<TSWFActionSetMember>(Target, Need);
            return;
        }
        // Object and key stay on the stack for SetMember, and their register copies feed
        // GetMember, so `o[i()] += 1` calls i() only once.
        uint8_t Object = TakeTemp(Target);
        Store(Object);
        uint8_t Key = 0;
        if (Computed) {
            Expr(*Target.Kids[1], true);
            Key = TakeTemp(Target);
            Store(Key);
        } else {
            PushString(Target.Text);
        }
        PushRegister(Object);
        if (Computed)
            PushRegister(Key);
        else
            PushString(Target.Text);
        Emit<TSWFActionGetMember>();
        // With object, key and old value on the stack, the old number is copied into Old,
        // incremented and stored; SetMember consumes all three, and Old is then pushed as the
        // result.
        if (Kind == TUpdate::Postfix) {
            Emit<TSWFActionToNumber>();
            uint8_t Old = TakeTemp(Target);
            Store(Old);
            NewValue();
            Emit<TSWFActionSetMember>();
            PushRegister(Old);
            GiveTemp();
        } else {
            NewValue();
            SetKeeping<TSWFActionSetMember>(Target, Need);
        }
        // Key was taken after Object, so it is given back first.
        if (Computed) GiveTemp();
        GiveTemp();
    }

    // Emits the setter; when the value is needed it is kept in a register across it.
    template <class TSetter>
    void SetKeeping(const TScriptNode& At, bool Need) {
        if (!Need) {
            Emit<TSetter>();
            return;
        }
        // The setter consumes the value, so a copy kept in T is pushed again after it.
        uint8_t T = TakeTemp(At);
        Store(T);
        Emit<TSetter>();
        PushRegister(T);
        GiveTemp();
    }

    // ---- Assembling ----

    // Strings pushed more often get the low constant indices, which are written in one byte.
    void PoolStrings(TSWFActionList& Out) {
        std::map<std::string, std::pair<int, size_t>> Use;  // count, first appearance
        size_t Order = 0;
        for (auto& I : Items_)
            if (auto* P = dynamic_cast<TSWFActionPush*>(I.Action.get()))
                for (auto& V : P->Values)
                    if (V.ValueType == 0) {
                        // try_emplace records the first appearance only once; later pushes of the
                        // same string just raise its count.
                        auto& U = Use.try_emplace(std::get<std::string>(V.Value), 0, Order++).first->second;
                        ++U.first;
                    }
        std::vector<std::pair<std::string, std::pair<int, size_t>>> Ranked(Use.begin(), Use.end());
        // Equal counts keep first-appearance order: if "b" and "a" are each pushed twice and "b"
        // appears first, "b" gets index 0.
        std::sort(Ranked.begin(), Ranked.end(), [](const auto& A, const auto& B) {
            return A.second.first != B.second.first ? A.second.first > B.second.first
                                                    : A.second.second < B.second.second;
        });
        auto Pool = std::make_unique<TSWFActionConstantPool>();
        std::unordered_map<std::string, size_t> Index;
        // Starts at 2 for the pool's count and adds each string plus a terminator. Ranking stops
        // at the first string that would pass 0xFFFF bytes or entries; strings left out stay
        // inline.
        size_t Bytes = 2;
        for (const auto& [S, U] : Ranked) {
            if (Bytes + S.size() + 1 > 0xFFFF || Pool->ConstantPool.size() == 0xFFFF) break;
            Bytes += S.size() + 1;
            Index[S] = Pool->ConstantPool.size();
            Pool->ConstantPool.push_back(S);
        }
        if (Pool->ConstantPool.empty()) return;
        for (auto& I : Items_)
            if (auto* P = dynamic_cast<TSWFActionPush*>(I.Action.get()))
                for (auto& V : P->Values)
                    if (V.ValueType == 0)
                        if (auto It = Index.find(std::get<std::string>(V.Value)); It != Index.end())
                            V = {static_cast<int64_t>(It->second),
                                 static_cast<uint8_t>(It->second < 256 ? 8 : 9), true};
        // The pool is added to Out before any other action.
        Out.Add(std::move(Pool));
    }

    // Consecutive pushes become one; every branch gets its own marker at its label.
    void Assemble(TSWFActionList& Out) {
        PoolStrings(Out);
        // A multimap, since several branches can target one label.
        std::multimap<int, TSWFMarkerRef*> Refs;
        for (auto& I : Items_)
            if (I.Ref) Refs.emplace(I.Label, I.Ref);
        TSWFActionPush* LastPush = nullptr;
        for (auto& I : Items_) {
            if (!I.Action) {
                auto [From, To] = Refs.equal_range(I.Label);
                for (auto It = From; It != To; ++It) Out.Add(It->second->NewMarker());
                // A push after a label is never merged into one before it, because a branch
                // landing at the label would then skip that push.
                LastPush = nullptr;
                continue;
            }
            auto* P = dynamic_cast<TSWFActionPush*>(I.Action.get());
            if (P && LastPush) {
                // The merged item's action stays in Items_ and is destroyed by the clear below.
                for (auto& V : P->Values) LastPush->Values.push_back(std::move(V));
                continue;
            }
            // Any non-push action sets LastPush to null, which ends the merging.
            LastPush = P;
            Out.Add(std::move(I.Action));
        }
        Items_.clear();
    }
};
}  // namespace

void TScriptCompiler::Compile(const std::string& Source, TSWFActionList& Out) const {
    Compile(*ParseScript(Source, File_), Out);
}

void TScriptCompiler::Compile(const TScriptNode& Program, TSWFActionList& Out) const {
    // A fresh generator per call, so no labels or items carry over between compilations.
    TCodeGen(File_).Program(Program, Out);
}

TSWFActionList CompileScript(const std::string& Source, const std::string& FileName) {
    TSWFActionList List;
    TScriptCompiler(FileName).Compile(Source, List);
    return List;
}
