// A capture button: pressed, it waits for the next key and hands it over.
// While it waits it carries data-capturing, so the show's key handler leaves
// its keys alone; it keeps those keys from doing anything else (a Tab still
// moves on), and the Space key-up of a Space it took never presses it again.
// Losing focus stops it.

/**
 * @param {HTMLButtonElement} button
 * @param {{toggle: () => void, press: (ev: KeyboardEvent) => {stop?: boolean}, stop: () => void}} on
 */
export function wireCaptureButton(button, on) {
  let swallowSpaceUp = false;
  button.addEventListener('click', () => {
    button.focus();
    on.toggle();
  });
  button.addEventListener('keydown', (ev) => {
    if (!button.hasAttribute('data-capturing')) return;
    const step = on.press(ev) ?? {};
    if (step.stop && ev.key === 'Tab') return;
    ev.preventDefault();
    ev.stopPropagation();
    if (ev.key === ' ') swallowSpaceUp = true;
  });
  button.addEventListener('keyup', (ev) => {
    if (ev.key !== ' ' || !swallowSpaceUp) return;
    swallowSpaceUp = false;
    ev.preventDefault();
  });
  button.addEventListener('blur', () => {
    swallowSpaceUp = false;
    on.stop();
  });
}

/** Marks a capture button as waiting (or not) and sets its label. */
export function showCapture(button, label, capturing) {
  if (button.textContent !== label) button.textContent = label;
  button.toggleAttribute('data-capturing', capturing);
  button.setAttribute('aria-pressed', String(capturing));
}

/** A key event as the capture logic reads it. */
export const pressOf = (ev) => ({ key: ev.key, ctrlKey: ev.ctrlKey, altKey: ev.altKey, metaKey: ev.metaKey });
