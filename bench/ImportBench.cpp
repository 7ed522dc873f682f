// Import benchmark: a generator for a whitespace data file, Korva's import of it, and a plain
// std::from_chars loop over the same file as the floor. run_import_bench.sh runs all three
// and numpy.loadtxt in one go.
//
//   korva_import_bench generate FILE [ROWS]   640,000 rows of 5 doubles (about 50 MB)
//   korva_import_bench korva FILE [ENCODING]  imports FILE as one grid and four variables, read in
//                                             a data-file encoding number (5, UTF-8, unless given)
//   korva_import_bench fromchars FILE         reads FILE into memory and parses every number
//   korva_import_bench ones FILE VALUES PER_LINE
//                                             VALUES times "1", PER_LINE to a line (0: all on one)
//   korva_import_bench xv2 FILE               imports FILE as one grid and two variables and
//                                             prints "result R" too (1015 when it overflows the
//                                             10,000,000 values a store holds)
//
// Each measuring mode prints "seconds S", "values N", "sum S", "peak_kb K" (the process's
// peak resident size) and, for korva, "store_bytes B" (the bytes its store holds, as korva-dump --summary reports
// them) and "cores N" (the cores the import may use, by which it sizes its threads).
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"
#include "platform/UsableCores.h"

#include <QString>

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace korva;

namespace {

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Generate(const char* path, long rows)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 2;
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    char line[256];
    for (long r = 0; r < rows; ++r) {
        const int n = std::snprintf(line, sizeof line, "%.10f %.10f %.10f %.10f %.10f\n", r * 0.001, value(random),
            value(random), value(random), value(random));
        std::fwrite(line, 1, static_cast<size_t>(n), file);
    }
    std::fclose(file);
    return 0;
}

// The same values laid out in lines of any length: the import's time and memory should not
// depend on the layout.
int GenerateOnes(const char* path, long long values, long long perLine)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 2;
    for (long long i = 1; i <= values; ++i) {
        const bool lineEnd = i == values || (perLine > 0 && i % perLine == 0);
        std::fputs(lineEnd ? "1\n" : "1 ", file);
    }
    return std::fclose(file) == 0 ? 0 : 2;
}

int ImportWithKorva(const char* path, int encoding, bool twoVariables = false)
{
    const QStringList script = twoVariables ? QStringList {"$1D", "repeat(grid(x)){x, v1, v2}:end=eof"}
                                            : QStringList {"$1D", "repeat(grid(x)){x, v1, v2, v3, v4}:end=eof"};
    const auto start = std::chrono::steady_clock::now();
    RKorvaDataLoader loader(script, encoding, 10000000, nullptr);
    if (loader.AssembleCode() != 0)
        return 2;
    const int result = loader.LoadData(QString::fromLocal8Bit(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (twoVariables)
        std::printf("result %d\n", result == 0 ? 0 : result + 1000);
    if (result != 0 && twoVariables) {
        std::printf("seconds %.3f\npeak_kb %ld\n", seconds, PeakKilobytes());
        return 0;
    }
    if (result != 0) {
        QString message;
        loader.GetLoaderErrorMsg(message);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 1;
    }
    double sum = 0.0;
    int64_t points = 0;
    for (const StoreGrid& grid : loader.Grids()) {
        points += grid.points.Length();
        for (const RParam& p : grid.points)
            sum += p.value[1];
    }
    for (int64_t i = 0; i < loader.StoredValueCount(); ++i)
        sum += loader.GetScalar(static_cast<int>(i));
    const int64_t storeBytes = loader.StoreBytes();
    std::printf("seconds %.3f\nvalues %lld\nsum %s\npeak_kb %ld\nstore_bytes %lld\ncores %u\n", seconds,
        static_cast<long long>(loader.StoredValueCount() + points), FormatC("%.6e", sum).c_str(), PeakKilobytes(),
        static_cast<long long>(storeBytes), UsableCores());
    return 0;
}

int ParseWithFromChars(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 2;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = std::move(buffer).str();
    const char* p = text.data();
    const char* end = p + text.size();
    double sum = 0.0;
    long long count = 0;
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
        if (p >= end)
            break;
        double v = 0.0;
        const auto [next, error] = std::from_chars(p, end, v);
        if (error != std::errc())
            return 1;
        sum += v;
        ++count;
        p = next;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds %.3f\nvalues %lld\nsum %s\npeak_kb %ld\n", seconds, count, FormatC("%.6e", sum).c_str(),
        PeakKilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return Generate(argv[2], argc >= 4 ? std::atol(argv[3]) : 640000);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "korva") == 0)
        return ImportWithKorva(argv[2], argc == 4 ? std::atoi(argv[3]) : 5);
    if (argc == 3 && std::strcmp(argv[1], "fromchars") == 0)
        return ParseWithFromChars(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "ones") == 0)
        return GenerateOnes(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "xv2") == 0)
        return ImportWithKorva(argv[2], 5, true);
    std::fputs("usage: korva_import_bench generate FILE [ROWS] | korva FILE [ENCODING] | fromchars FILE | ones FILE "
               "VALUES PER_LINE | xv2 FILE\n",
        stderr);
    return 2;
}
