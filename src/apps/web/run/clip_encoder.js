// A clip's frames as the WebAssembly hands them (web_clip.cpp), encoded by
// WebCodecs' VideoEncoder and muxed by mediabunny (mediabunny.js) into a WebM
// or an MP4 in memory. Each new picture becomes one VideoFrame; a frame that
// repeats it is that frame again with its tick's time, so a still picture
// costs no copy. `told(frames)` hears, a few times a second, how many frames
// are encoded.
const muxerCodec = (codec) => (codec.startsWith('avc1') ? 'avc' : codec.startsWith('vp09') ? 'vp9' : 'vp8');

// How many frames may wait in the encoder before the run waits for it.
const queued = 4;

// `config`: the VideoEncoder's, as the page asked the browser about it.
export async function clipEncoder({ container, fps, config }, told) {
  const mux = await import('../mediabunny.js');
  const output = new mux.Output({
    format: container === 'mp4' ? new mux.Mp4OutputFormat({ fastStart: 'in-memory' }) : new mux.WebMOutputFormat(),
    target: new mux.BufferTarget(),
  });
  const source = new mux.EncodedVideoPacketSource(muxerCodec(config.codec));
  output.addVideoTrack(source, { frameRate: fps });
  await output.start();

  let failure = null;
  let muxing = Promise.resolve();
  const encoder = new VideoEncoder({
    output: (chunk, meta) => {
      const packet = mux.EncodedPacket.fromEncodedChunk(chunk);
      muxing = muxing.then(() => source.add(packet, meta)).catch((error) => { failure = failure || error; });
    },
    error: (error) => { failure = failure || error; },
  });
  encoder.configure(config);

  let picture = null;
  let frames = 0;
  let toldAt = 0;
  const room = () => new Promise((resolve) => encoder.addEventListener('dequeue', resolve, { once: true }));

  return {
    picture(w, h, rgba) {
      if (picture) picture.close();
      picture = new VideoFrame(rgba, { format: 'RGBX', codedWidth: w, codedHeight: h, timestamp: 0 });
    },
    // Ticks `from` to `to`, a keyframe every two seconds; after a failure the
    // run goes on to its end without encoding, and finish() reports it.
    async frames(from, to) {
      for (let tick = from; tick < to && !failure; ++tick) {
        const frame = new VideoFrame(picture, { timestamp: Math.round((tick * 1e6) / fps), duration: Math.round(1e6 / fps) });
        encoder.encode(frame, { keyFrame: tick % (2 * fps) === 0 });
        frame.close();
        ++frames;
        while (encoder.encodeQueueSize > queued && !failure) await room();
        if (performance.now() - toldAt > 250) {
          toldAt = performance.now();
          told(frames);
        }
      }
    },
    // The file's bytes, or throws what stopped the encoder or the muxer.
    async finish() {
      if (!failure) await encoder.flush().catch((error) => { failure = failure || error; });
      await muxing;
      if (picture) picture.close();
      if (encoder.state !== 'closed') encoder.close();
      if (failure) throw failure;
      await output.finalize();
      return new Uint8Array(output.target.buffer);
    },
    get count() { return frames; },
  };
}
