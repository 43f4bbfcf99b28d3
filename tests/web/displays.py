"""Displays the page can be shown on besides the browser's own, for the page's tests and figures: scripts to run in
the page before any of its own."""

# A display twice as fast as the usual 60 Hz: animation frames every 1/120 s, each given the moment it began, as a
# browser gives them. One steady timer, begun before anything else runs, gives the frames.
FASTER_DISPLAY = (
    "(() => { const gap = 1000 / 120, origin = performance.now(); let waiting = new Map(), next = 1; "
    "setInterval(() => { const now = performance.now(); "
    "const began = origin + Math.floor((now - origin) / gap) * gap; const due = waiting; "
    "waiting = new Map(); due.forEach(f => f(began)); }, gap); "
    "window.requestAnimationFrame = f => { waiting.set(next, f); return next++; }; "
    "window.cancelAnimationFrame = id => { waiting.delete(id); }; })();")
