/*
 * Stores settings as text values in an INI file under the generic config location, through
 * QSettings, addressed like registry keys. Key levels may be separated by '\' or '/', and are
 * joined with '/' for QSettings. OpenKey resolves a key against the open key unless it starts with
 * '\', checks that the key exists or may be created, and keeps a QSettings object and the path.
 * Reads and writes then address names under that path. Typed reads parse the stored text, and
 * typed writes format it. readOnly_ forbids creating keys and writing.
 */
#include "platform/Registry.h"

#include "platform/NumberText.h"

#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

namespace korva {

namespace {

QStringList KeyLevels(const QString& key)
{
    // Empty levels are dropped, so "\\A\\\\B\\" gives ["A", "B"].
    QString k = key;
    k.replace(u'\\', u'/');
    return k.split(u'/', Qt::SkipEmptyParts);
}

// A name with a separator would reach into a subgroup, so such names are refused.
bool ValidValueName(const QString& name) { return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\'); }

} // namespace

Registry::Registry(bool readOnly)
    : readOnly_(readOnly)
{
}

Registry::~Registry() = default;

QString Registry::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tamir/Korva.ini");
}

bool Registry::KeyExists(const QString& key) const
{
    // A fresh QSettings is opened for each check, independent of the one an open key holds.
    QSettings settings(FilePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    QString path = key.startsWith(u'\\') || !keyOpen_ ? QString() : path_;
    for (const QString& level : KeyLevels(key))
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + level;
    // The root always counts as existing.
    if (path.isEmpty())
        return true;
    settings.beginGroup(path);
    // A group counts as existing only when it holds at least one value or subgroup.
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

bool Registry::OpenKey(const QString& key, bool canCreate)
{
    QString path = key.startsWith(u'\\') || !keyOpen_ ? QString() : path_;
    for (const QString& level : KeyLevels(key))
        path += (path.isEmpty() ? QString() : QStringLiteral("/")) + level;
    // The leading '\' makes KeyExists treat the path as absolute, so path_ is not added a second
    // time.
    const QString absolute = QStringLiteral("\\") + path;
    // A missing key opens only when canCreate is set and the registry is writable. Nothing is
    // written here.
    if (!KeyExists(absolute) && (!canCreate || readOnly_))
        return false;
    auto settings = std::make_unique<QSettings>(FilePath(), QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return false;
    // On any earlier return the previously open key, its settings and its path stay as they were.
    settings_ = std::move(settings);
    path_ = path;
    keyOpen_ = true;
    return true;
}

void Registry::CloseKey()
{
    settings_.reset();
    path_.clear();
    keyOpen_ = false;
}

QString Registry::CurrentPath() const
{
    QString p = path_;
    return p.replace(u'/', u'\\');
}

QString Registry::SettingsKey(const QString& name) const { return path_.isEmpty() ? name : path_ + u'/' + name; }

std::optional<QString> Registry::RawValue(const QString& name) const
{
    if (!settings_ || !ValidValueName(name))
        return std::nullopt;
    const QVariant value = settings_->value(SettingsKey(name));
    // QSettings returns an invalid QVariant for a name that is not there.
    if (!value.isValid())
        return std::nullopt;
    // An unquoted comma in a hand-edited file makes QSettings read a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

bool Registry::ValueExists(const QString& name) const
{
    return settings_ && ValidValueName(name) && settings_->contains(SettingsKey(name));
}

std::optional<QString> Registry::ReadString(const QString& name) const { return RawValue(name); }

std::optional<int> Registry::ReadInteger(const QString& name) const
{
    const std::optional<QString> text = RawValue(name);
    int value = 0;
    if (!text || !TryStrToInt(*text, value))
        return std::nullopt;
    return value;
}

std::optional<bool> Registry::ReadBool(const QString& name) const
{
    const std::optional<QString> text = RawValue(name);
    if (!text)
        return std::nullopt;
    int value = 0;
    // Integer text is tried first, so "2" reads as true and "0" as false; then the trimmed words
    // true and false, in any case.
    if (TryStrToInt(*text, value))
        return value != 0;
    const QString word = text->trimmed();
    if (word.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<double> Registry::ReadFloat(const QString& name) const
{
    const std::optional<QString> text = RawValue(name);
    double value = 0;
    if (!text || !TryStrToFloat(*text, value))
        return std::nullopt;
    return value;
}

bool Registry::WriteRaw(const QString& name, const QString& text)
{
    if (readOnly_ || !settings_ || !ValidValueName(name) || !settings_->isWritable())
        return false;
    settings_->setValue(SettingsKey(name), text);
    // Syncing after each write makes status() report a failure to write the file.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool Registry::WriteString(const QString& name, const QString& value) { return WriteRaw(name, value); }

bool Registry::WriteInteger(const QString& name, int value) { return WriteRaw(name, QString::number(value)); }

bool Registry::WriteBool(const QString& name, bool value)
{
    // Written as "1" or "0", which ReadBool reads back through its integer branch.
    return WriteRaw(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Registry::WriteFloat(const QString& name, double value)
{
    // NaN and infinities are refused. FloatingPointShortest writes the fewest digits that read
    // back as the same double.
    if (!std::isfinite(value))
        return false;
    return WriteRaw(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

} // namespace korva
