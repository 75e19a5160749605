// The desktop hooks over the host's file and system-settings commands:
// `__rvFiles` (named files in a folder, the folder picker, the default
// folders), `__rvSaveFile` (an export through the system's save dialog) and
// `__rvSystem` (the host's own settings). Each is a thin wrapper: results and
// error texts are the host's.

const PLAIN_ASCII = /^[\x20-\x7e]*$/;

/**
 * The suggested file name as a request header. A header carries plain
 * visible ASCII only; any other name travels as a MIME encoded word
 * (=?UTF-8?B?…?=), a form no file name can take since it holds "?".
 * @param {string} name
 */
export function nameHeader(name) {
  const text = String(name);
  if (PLAIN_ASCII.test(text)) return text;
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return `=?UTF-8?B?${btoa(binary)}?=`;
}

/** @param {(name: string, args?: unknown, options?: object) => Promise<unknown>} invoke */
export function createFileHooks(invoke) {
  const files = Object.freeze({
    /** @param {string|null} [start] */
    pickFolder: (start) => invoke('files_pick_folder', { start: start ?? null }),
    defaultDirs: () => invoke('files_default_dirs', {}),
    /** @param {string} dir */
    list: (dir) => invoke('files_list', { dir }),
    /** @param {string} dir @param {string} name */
    read: (dir, name) => invoke('files_read', { dir, name }),
    /** @param {string} dir @param {string} name @param {string} data */
    write: (dir, name, data) => invoke('files_write', { dir, name, data }),
    /** @param {string} dir @param {string} from @param {string} to */
    rename: (dir, from, to) => invoke('files_rename', { dir, from, to }),
  });

  /**
   * Saves through the system's save dialog: the path written, or null when
   * the user cancelled. A text is written as UTF-8, bytes as they are.
   * @param {string} name the suggested file name
   * @param {string | Uint8Array | ArrayBuffer} data
   */
  const saveFile = (name, data) => {
    const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
    return invoke('save_file', bytes, { headers: { 'x-name': nameHeader(name) } });
  };

  return { files, saveFile };
}

/** @param {(name: string, args?: unknown) => Promise<unknown>} invoke */
export function createSystemHook(invoke) {
  return Object.freeze({
    settings: () => invoke('system_settings', {}),
    setMinimizeToTray: (/** @type {boolean} */ on) => invoke('system_set_minimize_to_tray', { on }),
  });
}
