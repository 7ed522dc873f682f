/*
 * Tests Registry, whose keys and values are kept in one INI file under the folder ScopedConfigHome
 * gives. Tests write through a writable Registry in an inner scope, then read through a fresh
 * read-only one, so values must reach the file. Keys open whole or one level at a time. A read
 * yields an empty optional when the value is missing or not of the asked type, and a write returns
 * false when refused.
 */
#include "platform/Registry.h"

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace korva {
namespace {

// The same backslashed text is what CurrentPath reports after the key is opened level by level.
const QString kKey = QStringLiteral("Software\\Tamir\\Korva");

class RegistryTest : public ::testing::Test {
protected:
    // The fixture makes this anew for each test, and the registry file path is checked to lie
    // under it.
    ScopedConfigHome config_;
};

TEST_F(RegistryTest, MissingKeyDoesNotOpen)
{
    EXPECT_EQ(Registry::FilePath(), config_.Path() + "/Tamir/Korva.ini");
    // A read-only Registry never creates a key, and with no key open its reads are empty and its
    // writes fail.
    Registry readOnly(true);
    EXPECT_FALSE(readOnly.OpenKey(kKey, false));
    EXPECT_FALSE(readOnly.OpenKey(kKey, true)); // read-only never creates
    EXPECT_FALSE(readOnly.ReadInteger("ThreadCount").has_value());
    EXPECT_FALSE(readOnly.WriteInteger("ThreadCount", 4));
    // A writable Registry also fails to open without the create flag, and neither Registry leaves
    // a file.
    Registry writable(false);
    EXPECT_FALSE(writable.OpenKey(kKey, false));
    EXPECT_FALSE(QFile::exists(Registry::FilePath()));
}

TEST_F(RegistryTest, ValuesSurviveAndAreReadLevelByLevel)
{
    {
        Registry reg(false);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        // Full-width text, INI special characters, an empty string, int's maximum, a negative
        // number and a very small double must all read back equal.
        EXPECT_TRUE(reg.WriteBool("#002 Italic", true));
        EXPECT_TRUE(reg.WriteInteger("#002 Weight", 700));
        EXPECT_TRUE(reg.WriteString("#002 FaceName", u"ＭＳ Ｐゴシック"_qs));
        EXPECT_TRUE(reg.WriteString("#002 PSFont", "MS-PGothic"));
        EXPECT_TRUE(reg.WriteString("odd text", "@a, \"b\" ;c=d"));
        EXPECT_TRUE(reg.WriteString("empty", ""));
        EXPECT_TRUE(reg.WriteInteger("MaxValueCount", std::numeric_limits<int>::max()));
        EXPECT_TRUE(reg.WriteInteger("#003 Color", -16777201));
        EXPECT_TRUE(reg.WriteFloat("startup ratio", 0.1));
        EXPECT_TRUE(reg.WriteFloat("tiny", 1e-300));
        EXPECT_TRUE(reg.WriteBool("fit window", false));
    }
    ASSERT_TRUE(QFile::exists(Registry::FilePath()));

    Registry reg(true);
    // Each call descends one level from the key opened so far.
    ASSERT_TRUE(reg.OpenKey("Software", false));
    ASSERT_TRUE(reg.OpenKey("Tamir", false));
    ASSERT_TRUE(reg.OpenKey("Korva", false));
    EXPECT_EQ(reg.CurrentPath(), kKey);
    EXPECT_EQ(reg.ReadBool("#002 Italic"), true);
    EXPECT_EQ(reg.ReadInteger("#002 Weight"), 700);
    EXPECT_EQ(reg.ReadString("#002 FaceName"), u"ＭＳ Ｐゴシック"_qs);
    EXPECT_EQ(reg.ReadString("#002 PSFont"), "MS-PGothic");
    EXPECT_EQ(reg.ReadString("odd text"), "@a, \"b\" ;c=d");
    EXPECT_EQ(reg.ReadString("empty"), "");
    EXPECT_EQ(reg.ReadInteger("MaxValueCount"), std::numeric_limits<int>::max());
    EXPECT_EQ(reg.ReadInteger("#003 Color"), -16777201);
    EXPECT_EQ(reg.ReadFloat("startup ratio"), 0.1);
    EXPECT_EQ(reg.ReadFloat("tiny"), 1e-300);
    EXPECT_EQ(reg.ReadBool("fit window"), false);
    EXPECT_TRUE(reg.ValueExists("fit window"));
    EXPECT_FALSE(reg.ValueExists("ThreadCount"));

    // Names of other keys and levels are not values of this one.
    Registry parent(true);
    // A leading backslash is dropped. The parent sees none of its child's values, and a failed
    // open keeps the current path.
    ASSERT_TRUE(parent.OpenKey("\\Software\\Tamir", false));
    EXPECT_FALSE(parent.ReadInteger("MaxValueCount").has_value());
    EXPECT_FALSE(parent.OpenKey("Other", false));
    EXPECT_EQ(parent.CurrentPath(), "Software\\Tamir");
}

TEST_F(RegistryTest, ReadsFailWhenMissingOrOfAnotherKind)
{
    {
        Registry reg(false);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        ASSERT_TRUE(reg.WriteString("text", "abc"));
        ASSERT_TRUE(reg.WriteString("number and text", "12abc"));
        ASSERT_TRUE(reg.WriteString("too big", "3000000000"));
        ASSERT_TRUE(reg.WriteString("words", "true"));
        ASSERT_TRUE(reg.WriteString("blank", ""));
        ASSERT_TRUE(reg.WriteString("fraction", "2.5"));
    }
    Registry reg(true);
    ASSERT_TRUE(reg.OpenKey(kKey, false));
    // Integer reads reject trailing text, numbers beyond int such as 3000000000, blanks and
    // fractions, while float reads accept the last two kinds; "true" reads as a bool.
    for (const char* name : {"missing", "text", "number and text", "too big", "blank", "fraction"})
        EXPECT_FALSE(reg.ReadInteger(name).has_value()) << name;
    for (const char* name : {"missing", "text", "number and text", "blank"}) {
        EXPECT_FALSE(reg.ReadFloat(name).has_value()) << name;
        EXPECT_FALSE(reg.ReadBool(name).has_value()) << name;
    }
    EXPECT_FALSE(reg.ReadString("missing").has_value());
    EXPECT_FALSE(reg.ReadString("a/b").has_value());
    EXPECT_EQ(reg.ReadBool("words"), true);
    EXPECT_EQ(reg.ReadFloat("too big"), 3e9);
    EXPECT_EQ(reg.ReadFloat("fraction"), 2.5);
}

TEST_F(RegistryTest, WritesReportFailure)
{
    Registry reg(false);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    // NaN, infinity, a backslash in the name and an empty name are all refused.
    EXPECT_FALSE(reg.WriteFloat("ratio", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(reg.WriteFloat("ratio", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(reg.WriteString("a\\b", "x"));
    EXPECT_FALSE(reg.WriteString("", "x"));

    // The place of the file is taken by a folder: nothing can be written.
    ASSERT_TRUE(QDir().mkpath(Registry::FilePath()));
    Registry blocked(false);
    EXPECT_FALSE(blocked.OpenKey(kKey, true) && blocked.WriteInteger("ThreadCount", 4));
}

} // namespace
} // namespace korva
