// Saving a file from a plain browser: its save-file picker where it has one,
// otherwise a download through a temporary link.

/**
 * Writes text through the browser's save-file picker. {name} once written,
 * {cancelled: true} when the user backs out, null when there is no picker
 * (or it cannot be opened here); rejects when the write itself fails.
 * @param {Window} win
 */
export async function pickSaveFile(win, name, text, type) {
  if (typeof win.showSaveFilePicker !== 'function') return null;
  let handle;
  try {
    handle = await win.showSaveFilePicker({ suggestedName: name, types: [type] });
  } catch (err) {
    if (err && err.name === 'AbortError') return { cancelled: true };
    // Refused outright (no user gesture, a sandboxed frame): a download still works.
    return null;
  }
  const writable = await handle.createWritable();
  await writable.write(text);
  await writable.close();
  return { name: handle.name };
}

/** Downloads text as a file named name. */
export function downloadFile(doc, name, text, mime) {
  const win = doc.defaultView;
  const url = win.URL.createObjectURL(new win.Blob([text], { type: mime }));
  const link = doc.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  doc.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click has been handled.
  win.setTimeout(() => win.URL.revokeObjectURL(url), 0);
}

/** The page's files: what the controller saves goes through here. */
export class FilesView {
  /** @param {Document} doc */
  constructor(doc) {
    this.doc = doc;
  }

  pickSaveFile(name, text, type) {
    return pickSaveFile(this.doc.defaultView, name, text, type);
  }

  downloadFile(name, text, mime) {
    downloadFile(this.doc, name, text, mime);
  }
}
