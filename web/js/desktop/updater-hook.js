// `__rvUpdater`: the host's updater as the page uses it. The page interface
// reports a download as events (Started with the content length, Progress
// with each piece's length, Finished); the hook turns them into a running
// {done, total} for the progress bar.

/**
 * @param {{systemPackage?: boolean, check: () => Promise<null|{version: string, body?: string,
 *   downloadAndInstall: (onEvent: Function) => Promise<void>}>}} updater the page interface's updater
 * @returns {{systemPackage: boolean, check: () => Promise<null|{version: string, notes: string,
 *   install: (onProgress: (p: {done: number, total: number}) => void) => Promise<void>}>}}
 *   each promise rejects with the host's error text
 */
export function createUpdaterHook(updater) {
  return {
    // This copy is the system package manager's to update: it offers no install.
    systemPackage: updater.systemPackage === true,
    async check() {
      const update = await updater.check();
      if (!update) return null;
      return {
        version: update.version,
        notes: update.body ?? '',
        install(onProgress) {
          let done = 0;
          let total = 0;
          return update.downloadAndInstall((event) => {
            if (event?.event === 'Started') total = event.data?.contentLength ?? 0;
            else if (event?.event === 'Progress') done += event.data?.chunkLength ?? 0;
            onProgress?.({ done, total });
          });
        },
      };
    },
  };
}
