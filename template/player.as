// The slideshow player. It waits for the variables of the "ScriptContainer" clip, reads the timeline script
// with the XML class and then, every frame, works out the whole picture from the show's clock alone: which
// slides are on the stage and where each of their properties stands. A frame that comes late, a replay or a
// jump of the clock therefore needs no catching up.
//
// Slides live on their layers at depths between the engine's container (timeline depth 1000) and the
// navigation bar; the navigation bar and other scripts drive the show through _global.pictavoPlayer.

var LAYER_DEPTH = 2000 - 16384;  // script depth of layer 0: timeline depth 2000
var MASK_DEPTH = LAYER_DEPTH + 8000;  // a slide's reveal mask: above every layer, below the bar
var SCRATCH_DEPTH = 1048000;     // a clip is moved here before removal, which works only at positive depths
var MEASURE_DEPTH = SCRATCH_DEPTH - 1;  // a slide attached only to read its size
var FETCH_DEPTH = 200000;        // + a slide's number: hidden while its photo arrives, above everything
var WAIT_DEPTH = LAYER_DEPTH + 16000;  // the progress bar of a photo the show waits for
var FIRST_SLIDES = 8;            // slide elements read before the first frame
var SLIDES_PER_FRAME = 40;       // and then each frame, as the show goes on
var FETCH_AHEAD = 4;             // photos asked for ahead of the slides on the stage
var FETCHING = 2;                // photos arriving at once, so they arrive in the order the show needs them
var DEG = Math.PI / 180;

// The value of every property when no action names it.
var REST = {x: 0, y: 0, xscale: 100, yscale: 100, rotation: 0, xskew: 0, yskew: 0, alpha: 100,
            rcolor: 0, gcolor: 0, bcolor: 0, xcenter: 50, ycenter: 50};

function num(v, fallback) {
    var n = Number(v);
    return isNaN(n) ? fallback : n;
}

function child(node, name) {
    for (var i = 0; i < node.childNodes.length; i++)
        if (node.childNodes[i].nodeName == name) return node.childNodes[i];
    return null;
}

// [name, start, finish] of every property an action moves.
function readTweens(action) {
    var s = child(action, "Start"), f = child(action, "Finish"), out = [];
    if (s == null || f == null) return out;
    for (var name in s.attributes) {
        if (REST[name] == undefined) continue;
        var from = num(s.attributes[name], REST[name]);
        out.push([name, from, num(f.attributes[name], from)]);
    }
    return out;
}

// The first effect element after Finish: its name and numeric attributes, or null.
function readEffect(action) {
    var past = false;
    for (var i = 0; i < action.childNodes.length; i++) {
        var e = action.childNodes[i];
        if (e.nodeName == "Finish") {
            past = true;
        } else if (past && e.nodeName != null) {
            var effect = {name: e.nodeName, out: num(e.attributes.out, 0) != 0};
            for (var key in e.attributes) if (key != "out") effect[key] = num(e.attributes[key], 0);
            if (effect.name == "Mosaic") effect.order = tileOrder(effect);
            return effect;
        }
    }
    return null;
}

// The order in which mosaic tiles appear: mode 1 row by row, mode 2 along the diagonals, else shuffled
// with a fixed seed so that every showing looks the same.
function tileOrder(effect) {
    var nx = Math.max(1, Math.min(100, num(effect.xcount, 1))), ny = Math.max(1, Math.min(100, num(effect.ycount, 1)));
    effect.xcount = nx;
    effect.ycount = ny;
    var order = [];
    for (var j = 0; j < ny; j++) for (var i = 0; i < nx; i++) order.push({i: i, j: j, key: i + j});
    if (effect.mode == 2) {
        order.sortOn("key", Array.NUMERIC);
    } else if (effect.mode != 1) {
        var seed = 12345;
        for (var k = order.length - 1; k > 0; k--) {
            seed = (seed * 1103515245 + 12345) % 2147483648;
            var r = Math.floor(seed / 2147483648 * (k + 1)), tmp = order[k];
            order[k] = order[r];
            order[r] = tmp;
        }
    }
    return order;
}

// Four numbers "a,b,c,d"; null unless all four are numbers.
function readFour(text) {
    var parts = String(text).split(","), out = [];
    if (parts.length != 4) return null;
    for (var i = 0; i < 4; i++) {
        var n = Number(parts[i]);
        if (isNaN(n)) return null;
        out.push(n);
    }
    return out;
}

// The camera's motion across the slide, or null. A part shown must have a width: the slide is scaled by
// 1000 over it.
function readMotion(node) {
    var area = readFour(node.attributes.area), from = readFour(node.attributes.from), to = readFour(node.attributes.to);
    if (area == null || from == null || to == null || from[2] <= 0 || to[2] <= 0) return null;
    return {start: num(node.attributes.start, 0), duration: Math.max(0, num(node.attributes.duration, 0)),
            area: area, from: from, to: to, ease: num(node.attributes.ease, 1) != 0};
}

// The end of the element that begins at text position at (just past its closing tag), or -1.
function elementEnd(text, at) {
    var close = text.indexOf(">", at);
    if (close < 0) return -1;
    if (text.charAt(close - 1) == "/") return close + 1;
    var head = text.substring(at + 1, close), blank = head.indexOf(" ");
    var closing = "</" + (blank < 0 ? head : head.substr(0, blank)) + ">";
    var end = text.indexOf(closing, close);
    return end < 0 ? -1 : end + closing.length;
}

function readSlide(node, index) {
    var slide = {index: index, name: node.nodeName, actions: [], first: 0, last: 0, layer: 0, clip: null,
                 photo: node.attributes.photo, state: 0, holder: null,
                 width: 0, height: 0, measured: false, cover: undefined, mask: null,
                 takenAt: Number.POSITIVE_INFINITY, shownAt: -1, settled: false, motion: null, still: 0};
    for (var i = 0; i < node.childNodes.length; i++) {
        var a = node.childNodes[i];
        if (a.nodeName == "Motion") slide.motion = readMotion(a);
        if (a.nodeName != "Action") continue;
        var layer = child(a, "Layer");
        var act = {start: num(a.attributes.start, 0), duration: Math.max(0, num(a.attributes.duration, 0)),
                   ease: Math.max(-100, Math.min(100, num(a.attributes.ease, 0))) / 100,
                   restore: num(a.attributes.restore, 0) != 0, tweens: readTweens(a), effect: readEffect(a)};
        if (slide.actions.length == 0) {
            slide.first = act.start;
            slide.layer = layer == null ? 0 : num(layer.attributes.value, 0);
        }
        slide.first = Math.min(slide.first, act.start);
        slide.last = Math.max(slide.last, act.start + act.duration);
        slide.actions.push(act);
    }
    // A moving slide changes until its motion ends, however long its actions last.
    slide.still = slide.motion == null ? slide.last : Math.max(slide.last, slide.motion.start + slide.motion.duration);
    return slide;
}

// The scale s and the offset (x, y) that show the motion's part at time t in the area: a point (px, py) of
// the slide goes to (s * px + x, s * py + y). Eased in and out by smoothstep.
function motionAt(m, t) {
    var f = m.duration > 0 ? Math.max(0, Math.min(1, (t - m.start) / m.duration)) : (t >= m.start ? 1 : 0);
    if (m.ease) f = f * f * (3 - 2 * f);
    var left = m.from[0] + (m.to[0] - m.from[0]) * f, top = m.from[1] + (m.to[1] - m.from[1]) * f;
    var s = 1000 / (m.from[2] + (m.to[2] - m.from[2]) * f);
    return {s: s, x: m.area[0] - (m.area[0] + left * m.area[2] / 1000) * s,
            y: m.area[1] - (m.area[1] + top * m.area[3] / 1000) * s};
}

function readSound(node, index) {
    var sound = {index: index, name: node.nodeName, actions: []};
    for (var i = 0; i < node.childNodes.length; i++) {
        var a = node.childNodes[i];
        if (a.nodeName != "Action") continue;
        sound.actions.push({start: num(a.attributes.start, 0), duration: num(a.attributes.duration, 0),
                            playing: null, sound: sound});
    }
    return sound;
}

// Positive ease decelerates, negative accelerates.
function eased(f, ease) {
    return f + ease * f * (1 - f);
}

function Show(vars) {
    this.fps = num(vars.FPS, 12);
    if (this.fps <= 0) this.fps = 12;
    this.sync = vars.syncToTime == true || vars.syncToTime == "true" || vars.syncToTime == 1;
    this.endDuration = num(vars.endDuration, 0);
    this.stops = [];
    if (vars.stopPoints != undefined)
        for (var i = 0; i < vars.stopPoints.length; i++) this.stops.push(num(vars.stopPoints[i], 0));
    this.stops.sort(Array.NUMERIC);
    this.slides = [];
    this.sounds = [];
    this.ending = [];
    this.replays = 0;
    this.scheduled = 0;
    this.lastEnd = 0;
    this.total = this.endDuration;
    this.onLayer = {};
    this.maxLayer = [];
    this.fetched = [];
    this.fetching = 0;
    this.fetchStamp = 0;
    // The slide elements the script begins with are read as the show comes near them (setUp); what follows
    // them, the end and the sounds, is read now.
    var text = String(vars.script), rest = text.indexOf("<EndAction");
    this.text = text;
    this.cursor = 0;
    this.textEnd = rest < 0 ? text.length : rest;
    this.parse(text.substr(this.textEnd));
    this.schedule();
    this.scheduleSounds();
    this.setUp(FIRST_SLIDES, 0);
    this.onStage = [];
    this.frame = 0;
    this.playing = [];
    this.rewind();
}

Show.prototype.parse = function (text) {
    var doc = new XML(text);
    for (var i = 0; i < doc.childNodes.length; i++) {
        var node = doc.childNodes[i], name = node.nodeName;
        if (name == null) continue;
        if (name.substr(0, 5) == "Slide") {
            var slide = readSlide(node, Number(name.substr(5)));
            if (slide.actions.length > 0) this.slides.push(slide);
        } else if (name.substr(0, 5) == "Sound") {
            this.sounds.push(readSound(node, Number(name.substr(5))));
        } else if (name == "EndAction") {
            for (var j = 0; j < node.childNodes.length; j++) this.ending.push(node.childNodes[j]);
        }
    }
};

// Reads at least count more slide elements, and on until one begins after time until, so that every slide
// begun by then is known. A long show thus starts once its first slides are read, whatever its length.
Show.prototype.setUp = function (count, until) {
    if (this.cursor >= this.textEnd) return;
    var sounds = this.sounds.length;
    while (this.cursor < this.textEnd && (count > 0 || this.lastFirst <= until)) {
        var end = elementEnd(this.text, this.cursor);
        if (end < 0 || end > this.textEnd) end = this.textEnd;
        var before = this.slides.length;
        this.parse(this.text.substring(this.cursor, end));
        this.cursor = end;
        if (this.slides.length > before) this.lastFirst = this.slides[this.slides.length - 1].first;
        count--;
    }
    if (this.cursor >= this.textEnd) this.text = null;
    this.schedule();
    if (this.sounds.length != sounds) this.scheduleSounds();
};

// Whether every slide of the script is read.
Show.prototype.setUpDone = function () {
    return this.cursor >= this.textEnd;
};

// Everything a frame needs to find its slides without looking at the whole show, worked out as slides are
// read. The slides are put in the order they begin (slides that begin together keep the script's order), so
// the slides begun by a time are the ones before a binary search's answer. A layer holds one slide: the one
// begun later takes it over for good, so each slide's takenAt is when the next slide on its layer begins.
// maxLayer[k] is the highest layer of the first k + 1 slides: once a finished cover lies on a layer at least
// that high, none of them can be seen. Slides read in the order they begin (as the pipeline writes them) are
// only appended; any others have everything worked out again.
Show.prototype.schedule = function () {
    var from = this.scheduled, sorted = true;
    for (var i = from; i < this.slides.length; i++) {
        this.slides[i].seq = i;
        if (i > 0 && this.slides[i].first < this.slides[i - 1].first) sorted = false;
        this.lastEnd = Math.max(this.lastEnd, this.slides[i].last);
    }
    this.total = this.endDuration + this.lastEnd;
    if (!sorted) {
        this.slides.sort(function (a, b) {
            return a.first != b.first ? a.first - b.first : a.seq - b.seq;
        });
        from = 0;
        this.onLayer = {};
        this.maxLayer = [];
        for (var j = 0; j < this.slides.length; j++) this.slides[j].takenAt = Number.POSITIVE_INFINITY;
    }
    for (var k = from; k < this.slides.length; k++) {
        var slide = this.slides[k], before = this.onLayer[slide.layer];
        slide.order = k;
        if (before != undefined) before.takenAt = slide.first;
        this.onLayer[slide.layer] = slide;
        this.maxLayer.push(k == 0 ? slide.layer : Math.max(this.maxLayer[k - 1], slide.layer));
    }
    this.scheduled = this.slides.length;
};

// Sound actions are put in the order they start, for a cursor.
Show.prototype.scheduleSounds = function () {
    this.soundActions = [];
    for (var s = 0; s < this.sounds.length; s++)
        for (var j = 0; j < this.sounds[s].actions.length; j++) this.soundActions.push(this.sounds[s].actions[j]);
    this.soundActions.sortOn("start", Array.NUMERIC);
};

// Back to the start of the show: nothing on the stage, no sound playing.
Show.prototype.rewind = function () {
    for (var i = 0; i < this.onStage.length; i++) this.detach(this.onStage[i]);
    this.onStage = [];
    this.stopSounds();
    this.time = 0;
    this.nextStop = 0;
    this.paused = false;
    this.halted = false;
    this.base = getTimer();
};

Show.prototype.attach = function (slide) {
    if (slide.photo != undefined) {
        // A slide whose photo has not arrived stays off the stage; the show waits for it (wait).
        if (slide.state < 2) return;
        slide.clip = slide.holder;
        slide.holder = null;
        this.unfetch(slide);
        slide.clip.swapDepths(LAYER_DEPTH + slide.layer);
        slide.clip._name = "pictavo_" + slide.name;
        slide.clip._visible = true;
    } else {
        slide.clip = _root.attachMovie(slide.name, "pictavo_" + slide.name, LAYER_DEPTH + slide.layer);
    }
    slide.settled = false;
    if (slide.clip == undefined) {
        slide.clip = null;
        return;
    }
    slide.color = new Color(slide.clip);
    this.measure(slide);
};

// A slide's size, read once from its clip; a slide not on the stage is attached for the moment it takes.
Show.prototype.measure = function (slide) {
    if (slide.measured) return;
    slide.measured = true;
    var clip = slide.clip != null ? slide.clip : _root.attachMovie(slide.name, "pictavo_measure", MEASURE_DEPTH);
    if (clip == undefined) return;
    slide.width = clip._width;
    slide.height = clip._height;
    if (clip != slide.clip) clip.removeMovieClip();
};

Show.prototype.removeClip = function (clip) {
    clip.swapDepths(SCRATCH_DEPTH);
    clip.removeMovieClip();
};

Show.prototype.detach = function (slide) {
    this.unmask(slide);
    if (slide.clip != null) this.removeClip(slide.clip);
    slide.clip = null;
    // Its photo is asked for again should the show come back to it (the browser keeps it at hand).
    if (slide.photo != undefined) slide.state = 0;
};

// ---- Photos beside the movie: asked for a few slides ahead, in the order the show needs them --------------

// The number of slides begun by time t.
Show.prototype.begunBy = function (t) {
    var lo = 0, hi = this.slides.length;
    while (lo < hi) {
        var mid = Math.floor((lo + hi) / 2);
        if (this.slides[mid].first <= t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
};

// Asks for the photos of the slides seen at t and of the next few, and lets go of those the show has left.
Show.prototype.fetch = function (t, seen) {
    var next = this.begunBy(t), want = seen.slice(), stamp = ++this.fetchStamp;
    for (var k = next; k < next + FETCH_AHEAD && k < this.slides.length; k++) want.push(this.slides[k]);
    for (var i = 0; i < want.length; i++) {
        want[i].wanted = stamp;
        if (want[i].photo != undefined && want[i].state == 0 && want[i].clip == null && this.fetching < FETCHING)
            this.load(want[i]);
    }
    var kept = [];
    for (var j = 0; j < this.fetched.length; j++) {
        var s = this.fetched[j];
        if (s.wanted == stamp || (s.order >= next - 2 && s.order < next + 2 * FETCH_AHEAD)) {
            kept.push(s);
        } else if (s.state != 1) {
            this.removeClip(s.holder);
            s.holder = null;
            s.state = 0;
        } else {
            kept.push(s);  // let go of once it has arrived
        }
    }
    this.fetched = kept;
};

Show.prototype.load = function (slide) {
    var show = this, holder = _root.attachMovie(slide.name, "pictavo_fetch_" + slide.name, FETCH_DEPTH + slide.seq);
    if (holder == undefined) {
        slide.state = 3;
        return;
    }
    holder._visible = false;
    slide.holder = holder;
    slide.state = 1;
    this.fetching++;
    this.fetched.push(slide);
    var loader = new MovieClipLoader();
    // A photo that cannot be loaded leaves its slide empty rather than holding the show for good.
    loader.addListener({onLoadInit: function () { show.arrived(slide, 2); },
                        onLoadError: function () { show.arrived(slide, 3); }});
    slide.loader = loader;
    slide.picture = holder.createEmptyMovieClip("photo", 1);
    loader.loadClip(besideMovie(slide.photo), slide.picture);
};

// A relative address is the movie's: a player resolves it against the page, which may lie elsewhere.
function besideMovie(address) {
    if (address.indexOf(":") >= 0 || address.charAt(0) == "/") return address;
    var movie = String(_root._url), end = movie.length;
    if (movie.indexOf("?") >= 0) end = movie.indexOf("?");
    if (movie.indexOf("#") >= 0 && movie.indexOf("#") < end) end = movie.indexOf("#");
    return movie.substring(0, movie.lastIndexOf("/", end - 1) + 1) + address;
}

Show.prototype.arrived = function (slide, state) {
    if (slide.state == 1) this.fetching--;
    slide.state = state;
    slide.loader = null;
};

Show.prototype.unfetch = function (slide) {
    var kept = [];
    for (var i = 0; i < this.fetched.length; i++) if (this.fetched[i] != slide) kept.push(this.fetched[i]);
    this.fetched = kept;
};

// Whether the show has to wait at time t for a photo still arriving: it then stands still with a progress
// bar of that photo instead of going on without it.
Show.prototype.wait = function (t) {
    var seen = this.visibleAt(t), awaited = null;
    this.fetch(t, seen);
    for (var i = 0; i < seen.length && awaited == null; i++)
        if (seen[i].photo != undefined && seen[i].clip == null && seen[i].state < 2) awaited = seen[i];
    if (awaited == null) {
        if (this.bar != undefined) this.removeClip(this.bar);
        this.bar = undefined;
        return false;
    }
    if (this.bar == undefined) this.bar = _root.createEmptyMovieClip("pictavo_wait", WAIT_DEPTH);
    var share = 0;
    if (awaited.loader != null) {
        var p = awaited.loader.getProgress(awaited.picture);
        if (p.bytesTotal > 0) share = Math.max(0, Math.min(1, p.bytesLoaded / p.bytesTotal));
    }
    drawBar(this.bar, share, 0xFFFFFF);
    return true;
};

// Whether the slide's final picture covers the stage. Once its actions are over, such a slide hides every
// slide begun before it on a layer not above it; those slides leave the stage, which keeps long shows at a
// steady memory use. A motion never uncovers it: it only enlarges the slide about an area within it.
Show.prototype.covers = function (slide) {
    if (slide.cover != undefined) return slide.cover;
    this.measure(slide);
    var p = this.properties(slide, slide.last), o = centreOnStage(slide, p);
    var left = o.x - o.px * p.xscale / 100, top = o.y - o.py * p.yscale / 100;
    slide.cover = p.alpha >= 100 && p.rotation % 360 == 0 && p.xskew == 0 && p.yskew == 0 && left <= 0 &&
                  top <= 0 && left + slide.width * p.xscale / 100 >= Stage.width &&
                  top + slide.height * p.yscale / 100 >= Stage.height;
    return slide.cover;
};

// Every property of the slide at time t: actions apply in their order, later ones over earlier ones.
Show.prototype.properties = function (slide, t) {
    var p = {centred: false};
    for (var name in REST) p[name] = REST[name];
    for (var i = 0; i < slide.actions.length; i++) {
        var a = slide.actions[i];
        if (t < a.start) continue;
        if (a.restore && t >= a.start + a.duration) continue;
        var f = a.duration > 0 ? Math.min(1, (t - a.start) / a.duration) : 1;
        f = eased(f, a.ease);
        var names = {};
        for (var k = 0; k < a.tweens.length; k++) {
            var tw = a.tweens[k];
            p[tw[0]] = tw[1] + (tw[2] - tw[1]) * f;
            names[tw[0]] = true;
        }
        if ((names.xcenter || names.ycenter) && (names.x || names.y)) p.centred = true;
    }
    return p;
};

// Where the slide's centre point lands on the stage: an action that names a centre together with a position
// places that point at x, y (a slide growing from the middle of the stage); otherwise x and y place the
// slide's top-left corner and the centre is only the point that scaling and rotation turn around.
function centreOnStage(slide, p) {
    var px = slide.width * p.xcenter / 100, py = slide.height * p.ycenter / 100;
    return p.centred ? {x: p.x, y: p.y, px: px, py: py} : {x: p.x + px, y: p.y + py, px: px, py: py};
}

// Scale, rotation and skew turn around the centre point. A moving slide is moved within that placement:
// the transition acts on the moved slide as on a still one.
Show.prototype.apply = function (slide, p, t) {
    var sx = p.xscale / 100, sy = p.yscale / 100;
    var ay = (p.rotation + p.yskew) * DEG, ax = (p.rotation + p.xskew) * DEG;
    var a = sx * Math.cos(ay), b = sx * Math.sin(ay), c = -sy * Math.sin(ax), d = sy * Math.cos(ax);
    var o = centreOnStage(slide, p);
    var tx = o.x - (a * o.px + c * o.py), ty = o.y - (b * o.px + d * o.py);
    if (slide.motion != null) {
        var m = motionAt(slide.motion, t);
        tx += a * m.x + c * m.y;
        ty += b * m.x + d * m.y;
        a *= m.s;
        b *= m.s;
        c *= m.s;
        d *= m.s;
    }
    slide.clip.transform.matrix = new flash.geom.Matrix(a, b, c, d, tx, ty);
    slide.color.setTransform({ra: 100, rb: p.rcolor, ga: 100, gb: p.gcolor, ba: 100, bb: p.bcolor,
                              aa: p.alpha, ab: 0});
};

// The slides on the stage at time t, the latest begun first. Walking back from the latest slide begun by t,
// a slide is seen unless a later one has taken its layer or a finished cover lies on a layer not below it;
// the walk ends once every slide left lies under such a cover. It therefore visits about as many slides as
// are seen, however long the show and wherever t lies in it.
Show.prototype.visibleAt = function (t) {
    var lo = this.begunBy(t);
    var seen = [], cover = Number.NEGATIVE_INFINITY;
    for (var k = lo - 1; k >= 0 && this.maxLayer[k] > cover; k--) {
        var slide = this.slides[k];
        if (slide.layer <= cover) continue;
        if (t < slide.takenAt) seen.push(slide);
        // A slide taken over at the moment it begins was never seen and covers nothing.
        if (t >= slide.last && slide.first < slide.takenAt && this.covers(slide)) cover = slide.layer;
    }
    return seen;
};

// Only the slides seen at t are attached: those no longer seen leave the stage first, so that a slide taking
// over a layer finds its depth free.
Show.prototype.drawSlides = function (t) {
    var seen = this.visibleAt(t), stamp = ++this.frame, kept = [];
    for (var i = 0; i < seen.length; i++) seen[i].shownAt = stamp;
    for (var j = 0; j < this.onStage.length; j++) {
        if (this.onStage[j].shownAt == stamp) kept.push(this.onStage[j]);
        else this.detach(this.onStage[j]);
    }
    this.onStage = kept;
    for (var k = seen.length - 1; k >= 0; k--) {
        var slide = seen[k];
        if (slide.clip == null) {
            this.attach(slide);
            if (slide.clip == null) continue;
            this.onStage.push(slide);
            this.announce(slide);
        }
        if (slide.settled && t >= slide.still) continue;
        this.apply(slide, this.properties(slide, t), t);
        this.reveal(slide, t);
        slide.settled = t >= slide.still;
    }
};

Show.prototype.stopSounds = function () {
    for (var i = 0; i < this.playing.length; i++) {
        var a = this.playing[i];
        a.playing.stop("Sound" + a.sound.index);
        a.playing = null;
    }
    this.playing = [];
    this.nextSound = 0;
    this.soundTime = 0;
};

// A cursor passes each sound action once as the clock moves on, starting those still running; a frame looks
// only at the actions it passes and at those playing. When the clock goes back, everything starts over.
Show.prototype.playSounds = function (t) {
    if (t < this.soundTime) this.stopSounds();
    this.soundTime = t;
    var still = [];
    for (var i = 0; i < this.playing.length; i++) {
        var a = this.playing[i];
        if (t < a.start + a.duration) {
            still.push(a);
        } else {
            a.playing.stop("Sound" + a.sound.index);
            a.playing = null;
        }
    }
    this.playing = still;
    while (this.nextSound < this.soundActions.length && this.soundActions[this.nextSound].start <= t) {
        var b = this.soundActions[this.nextSound++];
        if (t >= b.start + b.duration || b.playing != null) continue;
        b.playing = new Sound(_root);
        b.playing.attachSound("Sound" + b.sound.index);
        b.playing.start((t - b.start) / 1000);
        this.playing.push(b);
    }
};

// What the end element says, once the clock has reached the end of the show.
Show.prototype.finish = function () {
    var again = this.ending.length == 0;
    for (var i = 0; i < this.ending.length; i++) {
        var e = this.ending[i];
        if (e.nodeName == "Replay" && this.replays < num(e.attributes.repeat, 0)) {
            this.replays++;
            again = true;
        } else if (e.nodeName == "LoadMovie") {
            _root.loadMovie(e.attributes.url);
        } else if (e.nodeName == "GetURL") {
            _root.getURL(e.attributes.url, e.attributes.target);
        }
    }
    if (again) this.rewind();
    else this.halted = true;
};

Show.prototype.tick = function () {
    var next = this.time;
    if (!this.paused && !this.halted) next = this.sync ? getTimer() - this.base : this.time + 1000 / this.fps;
    this.setUp(SLIDES_PER_FRAME, next);
    if (this.wait(Math.min(next, this.total))) {
        // The clock stands still, and the music with it, until the photo is in.
        if (this.sync) this.base = getTimer() - this.time;
        if (!this.waiting) this.stopSounds();
        this.waiting = true;
    } else if (!this.paused && !this.halted) {
        this.waiting = false;
        this.time = next;
        if (this.nextStop < this.stops.length && this.time >= this.stops[this.nextStop]) {
            this.time = this.stops[this.nextStop++];
            this.pause();
        }
    }
    if (!this.halted && !this.paused && this.time >= this.total && this.setUpDone()) this.finish();
    var t = Math.min(this.time, this.total);
    this.drawSlides(t);
    if (!this.paused && !this.waiting) this.playSounds(t);
};

// The page is told of each slide put on the stage: a page that shows the first frame as a picture until the
// movie shows it hands over once told, and a page may follow the show.
Show.prototype.announce = function (slide) {
    if (flash.external.ExternalInterface.available) flash.external.ExternalInterface.call("pictavoShown", slide.name);
};

// The clock and the sounds stand still; resume picks both up where they stopped.
Show.prototype.pause = function () {
    this.paused = true;
    this.stopSounds();
};

Show.prototype.resume = function () {
    this.paused = false;
    this.base = getTimer() - this.time;
};

Show.prototype.seek = function (ms) {
    this.stopSounds();
    this.time = Math.max(0, Math.min(ms, this.total));
    this.halted = false;
    this.base = getTimer() - this.time;
    this.nextStop = 0;
    while (this.nextStop < this.stops.length && this.stops[this.nextStop] < this.time) this.nextStop++;
};

// The preloader's bar: an outline and, inside it, the share already loaded.
function drawBar(clip, share, color) {
    var width = Math.round(Math.max(40, Math.min(300, Stage.width / 2))), height = 10;
    var left = Math.round((Stage.width - width) / 2), top = Math.round((Stage.height - height) / 2);
    clip.clear();
    clip.lineStyle(1, color, 100);
    rect(clip, left, top, width, height);
    clip.lineStyle();
    var filled = Math.round((width - 4) * share);
    if (filled <= 0) return;
    clip.beginFill(color, 100);
    rect(clip, left + 2, top + 2, filled, height - 4);
    clip.endFill();
}

// ---- Reveal effects: a mask over the stage, drawn for the revealed share p (0 nothing, 1 everything) -------

function polygon(mc, points) {
    mc.moveTo(points[0], points[1]);
    for (var i = 2; i < points.length; i += 2) mc.lineTo(points[i], points[i + 1]);
    mc.lineTo(points[0], points[1]);
}

function rect(mc, x, y, w, h) {
    polygon(mc, [x, y, x + w, y, x + w, y + h, x, y + h]);
}

// Shape 0 a rectangle, 1 an ellipse, 2 a diamond, 3 a five-pointed star (points up, inner corners at half the
// outer radius), centred on (cx, cy) with half sizes rx, ry.
function zoomShape(mc, shape, cx, cy, rx, ry) {
    if (shape == 1) {
        var pts = [];
        for (var a = 0; a < 360; a += 10) pts.push(cx + rx * Math.cos(a * DEG), cy + ry * Math.sin(a * DEG));
        polygon(mc, pts);
    } else if (shape == 2) {
        polygon(mc, [cx, cy - ry, cx + rx, cy, cx, cy + ry, cx - rx, cy]);
    } else if (shape == 3) {
        var star = [];
        for (var k = 0; k < 10; k++) {
            var r = k % 2 == 0 ? 1 : 0.5, b = (k * 36 - 90) * DEG;
            star.push(cx + rx * r * Math.cos(b), cy + ry * r * Math.sin(b));
        }
        polygon(mc, star);
    } else {
        rect(mc, cx - rx, cy - ry, 2 * rx, 2 * ry);
    }
}

function drawEffect(mc, e, p, w, h) {
    mc.clear();
    mc._rotation = 0;
    mc._x = 0;
    mc._y = 0;
    if (p <= 0) return;
    mc.beginFill(0xFFFFFF, 100);
    var diag = Math.sqrt(w * w + h * h);
    if (e.name == "Mosaic") {
        var tw = w / e.xcount, th = h / e.ycount, n = Math.round(p * e.order.length);
        for (var k = 0; k < n; k++) rect(mc, e.order[k].i * tw, e.order[k].j * th, tw, th);
    } else if (e.name == "Shutter") {
        var count = Math.max(1, e.count), strip = diag / count;
        mc._x = w / 2;
        mc._y = h / 2;
        mc._rotation = e.angle;
        for (var i = 0; i < count; i++) rect(mc, -diag / 2 + i * strip, -diag / 2, strip * p, diag);
    } else if (e.name == "Zoom") {
        // The shape grows until its corners pass the stage's; with a hole the outside closes in instead.
        var grow = e.shape == 3 ? 3 : 2;
        if (e.hole) {
            rect(mc, 0, 0, w, h);
            zoomShape(mc, e.shape, w / 2, h / 2, (1 - p) * w / 2 * grow, (1 - p) * h / 2 * grow);
        } else {
            zoomShape(mc, e.shape, w / 2, h / 2, p * w / 2 * grow, p * h / 2 * grow);
        }
    } else if (e.name == "Liquid") {
        var waves = Math.max(1, e.count), amp = w / (4 * waves), front = -amp + p * (w + 3 * amp);
        var edge = [-amp, 0];
        for (var y = 0; y <= 40; y++) edge.push(front + amp * Math.sin(y / 40 * waves * Math.PI), y * h / 40);
        edge.push(-amp, h);
        polygon(mc, edge);
    } else if (e.name == "Clock") {
        // A sweep from twelve o'clock, clockwise for direction 1.
        var sense = e.direction == 1 ? 1 : -1, wedge = [w / 2, h / 2];
        for (var a = 0; a <= 360 * p; a += 5) wedge.push(w / 2 + diag * Math.sin(sense * a * DEG), h / 2 - diag * Math.cos(sense * a * DEG));
        wedge.push(w / 2 + diag * Math.sin(sense * 360 * p * DEG), h / 2 - diag * Math.cos(sense * 360 * p * DEG));
        polygon(mc, wedge);
    } else {
        rect(mc, 0, 0, w, h);
    }
    mc.endFill();
}

// The latest effect begun by time t and how much it has revealed; null when none applies.
function effectAt(slide, t) {
    var found = null;
    for (var i = 0; i < slide.actions.length; i++) {
        var a = slide.actions[i];
        if (a.effect == null || t < a.start) continue;
        var f = a.duration > 0 ? Math.min(1, (t - a.start) / a.duration) : 1;
        found = {effect: a.effect, share: a.effect.out ? 1 - f : f};
    }
    return found == null || found.share >= 1 ? null : found;
}

Show.prototype.reveal = function (slide, t) {
    var now = effectAt(slide, t);
    if (now == null) {
        this.unmask(slide);
        return;
    }
    if (slide.mask == null) {
        slide.mask = _root.createEmptyMovieClip("pictavo_mask_" + slide.name, MASK_DEPTH + slide.layer);
        slide.clip.setMask(slide.mask);
    }
    drawEffect(slide.mask, now.effect, now.share, Stage.width, Stage.height);
};

Show.prototype.unmask = function (slide) {
    if (slide.mask == null) return;
    if (slide.clip != null) slide.clip.setMask(null);
    this.removeClip(slide.mask);
    slide.mask = null;
};

var driver = _root.createEmptyMovieClip("pictavo_player", LAYER_DEPTH - 1);
driver.onEnterFrame = function () {
    if (_global.pictavoPlayer != undefined) {
        _global.pictavoPlayer.tick();
        return;
    }
    var vars = _root.ScriptContainer;
    if (vars == undefined || vars.script == undefined) return;
    _global.pictavoPlayer = new Show(vars);
    _global.pictavoPlayer.tick();
};
