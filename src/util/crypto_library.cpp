// The few entry points of libcrypto the program uses, opened on first use
// for the same reason as libcurl: loading the library costs every process
// most of a millisecond, and only sign-in, downloads and the session lock
// need it.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "util/crypto_library.h"
#include "util/shared_library.h"

TARN_ON_DEMAND_LIBRARY("libcrypto.so.3", "libssl3");

namespace tarn {

Error require_libcrypto() { return on_demand_library().require(); }

}  // namespace tarn

extern "C" {

const EVP_MD* EVP_sha256(void) {
  TARN_FORWARD(EVP_sha256);
  return real();
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
  TARN_FORWARD(EVP_Digest);
  return real(data, count, md, size, type, impl);
}

EVP_MD_CTX* EVP_MD_CTX_new(void) {
  TARN_FORWARD(EVP_MD_CTX_new);
  return real();
}

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  TARN_FORWARD(EVP_MD_CTX_free);
  real(ctx);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  TARN_FORWARD(EVP_DigestInit_ex);
  return real(ctx, type, impl);
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t count) {
  TARN_FORWARD(EVP_DigestUpdate);
  return real(ctx, data, count);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  TARN_FORWARD(EVP_DigestFinal_ex);
  return real(ctx, md, size);
}

int RAND_bytes(unsigned char* buf, int num) {
  TARN_FORWARD(RAND_bytes);
  return real(buf, num);
}

}  // extern "C"
