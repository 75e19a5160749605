// The one shape the controller writes to, whichever port it has: the
// browser's Web Serial writer or the desktop host's. The controller asks only
// `native` (the desktop host batches and paces lines itself, so the page's own
// queue and change detection are skipped).

const encoder = new TextEncoder();

/**
 * Wraps a stream writer taken from `port.writable.getWriter()`.
 * @param {{write(bytes: Uint8Array): Promise<void>, releaseLock(): void, native?: boolean}} streamWriter
 * @returns {{native: boolean, write(text: string): Promise<void>, release(): void}}
 *   `write` sends the text as UTF-8 bytes and settles when the writer has taken
 *   them (a synchronous throw becomes a rejection); `release` gives the stream's
 *   lock back so the port can be closed.
 */
export function portWriter(streamWriter) {
  return {
    native: Boolean(streamWriter.native),
    async write(text) {
      await streamWriter.write(encoder.encode(text));
    },
    release() {
      try {
        streamWriter.releaseLock();
      } catch {
        // Already released, or the stream has gone with its port: either way
        // the lock no longer holds the port.
      }
    },
  };
}
