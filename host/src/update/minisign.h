#pragma once
// minisign's signatures, checked with libsodium: Ed25519 over the file's
// BLAKE2b-512 hash (the prehashed "ED" form minisign writes by default), and
// the global signature that binds the trusted comment to it. The older form
// that signs the whole file ("Ed") is refused: it is what a signature from an
// outdated tool or an old key looks like, and updates never use it.

#include "app/result.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class QIODevice;

namespace rv {

struct MinisignKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> publicKey{};
};

struct MinisignSignature {
  QByteArray algorithm;  // "ED" or "Ed"
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  QByteArray trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// A public key in the form the program carries: the base64 encoding of the
// whole two-line key file minisign writes (152 characters).
Result<MinisignKey> parseMinisignPublicKey(const QString& encodedKeyFile);

// The four lines of a .minisig file.
Result<MinisignSignature> parseMinisignSignature(const QByteArray& text);

// Reads the data to its end and checks it against the signature and key.
// Empty when everything matches, else the reason, fit to show after a dash.
QString verifyMinisign(const MinisignKey& key, const MinisignSignature& signature, QIODevice& data);

// The same for a file on disk.
QString verifyMinisignFile(const MinisignKey& key, const MinisignSignature& signature, const QString& path);

}  // namespace rv
