// The canvas's size on the screen: the largest 4:3 rectangle of whole device pixels in the space the page leaves it.
'use strict';

(function () {
  var page = window.landerPage;
  var canvas = document.getElementById('screen');
  var space = document.getElementById('picture');
  // The desktop window's widest picture; a larger space shows it with wider bars.
  var kMaxPictureWidth = 4096;
  var shown = [0, 0];

  // As the desktop window fits its picture (FitFourByThree): the full
  // height where the space is wider than 4:3, else the full width.
  function fit(width, height) {
    var w, h;
    if (width * 3 > height * 4) {
      h = height;
      w = Math.floor(height * 4 / 3);
    } else {
      w = width;
      h = Math.floor(width * 3 / 4);
    }
    if (w > kMaxPictureWidth) {
      w = kMaxPictureWidth;
      h = kMaxPictureWidth * 3 / 4;
    }
    return [w, h];
  }

  function refit() {
    var scale = window.devicePixelRatio || 1;
    var box = space.getBoundingClientRect();
    var size = fit(Math.floor(box.width * scale + 0.001), Math.floor(box.height * scale + 0.001));
    if (size[0] === shown[0] && size[1] === shown[1]) return;
    shown = size;
    canvas.style.width = size[0] / scale + 'px';
    canvas.style.height = size[1] / scale + 'px';
    // The game puts its last picture up again for the new size.
    page.post({ kind: page.kinds.resized });
  }

  if (window.ResizeObserver) new ResizeObserver(refit).observe(space);
  window.addEventListener('resize', refit);
  refit();
})();
