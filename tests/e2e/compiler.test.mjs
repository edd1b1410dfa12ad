// Scripts compiled by pictavo-asc, played by Ruffle: each program's trace output must be the expected text.
// swf-parser and avm1-parser read the compiled movies too.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseCfg } from 'avm1-parser';
import { CfgFlowType } from 'avm1-types/cfg/cfg-flow-type';
import { closeRuffle, withMovie } from './lib/ruffle.mjs';
import { summarizeSwfFile } from './lib/swfparse.mjs';

const dir = mkdtempSync(path.join(tmpdir(), 'pictavo-asc-'));
after(async () => {
    await closeRuffle();
    rmSync(dir, { recursive: true, force: true });
});

const bin = process.env.PICTAVO_BIN_DIR ?? 'build/bin';

// [name, script, expected trace lines]
const programs = [
    ['arithmetic', `
        trace(1 + 2 * 3 - 4 / 2);
        trace(7 % 3);
        trace((1 + 2) * 3);
        trace(2 - 3 - 4);
        trace(0x1F + 0.5);
        trace(-5 + +"3");
        trace(1 / 4);
        trace(5 & 3 | 8 ^ 1);
        trace(1 << 4 >> 2);
        trace(-16 >>> 28);
        trace(~5);
        var x = 10; x += 5; x -= 3; x *= 2; x /= 4; x %= 4;
        trace(x);
    `, ['5', '1', '9', '-5', '31.5', '-2', '0.25', '9', '4', '15', '-6', '2']],
    ['strings', `
        var s = "Hello";
        s += ", " + 'world';
        trace(s);
        trace(s.length);
        trace(s.toUpperCase());
        trace(s.substr(7, 5));
        trace("tab\\there \\"q\\" \\'a\\' \\\\ \\u0041\\x42");
        trace("n=" + 1 + 2);
        trace(1 + 2 + "n");
        trace(s.split(", ").join("|"));
    `, ['Hello, world', '12', 'HELLO, WORLD', 'world', 'tab\there "q" \'a\' \\ AB', 'n=12', '3n', 'Hello|world']],
    ['comparisons and logic', `
        trace(1 < 2); trace(2 <= 2); trace(3 > 4); trace(3 >= 4);
        trace(1 == "1"); trace(1 === "1"); trace(1 != 2); trace(1 !== 1);
        trace(0 || "fallback"); trace("a" && "b"); trace(null && crash());
        trace(!true); trace(true ? "yes" : "no"); trace(false ? 1 : 2 > 1 ? "nested" : "x");
        var n = 0; var t = (n = 5, n + 1); trace(t);
        trace(void 0); trace(undefined == null);
    `, ['true', 'true', 'false', 'false', 'true', 'false', 'true', 'false', 'fallback', 'b', 'null', 'false',
        'yes', 'nested', '6', 'undefined', 'true']],
    ['loops with break and continue', `
        var out = "";
        for (var i = 0; i < 10; i++) {
            if (i == 2) continue;
            if (i == 6) break;
            out += i;
        }
        trace(out);
        var j = 0; out = "";
        while (true) { j++; if (j % 2) continue; if (j > 8) break; out += j; }
        trace(out);
        var k = 3; out = "";
        do { out += k; k--; } while (k > 0);
        trace(out);
        do { trace("once"); } while (false);
        var sum = 0;
        for (var a = 0; a < 3; a++) for (var b = 0; b < 3; b++) { if (b == a) continue; sum += b; }
        trace(sum);
    `, ['01345', '2468', '321', 'once', '6']],
    ['switch', `
        function name(v) {
            switch (v) {
                case 1: return "one";
                case 2:
                case 3: return "two or three";
                case "1": return "string one";
                default: return "other";
            }
        }
        trace(name(1)); trace(name(3)); trace(name("1")); trace(name(9));
        var log = "";
        switch (2) { case 1: log += "a"; case 2: log += "b"; case 3: log += "c"; break; case 4: log += "d"; }
        trace(log);
        log = "";
        switch (7) { default: log += "x"; case 1: log += "y"; }
        trace(log);
        switch (5) { case 1: trace("no"); }
        trace("after");
    `, ['one', 'two or three', 'string one', 'other', 'bc', 'xy', 'after']],
    ['for..in over an object', `
        var o = {b: 2, a: 1, c: 3};
        var keys = [];
        for (var k in o) keys.push(k + "=" + o[k]);
        keys.sort();
        trace(keys.join(","));
        var count = 0;
        for (k in o) { count++; if (count == 2) break; }
        trace(count);
        function find(obj, want) { for (var key in obj) if (obj[key] == want) return key; return "none"; }
        trace(find(o, 3)); trace(find(o, 9));
        var depth = 0;
        for (k in o) depth++;
        trace(depth);
    `, ['a=1,b=2,c=3', '2', 'c', 'none', '3']],
    ['arrays', `
        var a = [1, 2, 3];
        a.push(4);
        trace(a.length); trace(a[0] + a[3]); trace(a.join("-"));
        a[1] = 20; a[2] += 10; a[0]++;
        trace(a);
        var m = [[1, 2], [3, 4]];
        trace(m[1][0]);
        var e = [];
        trace(e.length);
        var i = 0; var b = [10, 20, 30];
        trace(b[i++] + b[i++]); trace(i);
        trace(b.slice(1).reverse());
    `, ['4', '5', '1-2-3-4', '2,20,13,4', '3', '0', '30', '2', '30,20']],
    ['closures', `
        function counter() {
            var n = 0;
            return function () { n++; return n; };
        }
        var c1 = counter(), c2 = counter();
        c1(); c1();
        trace(c1()); trace(c2());
        function adder(x) { return function (y) { return x + y; }; }
        var add5 = adder(5);
        trace(add5(3));
        var fs = [];
        for (var i = 0; i < 3; i++) fs.push(function () { return i; });
        trace(fs[0]());
        function outer() { var v = "local"; function inner() { return v; } return inner(); }
        trace(outer());
    `, ['3', '1', '8', '3', 'local']],
    ['constructors and prototypes', `
        function Point(x, y) { this.x = x; this.y = y; }
        Point.prototype.len2 = function () { return this.x * this.x + this.y * this.y; };
        Point.prototype.toString = function () { return "(" + this.x + "," + this.y + ")"; };
        var p = new Point(3, 4);
        trace(p.len2()); trace(p); trace(p.x);
        p.x += 1; p.y++;
        trace(p);
        var q = new Point(1, 2);
        trace(q instanceof Point); trace(p instanceof Array);
        var d = new Date(2020, 0, 15);
        trace(d.getFullYear());
        var o = new Object();
        o.name = "obj"; trace(o.name);
        delete o.name; trace(o.name);
    `, ['25', '(3,4)', '3', '(4,5)', 'true', 'false', '2020', 'obj', 'undefined']],
    ['typeof and instanceof', `
        trace(typeof 1); trace(typeof "s"); trace(typeof true); trace(typeof undefined);
        trace(typeof null); trace(typeof {}); trace(typeof function () {}); trace(typeof []);
        trace(typeof notDefined);
        trace([] instanceof Array); trace({} instanceof Array);
    `, ['number', 'string', 'boolean', 'undefined', 'null', 'object', 'function', 'object', 'undefined',
        'true', 'false']],
    ['recursion', `
        function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
        trace(fact(10));
        function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
        trace(fib(15));
        function hanoi(n) { if (n == 0) return 0; return 2 * hanoi(n - 1) + 1; }
        trace(hanoi(10));
        function even(n) { return n == 0 ? true : odd(n - 1); }
        function odd(n) { return n == 0 ? false : even(n - 1); }
        trace(even(10));
    `, ['3628800', '610', '1023', 'true']],
    ['functions, arguments and globals', `
        function sum() { var t = 0; for (var i = 0; i < arguments.length; i++) t += arguments[i]; return t; }
        trace(sum(1, 2, 3, 4));
        function noReturn() {}
        trace(noReturn());
        _global.shared = "global";
        function readGlobal() { return _global.shared; }
        trace(readGlobal()); trace(shared);
        _root.onRoot = 42;
        function readRoot() { return _root.onRoot; }
        trace(readRoot());
        var obj = {v: 7, get: function () { return this.v; }};
        trace(obj.get());
        var f = function (a, b) { return a * b; };
        trace(f(6, 7));
        var n = 1; var m = n++ + ++n; trace(m); trace(n);
        var z = 5; z--; --z; trace(z);
        var chain; var c2 = chain = 9; trace(c2);
    `, ['10', 'undefined', 'global', 'global', '42', '7', '42', '4', '3', '3', '9']],
    ['timeline names and built-ins', `
        trace(this); trace(_root); trace(typeof getTimer());
        trace("caf\\u00e9".length); trace("b" > "a"); trace("10" < "9"); trace(10 < 9);
        var items = [{n: 1}, {n: 2}];
        for (var i = 0; i < items.length; i++) items[i].n *= 10;
        trace(items[0].n + items[1].n);
        function make() { var shared = 0; return {inc: function () { return ++shared; }, get: function () { return shared; }}; }
        var pair = make(); pair.inc(); pair.inc();
        trace(pair.get());
    `, ['_level0', '_level0', 'number', '4', 'true', 'true', 'false', '30', '2']],
];

const movies = programs.map(([name, script], i) => {
    const source = path.join(dir, `program${i}.as`);
    writeFileSync(source, script);
    const out = path.join(dir, `program${i}.swf`);
    execFileSync(path.join(bin, 'pictavo-asc'), ['--delay', '30', '-o', out, source]);
    return { name, file: out };
});

test('swf-parser and avm1-parser read every compiled script', () => {
    for (const { name, file } of movies) {
        const s = summarizeSwfFile(file);
        assert.equal(s.version, 8, name);
        const actions = s.tags.filter((t) => t.code === 12);
        assert.ok(actions.length >= 1 && actions.every((t) => t.parsed), `${name}: the DoAction decodes`);
        assert.ok(actions[0].actions.every((a) => !a.error), `${name}: every action payload decodes`);
        assert.equal(actions[0].actionCodes[0], 0x88, `${name}: the script starts with its constant pool`);
        // avm1-parser follows every branch and function body: a wrong offset would give an error action.
        const bytes = readFileSync(file);
        const body = doActionBody(bytes, actions[0]);
        assert.equal(errorFlows(parseCfg(body)), 0, `${name}: avm1-parser finds no faulty flow`);
    }
});

test('pictavo-asc reports a fault with its place and writes no movie', () => {
    const source = path.join(dir, 'broken.as');
    writeFileSync(source, 'var a = 1;\nif (a {\n');
    const out = path.join(dir, 'broken.swf');
    let failure;
    try {
        execFileSync(path.join(bin, 'pictavo-asc'), ['-o', out, source], { stdio: 'pipe' });
    } catch (e) {
        failure = e;
    }
    assert.equal(failure?.status, 1);
    assert.equal(failure.stderr.toString(), `${source}:2:7: expected ')'\n`);
    assert.equal(existsSync(out), false);
});

// The control flows avm1-parser marks as errors (flow type 0), function bodies included.
function errorFlows(node) {
    if (!node || typeof node !== 'object') return 0;
    let n = node.flow && node.flow.type === CfgFlowType.Error ? 1 : 0;
    for (const v of Object.values(node)) n += errorFlows(v);
    return n;
}

// The bytes of a DoAction of an uncompressed movie, found through the summary's tag offset.
function doActionBody(bytes, tag) {
    const start = tag.offset + (tag.longHeader ? 6 : 2);
    return bytes.subarray(start, start + tag.length);
}

for (const [i, [name, , expected]] of programs.entries()) {
    test(`Ruffle runs the compiled program: ${name}`, async () => {
        await withMovie(movies[i].file, { width: 100, height: 100 }, async (m) => {
            for (let t = 0; t < 40 && m.traces().length < expected.length; t++) await m.waitMs(100);
            await m.waitMs(200);
            assert.deepEqual(m.traces(), expected);
            assert.deepEqual(m.errors(), []);
        });
    });
}
