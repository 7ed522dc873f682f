#pragma once
// The print dialog's host with its pages, and a printer writing PDF files.
#include "pages/PagesTestSupport.h"
#include "support/FakeKorvaHost.h"
#include "support/ScriptedUiServices.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace korva::test {

// Five A4 landscape pages, the last still being built, on a host whose active page is the
// second, and a PDF printer writing into a folder of its own.
class PrintDialogRig {
public:
    void Prepare()
    {
        for (int i = 0; i < 5; ++i) {
            ROrvanePage* page = plsizeEx(297, 210, "mm");
            // The last page is still being built.
            if (i < 4)
                plexitEx(page);
            host.pages.push_back(page);
        }
        host.activePage = 1;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("job.pdf"));
    }

    // A complete page whose drawing is a frame along its four edges.
    ROrvanePage* FramedPage()
    {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        plotEx(page, 0, 0, 3);
        for (auto [x, y] : {std::pair {297.0, 0.0}, {297.0, 210.0}, {0.0, 210.0}, {0.0, 0.0}})
            plotEx(page, x, y, 2);
        plexitEx(page);
        return page;
    }

    int PdfPages()
    {
        const QString gs = QStandardPaths::findExecutable("gs");
        if (gs.isEmpty())
            return -1;
        QProcess process;
        process.start(gs,
            {"-q", "-dNODISPLAY", "-dNOSAFER", "-c",
                "(" + dir.filePath("job.pdf") + ") (r) file runpdfbegin pdfpagecount = quit"});
        process.waitForFinished(30000);
        return process.readAllStandardOutput().trimmed().toInt();
    }

    test::TestHost pages;
    ScriptedUiServices ui;
    FakeKorvaHost host;
    QTemporaryDir dir;
    QPrinter printer {QPrinter::HighResolution};
};

} // namespace korva::test
