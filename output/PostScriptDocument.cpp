#include "output/PostScriptDocument.h"

#include "output/PostScriptProlog.h"
#include "pages/ROrvanePage.h"
#include "platform/OutputTarget.h"

#include <cstdio>

namespace korva {

namespace {

// A stdio stream over the output file that ends lines in CR LF, as a text-mode stream of the
// document's home platform does; the page bodies are written through it.
FILE* OpenCrLfStream(TOutputFile& file)
{
    cookie_io_functions_t io {};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        auto* out = static_cast<TOutputFile*>(cookie);
        size_t start = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n')
                continue;
            if (!out->Write(data + start, static_cast<qint64>(i - start)) || !out->Write("\r\n", 2))
                return 0;
            start = i + 1;
        }
        if (!out->Write(data + start, static_cast<qint64>(size - start)))
            return 0;
        return static_cast<ssize_t>(size);
    };
    return fopencookie(&file, "w", io);
}

// The message, then the file and why it could not be written, when the file says why.
QString PostScriptFailure(const QString& message, const QString& path, const QString& why)
{
    return why.isEmpty() ? message : message + u' ' + CannotWriteFileMessage(path, why);
}

} // namespace

QString PostScriptOpenFailure(const QString& path, const QString& why)
{
    return PostScriptFailure(QStringLiteral("PostScript file open error!"), path, why);
}

int SavePostScript(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user)
{
    const QString& path = name.path;
    const int count = range.Count();
    if (count < 1)
        return 1;
    if (!MayWriteSingleFile(path, user))
        return 4;
    TOutputFile file(name);
    FILE* stream = file.Open() ? OpenCrLfStream(file) : nullptr;
    if (stream == nullptr) {
        file.Cancel();
        user.Tell(PostScriptOpenFailure(path, file.Failure()));
        return 2;
    }
    bool ok = WritePostScriptProlog(stream, options.title);
    for (int n = 0; n < count && ok; ++n) {
        const int i = range.At(n);
        if (ROrvanePage* page = CompletePage(pages, i))
            page->PSDraw(0, stream, i + 1);
        ok = std::ferror(stream) == 0;
        user.Progress(range.Percent(i));
    }
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || !file.Commit()) {
        file.Cancel();
        user.Tell(PostScriptFailure(QStringLiteral("PostScript file write error!"), path, file.Failure()));
        return 3;
    }
    return 0;
}

} // namespace korva
