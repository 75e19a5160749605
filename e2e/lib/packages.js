// The app's packages for end-to-end runs: built once per run into the build
// folder (`cmake --build build --target package`), plus the same program one
// version on (ravelle-dmx-next) to publish as an update, and minisign to sign
// it with a key pair made for the run.

import { execFile } from 'node:child_process';
import { copyFile, cp, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { hostBinary } from './session.js';

const run = promisify(execFile);

/** The platform the manifest lists this machine's package under. */
export const PLATFORM = `linux-${process.arch === 'x64' ? 'x86_64' : process.arch}`;

/**
 * Builds the .deb, the .tar.gz and the next version's program.
 * @returns {Promise<{deb: string, tarball: string, next: string, version: string, nextVersion: string}>}
 */
export async function buildPackages() {
  const build = path.dirname(hostBinary());
  await run('cmake', ['--build', build, '--target', 'package', 'ravelle-dmx-next'], { maxBuffer: 16 << 20 });
  const files = await readdir(build);
  const tarball = files.find((f) => /^ravelle-dmx-[\d.]+-linux-x86_64\.tar\.gz$/.test(f));
  const deb = files.find((f) => /^ravelle-dmx_[\d.]+_amd64\.deb$/.test(f));
  if (!tarball || !deb) throw new Error(`the package target made no .tar.gz or .deb in ${build}`);
  const version = tarball.match(/^ravelle-dmx-([\d.]+)-/)[1];
  const [major, minor, patch] = version.split('.').map(Number);
  return {
    deb: path.join(build, deb),
    tarball: path.join(build, tarball),
    next: path.join(build, 'ravelle-dmx-next'),
    version,
    nextVersion: `${major}.${minor}.${patch + 1}`,
  };
}

/** Unpacks a .tar.gz into folder; the path of the one folder it held. */
export async function unpack(tarball, folder) {
  await mkdir(folder, { recursive: true });
  await run('tar', ['-xzf', tarball, '-C', folder]);
  const [top, ...more] = await readdir(folder);
  if (!top || more.length) throw new Error(`${tarball} does not hold exactly one folder`);
  return path.join(folder, top);
}

/** The entries a .tar.gz holds, as tar lists them. */
export async function tarEntries(tarball) {
  const { stdout } = await run('tar', ['-tzf', tarball]);
  return stdout.split('\n').filter(Boolean);
}

/**
 * The update's package: the installed folder with the next version's
 * program in it, packed as the release packs it.
 */
export async function packNextVersion(installed, next, nextVersion, workDir) {
  const top = `ravelle-dmx-${nextVersion}-${PLATFORM}`;
  const staging = path.join(workDir, 'staging');
  await mkdir(staging, { recursive: true });
  await cp(installed, path.join(staging, top), { recursive: true });
  await copyFile(next, path.join(staging, top, 'bin', 'ravelle-dmx'));
  await run('strip', [path.join(staging, top, 'bin', 'ravelle-dmx')]);
  const tarball = path.join(workDir, `${top}.tar.gz`);
  await run('tar', ['-czf', tarball, '-C', staging, top]);
  return tarball;
}

/** A minisign key pair for the run; its public key in the program's 152-character form. */
export async function makeSigningKey(folder) {
  await mkdir(folder, { recursive: true });
  const pub = path.join(folder, 'test.pub');
  const key = path.join(folder, 'test.key');
  await run('minisign', ['-G', '-W', '-p', pub, '-s', key]);
  return {
    publicKey: (await readFile(pub)).toString('base64'),
    publicKeyFile: pub,
    secretKeyFile: key,
    /** The .minisig text for file. */
    async sign(file, trustedComment) {
      await run('minisign', ['-S', '-s', key, '-m', file, '-x', `${file}.minisig`, '-t', trustedComment]);
      return (await readFile(`${file}.minisig`)).toString();
    },
  };
}

/** Writes the update manifest into the served folder. */
export async function publishManifest(folder, { version, notes, url, signature }) {
  await mkdir(path.join(folder, 'dmx-controller'), { recursive: true });
  const manifest = { version, notes, date: new Date().toISOString(), platforms: { [PLATFORM]: { url, signature } } };
  await writeFile(path.join(folder, 'dmx-controller', 'latest.json'), JSON.stringify(manifest, null, 2));
}
