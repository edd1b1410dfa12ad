// The player's page: Ruffle plays the movie that the program serves as pictavo://player/movie.swf.
'use strict';

// This engine's fetch() reaches only web schemes; XMLHttpRequest reaches the program's own scheme, so its
// requests (the player's wasm, the movie) go through XMLHttpRequest and come back as ordinary responses.
(() => {
    const webFetch = window.fetch.bind(window);
    window.fetch = (resource, options) => {
        const url = new URL(resource instanceof Request ? resource.url : String(resource), document.baseURI);
        if (url.protocol !== 'pictavo:') return webFetch(resource, options);
        return new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.open(options?.method ?? 'GET', url.href);
            request.responseType = 'arraybuffer';
            request.onload = () => resolve(new Response(request.response, {
                status: request.status || 200,
                headers: { 'Content-Type': request.getResponseHeader('Content-Type') ?? 'application/octet-stream' },
            }));
            request.onerror = () => reject(new TypeError(`Cannot load ${url.href}`));
            request.send();
        });
    };
})();

window.RufflePlayer = {
    config: {
        publicPath: 'pictavo://player/ruffle/',
        polyfills: false,
        autoplay: 'on',
        unmuteOverlay: 'hidden',
        splashScreen: false,
        letterbox: 'on',
        showSwfDownload: false,
        warnOnUnsupportedContent: false,
        openUrlMode: 'allow',
        // The movie's FSCommands reach the page only with script access.
        allowScriptAccess: true,
        logLevel: 'warn',
    },
};
// Without a GPU (the program says so) the player draws on a 2D canvas straight away.
const renderer = new URLSearchParams(location.search).get('renderer');
if (renderer) window.RufflePlayer.config.preferredRenderer = renderer;

// FSCommands the movie sends ("fullscreen", "quit", ...) go to the program, which owns the window.
function sendFSCommand(command, args) {
    const query = new URLSearchParams({ command: String(command), args: String(args ?? '') });
    fetch(`pictavo://player/fscommand?${query}`).catch((error) => console.error(String(error)));
}

// The program plays a movie with pictavo.play(take) and stops it with pictavo.stop(); each movie gets a
// player of its own. The program hears that take `take` plays once its first frame has run.
window.pictavo = (() => {
    let current = null;

    function stop() {
        current?.remove();
        current = null;
    }

    function tellPlaying(player, take) {
        if (current !== player) return;
        const api = player.ruffle();
        if (api.isPlaying && api.metadata) {
            fetch(`pictavo://player/playing?take=${take}`).catch((error) => console.error(String(error)));
            return;
        }
        requestAnimationFrame(() => tellPlaying(player, take));
    }

    async function play(take, focus) {
        stop();
        const player = window.RufflePlayer.newest().createPlayer();
        current = player;
        document.body.appendChild(player);
        player.ruffle().addFSCommandHandler(sendFSCommand);
        try {
            const response = await fetch(`pictavo://player/movie.swf?take=${take}`);
            const data = await response.arrayBuffer();
            if (current !== player) return;
            await player.ruffle().load({ data, swfFileName: 'movie.swf' });
            if (focus) player.focus();
            tellPlaying(player, take);
        } catch (error) {
            if (current === player) console.error(`The movie cannot be played: ${error}`);
        }
    }

    // An empty movie of one frame: playing it has the player's WebAssembly compiled before a real movie comes.
    const EMPTY = new Uint8Array([0x46, 0x57, 0x53, 10, 17, 0, 0, 0, 0x00, 0x00, 0x19, 1, 0, 0x40, 0x00, 0x00, 0x00]);

    async function warm() {
        const player = window.RufflePlayer.newest().createPlayer();
        player.style.cssText = 'position: absolute; width: 1px; height: 1px; visibility: hidden;';
        document.body.appendChild(player);
        try {
            await player.ruffle().load({ data: EMPTY, swfFileName: 'empty.swf' });
        } catch (error) {
            console.info(`The player could not be prepared: ${error}`);
        }
        player.remove();
    }

    return { play, stop, warm };
})();
