// A GIF's images as the WebAssembly hands them (web_gif.cpp), written by
// omggif's GifWriter into a buffer that grows as it fills. `told(ms)` hears,
// a few times a second, how far into the scene the images have come.
export function gifEncoder(GifWriter, told) {
  const colours = (rgb) => Array.from({ length: 256 }, (_, i) => (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
  let buffer = null;
  let writer = null;
  let images = 0;
  let toldAt = 0;
  return {
    start(width, height, palette) {
      buffer = new Uint8Array(1 << 20);
      writer = new (GifWriter())(buffer, width, height, { palette: colours(palette), loop: 0 });
    },
    image(x, y, width, height, pixels, palette, delay, doneMs) {
      // The most an image can take: a 12-bit code a pixel, its block lengths,
      // its palette and headers.
      const room = 2 * width * height + 1024;
      const at = writer.getOutputBufferPosition();
      if (at + room > buffer.length) {
        let size = buffer.length * 2;
        while (at + room > size) size *= 2;
        const bigger = new Uint8Array(size);
        bigger.set(buffer.subarray(0, at));
        buffer = bigger;
        writer.setOutputBuffer(buffer);
      }
      // Disposal 1: each image stays under the next, which covers only what changed.
      writer.addFrame(x, y, width, height, pixels, { palette: palette ? colours(palette) : null, delay, disposal: 1 });
      ++images;
      if (performance.now() - toldAt > 250) {
        toldAt = performance.now();
        told(doneMs);
      }
    },
    bytes: () => (writer ? buffer.slice(0, writer.end()) : null),
    get images() { return images; },
  };
}
