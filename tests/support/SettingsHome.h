#pragma once

// A settings store of a test's own: QSettings' user files in a temporary folder, and the
// program's settings file written as a person would write it.

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

class SettingsHome {
public:
    SettingsHome()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // The program's settings file.
    QString file() const { return m_dir.filePath(QStringLiteral("Quillon Tarvik/Settings.conf")); }

    // Empties the settings file and stores value under name; nullptr stores nothing.
    void storeOnly(const QString& name, const char* value) const
    {
        QSettings raw(file(), QSettings::IniFormat);
        raw.clear();
        if (value)
            raw.setValue(name, QString::fromUtf8(value));
    }
    void store(const QString& name, const QString& value) const
    {
        QSettings(file(), QSettings::IniFormat).setValue(name, value);
    }
    QString stored(const QString& name) const
    {
        return QSettings(file(), QSettings::IniFormat).value(name).toString();
    }
    void clear() const { QSettings(file(), QSettings::IniFormat).clear(); }

private:
    QTemporaryDir m_dir;
};
