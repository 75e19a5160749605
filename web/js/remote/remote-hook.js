// The page's side of the host's remote server: `__rvRemote`, thin wrappers
// over the remote commands and events of the page interface.

/**
 * @param {{invoke: Function, listen: Function}} host the page interface
 * @returns {{
 *   start: (port: number, pin: string) => Promise<{port: number, urls: string[], qr: string}>,
 *   stop: () => Promise<null>,
 *   state: (json: string) => Promise<null>,
 *   onCommand: (handler: (command: object) => void) => Promise<Function>,
 *   onClients: (handler: (count: number) => void) => Promise<Function>,
 *   onPins: (handler: (waiting: boolean) => void) => Promise<Function>,
 * }} each promise rejects with the host's error text; the listeners'
 *   promises give the function that unsubscribes
 */
export function createRemoteHook(host) {
  return {
    start: (port, pin) => host.invoke('remote_start', { port, pin }),
    stop: () => host.invoke('remote_stop', {}),
    state: (json) => host.invoke('remote_state', { json }),
    onCommand: (handler) => host.listen('remote-cmd', (event) => handler(event.payload)),
    onClients: (handler) => host.listen('remote-clients', (event) => handler(event.payload.count)),
    // Whether PIN sign-ins wait, after too many wrong PINs across all addresses.
    onPins: (handler) => host.listen('remote-pins', (event) => handler(event.payload.waiting === true)),
  };
}
