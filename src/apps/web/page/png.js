// PNG files of one exact frame: 8-bit indexed, the DAC's colours in PLTE as the
// monitor shows them (each 6-bit component v as (v * 255 + 31) / 63, expanded by
// the web back end), as the snapshots of the tools.
// The pixel data is compressed by the browser's own zlib (CompressionStream).

const pngCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function pngCrc(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = pngCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) chunk[4 + i] = type.charCodeAt(i);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, pngCrc(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

async function zlibBytes(raw) {
  const stream = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// A tEXt chunk's data: the keyword, a zero byte, the text (Latin-1; ours are ASCII).
const latin1 = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
export const textChunkData = (keyword, text) => new Uint8Array([...latin1(keyword), 0, ...latin1(text)]);

// The frame `screen` (64000 colour indices) in `palette` (768 8-bit components)
// as a PNG Blob, each pixel `across` wide and `down` tall (1 x 1: 320 x 200;
// 5 x 6: 1600 x 1200, the monitor's 4:3 by whole blocks), with `text` (pairs of
// keyword and text) in tEXt chunks before the pixels.
export async function framePng(screen, palette, across = 1, down = 1, text = []) {
  const width = 320 * across;
  const height = 200 * down;
  const raw = new Uint8Array((width + 1) * height);
  for (let y = 0; y < 200; ++y) {
    const first = y * down * (width + 1);
    // Filter type 0 (none) leads every row.
    for (let x = 0; x < 320; ++x) raw.fill(screen[y * 320 + x], first + 1 + x * across, first + 1 + (x + 1) * across);
    for (let j = 1; j < down; ++j) raw.copyWithin(first + j * (width + 1), first, first + width + 1);
  }
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 3, 0, 0, 0], 8);  // 8 bits, indexed, deflate, no filter choice, not interlaced
  const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
  return new Blob([
    signature, pngChunk('IHDR', header), pngChunk('PLTE', palette),
    ...text.map(([keyword, value]) => pngChunk('tEXt', textChunkData(keyword, value))),
    pngChunk('IDAT', await zlibBytes(raw)),
    pngChunk('IEND', new Uint8Array(0)),
  ], { type: 'image/png' });
}
