/*
 * Reads, writes and deletes settings that are named by registry-style paths, with QSettings as the
 * store. Every operation has openKey turn the path into an organization, an application and a
 * group, and works on a QSettings object of its own, so the calls share no open state. Changes are
 * synced before a method returns, so that its result tells whether they were really stored.
 */
#include "settings/CRegister.h"

#include <QFile>
#include <QStringList>

namespace {
// Qt's own spelling of a registry key's unnamed value.
const QString DefaultValueName = QStringLiteral("Default");
} // namespace

// Takes off at most one backslash at each end. A second one stays and leaves an empty part, which
// openKey refuses.
QString CRegister::TrimSlashes(const QString& path)
{
    QString trimmed = path;
    if (trimmed.startsWith(QLatin1Char('\\')))
        trimmed.remove(0, 1);
    if (trimmed.endsWith(QLatin1Char('\\')))
        trimmed.chop(1);
    return trimmed;
}

QString CRegister::valueName(const QString& sKey)
{
    return sKey == QLatin1String("*") ? DefaultValueName : sKey;
}

// Splits the path by position: "Software\Org\App\A\B" opens organization Org and application App
// at group A/B. Gives null when the path names no key, which callers must check.
std::unique_ptr<QSettings> CRegister::openKey(RootKey regHKEY, const QString& keyPath)
{
    QStringList parts = keyPath.split(QLatin1Char('\\'));
    // A registry key name is never empty, so "a\\b" or a leading "\" name no key.
    for (const QString& part : parts) {
        if (part.isEmpty())
            return nullptr;
    }
    // The leading "Software" is optional and matched in any case; alone it names no organization
    // and is refused below.
    if (parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        return nullptr;

    const QString organization = parts.takeFirst();
    const QString application = parts.isEmpty() ? QString() : parts.takeFirst();
    // Every root other than LocalMachine is treated as the user's own.
    const auto scope = regHKEY == RootKey::LocalMachine ? QSettings::SystemScope : QSettings::UserScope;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, scope, organization, application);
    // A registry key answers for itself only, never from another key.
    settings->setFallbacksEnabled(false);
    // QSettings separates nested groups with "/", not with a backslash.
    if (!parts.isEmpty())
        settings->beginGroup(parts.join(QLatin1Char('/')));
    return settings;
}

QString CRegister::REGFileName(RootKey regHKEY, const QString& sSection)
{
    const std::unique_ptr<QSettings> settings = openKey(regHKEY, TrimSlashes(sSection));
    return settings ? settings->fileName() : QString();
}

QString CRegister::REGGetSetting(
    RootKey regHKEY, const QString& sSection, const QString& sKey, const QString& sDefault) const
{
    const auto settings = openKey(regHKEY, TrimSlashes(sSection));
    if (!settings || settings->status() != QSettings::NoError)
        return sDefault;
    // An invalid value means that nothing is stored; a stored empty text is valid and is returned
    // in place of the default.
    const QVariant value = settings->value(valueName(sKey));
    if (!value.isValid())
        return sDefault;
    // A text with commas that was written into the file by hand reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    if (!value.canConvert<QString>())
        return sDefault;
    return value.toString();
}

bool CRegister::REGSaveSetting(
    RootKey regHKEY, const QString& sSection, const QString& sKey, const QString& sValue)
{
    const auto settings = openKey(regHKEY, TrimSlashes(sSection));
    if (!settings || !settings->isWritable())
        return false;
    settings->setValue(valueName(sKey), sValue);
    // setValue alone changes only memory, so the status says nothing about the write until after
    // the sync.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

// Deletes one value, or with an empty sKey the whole key. What does not exist gives false, not
// success.
bool CRegister::REGDeleteSetting(RootKey regHKEY, const QString& sSection, const QString& sKey)
{
    if (!sKey.isEmpty()) {
        const auto settings = openKey(regHKEY, TrimSlashes(sSection));
        if (!settings || !settings->isWritable() || !settings->contains(valueName(sKey)))
            return false;
        settings->remove(valueName(sKey));
        settings->sync();
        return settings->status() == QSettings::NoError;
    }

    // The key itself: the whole file when the path names an application, else its group.
    const auto settings = openKey(regHKEY, sSection);
    if (!settings || !settings->isWritable())
        return false;
    const QString group = settings->group();
    if (group.isEmpty()) {
        const QString fileName = settings->fileName();
        if (!QFile::exists(fileName))
            return false;
        // Cleared and synced before the file is removed, so the object has no pending change left
        // to write when it is destroyed.
        settings->clear();
        settings->sync();
        return settings->status() == QSettings::NoError && QFile::remove(fileName);
    }
    // A group is removed from its parent, so this steps up one level: for "A/B" it opens A and
    // removes B. For a plain "A" there is no slash, and the removal happens at the top level.
    settings->endGroup();
    const qsizetype slash = group.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        settings->beginGroup(group.left(slash));
    if (!settings->childGroups().contains(group.mid(slash + 1)))
        return false;
    settings->remove(group.mid(slash + 1));
    settings->sync();
    return settings->status() == QSettings::NoError;
}
