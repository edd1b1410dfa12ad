// The navigation bar: the frame script of the "CONTROLLER" clip. The clip lifts itself above the player's
// slides and masks and builds the bar at the bottom of the stage, across its whole width: previous, play or
// pause, next, a seek track, the time, mute, volume and the full-screen switch. It drives the show through
// _global.pictavoPlayer and redraws what changes every frame.
//
// The engine defines the settings (color1, color2, facecolor, alpha, showtimer, showvolume, showmute, mode,
// screenModeSwitcher, fullScreenMode, anchors) after these lines of the same frame script, so the bar is built
// from the first frame handler.

var BAR_HEIGHT = 30;
var BAR_DEPTH = 30000;      // script depth above the player's layers and reveal masks
var BUTTON = 30;            // width of a square button
var BACK_DEPTH = -16383;    // the background, below the clock's field that the clip places at depth 20
var HIDE_AFTER = 2000;      // ms without pointer movement before a bar of mode 2 hides
var SEEK_BACK_GRACE = 1500; // "previous" within this time after a point goes to the point before it

function num(v, fallback) {
    var n = Number(v);
    return isNaN(n) ? fallback : n;
}

function rect(mc, x, y, w, h) {
    mc.moveTo(x, y);
    mc.lineTo(x + w, y);
    mc.lineTo(x + w, y + h);
    mc.lineTo(x, y + h);
    mc.lineTo(x, y);
}

function polygon(mc, points) {
    mc.moveTo(points[0], points[1]);
    for (var i = 2; i < points.length; i += 2) mc.lineTo(points[i], points[i + 1]);
    mc.lineTo(points[0], points[1]);
}

function twoDigits(n) {
    return n < 10 ? "0" + n : String(n);
}

function clock(ms) {
    var s = Math.floor(Math.max(0, ms) / 1000);
    return twoDigits(Math.floor(s / 60)) + ":" + twoDigits(s % 60);
}

// A clip that takes the pointer over x..x+w of the bar, with its symbol drawn by the bar's redraw.
function button(bar, name, depth, x, w, press) {
    var b = bar.createEmptyMovieClip(name, depth);
    b._x = x;
    b.beginFill(0, 0);
    rect(b, 0, 0, w, BAR_HEIGHT);
    b.endFill();
    b.icon = b.createEmptyMovieClip("icon", 1);
    b.onRelease = press;
    return b;
}

// The points that previous and next jump between: the anchors and the moments each slide is fully in.
function jumpPoints(bar, show) {
    var points = [];
    for (var i = 0; i < bar.anchors.length; i++) points.push(num(bar.anchors[i], 0));
    for (var k = 0; k < show.slides.length; k++) {
        var first = show.slides[k].actions[0];
        points.push(first.start + first.duration);
    }
    points.push(0, show.total);
    points.sort(Array.NUMERIC);
    var out = [];
    for (var j = 0; j < points.length; j++)
        if (points[j] >= 0 && points[j] <= show.total && (out.length == 0 || points[j] > out[out.length - 1] + 50))
            out.push(points[j]);
    return out;
}

function jump(bar, forward) {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    var points = jumpPoints(bar, show), target = forward ? show.total : 0;
    for (var i = 0; i < points.length; i++) {
        if (forward && points[i] > show.time + 50) {
            target = points[i];
            break;
        }
        if (!forward && points[i] < show.time - SEEK_BACK_GRACE) target = points[i];
    }
    show.seek(target);
}

function togglePlay() {
    var show = _global.pictavoPlayer;
    if (show == undefined) return;
    if (show.halted) {
        show.seek(0);
        show.resume();
    } else if (show.paused) {
        show.resume();
    } else {
        show.pause();
    }
}

function applyVolume(bar) {
    bar.mixer.setVolume(bar.muted ? 0 : bar.volume);
}

function setVolumeFromPointer(slider) {
    var bar = slider._parent;
    bar.volume = Math.round(Math.max(0, Math.min(1, (slider._xmouse - 4) / (slider.trackWidth - 8))) * 100);
    bar.muted = false;
    applyVolume(bar);
}

function build(bar) {
    var width = Stage.width;
    var face = num(bar.facecolor, 0);
    bar.face = face;
    bar._alpha = Math.max(0, Math.min(100, num(bar.alpha, 100)));
    bar.mixer = new Sound();
    bar.volume = 100;
    bar.muted = false;
    bar.full = num(bar.fullScreenMode, 0) != 0;
    if (!(bar.anchors instanceof Array)) bar.anchors = [];

    var back = bar.createEmptyMovieClip("pictavo_back", BACK_DEPTH);
    var box = new flash.geom.Matrix();
    box.createGradientBox(width, BAR_HEIGHT, Math.PI / 2, 0, 0);
    back.beginGradientFill("linear", [num(bar.color1, 0xCCCCCC), num(bar.color2, 0xFFFFFF)], [100, 100],
                           [0, 255], box);
    rect(back, 0, 0, width, BAR_HEIGHT);
    back.endFill();
    // A click on the bar's background stays with the bar instead of reaching a linked slide below.
    back.onRelease = function () {};
    back.useHandCursor = false;

    bar.prevButton = button(bar, "pictavo_prev", 2, 0, BUTTON, function () { jump(this._parent, false); });
    bar.playButton = button(bar, "pictavo_play", 3, BUTTON, BUTTON, function () { togglePlay(); });
    bar.nextButton = button(bar, "pictavo_next", 4, 2 * BUTTON, BUTTON, function () { jump(this._parent, true); });

    // The right-hand controls, laid out from the right edge.
    var right = width;
    // On a narrow stage the volume slider and the clock give up some width so that the seek track stays usable.
    var showVolume = num(bar.showvolume, 0) != 0, showTimer = num(bar.showtimer, 0) != 0;
    var volumeWidth = 60, timerWidth = 82;
    var fixed = 3 * BUTTON + 12 + (num(bar.screenModeSwitcher, 0) != 0 ? BUTTON : 0) +
                (num(bar.showmute, 0) != 0 ? BUTTON : 0);
    if (width - fixed - (showVolume ? volumeWidth + 4 : 0) - (showTimer ? timerWidth + 2 : 0) < 80) {
        volumeWidth = 36;
        timerWidth = 72;
    }
    if (num(bar.screenModeSwitcher, 0) != 0) {
        right -= BUTTON;
        bar.fullButton = button(bar, "pictavo_full", 5, right, BUTTON, function () {
            // The switch keeps its own state: a show started full screen by its projector may not report it.
            var b = this._parent;
            b.full = !b.full;
            Stage.displayState = b.full ? "fullScreen" : "normal";
        });
    }
    if (showVolume) {
        right -= volumeWidth + 4;
        var slider = button(bar, "pictavo_volume", 6, right, volumeWidth, null);
        slider.trackWidth = volumeWidth;
        slider.onPress = function () {
            this.dragging = true;
            setVolumeFromPointer(this);
        };
        slider.onMouseMove = function () {
            if (this.dragging) setVolumeFromPointer(this);
        };
        slider.onRelease = slider.onReleaseOutside = function () {
            this.dragging = false;
        };
        bar.volumeSlider = slider;
    }
    if (num(bar.showmute, 0) != 0) {
        right -= BUTTON;
        bar.muteButton = button(bar, "pictavo_mute", 7, right, BUTTON, function () {
            var b = this._parent;
            b.muted = !b.muted;
            applyVolume(b);
        });
    }
    // The clock's field comes with the clip, in the device font "_sans".
    var field = bar.pictavo_time;
    field._visible = showTimer;
    if (showTimer) {
        right -= timerWidth + 2;
        field._x = right;
        field._y = 7;
        field._width = timerWidth;
        field.textColor = face;
        bar.timeField = field;
    }
    var left = 3 * BUTTON + 6;
    bar.seekTrack = button(bar, "pictavo_track", 9, left, Math.max(10, right - left - 6), function () {
        var show = _global.pictavoPlayer;
        if (show == undefined) return;
        show.seek(show.total * Math.max(0, Math.min(1, (this._xmouse - 4) / (this.trackWidth - 8))));
    });
    bar.seekTrack.trackWidth = Math.max(10, right - left - 6);

    var onStage = {};
    onStage.onFullScreen = function (full) {
        bar.full = full;
    };
    Stage.addListener(onStage);

    bar._y = Stage.height - BAR_HEIGHT;
    bar.mode = num(bar.mode, 1);
    bar.lastMove = -HIDE_AFTER;
    bar._visible = bar.mode != 2;
    // The pointer is followed through a listener of the Mouse object, which hears it whether the bar is
    // visible or not.
    var pointer = {};
    pointer.onMouseMove = function () {
        if (bar.mode != 2) return;
        if (_root._ymouse >= Stage.height - Math.max(2 * BAR_HEIGHT, Stage.height / 4)) {
            bar.lastMove = getTimer();
            bar._visible = true;
        }
    };
    Mouse.addListener(pointer);
}

// A level track of the given share: a faint full line, the share in full face colour and a knob.
function drawTrack(mc, face, w, share) {
    mc.clear();
    var y = BAR_HEIGHT / 2;
    mc.beginFill(face, 30);
    rect(mc, 4, y - 2, w - 8, 4);
    mc.endFill();
    var filled = (w - 8) * Math.max(0, Math.min(1, share));
    mc.beginFill(face, 100);
    rect(mc, 4, y - 2, filled, 4);
    rect(mc, 4 + filled - 2, y - 6, 4, 12);
    mc.endFill();
}

function redraw(bar, show) {
    var face = bar.face;
    var paused = show == undefined || show.paused || show.halted;
    var icons = [bar.prevButton.icon, bar.playButton.icon, bar.nextButton.icon];
    for (var i = 0; i < icons.length; i++) icons[i].clear();
    var c = icons[0];
    c.beginFill(face, 100);
    rect(c, 9, 10, 2, 10);
    polygon(c, [21, 10, 21, 20, 12, 15]);
    c.endFill();
    c = icons[2];
    c.beginFill(face, 100);
    rect(c, 19, 10, 2, 10);
    polygon(c, [9, 10, 9, 20, 18, 15]);
    c.endFill();
    c = icons[1];
    c.beginFill(face, 100);
    if (paused) {
        polygon(c, [10, 8, 10, 22, 22, 15]);
    } else {
        rect(c, 9, 9, 4, 12);
        rect(c, 17, 9, 4, 12);
    }
    c.endFill();

    var time = show == undefined ? 0 : show.time, total = show == undefined ? 0 : show.total;
    drawTrack(bar.seekTrack.icon, face, bar.seekTrack.trackWidth, total > 0 ? time / total : 0);
    if (bar.timeField != undefined) {
        var text = clock(Math.min(time, total)) + " / " + clock(total);
        if (bar.timeField.text != text) bar.timeField.text = text;
    }
    if (bar.volumeSlider != undefined)
        drawTrack(bar.volumeSlider.icon, face, bar.volumeSlider.trackWidth, bar.muted ? 0 : bar.volume / 100);
    if (bar.muteButton != undefined) {
        c = bar.muteButton.icon;
        c.clear();
        c.beginFill(face, 100);
        polygon(c, [8, 12, 12, 12, 17, 8, 17, 22, 12, 18, 8, 18]);
        c.endFill();
        c.lineStyle(2, face, 100);
        if (bar.muted) {
            c.moveTo(19, 12);
            c.lineTo(24, 18);
            c.moveTo(24, 12);
            c.lineTo(19, 18);
        } else {
            c.moveTo(20, 11);
            c.curveTo(24, 15, 20, 19);
        }
    }
    if (bar.fullButton != undefined) {
        c = bar.fullButton.icon;
        c.clear();
        c.lineStyle(2, face, 100);
        // A wide frame to enter full screen, a small one to leave it.
        if (bar.full) rect(c, 11, 12, 8, 6);
        else rect(c, 7, 9, 16, 12);
    }
}

this.swapDepths(BAR_DEPTH);
this._visible = false;
this.onEnterFrame = function () {
    if (this.pictavoBuilt != true) {
        build(this);
        this.pictavoBuilt = true;
    }
    if (this.mode == 2 && this._visible && getTimer() - this.lastMove > HIDE_AFTER) this._visible = false;
    redraw(this, _global.pictavoPlayer);
};
