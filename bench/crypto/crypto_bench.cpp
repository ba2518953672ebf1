// Backup streams against OpenSSL's raw ChaCha20 over the same buffer, in the same run.
// Target: encryptStream and decryptStream reach at least 80 % of the raw rate (the ratios of the
// median rates are printed after the table). The baseline that holds the target is the raw
// cipher over the 64 MiB buffer in 64 KiB pieces into one reused output buffer: the same memory
// traffic as the stream, so the ratio shows the stream's own cost. The raw cipher over the whole
// buffer at once into a second 64 MiB buffer is shown too; it moves twice the memory and is
// slower where memory bandwidth is the limit. Also reports encryptMessage + decryptMessage of
// 10,000 short texts (no target).

#include "median_reporter.h"
#include "utils/vantrelux_crypto_utils.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

namespace {

constexpr qsizetype totalBytes = 64 * 1024 * 1024;
constexpr qsizetype chunkBytes = 64 * 1024;
constexpr int messageCount = 10000;

const QByteArray &source()
{
    static const QByteArray data = [] {
        QByteArray bytes(totalBytes, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bytes[i] = static_cast<char>(x);
        }
        return bytes;
    }();
    return data;
}

// The source in chunks, without copying it (as a file reader hands over its buffers).
QCoro::AsyncGenerator<QByteArray> chunks(const QByteArray *data)
{
    for (qsizetype offset = 0; offset < data->size(); offset += chunkBytes) {
        co_yield QByteArray::fromRawData(data->constData() + offset,
                                         std::min(chunkBytes, data->size() - offset));
    }
}

QCoro::Task<qsizetype> drain(QCoro::AsyncGenerator<QByteArray> stream)
{
    qsizetype total = 0;
    QCORO_FOREACH(const QByteArray &chunk, stream)
    {
        benchmark::DoNotOptimize(chunk.constData()[chunk.size() - 1]);
        total += chunk.size();
    }
    co_return total;
}

struct RawCipher
{
    RawCipher()
        : cipher(EVP_CIPHER_fetch(nullptr, "ChaCha20", nullptr))
        , ctx(EVP_CIPHER_CTX_new())
    {
    }
    ~RawCipher()
    {
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(cipher);
    }
    void start()
    {
        const unsigned char key[32] = { 1, 2, 3 };
        const unsigned char iv[16] = { 0 };
        EVP_EncryptInit_ex2(ctx, cipher, key, iv, nullptr);
    }
    void update(char *out, const char *in, qsizetype size)
    {
        int written = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out), &written,
                          reinterpret_cast<const unsigned char *>(in), static_cast<int>(size));
    }
    EVP_CIPHER *cipher;
    EVP_CIPHER_CTX *ctx;
};

void BM_RawChaCha20Chunked(benchmark::State &state)
{
    const QByteArray &in = source();
    QByteArray out(chunkBytes, Qt::Uninitialized);
    RawCipher raw;
    for (auto _ : state) {
        raw.start();
        for (qsizetype offset = 0; offset < in.size(); offset += chunkBytes) {
            raw.update(out.data(), in.constData() + offset, chunkBytes);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

void BM_RawChaCha20Whole(benchmark::State &state)
{
    const QByteArray &in = source();
    QByteArray out(in.size(), '\0');
    RawCipher raw;
    for (auto _ : state) {
        raw.start();
        raw.update(out.data(), in.constData(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

template<bool encrypt> void BM_Stream(benchmark::State &state)
{
    const QByteArray *in = &source();
    const QString secret = QStringLiteral("backup password");
    for (auto _ : state) {
        auto stream = encrypt ? vx::VantreluxCryptoUtils::encryptStream(chunks(in), secret)
                              : vx::VantreluxCryptoUtils::decryptStream(chunks(in), secret);
        const qsizetype total = QCoro::waitFor(drain(std::move(stream)));
        if (total != totalBytes) {
            state.SkipWithError("stream lost bytes");
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

void BM_EncryptStream(benchmark::State &state)
{
    BM_Stream<true>(state);
}

void BM_DecryptStream(benchmark::State &state)
{
    BM_Stream<false>(state);
}

void BM_MessageRoundTrip10k(benchmark::State &state)
{
    const QString key = vx::VantreluxCryptoUtils::generateKey();
    QList<QString> texts;
    for (int i = 0; i < messageCount; ++i) {
        texts.append(QStringLiteral("Message %1: see you at %2 \U0001F44B").arg(i).arg(i % 24));
    }
    for (auto _ : state) {
        for (const QString &text : texts) {
            const QString cipher = vx::VantreluxCryptoUtils::encryptMessage(text, key);
            const QString plain = vx::VantreluxCryptoUtils::decryptMessage(cipher, key);
            benchmark::DoNotOptimize(plain.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
}

BENCHMARK(BM_RawChaCha20Chunked)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RawChaCha20Whole)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EncryptStream)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecryptStream)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MessageRoundTrip10k)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Rates, so that the ratios read as "at least".
    vx::bench::MedianReporter reporter([](const benchmark::BenchmarkReporter::Run &run) {
        const auto it = run.counters.find("bytes_per_second");
        return it == run.counters.end() ? std::nullopt : std::optional<double>(it->second.value);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *baseline : { "BM_RawChaCha20Chunked", "BM_RawChaCha20Whole" }) {
        const double raw = reporter.median(baseline);
        if (raw <= 0) {
            continue;
        }
        const bool target = std::string(baseline) == "BM_RawChaCha20Chunked";
        for (const char *name : { "BM_EncryptStream", "BM_DecryptStream" }) {
            const double ratio = reporter.median(name) / raw;
            std::printf("%s / %s (median rates): %.3f%s\n", name, baseline, ratio,
                        target ? (ratio >= 0.8 ? "  target >= 0.80 met" : "  target >= 0.80 MISSED")
                               : "");
        }
    }
    benchmark::Shutdown();
    return 0;
}
