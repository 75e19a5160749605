// The shell's keys in the local store: the open tab, theme, mode and layout,
// the rig's and scene set's names, and (in the per-tab store) the dismissed
// first-run prompt.

export const TAB_KEY = 'dmxActiveTab';
export const THEME_KEY = 'dmxTheme';
export const UI_MODE_KEY = 'dmxUiMode';
export const LAYOUT_KEY = 'dmxLayout';
export const NAME_KEYS = Object.freeze({ rig: 'dmxRigName', scenes: 'dmxScenesName' });
export const WELCOME_SKIP_KEY = 'dmxWelcomeSkipped';
