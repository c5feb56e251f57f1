// Object stream throughput: about 100 MB of mixed records written and read
// back through CStdSerializer, beside a plain buffered fwrite/fread of the
// very same bytes in the same run. The figure that matters is the ratio
// (counter "ratio" of BM_StreamVsPlain: stream time / plain time; goal <= 1.5),
// taken at 6 and 100 MB, with each side's time per MB
// ("stream_ms_per_MB", "plain_ms_per_MB"), which stays flat across the sizes.
// BM_StdioValues* write and read the same values one fwrite/fread each, the
// naive form, for context.
// BM_StreamVsPlain also splits each side's time into user CPU (encoding and
// decoding, or none for the plain copy) and system CPU (the kernel's copying
// to and from the page cache), from the process's usage counters: the
// stream moves the blocks of a large file on a thread of its own while it
// encodes or decodes the next, and releases a replaced file on another, so
// the CPU of every thread counts.
// BM_StreamVsPlain runs each size as first use (second argument 1: before
// every pass the files are removed and freed memory is given back, so both
// sides write new files from fresh memory) and warm (0: after an untimed
// round, the files replaced pass after pass).
// BM_SmallFileSaves saves a file of the size of a typical model (a few
// hundred KB) over and over, as a batch run saves one model after another:
// its counters give the time, the system time and the page faults per save,
// which show what a fresh buffer per save would cost.
// Run it on a quiet machine: the write half is bound by the page cache and
// the disk's write-back, which other load disturbs.
#include "base/StdStream.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long long kTargetBytes = 100LL * 1000 * 1000;
constexpr std::size_t kPlainChunk = 1 << 20;

struct Record
{
    int id = 0;
    bool flag = false;
    CStdString name;
    double value = 0;
    CStdArray<int> links;
};

// A pool of records of varied shape (names of 4..60 bytes, 0..7 links),
// written over and over until the file holds about 100 MB. The pool stays in
// the cache, so the figure is the stream's own cost, not that of gathering
// scattered objects from memory.
constexpr int kPoolSize = 4096;

const std::vector<Record>& Pool()
{
    static const std::vector<Record> records = [] {
        std::vector<Record> out;
        std::mt19937 rng(7);
        while (out.size() < kPoolSize)
        {
            Record r;
            r.id = static_cast<int>(rng());
            r.flag = (rng() & 1) != 0;
            std::string name(4 + rng() % 57, 'x');
            for (char& c : name)
                c = static_cast<char>('A' + rng() % 58);
            r.name = CStdString(name);
            r.value = static_cast<double>(rng()) / 7.0;
            for (int k = static_cast<int>(rng() % 8); k > 0; --k)
                r.links.Add(static_cast<int>(rng()));
            out.push_back(std::move(r));
        }
        return out;
    }();
    return records;
}

// Number of records that make about targetBytes.
int RecordCount(long long targetBytes)
{
    static const long long poolBytes = [] {
        long long bytes = 0;
        for (const Record& r : Pool())
            bytes += 4 + 1 + 4 + r.name.GetLength() + 8 + 4 + 4LL * r.links.GetSize();
        return bytes;
    }();
    return static_cast<int>(targetBytes * kPoolSize / poolBytes);
}

// The root object: a record count, then the records.
class CRecordFile : public CStdSerializableObject
{
public:
    explicit CRecordFile(int records) : count(records) {}

    SStdObjectIdentity GetIdentity() const override { return {"StreamBench", 20240101}; }

    bool Save(CStdSerializer& s) const override
    {
        const std::vector<Record>& pool = Pool();
        if (!s.WriteInt32(count))
            return false;
        for (int i = 0; i < count; ++i)
        {
            const Record& r = pool[static_cast<std::size_t>(i % kPoolSize)];
            if (!(s.WriteInt32(r.id) && s.WriteChar(r.flag) && s.WriteString(r.name) && s.WriteDouble(r.value) &&
                  s.WriteIntArray(r.links)))
                return false;
        }
        return true;
    }

    // A streaming reader: every record into the same scratch record.
    bool Load(CStdSerializer& s) override
    {
        int stored = 0;
        if (!s.ReadInt32(stored))
            return false;
        Record r;
        checksum = 0;
        for (int i = 0; i < stored; ++i)
        {
            if (!(s.ReadInt32(r.id) && s.ReadChar(r.flag) && s.ReadString(r.name) && s.ReadDouble(r.value) &&
                  s.ReadIntArray(r.links)))
                return false;
            checksum += static_cast<unsigned>(r.id) + r.flag + static_cast<unsigned>(r.name.GetLength()) +
                        static_cast<unsigned>(r.links.GetSize());
        }
        return true;
    }

    int count = 0;
    unsigned long long checksum = 0;
};

struct Files
{
    explicit Files(long long targetBytes) : count(RecordCount(targetBytes))
    {
        std::string pattern = (fs::temp_directory_path() / "streambench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        stream = CStdString((dir / "records.bin").string());
        plain = (dir / "plain.bin").string();
        // The plain copy writes exactly the bytes the stream writes.
        CRecordFile file(count);
        CStdSerializer s;
        if (!s.Save(file, stream))
            throw std::runtime_error(s.GetError().GetString());
        std::FILE* f = std::fopen(stream, "rb");
        bytes.resize(static_cast<std::size_t>(fs::file_size(dir / "records.bin")));
        if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            throw std::runtime_error("cannot read the stream file");
        std::fclose(f);
        back.resize(bytes.size());
    }
    ~Files()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int count = 0; // records in the file
    fs::path dir;
    CStdString stream;
    std::string plain;
    std::vector<char> bytes; // the stream file's content
    std::vector<char> back;  // where the plain read puts it
};

// The files of one size, made on first use and kept for the run.
Files& TheFiles(long long targetBytes = kTargetBytes)
{
    static std::map<long long, std::unique_ptr<Files>> files;
    std::unique_ptr<Files>& slot = files[targetBytes];
    if (!slot)
        slot = std::make_unique<Files>(targetBytes);
    return *slot;
}

void StreamWrite(Files& f)
{
    CRecordFile file(f.count);
    CStdSerializer s;
    if (!s.Save(file, f.stream))
        throw std::runtime_error(s.GetError().GetString());
}

void StreamRead(Files& f)
{
    CRecordFile file(f.count);
    CStdSerializer s;
    if (!s.Load(file, f.stream))
        throw std::runtime_error(s.GetError().GetString());
    benchmark::DoNotOptimize(file.checksum);
}

void PlainWrite(Files& f)
{
    std::FILE* out = std::fopen(f.plain.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot open the plain file");
    for (std::size_t at = 0; at < f.bytes.size(); at += kPlainChunk)
    {
        const std::size_t n = std::min(kPlainChunk, f.bytes.size() - at);
        if (std::fwrite(f.bytes.data() + at, 1, n, out) != n)
            throw std::runtime_error("plain write failed");
    }
    if (std::fclose(out) != 0)
        throw std::runtime_error("plain close failed");
}

void PlainRead(Files& f)
{
    std::FILE* in = std::fopen(f.plain.c_str(), "rb");
    if (in == nullptr)
        throw std::runtime_error("cannot open the plain file");
    for (std::size_t at = 0; at < f.back.size(); at += kPlainChunk)
    {
        const std::size_t n = std::min(kPlainChunk, f.back.size() - at);
        if (std::fread(f.back.data() + at, 1, n, in) != n)
            throw std::runtime_error("plain read failed");
    }
    std::fclose(in);
    benchmark::DoNotOptimize(f.back.data());
}

// The naive form for comparison: the same values, one fwrite/fread each
// through stdio's own buffer.
void StdioValuesWrite(Files& f)
{
    std::FILE* out = std::fopen(f.plain.c_str(), "wb");
    if (out == nullptr)
        throw std::runtime_error("cannot open the plain file");
    bool ok = true;
    auto put = [&](const void* p, std::size_t n) { ok = ok && std::fwrite(p, 1, n, out) == n; };
    CRecordFile file(f.count);
    const int nameLength = file.GetObjectName().GetLength();
    const int version = file.GetObjectVersion();
    put(&nameLength, 4);
    put(file.GetObjectName().GetString(), static_cast<std::size_t>(nameLength));
    put(&version, 4);
    const int count = f.count;
    put(&count, 4);
    for (int i = 0; i < count; ++i)
    {
        const Record& r = Pool()[static_cast<std::size_t>(i % kPoolSize)];
        const unsigned char flag = r.flag ? 1 : 0;
        const int length = r.name.GetLength();
        const int links = r.links.GetSize();
        put(&r.id, 4);
        put(&flag, 1);
        put(&length, 4);
        put(r.name.GetString(), static_cast<std::size_t>(length));
        put(&r.value, 8);
        put(&links, 4);
        if (links > 0)
            put(r.links.GetData(), 4 * static_cast<std::size_t>(links));
    }
    if (std::fclose(out) != 0 || !ok)
        throw std::runtime_error("stdio write failed");
}

void StdioValuesRead(Files& f)
{
    std::FILE* in = std::fopen(f.plain.c_str(), "rb");
    if (in == nullptr)
        throw std::runtime_error("cannot open the plain file");
    bool ok = true;
    auto get = [&](void* p, std::size_t n) { ok = ok && std::fread(p, 1, n, in) == n; };
    int nameLength = 0, version = 0, count = 0;
    get(&nameLength, 4);
    std::string name(static_cast<std::size_t>(nameLength), ' ');
    get(name.data(), name.size());
    get(&version, 4);
    get(&count, 4);
    Record r;
    unsigned long long checksum = 0;
    for (int i = 0; i < count && ok; ++i)
    {
        unsigned char flag = 0;
        int length = 0, links = 0;
        get(&r.id, 4);
        get(&flag, 1);
        get(&length, 4);
        if (!ok || length < 0 || length > 1000)
            break;
        get(r.name.GetBufferSetLength(length), static_cast<std::size_t>(length));
        get(&r.value, 8);
        get(&links, 4);
        if (!ok || links < 0 || links > 1000)
            break;
        r.links.SetSize(links);
        if (links > 0)
            get(r.links.GetData(), 4 * static_cast<std::size_t>(links));
        checksum += static_cast<unsigned>(r.id) + flag + static_cast<unsigned>(length) + static_cast<unsigned>(links);
    }
    std::fclose(in);
    if (!ok)
        throw std::runtime_error("stdio read failed");
    benchmark::DoNotOptimize(checksum);
}

void SetBytes(benchmark::State& state, int passes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * passes *
                            static_cast<int64_t>(TheFiles().bytes.size()));
}

void BM_StreamWrite(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        StreamWrite(f);
    SetBytes(state, 1);
}

// The same records through Open/Close, in place, without the replacing
// temporary file of Save: shows what the safe replace costs.
void BM_StreamWriteInPlace(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
    {
        CRecordFile file(f.count);
        CStdSerializer s;
        if (!(s.Open(f.stream, true) && s.WriteString(file.GetObjectName()) && s.WriteInt32(file.GetObjectVersion()) &&
              file.Save(s) && s.Close()))
            throw std::runtime_error(s.GetError().GetString());
    }
    SetBytes(state, 1);
}

void BM_PlainWrite(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        PlainWrite(f);
    SetBytes(state, 1);
}

void BM_StreamRead(benchmark::State& state)
{
    Files& f = TheFiles();
    StreamWrite(f);
    for (auto _ : state)
        StreamRead(f);
    SetBytes(state, 1);
}

void BM_PlainRead(benchmark::State& state)
{
    Files& f = TheFiles();
    PlainWrite(f);
    for (auto _ : state)
        PlainRead(f);
    SetBytes(state, 1);
}

void BM_StdioValuesWrite(benchmark::State& state)
{
    Files& f = TheFiles();
    for (auto _ : state)
        StdioValuesWrite(f);
    SetBytes(state, 1);
}

void BM_StdioValuesRead(benchmark::State& state)
{
    Files& f = TheFiles();
    StdioValuesWrite(f);
    for (auto _ : state)
        StdioValuesRead(f);
    SetBytes(state, 1);
}

// Write and read back through the stream and through the plain copy, timed
// side by side in the same iterations; the order alternates so that neither
// always meets the other's write-back. "ratio" = stream / plain.
void BM_StreamVsPlain(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Files& f = TheFiles(state.range(0) * 1000 * 1000);
    double seconds[4] = {}; // stream write, stream read, plain write, plain read
    double user[4] = {};    // the process's user CPU seconds of the same steps
    double system[4] = {};  // and its system CPU seconds
    const auto usage = bench::ProcessorSeconds;
    auto timed = [&](double& sum, auto&& work) {
        const int i = static_cast<int>(&sum - seconds);
        double u0 = 0, k0 = 0, u1 = 0, k1 = 0;
        usage(u0, k0);
        const auto t0 = Clock::now();
        work();
        sum += std::chrono::duration<double>(Clock::now() - t0).count();
        usage(u1, k1);
        user[i] += u1 - u0;
        system[i] += k1 - k0;
    };
    const bool bFirstUse = state.range(1) == bench::FIRST_USE;
    // First use: before each side's pass the files of earlier passes are
    // removed and freed memory is given back to the system (outside the
    // timing), so that each pass writes new files from fresh memory as a
    // batch run does. Warm: one untimed round first, since the first bytes a
    // process writes pay for page-cache growth that later rounds do not see.
    const auto fresh = [&] {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(f.dir / "records.bin", ec);
        fs::remove(f.plain, ec);
        malloc_trim(0);
        state.ResumeTiming();
    };
    if (!bFirstUse)
    {
        StreamWrite(f);
        StreamRead(f);
        PlainWrite(f);
        PlainRead(f);
    }
    bool streamFirst = true;
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            if (bFirstUse)
                fresh();
            if ((pass == 0) == streamFirst)
            {
                timed(seconds[0], [&] { StreamWrite(f); });
                timed(seconds[1], [&] { StreamRead(f); });
            }
            else
            {
                timed(seconds[2], [&] { PlainWrite(f); });
                timed(seconds[3], [&] { PlainRead(f); });
            }
        }
        streamFirst = !streamFirst;
    }
    const double n = static_cast<double>(state.iterations());
    const double stream = seconds[0] + seconds[1];
    const double plain = seconds[2] + seconds[3];
    state.counters["stream_w_ms"] = 1000.0 * seconds[0] / n;
    state.counters["stream_r_ms"] = 1000.0 * seconds[1] / n;
    state.counters["plain_w_ms"] = 1000.0 * seconds[2] / n;
    state.counters["plain_r_ms"] = 1000.0 * seconds[3] / n;
    state.counters["ratio"] = plain > 0 ? stream / plain : 0;
    const char* const names[4] = {"stream_w", "stream_r", "plain_w", "plain_r"};
    for (int i = 0; i < 4; ++i)
    {
        state.counters[std::string(names[i]) + "_user_ms"] = 1000.0 * user[i] / n;
        state.counters[std::string(names[i]) + "_sys_ms"] = 1000.0 * system[i] / n;
    }
    const double mb = static_cast<double>(f.bytes.size()) / 1e6;
    state.counters["MB"] = mb;
    // Time per unit, to compare the sizes: write and read of one MB.
    state.counters["stream_ms_per_MB"] = 1000.0 * stream / n / mb;
    state.counters["plain_ms_per_MB"] = 1000.0 * plain / n / mb;
}

// Saves of a model-sized file, one after another into the same name.
void BM_SmallFileSaves(benchmark::State& state)
{
    constexpr int kSaves = 100;
    Files& f = TheFiles(state.range(0) * 1000);
    double user0 = 0, system0 = 0, user1 = 0, system1 = 0;
    rusage before{}, after{};
    bench::ProcessorSeconds(user0, system0);
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kSaves; ++i)
            StreamWrite(f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::getrusage(RUSAGE_SELF, &after);
    bench::ProcessorSeconds(user1, system1);
    const double saves = static_cast<double>(state.iterations()) * kSaves;
    state.counters["KB"] = static_cast<double>(f.bytes.size()) / 1e3;
    state.counters["us_per_save"] = 1e6 * seconds / saves;
    state.counters["sys_us_per_save"] = 1e6 * (system1 - system0) / saves;
    state.counters["faults_per_save"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / saves;
}

BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFileSaves)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamWriteInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdioValuesWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdioValuesRead)->Unit(benchmark::kMillisecond)->UseRealTime();
// 6 and 100 MB: one file below the stream's 10 MB buffer, one of ten blocks;
// each as first use (second argument 1) and warm (0).
BENCHMARK(BM_StreamVsPlain)
    ->ArgsProduct({{6, 100}, {bench::FIRST_USE, bench::WARM}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

} // namespace

BENCHMARK_MAIN();
