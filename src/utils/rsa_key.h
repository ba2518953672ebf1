#pragma once

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace vx {

enum class RsaKeyType { Public, Private };

// An RSA key held by OpenSSL; an immutable value, cheap to copy and safe to hand between threads.
// A default-constructed key is null.
class RsaKey
{
public:
    RsaKey() = default;
    // Takes over one reference of `key`.
    RsaKey(EVP_PKEY *key, RsaKeyType type);

    bool isNull() const { return !_key; }
    RsaKeyType type() const { return _type; }
    // Modulus length in bits; 0 for a null key.
    int bits() const;
    EVP_PKEY *native() const { return _key.get(); }

private:
    std::shared_ptr<EVP_PKEY> _key;
    RsaKeyType _type = RsaKeyType::Public;
};

struct RsaKeyPair
{
    RsaKey publicKey;
    RsaKey privateKey;
};

} // namespace vx
