// Fuzz target for the interpreter and the value reader: the first byte picks a built-in format
// script, the second an encoding, the rest is the data file. Every import must end with success
// or an import error; a successful one must leave a store that keeps its invariants and answers
// its queries.
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "tests/loader/StoreInvariants.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace korva;

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "import broken: %s\n", what);
        std::abort();
    }
}

const std::vector<FormatBlock>& Formats()
{
    static const std::vector<FormatBlock> formats = BuiltinFormats();
    return formats;
}

// In memory where the system has a memory file system; small inputs are imported without
// reader threads, so an input costs no thread start.
const QString& DataPath()
{
    static const QString folder
        = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path = folder + QStringLiteral("/korva-fuzz-import-%1.txt").arg(getpid());
    return path;
}

bool IsImportErrorCode(int code)
{
    return (code >= 2 && code <= 25 && code != 3 && code != 10) || code == kImportNoProgress
        || code == kImportLineTooLong || code == kImportCancelled;
}

void QueryEverything(const RKorvaDataLoader& loader)
{
    const int variables = loader.GetScalarCount();
    Check(variables == loader.ScalarTable().Length(), "variable count");
    RParam selection;
    selection.value[0] = 0.0;
    for (int s = 0; s < variables; ++s) {
        SScalarTable d;
        Check(loader.GetScalarInfo(s, &d) == 0, "description");
        int a = 0, b = 0;
        SGridIndex at {};
        std::vector<int> tables;
        for (int h : {1, 2, 4})
            loader.GetGridSelectionIndex(s, h, a, b);
        loader.GetElementIndex(s, &selection, 1e-12, a, &at);
        loader.GetCoupledXYIndex(s, &selection, 1e-12, a, &at, b, tables);
        loader.GetXYIndex(s, &selection, 1e-12, a, b, &at);
        DynamicArray<RParam> out;
        loader.CollectSelectionScalar(s, 0, nullptr, out);
        loader.CollectSelectionScalar(s, 7, &selection, out);
        if (d.parameters & 16)
            loader.CollectSelectionScalarOnElement(s, &selection, out);
        double values[4];
        loader.GetCoupledXYScalar(s, d.xGrid, at, values);
        loader.GetElementScalar(s, 0, at, values);
        loader.GetScalarByParameterIndex(s, at, {d.xGrid, 0}, {d.yGrid, 0});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const FormatBlock& format = Formats()[data[0] % Formats().size()];
    const int encoding = data[1] % 7;
    {
        QFile file(DataPath());
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "temporary file");
        file.write(reinterpret_cast<const char*>(data + 2), static_cast<qint64>(size - 2));
    }
    RKorvaDataLoader loader(format.lines, encoding, 100000, nullptr);
    Check(loader.AssembleCode() == 0, "built-in script");
    const int result = loader.LoadData(DataPath());
    QString message;
    loader.GetLoaderErrorMsg(message);
    if (result == 0) {
        const std::string broken = testing::CheckStoreInvariants(loader);
        if (!broken.empty())
            std::fprintf(stderr, "%s\n", broken.c_str());
        Check(broken.empty(), "store invariants");
        Check(message.isEmpty(), "message after success");
        QueryEverything(loader);
    } else {
        // An empty file in "Auto" cannot be opened: there is nothing to guess from.
        Check(IsImportErrorCode(result) || (result == 3 && (encoding == 0 || size == 2)), "error code");
        Check(loader.ErrorCode == result && loader.Loaded() == 0, "error state");
        Check(message.startsWith(QStringLiteral("Error during importing data (CODE:")), "error message");
    }
    return 0;
}
