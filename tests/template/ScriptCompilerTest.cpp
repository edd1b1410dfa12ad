/*
 * Compiles ActionScript-like source with CompileScript and checks the result mostly through
 * Listing, so each expectation is a whole program as one line of text. Parameterized suites cover
 * statements, expressions and functions, and byte-level tests check that branch offsets and
 * function sizes are resolved when actions are written. Further tests write actions and read them
 * back unchanged, use wide constant indices beyond 256 strings, report faults as
 * "file:line:column: message", enforce register limits, and survive every prefix of a script and
 * very deep nesting. The file name "t.as" is passed everywhere because it leads every expected
 * fault message.
 */
#include <gtest/gtest.h>

#include "ScriptCompiler.h"
#include "ScriptListing.h"
#include "Stream.h"

namespace {
// Returns the listing rather than the actions, so a mismatch in a case shows the whole compiled
// program as one string.
std::string Compiled(const std::string& Source) {
    return Listing(CompileScript(Source, "t.as"));
}

// Serializes through the same WriteActions path a movie uses, so the bytes carry resolved branch
// offsets and function sizes instead of labels.
std::vector<uint8_t> Bytes(const TSWFActionList& List) {
    TMemoryStream S;
    TBitsEngine BE(S);
    WriteActions(BE, List);
    return S.Bytes();
}

// Shared by both fixtures: for Programs Expected is a listing, for Faults it is the exact error
// text including file, line and column.
struct TCase {
    const char* Source;
    const char* Expected;
};

// Each INSTANTIATE_TEST_SUITE_P below adds its cases under its own prefix, so a failure names the
// suite and the case index.
class Programs : public testing::TestWithParam<TCase> {};

TEST_P(Programs, CompileToTheseActions) {
    EXPECT_EQ(Compiled(GetParam().Source), GetParam().Expected);
}

// If branches when the value is true, so an if compiles to Not If jumping to the else part or the
// end. A do-while branches back with a plain If. In for (;;) continue, the continue jumps to L1,
// the place before the jump back. In for..in, Enumerate2 leaves the names on the stack over a
// null; the loop stops at null, and a break pops names until it reaches the null.
INSTANTIATE_TEST_SUITE_P(
    Statements, Programs,
    testing::Values(
        TCase{"trace('hi');", "Pool[hi] Push[c0] Trace"},
        // Top-level variables live on the timeline; consecutive pushes merge into one record.
        TCase{"var x = 1; var y;", "Pool[x y] Push[c0 1] DefineLocal Push[c1] DefineLocal2"},
        TCase{"x = y;", "Pool[x y] Push[c0 c1] GetVariable SetVariable"},
        TCase{"if (a) b(); else c();",
              "Pool[a b c] Push[c0] GetVariable Not If L0 Push[0 c1] CallFunction Pop Jump L1 L0: Push[0 c2] "
              "CallFunction Pop L1:"},
        // A negated condition branches on the value before the negation.
        TCase{"if (!a) stop();", "Pool[a] Push[c0] GetVariable If L0 Stop L0:"},
        TCase{"while (i < 3) { if (i == 1) break; i++; }",
              "Pool[i] L0: Push[c0] GetVariable Push[3] Less2 Not If L2 Push[c0] GetVariable Push[1] Equals2 "
              "Not If L1 Jump L3 L1: Push[c0 c0] GetVariable Increment SetVariable Jump L0 L2: L3:"},
        TCase{"do { x--; } while (x);",
              "Pool[x] L0: Push[c0 c0] GetVariable Decrement SetVariable Push[c0] GetVariable If L0"},
        TCase{"for (;;) continue;", "L0: Jump L1 L1: Jump L0"},
        // The switch value is kept in a register; cases are compared strictly and fall through.
        TCase{"switch (v) { case 1: a(); case 2: break; default: b(); }",
              "Pool[v a b] Push[c0] GetVariable Store r0 Pop Push[r0 1] StrictEquals If L0 Push[r0 2] "
              "StrictEquals If L1 Jump L2 L0: Push[0 c1] CallFunction Pop L1: Jump L3 L2: Push[0 c2] "
              "CallFunction Pop L3:"},
        // for..in pops the names one by one; a break drains those left on the stack.
        TCase{"for (var k in o) break;",
              "Pool[o k] Push[c0] GetVariable Enumerate2 L0: Store r0 Push[null] Equals2 If L3 Push[c1 r0] "
              "SetVariable Jump L1 Jump L0 L1: L2: Push[null] Equals2 Not If L2 L3:"}));

// Operands are pushed left to right, and constants merge into one Push. Here a <= b becomes
// Greater then Not; || and && keep the left value with PushDuplicate and pop it only when the
// right side is evaluated; 2147483648 is beyond a 32-bit integer, so it becomes a double ("d"); -a
// is 0 minus a; ~1 is 1 xor -1. Calls push their arguments last to first and then their count, as
// in Push[2 1 2] for o.m(1, 2). Post-increment keeps the old value, converted by ToNumber, in a
// register.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Programs,
    testing::Values(
        TCase{"x = 1 + 2 * 3;", "Pool[x] Push[c0 1 2 3] Multiply Add2 SetVariable"},
        TCase{"x = (1 - 2) - 3;", "Pool[x] Push[c0 1 2] Subtract Push[3] Subtract SetVariable"},
        TCase{"x = a = 2;", "Pool[x a] Push[c0 c1 2] Store r0 SetVariable Push[r0] SetVariable"},
        TCase{"x = a <= b;",
              "Pool[x a b] Push[c0 c1] GetVariable Push[c2] GetVariable Greater Not SetVariable"},
        TCase{"x = a !== b;",
              "Pool[x a b] Push[c0 c1] GetVariable Push[c2] GetVariable StrictEquals Not SetVariable"},
        TCase{"x = a || b;",
              "Pool[x a b] Push[c0 c1] GetVariable PushDuplicate If L0 Pop Push[c2] GetVariable L0: "
              "SetVariable"},
        TCase{"x = a && b;",
              "Pool[x a b] Push[c0 c1] GetVariable PushDuplicate Not If L0 Pop Push[c2] GetVariable L0: "
              "SetVariable"},
        TCase{"x = a ? 1 : 2;",
              "Pool[x a] Push[c0 c1] GetVariable Not If L0 Push[1] Jump L1 L0: Push[2] L1: SetVariable"},
        TCase{"x = -1.5 + 0x10 + 2147483648 + -a;",
              "Pool[x a] Push[c0 -1.5d 16] Add2 Push[2.14748e+09d] Add2 Push[0 c1] GetVariable Subtract Add2 "
              "SetVariable"},
        TCase{"x = typeof a + ~1;",
              "Pool[x a] Push[c0 c1] GetVariable TypeOf Push[1 -1] BitXor Add2 SetVariable"},
        TCase{"x = [1, 'a'];", "Pool[x a] Push[c0 c1 1 2] InitArray SetVariable"},
        TCase{"x = {k: 1, v: true};", "Pool[x k v] Push[c0 c1 1 c2 true 2] InitObject SetVariable"},
        TCase{"o.p.q = null;", "Pool[o p q] Push[c0] GetVariable Push[c1] GetMember Push[c2 null] SetMember"},
        TCase{"o[i] = undefined;",
              "Pool[o i] Push[c0] GetVariable Push[c1] GetVariable Push[undef] SetMember"},
        // Compound assignment of a property reads the object and key back from registers.
        TCase{"o[k] += 2;",
              "Pool[o k] Push[c0] GetVariable Store r0 Push[c1] GetVariable Store r1 Push[r0 r1] "
              "GetMember Push[2] Add2 SetMember"},
        TCase{"x = o.n++;",
              "Pool[n x o] Push[c1 c2] GetVariable Store r0 Push[c0 r0 c0] GetMember ToNumber Store r1 "
              "Increment SetMember Push[r1] SetVariable"},
        TCase{"x = n++;",
              "Pool[n x] Push[c1 c0] GetVariable ToNumber Store r0 Push[c0 r0] Increment "
              "SetVariable SetVariable"},
        TCase{"o.m(1, 2);", "Pool[o m] Push[2 1 2 c0] GetVariable Push[c1] CallMethod Pop"},
        TCase{"x = new a.B(1);", "Pool[x a B] Push[c0 1 1 c1] GetVariable Push[c2] NewMethod SetVariable"},
        TCase{"x = new Date();", "Pool[x Date] Push[c0 0 c1] NewObject SetVariable"},
        TCase{"delete o.p; delete v;",
              "Pool[o p v] Push[c0] GetVariable Push[c1] Delete Pop Push[c2] Delete2 "
              "Pop"},
        TCase{"x = void f(), getTimer();",
              "Pool[x f] Push[c0 0 c1] CallFunction Pop Push[undef] SetVariable GetTime Pop"},
        TCase{"gotoAndPlay(3);", "Push[3] GotoFrame2"},
        // Strings used more often get the lower indices; escapes are decoded.
        TCase{"a = 'b\\n'; b = 'b\\n' + \"\\u00e9\\x41\"; c = b;",
              "Pool[b\n b a \xC3\xA9"
              "A c] Push[c2 c0] SetVariable Push[c1 c0 c3] Add2 SetVariable Push[c4 c1] "
              "GetVariable SetVariable"}));

// RegisterCount is one more than the highest register used: f uses r1 and r2, so regs=3, and m
// preloads r1 to r4, so regs=5. A parameter listed with r0 is not given a register and is read by
// name, as the inner function does with n in c.
INSTANTIATE_TEST_SUITE_P(
    Functions, Programs,
    testing::Values(
        // Parameters and locals go to registers; this, arguments and super are suppressed when unused.
        TCase{"function f(a) { var b = a * 2; return b; }",
              "Function f(a:r1) regs=3 end L0 Push[r1 2] Multiply Store r2 Pop Push[r2] Return L0:"},
        // Preloaded values take the first registers in the player's order.
        TCase{"function m() { return this.x + arguments.length + _root.y + _global.z; }",
              "Pool[x length y z] Function m() regs=5 +this +arguments +_root +_global !suppress end L0 "
              "Push[r1 c0] GetMember Push[r2 c1] GetMember Add2 Push[r3 c2] GetMember Add2 Push[r4 c3] "
              "GetMember Add2 Return L0:"},
        // A local a nested function uses stays in the activation, by name.
        TCase{"function c(n) { var k = 1; return function () { return n + k; }; }",
              "Pool[k n] Function c(n:r0) regs=1 end L1 Push[c0 1] DefineLocal Function () regs=1 end L0 "
              "Push[c1] GetVariable Push[c0] GetVariable Add2 Return L0: Return L1:"},
        // Function declarations come first; one kept in a register is defined without a name.
        TCase{"g(); function g() { function h() {} h(); }",
              "Pool[g] Function g() regs=2 end L1 Function () regs=1 end L0 L0: Store r1 Pop Push[0 r1 "
              "undef] CallMethod Pop L1: Push[0 c0] CallFunction Pop"},
        TCase{"function f(o) { for (var k in o) if (k) return k; }",
              "Function f(o:r1) regs=4 end L5 Push[r1] Enumerate2 L0: Store r3 Push[null] Equals2 If L4 "
              "Push[r3] Store r2 Pop Push[r2] Not If L2 Push[r2] Store r3 Pop L1: Push[null] Equals2 Not If "
              "L1 Push[r3] Return L2: Jump L0 L3: Push[null] Equals2 Not If L3 L4: L5:"}));

// Exact bytes are compared, so a wrong offset or length fails here even when the listing looks
// right.
TEST(ScriptCompiler, BranchesAndFunctionSizesAreResolvedInTheBytes) {
    // if (a) stop(); -> Push "a" as constant 0, GetVariable, Not, If +1, Stop.
    TSWFActionList L = CompileScript("if (a) stop();", "t.as");
    EXPECT_EQ(Bytes(L), (std::vector<uint8_t>{0x88, 0x04, 0x00, 0x01, 0x00, 'a',  0x00, 0x96, 0x02, 0x00,
                                              0x08, 0x00, 0x1C, 0x12, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x07}));
    // A loop jumps back over itself: Push true (5 bytes), Not, If +5 over the Jump, Jump -16 to the start.
    L = CompileScript("while (true) {}", "t.as");
    EXPECT_EQ(Bytes(L), (std::vector<uint8_t>{0x96, 0x02, 0x00, 0x05, 0x01, 0x12, 0x9D, 0x02, 0x00, 0x05,
                                              0x00, 0x99, 0x02, 0x00, 0xF0, 0xFF}));
    // The function's CodeSize covers its body: Push register 1 (5 bytes) and Return.
    L = CompileScript("function f(a) { return a; }", "t.as");
    // A function whose body is only return a ends the byte stream, so the last six bytes are its
    // whole body.
    std::vector<uint8_t> B = Bytes(L);
    const std::vector<uint8_t> Tail = {0x96, 0x02, 0x00, 0x04, 0x01, 0x3E};
    ASSERT_GT(B.size(), Tail.size() + 2);
    EXPECT_TRUE(std::equal(Tail.begin(), Tail.end(), B.end() - Tail.size()));
    // The two bytes before the body are the 16-bit little-endian CodeSize: 6 and 0 give 6, which
    // is Tail.size().
    EXPECT_EQ(B[B.size() - Tail.size() - 2], 6);  // CodeSize, the last field of DefineFunction2
    EXPECT_EQ(B[B.size() - Tail.size() - 1], 0);
}

// The source mixes a prototype method, switch with break and default, for..in with continue, and
// new on a user function, so every marker kind is written and read back.
TEST(ScriptCompiler, CompiledBytesReadBackToTheSameActions) {
    const char* Source =
        "function P(x) { this.x = x; } P.prototype.get = function () { return this.x; };"
        "var s = 0; for (var i = 0; i < 5; i++) { switch (i % 3) { case 0: s += i; break; default: s--; } }"
        "var o = {a: 1}; for (var k in o) { if (k == 'a') continue; trace(k); } trace(new P(s).get());";
    TSWFActionList L = CompileScript(Source, "t.as");
    std::vector<uint8_t> B = Bytes(L);
    TBoundedReadStream S(B.data(), B.size());
    TBitsEngine BE(S);
    TSWFActionList Read;
    // ReadActions reads exactly B.size() bytes and places markers at the offsets the branches
    // name.
    ReadActions(BE, Read, static_cast<int64_t>(B.size()));
    // The same listing: read markers sit where the branch offsets point.
    EXPECT_EQ(Listing(Read), Listing(L));
    // Writing the read list again must give the same bytes, so reading adds no padding and loses
    // no value.
    EXPECT_EQ(Bytes(Read), B);
    // The lowest version reported for this compiled program, starting from 1, must be 7.
    EXPECT_EQ(ActionsMinVersion(L, 1), 7);
}

// 300 distinct names, each used once, fill the pool; v299 gets index 299, which does not fit in a
// byte, so its push uses value type 9 and not 8.
TEST(ScriptCompiler, StringsBeyondTheFirst256ConstantsUseWideIndices) {
    std::string Source;
    for (int i = 0; i < 300; ++i) Source += "v" + std::to_string(i) + " = 1;";
    TSWFActionList L = CompileScript(Source, "t.as");
    auto* Pool = dynamic_cast<TSWFActionConstantPool*>(L[0]);
    ASSERT_NE(Pool, nullptr);
    EXPECT_EQ(Pool->ConstantPool.size(), 300u);
    // The last statement compiles to Push[c299 1] SetVariable, so the action before the last one
    // is that push, and its first value is the name.
    auto* Last = dynamic_cast<TSWFActionPush*>(L[L.Count() - 2]);
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(Last->Values[0].ValueType, 9);
    EXPECT_EQ(std::get<int64_t>(Last->Values[0].Value), 299);
}

// Even when a pool is made, the listing must show the text pushed as constant c0 and not as a
// special value.
TEST(ScriptCompiler, AStringThatLooksLikeASpecialValueStaysAString) {
    // Pushed outside the constant pool (none is made for it here) it must still be a string.
    TSWFActionList L = CompileScript("trace('FlashVar_null');", "t.as");
    EXPECT_EQ(Listing(L), "Pool[FlashVar_null] Push[c0] Trace");
}

// Each case must throw EScriptError with exactly that message; returning normally fails through
// FAIL(). Columns count from 1: in "var a = 1 var b;" the second var starts at column 11.
class Faults : public testing::TestWithParam<TCase> {};

TEST_P(Faults, AreReportedWithTheirPlace) {
    try {
        CompileScript(GetParam().Source, "t.as");
        FAIL() << "no error for " << GetParam().Source;
    } catch (const EScriptError& E) {
        EXPECT_STREQ(E.what(), GetParam().Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Script, Faults,
    testing::Values(
        TCase{"var a = 1 var b;", "t.as:1:11: expected ';'"},
        TCase{"var a;\n\n  b = (1;", "t.as:3:9: expected ')'"}, TCase{"x = ;", "t.as:1:5: unexpected ';'"},
        TCase{"f(1,", "t.as:1:5: unexpected end of script"}, TCase{"if (a {}", "t.as:1:7: expected ')'"},
        TCase{"{ a();", "t.as:1:7: expected '}'"}, TCase{"1 = 2;", "t.as:1:1: invalid assignment target"},
        TCase{"f()++;", "t.as:1:4: invalid increment target"},
        TCase{"break;", "t.as:1:1: 'break' outside a loop or switch"},
        TCase{"switch (1) { case 1: continue; }", "t.as:1:22: 'continue' outside a loop"},
        TCase{"switch (1) { default: default: }", "t.as:1:23: more than one 'default' in a switch"},
        TCase{"function () {}", "t.as:1:10: expected a name"},
        TCase{"for (a.b in o) {}", "t.as:1:10: expected a variable before 'in'"},
        TCase{"trace(1, 2);", "t.as:1:6: trace takes 1 argument"},
        TCase{"s = \"abc", "t.as:1:5: unterminated string"},
        TCase{"s = 'a\\qb';", "t.as:1:7: unknown escape sequence '\\q'"},
        TCase{"s = '\\u12G4';", "t.as:1:6: malformed escape sequence"},
        TCase{"n = 0x;", "t.as:1:5: malformed number"}, TCase{"n = 12ab;", "t.as:1:5: malformed number"},
        TCase{"/* open", "t.as:1:1: unterminated comment"},
        TCase{"a = b @ c;", "t.as:1:7: unexpected character '@'"},
        TCase{"else x();", "t.as:1:1: unexpected 'else'"}));

// Three nested compound assignments of computed properties need six registers, more than the four
// at the top level. The same statement inside a function compiles because a function has more
// registers.
TEST(ScriptCompiler, TooManyTemporariesAtTheTopLevelIsAFault) {
    // The top level has four registers; each nested compound assignment of a computed property holds two.
    EXPECT_THROW(CompileScript("a[b[c[d] += 1] += 1] += 1;", "t.as"), EScriptError);
    EXPECT_NO_THROW(CompileScript("function f() { a[b[c[d] += 1] += 1] += 1; }", "t.as"));
}

// Locals take r1 upward, so 254 locals end at r254 and RegisterCount is 255.
TEST(ScriptCompiler, AFunctionHoldsAtMost254LocalsInRegisters) {
    auto Locals = [](int Count) {
        std::string Source = "function f() {";
        for (int i = 0; i < Count; ++i) Source += " var v" + std::to_string(i) + " = 0;";
        return Source + " }";
    };
    TSWFActionList L = CompileScript(Locals(254), "t.as");
    auto* F = dynamic_cast<TSWFActionDefineFunction2*>(L[0]);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->RegisterCount, 255);
    // A temporary beyond the last register is a fault too.
    EXPECT_THROW(CompileScript(Locals(254).insert(14, "x.y += 1;"), "t.as"), EScriptError);
    // One local more fails before any temporary is needed, and the fault is reported at 1:1, where
    // the function starts.
    try {
        CompileScript(Locals(255), "t.as");
        FAIL();
    } catch (const EScriptError& E) {
        EXPECT_STREQ(E.what(), "t.as:1:1: too many local variables");
    }
}
}  // namespace

namespace {
// Every prefix of the source is compiled, from the empty string to the whole text. Each must
// either compile or throw EScriptError with a line and column of at least 1; any other exception
// or a crash fails the test. The full source must compile.
TEST(ScriptCompiler, EveryCutOfAScriptCompilesOrReportsAFault) {
    const std::string Source =
        "function P(x, y) { this.x = x; this.y = y; }\n"
        "P.prototype.sum = function () { var t = 0; for (var k in this) t += this[k]; return t; };\n"
        "var a = [1, 2.5, 0x10, 'q\\n\\u0041'], o = {n: null, u: undefined};\n"
        "switch (a.length) { case 4: trace(a[3] + typeof o.n); break; default: trace(!a); }\n"
        "do { a.pop(); } while (a.length > 1 && !(a[0] instanceof P));\n"
        "var i = 0; while (true) { if (++i >= 3) break; else continue; }\n"
        "trace(new P(1, 2).sum() << 2 >>> 1 ^ ~i | i-- & 3 ? 'y' : \"n\"); /* done */ // end\n";
    for (size_t Cut = 0; Cut <= Source.size(); ++Cut) {
        try {
            CompileScript(Source.substr(0, Cut), "t.as");
        } catch (const EScriptError& E) {
            EXPECT_GE(E.Line, 1);
            EXPECT_GE(E.Column, 1);
        }
    }
    EXPECT_NO_THROW(CompileScript(Source, "t.as"));
}

// 100000 copies of one opener must end in the "nesting too deep" fault and not in a stack
// overflow. Message is compared because it has no place prefix, unlike what().
TEST(ScriptCompiler, DeepNestingIsAFaultNotACrash) {
    for (const std::string& Piece :
         {std::string("("), std::string("!"), std::string("{"), std::string("[")}) {
        std::string Source = "x = ";
        // A block is a statement, so "{" is nested from the start of the script rather than after
        // "x = ".
        if (Piece == "{") Source.clear();
        for (int i = 0; i < 100000; ++i) Source += Piece;
        try {
            CompileScript(Source, "t.as");
            FAIL() << Piece;
        } catch (const EScriptError& E) {
            EXPECT_EQ(E.Message, "nesting too deep") << Piece;
        }
    }
}
}  // namespace
