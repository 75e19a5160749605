// Shared pieces of the virtual bridge.
