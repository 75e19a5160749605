"""The udev rule the packages install: every line is a rule udev takes, for
a tty of a known bridge board, tagged for the user at the desktop.

Checked twice: by a strict reading of the lines here, and by udev itself
where the machine has it: `udevadm verify` (systemd 253 and later), else
`udevadm test` with the rule as the only local rule, in a mount namespace of
its own so that the machine's rules folders are not touched (needs root).
Each check is first shown a broken copy of the rule and must refuse it, so a
check that cannot fail does not pass for one that passed.

Usage: udev_rule_test.py RULES_FILE
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

RULES = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

# The bridge boards: Arduino's own vendor ids, and the USB-serial chips of
# their clones (CH340, FTDI FT232R, CP210x).
MUST_MATCH = [("2341", None), ("2a03", None), ("1a86", "7523"), ("0403", "6001"), ("10c4", "ea60")]

PAIR = re.compile(r'^(SUBSYSTEM|ATTRS\{idVendor\}|ATTRS\{idProduct\}|TAG)(==|\+=)"([^"]*)"$')


def read_rules(text):
    """The rules as lists of (key, op, value); raises ValueError naming the line."""
    rules = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        pairs = []
        for part in line.split(", "):
            m = PAIR.match(part)
            if not m:
                raise ValueError(f"line {number}: {part!r} is not a key, an operator and a quoted value")
            key, op, value = m.groups()
            if (op == "+=") != (key == "TAG"):
                raise ValueError(f"line {number}: {key} takes {'+=' if key == 'TAG' else '=='}")
            if key.startswith("ATTRS") and not re.fullmatch(r"[0-9a-f]{4}", value):
                raise ValueError(f"line {number}: {value!r} is not four lower-case hex digits, as sysfs writes ids")
            pairs.append((key, op, value))
        keys = [k for k, _, _ in pairs]
        if len(set(keys)) != len(keys):
            raise ValueError(f"line {number}: a key twice")
        have = dict((k, v) for k, _, v in pairs)
        if have.get("SUBSYSTEM") != "tty" or have.get("TAG") != "uaccess" or "ATTRS{idVendor}" not in have:
            raise ValueError(f'line {number}: a rule is SUBSYSTEM=="tty", a vendor id and TAG+="uaccess"')
        rules.append(have)
    if not rules:
        raise ValueError("no rules")
    return rules


def udev_complaints(rules_file):
    """What udev says is wrong with the file (empty when it takes every line),
    or None when this machine cannot ask udev."""
    udevadm = shutil.which("udevadm")
    if not udevadm:
        return None
    help_text = subprocess.run([udevadm, "--help"], capture_output=True, text=True).stdout
    if re.search(r"^\s*verify\b", help_text, re.M):
        done = subprocess.run([udevadm, "verify", rules_file], capture_output=True, text=True)
        return "" if done.returncode == 0 else (done.stdout + done.stderr)
    if os.geteuid() != 0 or not shutil.which("unshare") or not os.path.isdir("/etc/udev/rules.d"):
        return None
    with tempfile.TemporaryDirectory() as local:
        name = os.path.basename(rules_file)
        shutil.copy(rules_file, os.path.join(local, name))
        script = f'mount --bind "{local}" /etc/udev/rules.d && exec {udevadm} test /sys/class/tty/ptmx'
        done = subprocess.run(["unshare", "-m", "sh", "-c", script], capture_output=True, text=True, timeout=60)
        out = done.stdout + done.stderr
        if f"Reading rules file: /etc/udev/rules.d/{name}" not in out:
            return None  # no mount namespace here (or udev did not read the folder)
        return "\n".join(line for line in out.splitlines() if line.startswith(f"/etc/udev/rules.d/{name}:"))


@unittest.skipIf(RULES is None, "needs the rules file as its argument")
class UdevRule(unittest.TestCase):
    def setUp(self):
        with open(RULES, encoding="utf-8") as f:
            self.text = f.read()
        self.broken = self.text.replace('ATTRS{idVendor}=="2341"', 'ATTRS{idVendor="2341"', 1)
        self.assertNotEqual(self.broken, self.text)

    def test_every_line_is_a_rule_for_a_bridge_tty(self):
        with self.assertRaises(ValueError):
            read_rules(self.broken)
        rules = read_rules(self.text)
        for vendor, product in MUST_MATCH:
            found = any(r["ATTRS{idVendor}"] == vendor and r.get("ATTRS{idProduct}", product) == product for r in rules)
            self.assertTrue(found, f"{vendor}:{product or '*'} is given to the user")

    def test_udev_takes_every_line(self):
        with tempfile.TemporaryDirectory() as tmp:
            broken = os.path.join(tmp, os.path.basename(RULES))
            with open(broken, "w", encoding="utf-8") as f:
                f.write(self.broken)
            said = udev_complaints(broken)
            if said is None:
                self.skipTest("udev cannot be asked here (no udevadm verify, and no root for udevadm test)")
            self.assertNotEqual(said, "", "udev refuses a broken rule")
        self.assertEqual(udev_complaints(RULES), "")


if __name__ == "__main__":
    unittest.main()
