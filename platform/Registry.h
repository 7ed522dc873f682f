#pragma once
// The preferences store: registry-style keys and named values in an INI file at
// $XDG_CONFIG_HOME/Tamir/Korva.ini. Key paths are written with back-slashes as on Windows
// ("Software\Tamir\Korva"). Typed reads give no value when the value is missing or does not
// convert to the type asked for; writes report whether the file was written.
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace korva {

class Registry {
public:
    // A read-only registry refuses every write.
    explicit Registry(bool readOnly = true);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The file that holds the values.
    static QString FilePath();

    // Opens key, relative to the key open now (from the root when key begins with a
    // back-slash or when no key is open). An existing key always opens; a missing one only
    // when canCreate is set and the registry is writable (it then comes into being with its
    // first value). Levels are separated by back-slashes or slashes.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    // The open key, levels separated by back-slashes; empty at the root.
    QString CurrentPath() const;
    bool KeyExists(const QString& key) const;
    bool ValueExists(const QString& name) const;

    std::optional<QString> ReadString(const QString& name) const;
    std::optional<int> ReadInteger(const QString& name) const;
    // Integers (any but 0 is true) and the words true and false.
    std::optional<bool> ReadBool(const QString& name) const;
    std::optional<double> ReadFloat(const QString& name) const;

    bool WriteString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool WriteBool(const QString& name, bool value); // stored as 1 or 0
    bool WriteFloat(const QString& name, double value); // finite values only

private:
    std::optional<QString> RawValue(const QString& name) const;
    bool WriteRaw(const QString& name, const QString& text);
    QString SettingsKey(const QString& name) const;

    bool readOnly_;
    bool keyOpen_ = false;
    QString path_; // levels separated by '/', as QSettings groups
    std::unique_ptr<QSettings> settings_;
};

} // namespace korva
