#pragma once

// The settings store, reached as registry keys: a root, a key path below it
// ("Software\Quillon Tarvik\Settings") and a value name. On top of QSettings,
// "Software\<organisation>\<application>" is the settings file of that
// organisation and application (on Linux ~/.config/<organisation>/<application>.conf,
// on Windows that very registry key), and deeper keys are groups inside it.

#include <QSettings>
#include <QString>
#include <memory>

class CRegister {
public:
    enum class RootKey { CurrentUser, LocalMachine };

    // The value sKey of key sSection ("*" names the key's default value), or sDefault
    // when it cannot be read.
    QString REGGetSetting(
        RootKey regHKEY, const QString& sSection, const QString& sKey, const QString& sDefault) const;
    // Stores sValue, creating the key; true when it was written.
    bool REGSaveSetting(RootKey regHKEY, const QString& sSection, const QString& sKey, const QString& sValue);
    // Deletes the value sKey, or with an empty sKey the key sSection itself; true on success.
    bool REGDeleteSetting(RootKey regHKEY, const QString& sSection, const QString& sKey);
    // The file that holds the key sSection, as the store finds it now (XDG_CONFIG_HOME
    // followed); empty when the path names no key.
    static QString REGFileName(RootKey regHKEY, const QString& sSection);

private:
    static QString TrimSlashes(const QString& path);
    // The settings file and group that hold a key; null when the path names no key
    // that the store can hold (an empty part, or nothing below "Software").
    static std::unique_ptr<QSettings> openKey(RootKey regHKEY, const QString& keyPath);
    static QString valueName(const QString& sKey);
};
