// Maps 10,000 server-message JSON texts to MessageDO rows and compares that with a plain
// nlohmann::json::parse of the same texts. Target: mapping at most 3x the raw parse (median).

#include "median_reporter.h"
#include "model/dto/message_do.h"
#include "model/wire/messages.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Three benchmarks walk one shared list of message texts and time a plain parse, an order-keeping
// parse and the whole way from text to row. The texts depend on nothing but their index, so every
// benchmark and every run gets the same input. main divides the median of the mapping by that of
// the plain parse and prints the quotient.
constexpr int kMessages = 10000;

// Person, group, file and quote messages in a fixed mix, roughly as the service sends them.
const std::vector<std::string> &messageTexts()
{
    // The lambda runs once, on the first call; the benchmarks make that call before their timed
    // loop, so building the texts is not measured.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        out.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            // Starting at 100000 keeps all ids equally long: message 42 gets 5f1c2e100042.
            const std::string id = "5f1c2e" + std::to_string(100000 + i);
            // The product stays within int, at most 9999 * 997 = 9,969,003, and the sum is a long
            // long. Message 3 is dated 1700000002991.
            const std::string created = std::to_string(1700000000000LL + i * 997);
            std::string metadata;
            std::string type = "COMMON";
            // Each shape gets 2,500 of the texts; the first and the last keep the type COMMON.
            switch (i % 4) {
            case 0:
                metadata = R"({"ttl":null,"client-version":"1.4.2"})";
                break;
            case 1:
                type = "CHAT_MESSAGE";
                // The sender in the metadata and the outer one run on different cycles: message
                // 101 has u-4 (101 % 97) inside and u-101 (101 % 211) outside.
                metadata = R"({"sender":"u-)" + std::to_string(i % 97)
                    + R"(","client-version":"1.4.2","chatAlias":"Team"})";
                break;
            case 2:
                type = "FILE_MESSAGE";
                metadata = R"({"mediaFiles":[{"id":"f)" + std::to_string(i)
                    + R"(a","name":"IMG_2041.jpg","mediaType":"IMAGE","order":0,)"
                      R"("blurHash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj","aspectRatio":1.3333},)"
                      R"({"id":"f)"
                    + std::to_string(i)
                    + R"(b","name":"clip.mp4","mediaType":"VIDEO","order":1,)"
                      R"("aspectRatio":0.5625,"duration":15300000}],"client-version":"1.4.2"})";
                break;
            default:
                metadata = R"({"quote":{"id":"q)" + std::to_string(i)
                    + R"(","content":"earlier text","type":"TEXT"},"replyType":"TEXT"})";
                break;
            }
            // Both dates are written as bare numbers and the metadata as a nested object, so one
            // parse reads the whole text.
            out.push_back(
                R"({"id":")" + id + R"(","receiver":"me-4711","sender":"u-)"
                + std::to_string(i % 211)
                + R"(","content":"U2FsdGVkX1+vupppZksvRf5pq5g5XjFRIipRkwB0K1Y96Qsv2Lm+31cmzaAILwyt",)"
                  R"("createDate":)"
                + created + R"(,"userTime":)" + created + R"(,"type":")" + type + R"(","metadata":)"
                + metadata + R"(,"receiveStatus":"RECEIVED"})");
        }
        return out;
    }();
    return texts;
}

void BM_RawParse(benchmark::State &state)
{
    const auto &texts = messageTexts();
    for (auto _ : state) {
        for (const std::string &text : texts) {
            nlohmann::json value = nlohmann::json::parse(text);
            // Keeps the compiler from dropping a parse whose result nobody reads. Freeing the
            // value also falls within the timed loop.
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond);

// The parse the mapper itself starts with (order-keeping objects), for reference.
void BM_OrderedParse(benchmark::State &state)
{
    const auto &texts = messageTexts();
    for (auto _ : state) {
        for (const std::string &text : texts) {
            vx::Json value = vx::Json::parse(text);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_OrderedParse)->Unit(benchmark::kMillisecond);

void BM_ServerMessageToMessageDO(benchmark::State &state)
{
    const auto &texts = messageTexts();
    for (auto _ : state) {
        for (const std::string &text : texts) {
            // Both steps are timed together, text to wire message and wire message to row, because
            // the target sets their sum against the parse alone.
            auto message = vx::json::fromText<vx::ServerMessage>(std::string_view(text));
            vx::MessageDO row = vx::MessageDO::fromServerMessage(std::move(message));
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ServerMessageToMessageDO)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The benchmarks run once unless repetitions are asked for: a single run counts then.
    vx::bench::MedianReporter reporter(&vx::bench::MedianReporter::realTime, true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The lookups go by the registered function names, so renaming a benchmark means changing its
    // string here.
    const double raw = reporter.median("BM_RawParse");
    const double mapped = reporter.median("BM_ServerMessageToMessageDO");
    if (raw > 0 && mapped > 0)
        std::cout << "mapping / raw parse: " << mapped / raw << " (target at most 3)\n";
    benchmark::Shutdown();
    return 0;
}
