/*
 * Turns the program's arguments into a CommandLine, one option at a time, and holds the --help
 * text. Each recognised option writes straight into the SimOptions inside the result, so a
 * repeated option keeps its last value: --max 10 --max 20 leaves 20. Parsing stops at the first
 * bad argument and returns its reason as an Error. showHelp is only a flag for the caller, since
 * parsing carries on past --help.
 */
#include "sim_options.h"

#include <climits>
#include <optional>

namespace rv::sim {

namespace {

// Accepts only plain decimal digits, with no sign and no spaces, then checks the range. With 1 to
// 512, "0128" gives 128, while "-5", "12a" and an empty text give nothing. The nine-character
// limit keeps n at most 999999999, below INT_MAX, so the accumulation cannot overflow before the
// range check.
std::optional<int> parseInt(const std::string& text, int lo, int hi) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lo || n > hi) return std::nullopt;
  return n;
}

}  // namespace

Result<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  SimOptions& o = line.options;
  // Indexes rather than iterates because value() may consume the next argument, which the loop
  // must then skip.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits only options that begin with "--": "--max=128" becomes the name "--max" with the
    // inline value "128", and "--max=" gives an empty inline value. "-h=1" stays whole and is
    // reported as unknown.
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // For switches, any inline value is an error, so "--help=yes" fails with "--help takes no
    // value".
    const auto flag = [&]() -> Result<bool> {
      if (inlineValue) return Error{name + " takes no value"};
      return true;
    };
    // Prefers the inline value. Otherwise it consumes the next argument by advancing i, whatever
    // that argument looks like, so "--name --max" names the port "--max". At the end of the list
    // it returns nothing.
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    // Writes target only on success. A missing, non-numeric or out-of-range value fails; for
    // example, --boot-ms 70000 gives "--boot-ms needs a whole number from 0 to 60000".
    const auto number = [&](int lo, int hi, int& target) -> Result<bool> {
      const auto text = value();
      const auto n = text ? parseInt(*text, lo, hi) : std::nullopt;
      if (!n) {
        return Error{name + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)};
      }
      target = *n;
      return true;
    };
    // allowEmpty lets --name take an empty value. --ports-dir and --control refuse one because
    // Simulator::setUp reads an empty path as a request for the default.
    const auto text = [&](std::string& target, bool allowEmpty) -> Result<bool> {
      const auto v = value();
      if (!v || (!allowEmpty && v->empty())) return Error{name + " needs a value"};
      target = *v;
      return true;
    };

    Result<bool> ok = true;
    if (name == "--help" || name == "-h") {
      ok = flag();
      // Set before the check, but a failed flag returns an error anyway, so the caller only sees
      // it after a successful parse.
      line.showHelp = true;
    } else if (name == "--max") {
      ok = number(1, kChannels, o.maxChannel);
    } else if (name == "--name") {
      ok = text(o.name, true);
    } else if (name == "--vid") {
      ok = number(0, 65535, o.vendorId);
    } else if (name == "--pid") {
      ok = number(0, 65535, o.productId);
    } else if (name == "--ports-dir") {
      ok = text(o.portsDir, false);
    } else if (name == "--control") {
      ok = text(o.controlPath, false);
    } else if (name == "--boot-ms") {
      ok = number(0, 60000, o.bootMs);
    } else if (name == "--no-register") {
      ok = flag();
      // Only turns registration off; no option turns it back on, so it stays false from the first
      // --no-register onward.
      o.registerPort = false;
    } else {
      // Quotes the argument as given, so "--foo=1" is reported as "unknown option --foo=1" rather
      // than by its split name.
      ok = Error{"unknown option " + args[i]};
    }
    // The first failure ends parsing; arguments after it are never looked at.
    if (!ok.ok()) return Error{ok.error()};
  }
  // Reached only when every argument parsed; options never mentioned keep whatever SimOptions
  // starts with.
  return line;
}

// Returned verbatim from a raw string literal, so the sequences \n and \r inside it reach the
// reader as two characters each, not as control characters.
std::string helpText() {
  return R"(Usage: ravelle-bridge-sim [OPTIONS]

A virtual Ravelle DMX bridge: plays the bridge board on a pseudo-terminal,
registers it in the virtual-port folder so the app lists it beside real
serial ports, and takes test commands on a control socket.

Options:
  --max N          highest channel the board transmits, reported as max=N in
                   the identity line (1-512, default 512). Below 512 it acts
                   as an old firmware: writes to channels above N are dropped
                   and never change its universe.
  --name TEXT      the registration's port name (default "Virtual bridge")
  --vid N          the registration's USB vendor id (0-65535, default 9025)
  --pid N          the registration's USB product id (0-65535, default 67)
  --ports-dir DIR  the virtual-port folder, created when missing (default
                   $XDG_RUNTIME_DIR/ravelle-dmx/ports, or
                   /tmp/ravelle-dmx-<uid>/ports when XDG_RUNTIME_DIR is unset)
  --control PATH   the control socket (default bridge-sim-<pid>.sock in the
                   ports folder's parent)
  --boot-ms N      how long a boot takes before the ready line (0-60000,
                   default 300)
  --no-register    write no registration file (open the port by its path)
  --help, -h       show this text
Values may also be given as --option=value.

Start-up:
  Prints one JSON line to stdout and flushes it, for example
    {"path":"/dev/pts/7","control":"/run/user/1000/ravelle-dmx/bridge-sim-123.sock",
     "registration":"/run/user/1000/ravelle-dmx/ports/bridge-sim-123.json"}
  ("registration" is null with --no-register). On an error it prints the
  reason to stderr and exits with status 1 (2 for a bad command line).
  It runs until SIGTERM, SIGINT, SIGHUP or the `quit` command, then removes
  its registration file and control socket and exits with status 0.

Registration file:
  <ports-dir>/bridge-sim-<pid>.json holds one port entry, written to a
  temporary file and renamed into place:
    {"path":"/dev/pts/7","usbVendorId":9025,"usbProductId":67,"name":"Virtual bridge"}

Serial side (the pseudo-terminal's slave device, the "port"):
  - Raw 8N1 at 115200 from the start; bytes pass unchanged both ways.
  - Every open of the port boots the board: the universe is blacked out (all
    0), the frame length goes back to the ceiling, and after --boot-ms it
    writes "Ravelle DMX bridge ready". Lines that arrive during a boot are
    ignored. Replies written while nobody has the port open are lost; what a
    user left unread is dropped when it closes the port and on every open.
  - Input is taken no faster than 115200 baud carries (11520 bytes a second,
    on an absolute schedule). The board buffers 1024 bytes; when that is
    full the writer is held (writes block, poll shows no POLLOUT) until half
    of it has gone. A writer that pauses between writes is held within about
    one write of that; one that writes in a tight loop can get up to the
    pseudo-terminal's own buffer (about 20 KB) in before the hold lands.
  - Lines end with "\n"; "\r" is ignored; empty lines are ignored; a line
    longer than 1024 bytes is answered "ERR". Commands (channels 1-based):
      ?                    -> "ID Ravelle-DMX-bridge frame=<frame> max=<max>"
      Z<n>                 frame length n, held to 1..max       -> "OK"
      B<start>:<v>,<v>,... channels start, start+1, ... take the values
                           (those above max are dropped)        -> "OK"
      C<ch>:<v>            one channel (dropped above max)      -> "OK"
      A<v>                 every channel up to max              -> "OK"
      X                    blackout: every channel 0            -> "OK"
      anything else        -> "ERR", counted as bad
    Values are read as atoi does (a sign and the leading digits; no digits
    reads as 0) and held to 0-255. Channel numbers and the frame length must
    be plain digits, channels from 1; an empty value, a missing ":" or
    channel 0 is a bad line and changes nothing.

Control socket (Unix stream socket, mode 0600):
  Write one command per line; each gets exactly one JSON line back.
    state          {"plugged":bool,"open":bool,"booted":bool,"path":"/dev/pts/7"
                   (null when unplugged),"frame":n,"max":n,"stalled":bool,
                   "silent":bool,"drop":f,"corrupt":f,"universe":[512 values],
                   "changedAt":[512 CLOCK_MONOTONIC milliseconds of each
                   channel's last change, 0 when never],"counts":{"bytes",
                   "lines","bulk","set","all","blackout","frame","ping","bad",
                   "boots","opens"}}
                   open: someone has the port open; booted: a boot has
                   finished since the port was plugged in. counts.bytes: bytes
                   taken off the line (dropped and corrupted ones included);
                   lines: non-empty lines acted on after boot; bad: lines
                   answered ERR; boots: opens and reboots; opens: opens of the
                   port. Counts run for the life of the process.
    unplug         {"ok":true}: removes the registration file, then closes the
                   pseudo-terminal; the port's user sees a hang-up (reads end,
                   writes fail with EIO), as when the USB cable is pulled.
    replug         {"ok":true,"path":"/dev/pts/N"}: a fresh pseudo-terminal
                   (its path may differ), registered again; its next open
                   boots it. Unplugs first when still plugged in.
    reboot         {"ok":true}: a brown-out: blackout, then the ready line
                   after --boot-ms, on the port as it is.
                   {"ok":false,"error":"unplugged"} when unplugged.
    drop F         {"ok":true}: from now on each byte taken off the line is
                   lost with probability F (0-1; 0 switches it off)
    corrupt F      {"ok":true}: each byte gets one random bit flipped with
                   probability F
    stall on|off   {"ok":true}: stop / resume taking input; the buffer fills
                   and the writer blocks
    silent on|off  {"ok":true}: send no replies at all (no ready line, no OK,
                   no ERR, no identity)
    watch          {"ok":true}, then one JSON line per command the board
                   carries out, until the connection closes:
                     {"t":<CLOCK_MONOTONIC ms>,"cmd":"B","start":1,"values":[...]}
                   cmd B and C carry start (the first channel) and values (what
                   the universe took; values above max are left out); A
                   carries values [v]; Z carries values [the frame length];
                   X and boot (the blackout at each boot) carry neither.
    quit           {"ok":true}, then the sim cleans up and exits.
  A bad argument gets {"ok":false,"error":"<reason>"}; an unknown command
  {"ok":false,"error":"unknown command"}. Settings (drop, corrupt, stall,
  silent) last until changed, across unplug and replug. A connection that
  sends a line over 4096 bytes, or leaves 1 MiB of replies unread, is closed.
  Times are CLOCK_MONOTONIC milliseconds: the clock of std::chrono::
  steady_clock in C++ and process.hrtime.bigint() in Node.

Example (socat, or any client of Unix stream sockets):
  ravelle-bridge-sim --max 128 &
  printf 'state\n' | socat - UNIX-CONNECT:$XDG_RUNTIME_DIR/ravelle-dmx/bridge-sim-<pid>.sock
)";
}

}  // namespace rv::sim
