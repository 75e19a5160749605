#!/usr/bin/python3
"""Reads an olad universe back through OLA's own Python client, for the
end-to-end tests and the benchmark (an independent reader: none of the app's
code). One JSON object per line on stdout.

  ola-read.py watch PORT UNIVERSE   {"ready": true}, then per frame olad
                                    passes on: {"t": ms (monotonic), "data": [512 values]}
  ola-read.py fetch PORT UNIVERSE   the universe's values now: {"data": [...]} or {"error": text}
  ola-read.py patch PORT UNIVERSE   patches the Dummy device's output port to UNIVERSE
"""

import array
import json
import socket
import sys
import time

from ola.ClientWrapper import ClientWrapper
from ola.OlaClient import OlaClient


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def values(data):
    out = list(data or [])
    return out + [0] * (512 - len(out))


def main():
    mode, port, universe = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    sock = socket.create_connection(("127.0.0.1", port))
    wrapper = ClientWrapper(sock)
    client = wrapper.Client()

    def done(obj):
        say(obj)
        wrapper.Stop()

    if mode == "watch":
        def frame(data):
            say({"t": time.monotonic() * 1000.0, "data": values(data)})

        def registered(status):
            if status.Succeeded():
                say({"ready": True})
            else:
                done({"error": status.message})

        client.RegisterUniverse(universe, client.REGISTER, frame, registered)
    elif mode == "fetch":
        def fetched(status, _universe, data):
            done({"data": values(data)} if status.Succeeded() else {"error": status.message})

        client.FetchDmx(universe, fetched)
    elif mode == "patch":
        def patched(status):
            done({"ok": True} if status.Succeeded() else {"error": status.message})

        def devices(status, found):
            if not status.Succeeded():
                return done({"error": status.message})
            for device in found:
                if "Dummy" in device.name and device.output_ports:
                    client.PatchPort(device.alias, device.output_ports[0].id, True, client.PATCH, universe, patched)
                    return
            done({"error": "no Dummy device"})

        client.FetchDevices(devices)
    else:
        raise SystemExit("unknown mode " + mode)
    wrapper.Run()


if __name__ == "__main__":
    main()
