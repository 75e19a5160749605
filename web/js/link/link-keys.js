// The link's keys in the local store: the last bridge connected, the highest
// channel the bridge transmits, and whether the diagnostics panel is shown.

export const PORT_KEY = 'dmxSerialPort';
export const BRIDGE_MAX_KEY = 'dmxBridgeMax';
export const DIAG_KEY = 'dmxDiagVisible';
