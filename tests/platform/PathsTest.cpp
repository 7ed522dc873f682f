/*
 * Checks the path helpers against tables of inputs: rooted names, folder parts, joining a relative
 * name to a folder, and naming a data file relative to a document. Relative results are fed back
 * through CombinePath and ExtractFilePath, so the helpers must agree. The folder test compares
 * with Qt's own locations, and the shell test expects every listed name to be refused.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korva {
namespace {

// A slash, a backslash or a letter with a colon roots a name, so "d:a.txt" counts as rooted and
// "1:a" does not.
TEST(Paths, Rooted)
{
    const struct {
        const char* path;
        bool rooted;
    } cases[] = {
        {"/home/a.txt", true},
        {"\\data\\a.txt", true},
        {"C:\\data\\a.txt", true},
        {"d:a.txt", true},
        {"a.txt", false},
        {"./a.txt", false},
        {"..\\a.txt", false},
        {"", false},
        {"1:a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRootedPath(c.path), c.rooted) << c.path;
}

// The folder part keeps its trailing separator, a drive-only name keeps just the drive, and a bare
// name gives an empty string.
TEST(Paths, ExtractFilePath)
{
    EXPECT_EQ(ExtractFilePath("/home/u/doc.Korva"), "/home/u/");
    EXPECT_EQ(ExtractFilePath("C:\\u\\doc.Korva"), "C:\\u\\");
    EXPECT_EQ(ExtractFilePath("C:doc.Korva"), "C:");
    EXPECT_EQ(ExtractFilePath("doc.Korva"), "");
}

// Separators become forward slashes and dots are resolved. Going above "/" stops there, while
// going above a relative folder keeps the "../" ("docs/" plus "../../" gives "../data.txt"). A
// rooted second name replaces the folder.
TEST(Paths, Combine)
{
    const struct {
        const char* folder;
        const char* relative;
        const char* combined;
    } cases[] = {
        {"/home/u/docs/", "./data.txt", "/home/u/docs/data.txt"},
        {"/home/u/docs", "data.txt", "/home/u/docs/data.txt"},
        {"/home/u/docs/", "..\\in\\data.txt", "/home/u/in/data.txt"},
        {"/home/u/docs/", ".\\sub\\.\\x\\..\\data.txt", "/home/u/docs/sub/data.txt"},
        {"/home/", "../../../data.txt", "/data.txt"},
        {"C:\\work\\", "..\\data.txt", "C:/data.txt"},
        {"/home/u/", "/tmp/data.txt", "/tmp/data.txt"},
        {"/home/u/", "D:\\data.txt", "D:/data.txt"},
        {"docs/", "../../data.txt", "../data.txt"},
        {"", "a/./b.txt", "a/b.txt"},
        {"/home/u/", "", "/home/u/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombinePath(c.folder, c.relative), c.combined) << c.folder << " + " << c.relative;
}

// Succeeds only for two rooted names on the same drive, with letters compared without case, and
// gives a "./" or "../" name with forward slashes.
TEST(Paths, RelativeToTheDocument)
{
    const struct {
        const char* document;
        const char* data;
        const char* relative; // null: none
    } cases[] = {
        {"/home/u/docs/a.Korva", "/home/u/docs/data.txt", "./data.txt"},
        {"/home/u/docs/a.Korva", "/home/u/docs/in/data.txt", "./in/data.txt"},
        {"/home/u/docs/a.Korva", "/home/u/in/data.txt", "../in/data.txt"},
        {"/home/u/docs/a.Korva", "/tmp/data.txt", "../../../tmp/data.txt"},
        {"/home/u/docs/a.Korva", "/home/u/docs", "../docs"},
        {"C:\\w\\a.Korva", "c:\\w\\x\\d.txt", "./x/d.txt"},
        {"C:\\w\\a.Korva", "D:\\w\\d.txt", nullptr},
        {"/home/u/a.Korva", "C:\\w\\d.txt", nullptr},
        {"/home/u/a.Korva", "d.txt", nullptr},
        {"", "/home/u/d.txt", nullptr},
        {"/home/u/a.Korva", "", nullptr},
    };
    for (const auto& c : cases) {
        // The marker shows that a failing call leaves the output alone.
        QString relative = "unchanged";
        EXPECT_EQ(RelativePathFrom(c.document, c.data, relative), c.relative != nullptr)
            << c.document << " -> " << c.data;
        EXPECT_EQ(relative, c.relative ? c.relative : "unchanged") << c.document << " -> " << c.data;
        // What is stored finds the data file again from the document's folder.
        if (c.relative && c.data[0] == '/') {
            // Only Unix-rooted cases round-trip, since a drive name comes back with forward
            // slashes.
            EXPECT_EQ(CombinePath(ExtractFilePath(c.document), relative), c.data);
        }
    }
}

// With no documents location the user folder is empty rather than a bare "/Korva/".
TEST(Paths, Folders)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(UserFolder(), documents.isEmpty() ? QString() : documents + "/Korva/");
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST(Paths, ShellOpenRefusesWhatItCannotOpen)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ShellOpenFile(dir.filePath("Korva_Manual.PDF")));
    EXPECT_FALSE(ShellOpenFile(dir.path()));
    EXPECT_FALSE(ShellOpenFile(""));
    EXPECT_FALSE(ShellOpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(ShellOpenUrl("javascript:alert(1)"));
    EXPECT_FALSE(ShellOpenUrl("not an address"));
    EXPECT_FALSE(ShellOpenUrl("http://"));
}

} // namespace
} // namespace korva
