// The preloader: the frame script of the "PRELOADER" clip, which stands at depth 1 on the first frame of the
// movie, before the frame that holds the show. It keeps the main timeline on that first frame and draws a
// progress bar in "color" until the whole movie has arrived, then moves the main timeline on to the show's
// frame, where the engine removes depth 1 and with it this clip.
//
// The engine defines "color" after these lines of the same frame script, so it is read from the handler.

var BAR_HEIGHT = 10;

function loadedShare() {
    var total = _root.getBytesTotal(), loaded = _root.getBytesLoaded();
    if (total == undefined || total <= 0) return 0;
    return Math.max(0, Math.min(1, loaded / total));
}

// Every frame is there; a player that reports no byte counts is taken at its frame count alone.
function fullyLoaded() {
    var total = _root.getBytesTotal();
    var bytesIn = !(total > 0) || _root.getBytesLoaded() >= total;
    return bytesIn && _root._framesloaded >= _root._totalframes;
}

// An outline of the whole bar and, inside it, the share already loaded.
function drawBar(clip, share, color) {
    var width = Math.round(Math.max(40, Math.min(300, Stage.width / 2)));
    var left = Math.round((Stage.width - width) / 2), top = Math.round((Stage.height - BAR_HEIGHT) / 2);
    clip.clear();
    clip.lineStyle(1, color, 100);
    clip.moveTo(left, top);
    clip.lineTo(left + width, top);
    clip.lineTo(left + width, top + BAR_HEIGHT);
    clip.lineTo(left, top + BAR_HEIGHT);
    clip.lineTo(left, top);
    clip.lineStyle();
    var filled = Math.round((width - 4) * share);
    if (filled <= 0) return;
    clip.beginFill(color, 100);
    clip.moveTo(left + 2, top + 2);
    clip.lineTo(left + 2 + filled, top + 2);
    clip.lineTo(left + 2 + filled, top + BAR_HEIGHT - 2);
    clip.lineTo(left + 2, top + BAR_HEIGHT - 2);
    clip.lineTo(left + 2, top + 2);
    clip.endFill();
}

_root.stop();
this.onEnterFrame = function () {
    var color = this.color == undefined ? 0xFFFFFF : Number(this.color);
    drawBar(this, loadedShare(), color);
    if (fullyLoaded()) {
        delete this.onEnterFrame;
        _root.nextFrame();
    }
};
