/*
 * Shares ownership of an OpenSSL key; the last copy frees it through EVP_PKEY_free.
 */
#include "utils/rsa_key.h"

#include <openssl/evp.h>

namespace vx {

RsaKey::RsaKey(EVP_PKEY *key, RsaKeyType type)
    : _key(key, EVP_PKEY_free)
    , _type(type)
{
}

int RsaKey::bits() const
{
    return _key ? EVP_PKEY_get_bits(_key.get()) : 0;
}

} // namespace vx
