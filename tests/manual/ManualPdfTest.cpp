// The manual is built as an A4 PDF with a bookmark outline of its chapters and sections, and
// Help > "User's Manual" hands the one beside the program to the desktop.
#include "manual/ManualSource.h"

#include "app/HelpCommands.h"
#include "app/ui/TKorvaMain.h"
#include "platform/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/UrlRecorder.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korva;

namespace {

QByteArray PdfText(const QString& text)
{
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return bytes + '>';
}

int CountMatches(const QByteArray& data, const char* pattern)
{
    int count = 0;
    QRegularExpressionMatchIterator it = QRegularExpression(QString::fromLatin1(pattern)).globalMatch(QString::fromLatin1(data));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

TEST(ManualPdf, BuiltWithPagesAndAnOutlineOfEveryChapter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("Korva_Manual.PDF");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KORVA_MANUAL_TOOL), QStringList {pdf} + ManualChapters());
    // Slow under the sanitizers on a busy machine.
    ASSERT_TRUE(tool.waitForFinished(400000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    const int pages = CountMatches(bytes, "/Type\\s*/Page(?![s\\w])");
    EXPECT_GT(pages, 10);
    // A4: 595 x 842 points.
    EXPECT_GT(CountMatches(bytes, "/MediaBox\\s*\\[\\s*0\\s+0\\s+595(\\.\\d+)?\\s+842(\\.\\d+)?\\s*\\]"), 0);
    EXPECT_EQ(tool.readAllStandardOutput().trimmed(), QByteArray::number(pages) + " pages");

    // The outline: the catalog names it, and every chapter and section heading is in it.
    EXPECT_EQ(CountMatches(bytes, "/Type /Outlines"), 1);
    EXPECT_EQ(CountMatches(bytes, "/Outlines \\d+ 0 R"), 1);
    const QRegularExpression heading(QStringLiteral("^(#{1,2}) (.+?)\\s*$"));
    int headings = 0;
    bool inFence = false;
    for (const QString& line : ManualLines()) {
        if (line.startsWith(QStringLiteral("```")))
            inFence = !inFence;
        const QRegularExpressionMatch m = heading.match(line);
        if (inFence || !m.hasMatch())
            continue;
        ++headings;
        EXPECT_TRUE(bytes.contains("/Title " + PdfText(m.captured(2)))) << m.captured(2).toStdString();
    }
    EXPECT_GE(headings, 6);
    EXPECT_EQ(CountMatches(bytes, "/Title <FEFF"), headings);
}

// The PDF's text as a viewer's search and copy find it, laid out as on the page.
QStringList PdfTextLines(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
}

QString Simplified(const QString& line) { return line.simplified(); }

// The lines of the chapters' code blocks, as the Markdown reader that builds the PDF finds them.
QStringList CodeLines()
{
    QStringList lines;
    for (const QString& chapter : ManualChapters()) {
        QFile file(chapter);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QTextDocument doc;
        doc.setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QString text = Simplified(block.text());
            if ((format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage))
                && !text.isEmpty())
                lines.append(text);
        }
    }
    return lines;
}

int Indentation(const QString& line)
{
    int n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

TEST(ManualPdf, WordsAreSearchableAndCommandLinesReadAsOne)
{
    // The manual built beside the program, as Help > "User's Manual" opens it.
    const QStringList lines = PdfTextLines(ProgramFolder() + "Korva_Manual.PDF");
    ASSERT_GT(lines.size(), 100) << "pdftotext gave no text";
    const QString text = lines.join(u'\n');

    // Letters drawn as one ligature glyph come out as that glyph, and a search for the word
    // misses them: every word is there as often as the chapters write it.
    const auto ligatures = std::count_if(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06; });
    EXPECT_EQ(ligatures, 0);
    const QString chapters = ManualLines().join(u'\n');
    for (const char* word : {"file", "different", "fixed", "offset", "first", "fit"}) {
        const QString w = QString::fromLatin1(word);
        EXPECT_GE(text.count(w, Qt::CaseInsensitive), chapters.count(w, Qt::CaseInsensitive)) << word;
        EXPECT_GT(chapters.count(w, Qt::CaseInsensitive), 0) << word;
    }

    // Every line of the manual's code blocks (commands, scripts, data) stays on one line of the
    // page, or goes on with a line indented past its start: a long command reads as one.
    int commands = 0;
    for (const QString& command : CodeLines()) {
        commands
            += command.startsWith(QStringLiteral("korva")) || command.startsWith(QStringLiteral("$ korva")) ? 1 : 0;
        bool whole = false;
        for (qsizetype i = 0; i < lines.size() && !whole; ++i) {
            const QString here = Simplified(lines[i]);
            if (here.contains(command)) {
                whole = true;
            } else if (i + 1 < lines.size() && command.startsWith(here) && !here.isEmpty()) {
                const QString rest = Simplified(lines[i + 1]);
                const bool joined = here + u' ' + rest == command || here + rest == command;
                whole = joined && Indentation(lines[i + 1]) > Indentation(lines[i]);
            }
        }
        EXPECT_TRUE(whole) << "code line broken on the page: " << command.toStdString();
    }
    EXPECT_GE(commands, 5);
}

TEST(ManualPdf, HelpUsersManualOpensTheManualBesideTheProgram)
{
    // This test program is built beside the program, where the build writes the manual.
    const QString manual = ProgramFolder() + "Korva_Manual.PDF";
    ASSERT_EQ(UsersManualPath(), manual);
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << manual.toStdString();
    ASSERT_TRUE(file.read(5) == "%PDF-");

    QTemporaryDir home;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", home.path().toLocal8Bit()};
    ScriptedUiServices ui;
    UrlRecorder shell({QStringLiteral("file")});
    TKorvaMain main;
    main.FormShow(QSize(1280, 800));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QMenuBar* bar = main.menuBar();

    // Through the menu, as a user opens it: Help, then "User's Manual".
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(main.Help1->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.Help1->isVisible(); }));
    EXPECT_EQ(main.UsersManual1->text(), "User's Manual");
    QTest::mouseClick(main.Help1, Qt::LeftButton, {}, main.Help1->actionGeometry(main.UsersManual1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.urls.isEmpty(); }));
    EXPECT_EQ(shell.urls, QList<QUrl>({QUrl::fromLocalFile(manual)}));
    EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join(u'|').toStdString();

    // And through the command itself, which the same shell receives.
    shell.urls.clear();
    OpenUsersManual();
    EXPECT_EQ(shell.urls, QList<QUrl>({QUrl::fromLocalFile(manual)}));
    EXPECT_TRUE(ui.Texts().isEmpty());
}

} // namespace
