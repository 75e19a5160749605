/*
 * Parses minisign public keys and signature files, and checks a stream against them with
 * libsodium. Parsing splits text into lines, decodes base64 strictly and copies fixed-size fields
 * into the structs. Verification refuses anything but the prehashed "ED" algorithm and a differing
 * key id. It then hashes the data with BLAKE2b-512, checks the Ed25519 signature over that hash,
 * and checks the global signature over the signature bytes followed by the trusted comment. An
 * empty answer means every check passed.
 */
#include "update/minisign.h"

#include <QFile>
#include <QIODevice>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace rv {

namespace {

constexpr char kUntrustedPrefix[] = "untrusted comment: ";
constexpr char kTrustedPrefix[] = "trusted comment: ";
// Decoded line layout: a 2-byte algorithm tag, an 8-byte key id, then a 32-byte key or a 64-byte
// signature. The copyInto offsets 2 and 10 follow from it.
constexpr qsizetype kKeyLineBytes = 2 + 8 + 32;
constexpr qsizetype kSignatureLineBytes = 2 + 8 + 64;
constexpr qsizetype kReadChunk = 64 * 1024;

bool sodiumReady() {
  // sodium_init runs once, on first use; a failure is remembered, and every later verification
  // stops on it.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<QByteArray> strictBase64(const QByteArray& text) {
  // Surrounding whitespace is trimmed, but any invalid character inside aborts the decoding
  // instead of being skipped.
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

template <std::size_t N>
void copyInto(std::array<std::uint8_t, N>& to, const QByteArray& from, qsizetype offset) {
  // This reads N bytes from offset without checking bounds, so callers check sizes first: offset
  // 10 plus 32 bytes needs the full 42-byte key line.
  std::memcpy(to.data(), from.constData() + offset, N);
}

QList<QByteArray> linesOf(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines) {
    // Accepts both \n and \r\n endings, and drops trailing empty lines so that a final newline
    // does not make an extra line.
    if (line.endsWith('\r')) line.chop(1);
  }
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

Result<MinisignKey> parseMinisignPublicKey(const QString& encodedKeyFile) {
  const QString notAKey = QStringLiteral("the public key is not a minisign public key");
  // The key is base64 twice over: once around the whole file, and again on its second line.
  const auto file = strictBase64(encodedKeyFile.toLatin1());
  if (!file) return Result<MinisignKey>::fail(notAKey);
  const QList<QByteArray> lines = linesOf(*file);
  // There must be exactly two lines: an untrusted comment, whose text is not used, and the key
  // line.
  if (lines.size() != 2 || !lines[0].startsWith(kUntrustedPrefix)) return Result<MinisignKey>::fail(notAKey);
  const auto key = strictBase64(lines[1]);
  // Keys must carry the "Ed" tag, and a line of any other length is refused before copyInto reads
  // from it.
  if (!key || key->size() != kKeyLineBytes || !key->startsWith("Ed")) return Result<MinisignKey>::fail(notAKey);
  MinisignKey out;
  copyInto(out.keyId, *key, 2);
  copyInto(out.publicKey, *key, 10);
  return Result<MinisignKey>::ok(out);
}

Result<MinisignSignature> parseMinisignSignature(const QByteArray& text) {
  const QString unreadable = QStringLiteral("the signature is not readable");
  const QList<QByteArray> lines = linesOf(text);
  if (lines.size() != 4 || !lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix)) {
    return Result<MinisignSignature>::fail(unreadable);
  }
  const auto signature = strictBase64(lines[1]);
  const auto global = strictBase64(lines[3]);
  if (!signature || signature->size() != kSignatureLineBytes || !global || global->size() != 64) {
    return Result<MinisignSignature>::fail(unreadable);
  }
  MinisignSignature out;
  out.algorithm = signature->left(2);
  // Both tags parse, so that the legacy form reaches verifyMinisign and is refused there with its
  // own message.
  if (out.algorithm != "ED" && out.algorithm != "Ed") return Result<MinisignSignature>::fail(unreadable);
  copyInto(out.keyId, *signature, 2);
  copyInto(out.signature, *signature, 10);
  // Everything after the prefix, spaces included, is kept byte for byte, because the global
  // signature covers it exactly.
  out.trustedComment = lines[2].mid(qsizetype(std::strlen(kTrustedPrefix)));
  copyInto(out.globalSignature, *global, 0);
  return Result<MinisignSignature>::ok(out);
}

QString verifyMinisign(const MinisignKey& key, const MinisignSignature& signature, QIODevice& data) {
  if (!sodiumReady()) return QStringLiteral("the signature check could not start");
  if (signature.algorithm != "ED") return QStringLiteral("the signature is in minisign's legacy format");
  if (signature.keyId != key.keyId) return QStringLiteral("the update was signed with another key");

  crypto_generichash_state state;
  // Unkeyed, with a 64-byte output: the BLAKE2b-512 hash that the "ED" form signs.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  QByteArray chunk(kReadChunk, Qt::Uninitialized);
  for (;;) {
    // Reads from the device's current position to its end, and a read error stops the check with
    // the device's message.
    const qint64 got = data.read(chunk.data(), chunk.size());
    if (got < 0) return QStringLiteral("could not read the download: %1").arg(data.errorString());
    if (got == 0) break;
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                              static_cast<unsigned long long>(got));
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());

  // The Ed25519 signature covers the 64-byte hash, not the file contents.
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.publicKey.data()) != 0) {
    return QStringLiteral("the download does not match its signature");
  }

  // The trusted comment is signed together with the file's signature.
  QByteArray global(reinterpret_cast<const char*>(signature.signature.data()), qsizetype(signature.signature.size()));
  // The message is the 64 signature bytes immediately followed by the comment bytes, with no
  // separator.
  global += signature.trustedComment;
  if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                  reinterpret_cast<const unsigned char*>(global.constData()),
                                  static_cast<unsigned long long>(global.size()), key.publicKey.data()) != 0) {
    return QStringLiteral("the signature's trusted comment has been altered");
  }
  return {};
}

QString verifyMinisignFile(const MinisignKey& key, const MinisignSignature& signature, const QString& path) {
  QFile file(path);
  // verifyMinisign then reads the freshly opened file from its start to its end.
  if (!file.open(QIODevice::ReadOnly)) {
    return QStringLiteral("could not read the download: %1").arg(file.errorString());
  }
  return verifyMinisign(key, signature, file);
}

}  // namespace rv
