// What the checks of published pages share: a static server of the output folder, the page's player awaited
// until it plays, and the page's log.
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { isProblem, watchPage } from './lib/browser.mjs';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm', '.swf': 'application/x-shockwave-flash', '.jpg': 'image/jpeg' };

/**
 * Serves the files of `folder` on 127.0.0.1, and the bodies of `routes` (path -> HTML) beside them.
 * `requests` lists every path asked for, decoded.
 */
export async function servePublished(folder, routes = {}) {
    const requests = [];
    const server = createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        requests.push(name);
        if (name === '/favicon.ico') return res.writeHead(204).end();
        if (name in routes) return res.writeHead(200, { 'content-type': TYPES['.html'] }).end(routes[name]);
        const file = path.resolve(folder, '.' + name);
        try {
            if (!file.startsWith(folder + path.sep) || !statSync(file).isFile()) throw new Error();
        } catch {
            return res.writeHead(404).end();
        }
        res.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
        res.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        requests,
        close: () => {
            server.closeAllConnections?.();
            return new Promise((resolve) => server.close(resolve));
        },
    };
}

/** Collects what the page logs, its failed requests and its error responses; problems() are those that count. */
export function watchLog(page) {
    const logs = [];
    watchPage(page, (entry) => logs.push(entry));
    return { logs, problems: () => logs.filter((entry) => isProblem(entry)) };
}

/**
 * Ruffle answers the first pointer over a player that renders without a graphics card with a notice that
 * darkens the movie and takes the pointer's events, which a user closes. It is kept out of the way for good,
 * whenever the player would show it: a class set on it once may come before the player shows it.
 */
export async function hideRendererNotice(page) {
    await page.evaluate(() => {
        for (const e of document.querySelectorAll('ruffle-object, ruffle-embed')) {
            if (!e.shadowRoot || e.shadowRoot.getElementById('pictavo-no-notice')) continue;
            const style = document.createElement('style');
            style.id = 'pictavo-no-notice';
            style.textContent = '#hardware-acceleration-modal { display: none !important; }';
            e.shadowRoot.appendChild(style);
        }
    });
}

/** The web player that replaced the page's object element, once it plays: its locator and bounding box. */
export async function waitForPlayer(page) {
    const player = page.locator('ruffle-object, ruffle-embed').first();
    await player.waitFor({ timeout: 30_000 });
    await page.waitForFunction(() => {
        const e = document.querySelector('ruffle-object, ruffle-embed');
        const api = e?.ruffle ? e.ruffle() : e;
        return api?.isPlaying && api?.metadata;
    }, null, { timeout: 60_000 });
    return { player, box: await player.boundingBox() };
}
