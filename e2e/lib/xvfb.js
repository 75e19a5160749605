// A virtual X display of its own for each run: Xvfb picks a free display
// number and reports it on a pipe (-displayfd).

export async function startXvfb(processes, { width = 1600, height = 1000 } = {}) {
  const handle = processes.spawn(
    'Xvfb',
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'pipe', 'pipe', 'pipe'] },
  );
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not report its display in time')), 15000);
    handle.child.stdio[3].on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    handle.exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended at start:\n${handle.output()}`));
    });
  });
  return { display, handle };
}
