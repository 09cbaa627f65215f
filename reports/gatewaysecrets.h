#pragma once
#include <QString>

// Gateway credentials kept protected at rest: sealed with a secret key of this
// installation, held in the local settings file (owner-only) and never in the
// database. A sealed value reads "sbox:" and base64 of nonce and ciphertext.
namespace reports {

// The sealed form of `plain`; an empty text stays empty (nothing to hide).
// Makes the installation's key on first use. Throws DbError when the key
// cannot be made or read.
QString SealGatewaySecret(const QString& plain);
// The plain value of a stored text: sealed values are opened, values stored
// before sealing are returned as they are. Throws DbError when a sealed value
// does not open with this installation's key.
QString OpenGatewaySecret(const QString& stored);
bool IsSealedGatewaySecret(const QString& stored);

} // namespace reports
