// The headless Chromium of the real-player checks: how it is started, what a page logs, which of those lines
// are the browser's own and harmless, and waiting until a page has nothing in flight before it closes.
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.PICTAVO_CHROMIUM ?? '/usr/bin/chromium';
// No background services (their connections fail on a closed network), sound without a gesture, WebGL on
// the software renderer.
export const CHROMIUM_ARGS = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--autoplay-policy=no-user-gesture-required', '--enable-unsafe-swiftshader',
];

export function launchBrowser(options = {}) {
    return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 60_000, ...options });
}

// Lines the browser logs about itself, each with why it says nothing about our movies or pages; `when` limits
// a line to the moments after a test has looked ('teardown': a player being removed). Everything else a page
// logs as an error or warning, every failed or refused request and every warning or error of the player is a
// problem.
export const KNOWN_NOISE = [
    {
        text: /^\[\.WebGL-0x[0-9a-f]+\]GL Driver Message \(OpenGL, Performance, GL_CLOSE_PATH_NV, High\): GPU stall due to ReadPixels( \(this message will no longer repeat\))?$/,
        why: 'the software renderer (no graphics card) reports that a screenshot reads the picture back',
    },
    {
        // (every check waits for the player to play, which a player whose download really failed never does)
        text: /^net::ERR_ABORTED http:\/\/127\.0\.0\.1:\d+\/(ruffle|\d+\/ruffle)\/[0-9a-f]{20}\.wasm$/,
        why: 'Chromium hands the web player\'s WebAssembly download to its streaming compiler and now and then ' +
            'reports that hand-over as an aborted request; the player compiles and plays all the same',
    },
    {
        // (the player starts a sound part-way in when the frame that reaches its start comes late)
        text: /^%cWARN%c %c mpa: invalid main_data_begin, underflow by \d+ bytes log\.target = "symphonia_bundle_mp3::layer3";/,
        why: 'an MP3 sound started part-way in: the first frame the player decodes refers back to bytes of the ' +
            'frames it skipped, and the player notes it and plays on from the next frame',
    },
    {
        text: /^The ScriptProcessorNode is deprecated\. Use AudioWorkletNode instead\. \(https:\/\/bit\.ly\/audio-worklet\)$/,
        why: 'a movie loaded with recordAudio is recorded through a ScriptProcessorNode of the test page\'s own, ' +
            'which Chromium notes once',
    },
    {
        text: /^(Construction of AudioBufferSourceNode is not useful when context is closed|Connecting nodes after the context has been closed is not useful)\.$/,
        when: 'teardown',
        why: 'a removed player\'s last frame still schedules its sounds on the audio context it has just closed',
    },
];

const isNoise = (entry, phase) => KNOWN_NOISE.some((n) => n.text.test(entry.text) && (!n.when || n.when === phase));

// Ruffle writes its own warnings and errors as styled console lines ("%cWARN ...", "%cERROR ...").
const PLAYER_PROBLEM = /^%c(WARN|ERROR)\b/;

/** Whether a log entry ({source, type, text}) reports a problem; phase 'teardown' while a player is removed. */
export function isProblem(entry, phase = 'playing') {
    if (entry.source === 'trace') return false;
    const reported = entry.type === 'error' || entry.type === 'warning' || PLAYER_PROBLEM.test(entry.text);
    return reported && !isNoise(entry, phase);
}

/**
 * The problems in the log of one of our programs that play movies in the player widget, whose page's lines read
 * "pictavo player: page warning: TEXT (SOURCE:LINE)": every page error or warning and every warning or error of
 * Ruffle's own, but the known noise of a player just removed (from "Ruffle instance destroyed." until the next
 * instance is created).
 */
export function playerLogProblems(log) {
    let phase = 'playing';
    const problems = [];
    for (const line of log.split('\n')) {
        if (line.includes('Ruffle instance destroyed.')) phase = 'teardown';
        else if (line.includes('New Ruffle instance created')) phase = 'playing';
        const reported = /page (error|warning): (.*?)(?: \(\S+:\d+\))?$/.exec(line);
        if (reported ? !isNoise({ text: reported[2] }, phase) : PLAYER_PROBLEM.test(line.replace(/^.*page log: /, ''))) {
            problems.push(line);
        }
    }
    return problems;
}

/**
 * Collects what a page logs into `sink(entry)`: console lines, page errors, failed requests and responses of
 * 400 and above. Also counts the page's requests in flight, for settle().
 */
export function watchPage(page, sink) {
    const pending = new Set();
    page.on('console', (msg) => sink({ source: 'console', type: msg.type(), text: msg.text() }));
    page.on('pageerror', (err) => sink({ source: 'pageerror', type: 'error', text: String(err) }));
    page.on('request', (req) => pending.add(req));
    page.on('requestfinished', (req) => pending.delete(req));
    page.on('requestfailed', (req) => {
        pending.delete(req);
        sink({ source: 'network', type: 'error', text: `${req.failure()?.errorText} ${req.url()}` });
    });
    page.on('response', (res) => {
        if (res.status() >= 400) sink({ source: 'network', type: 'error', text: `${res.status()} ${res.url()}` });
    });
    page.pictavoPending = pending;
    return page;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Waits until the page has no request in flight (a download given up because the page closes would be
 * reported as failed), then for two frames, so that what the last frame started has run.
 */
export async function settle(page, timeoutMs = 30_000) {
    const deadline = Date.now() + timeoutMs;
    while (page.pictavoPending?.size && Date.now() < deadline) await sleep(20);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))).catch(() => {});
}
