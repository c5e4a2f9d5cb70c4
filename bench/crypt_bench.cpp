// Login cryptography against OpenSSL, against a plain unsigned __int128 loop and against the literal
// product, on the same inputs in the same run. The summary at the end prints each ratio (baseline time / our
// time) next to its goal.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "net/crypt/crypt.h"
#include "net/crypt/modp_literal.h"

namespace {

using net::Crypt;

// The same length and seed give the same bytes on every call, so a benchmark and its OpenSSL
// baseline work on identical input. Any byte value can occur, zero included.
std::string RandomText(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (char& c : s)
    c = static_cast<char>(rng());
  return s;
}

// Borrows the string's own storage, so the pointer holds only while the string lives and is not
// resized.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// --- Key exchange ---

constexpr std::size_t kKeys = 1024;

// Built once, on the first call, from a fixed seed. The exchange benchmarks call this before their
// timed loops and so all run over the same 1024 keys.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::mt19937_64 rng(42);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kKeys; ++i) {
      out.push_back(Crypt::RandomKey([&] { return static_cast<std::uint8_t>(rng()); }));
    }
    return out;
  }();
  return keys;
}

// Reads the key as a little-endian number and needs at least 8 bytes: a key starting 01 02 with
// zeros after gives 0x0201, or 513. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the higher bits.
std::uint64_t KeyValue(const std::string& key) {
  std::uint64_t x = 0;
  for (int i = 7; i >= 0; --i)
    x = x << 8 | static_cast<unsigned char>(key[i]);
  return x;
}

void DhExchange(benchmark::State& state) {
  const auto& keys = Keys();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Crypt::DhExchange(keys[i++ % kKeys]));
  }
}
BENCHMARK(DhExchange);

// The keys are turned into numbers and the BIGNUMs allocated before the loop, so the timing covers
// only loading the exponent, the modular power and reading the result back.
void DhExchangeOpenSsl(benchmark::State& state) {
  std::vector<std::uint64_t> exponents;
  for (const auto& key : Keys())
    exponents.push_back(KeyValue(key));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* g = BN_new();
  BIGNUM* p = BN_new();
  BIGNUM* x = BN_new();
  BIGNUM* r = BN_new();
  BN_set_word(g, Crypt::G);
  BN_set_word(p, Crypt::P);
  std::size_t i = 0;
  for (auto _ : state) {
    BN_set_word(x, exponents[i++ % kKeys]);
    BN_mod_exp(r, g, x, p, ctx);
    benchmark::DoNotOptimize(BN_get_word(r));
  }
  BN_free(r);
  BN_free(x);
  BN_free(p);
  BN_free(g);
  BN_CTX_free(ctx);
}
BENCHMARK(DhExchangeOpenSsl);

// The exchange as one would write it without a big-number library: square and multiply over the
// exponent's bits with a 64x64->128 product reduced by %, the key read and the result written as
// DhExchange reads and writes them.
void DhExchangeInt128(benchmark::State& state) {
  const auto& keys = Keys();
  // Widening one factor before multiplying keeps the full 128-bit product; the remainder is below
  // P and fits 64 bits again.
  auto mulMod = [](std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % Crypt::P);
  };
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t x = KeyValue(keys[i++ % kKeys]);
    const std::uint64_t g = static_cast<std::uint64_t>(Crypt::G);
    std::uint64_t r = 1;
    // Starts at the highest set bit, so x must not be zero, for which __builtin_clzll is
    // undefined. With x = 5 (binary 101) the loop begins at bit 2 and r goes g, g^2, then g^4 * g
    // = g^5.
    for (int bit = 63 - __builtin_clzll(x); bit >= 0; --bit) {
      r = mulMod(r, r);
      if ((x >> bit) & 1) r = mulMod(r, g);
    }
    // The reverse of KeyValue, lowest byte first: r = 513 is written as 01 02 and six zeros.
    std::string out(8, '\0');
    for (int k = 0; k < 8; ++k)
      out[static_cast<std::size_t>(k)] = static_cast<char>(r >> (8 * k));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(DhExchangeInt128);

// --- Products modulo P ---

std::vector<std::pair<std::uint64_t, std::uint64_t>> Operands() {
  std::mt19937_64 rng(7);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out(4096);
  for (auto& [a, b] : out) {
    // The first operand is already reduced below P, while the second may be any 64-bit value.
    a = rng() % Crypt::P;
    b = rng();
  }
  return out;
}

// The function is a template argument, so the call target is fixed at compile time instead of
// being read from a pointer inside the timed loop.
template <std::uint64_t (*Mul)(std::uint64_t, std::uint64_t)>
void Product(benchmark::State& state) {
  const auto operands = Operands();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = operands[i++ % operands.size()];
    benchmark::DoNotOptimize(Mul(a, b));
  }
}
BENCHMARK(Product<Crypt::mulModP>)->Name("mulModP");
BENCHMARK(Product<net::MulModPLiteral>)->Name("MulModPLiteral");

template <std::uint64_t (*Pow)(std::uint64_t, std::uint64_t)>
void Power(benchmark::State& state) {
  const auto operands = Operands();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = operands[i++ % operands.size()];
    // Setting the lowest bit makes the exponent odd and therefore never zero: 6 becomes 7, and 7
    // stays 7.
    benchmark::DoNotOptimize(Pow(a, b | 1));
  }
}
BENCHMARK(Power<Crypt::powmodp>)->Name("powmodp");
BENCHMARK(Power<net::PowModPLiteral>)->Name("PowModPLiteral");

// --- DES ---

constexpr std::size_t kDesText = 1024;

// OpenSSL 3 keeps single DES in the legacy provider. Loading a provider explicitly turns off the
// automatic loading of the default one, so that is loaded too. The fetched cipher is kept for the
// whole run, and is null if the fetch failed, which the caller checks.
EVP_CIPHER* DesEcb() {
  static EVP_CIPHER* cipher = [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    return EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
  }();
  return cipher;
}

void Desencode(benchmark::State& state) {
  const std::string key = RandomText(8, 1);
  const std::string text = RandomText(kDesText, 2);
  for (auto _ : state)
    benchmark::DoNotOptimize(Crypt::Desencode(key, text));
  // Counts the text alone, without the marker block; the baseline counts the same way, so the byte
  // rates compare.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDesText));
}
BENCHMARK(Desencode);

// The same job as Desencode: set the key, then encrypt the text with its marker block.
void DesencodeOpenSsl(benchmark::State& state) {
  EVP_CIPHER* cipher = DesEcb();
  if (cipher == nullptr) {
    state.SkipWithError("no DES-ECB in OpenSSL's legacy provider");
    return;
  }
  const std::string key = RandomText(8, 1);
  // The 1024 bytes already fill 128 blocks, so the marker 0x80 and seven zeros make one more: 1032
  // bytes, 129 blocks.
  std::string marked = RandomText(kDesText, 2) + '\x80' + std::string(7, '\0');
  std::string out(marked.size() + 8, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const bool keyEachTime = state.range(0) != 0;
  // Sets cipher and key once, which the run with argument 0 relies on for all its iterations.
  EVP_EncryptInit_ex2(ctx, cipher, Bytes(key), nullptr, nullptr);
  // The input is whole blocks and carries its own marker, so EVP's padding is off and the update
  // call alone yields all the output.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    // A null cipher keeps the one already set and renews only the key, adding the key schedule to
    // each iteration.
    if (keyEachTime) EVP_EncryptInit_ex2(ctx, nullptr, Bytes(key), nullptr, nullptr);
    int len = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, Bytes(marked),
                      static_cast<int>(marked.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDesText));
}
BENCHMARK(DesencodeOpenSsl)->Arg(1)->Arg(0)->ArgName("key_each_time");

// --- Base64 ---

constexpr std::size_t kBase64Bytes = std::size_t{1} << 20;

void Base64Encode(benchmark::State& state) {
  const std::string bytes = RandomText(kBase64Bytes, 3);
  for (auto _ : state)
    benchmark::DoNotOptimize(Crypt::Base64Encode(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBase64Bytes));
}
BENCHMARK(Base64Encode);

void Base64EncodeOpenSsl(benchmark::State& state) {
  const std::string bytes = RandomText(kBase64Bytes, 3);
  // Four characters per started group of three bytes, plus the terminating NUL that
  // EVP_EncodeBlock writes: 4 * 349526 + 1 = 1398105 for 1 MiB.
  std::string out(4 * ((kBase64Bytes + 2) / 3) + 1, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes),
                                             static_cast<int>(bytes.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBase64Bytes));
}
BENCHMARK(Base64EncodeOpenSsl);

void Base64Decode(benchmark::State& state) {
  const std::string text = Crypt::Base64Encode(RandomText(kBase64Bytes, 3));
  for (auto _ : state)
    benchmark::DoNotOptimize(Crypt::Base64Decode(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBase64Bytes));
}
BENCHMARK(Base64Decode);

void Base64DecodeOpenSsl(benchmark::State& state) {
  const std::string text = Crypt::Base64Encode(RandomText(kBase64Bytes, 3));
  // EVP_DecodeBlock writes three bytes for every four characters and does not drop those that
  // padding stands for, so 1398104 characters give 1048578 bytes, two more than the original. The
  // buffer has three to spare.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text),
                                             static_cast<int>(text.size())));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBase64Bytes));
}
BENCHMARK(Base64DecodeOpenSsl);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  // Both names must match the registered benchmark names exactly, including those set with Name
  // and the argument suffix. With a goal of 5, 100 ns against a baseline of 600 ns gives 6 and
  // meets it.
  auto ratio = [&](const std::string& ours, const std::string& baseline, double goal) {
    ratios.push_back(
        bench::Ratio::Speed(ours + " vs " + baseline, ours, baseline, bench::Goal::AtLeast(goal)));
  };
  ratio("DhExchange", "DhExchangeOpenSsl", 5);
  ratio("DhExchange", "DhExchangeInt128", 1);
  // Desencode is held to both baselines, including the one that sets its key only once, before the
  // timing.
  ratio("Desencode", "DesencodeOpenSsl/key_each_time:1", 1);
  ratio("Desencode", "DesencodeOpenSsl/key_each_time:0", 1);
  ratio("Base64Encode", "Base64EncodeOpenSsl", 1);
  ratio("Base64Decode", "Base64DecodeOpenSsl", 1);
  ratio("mulModP", "MulModPLiteral", 1);
  ratio("powmodp", "PowModPLiteral", 1);
  return bench::RunWithRatios(argc, argv, bench::Clock::kReal, ratios);
}
