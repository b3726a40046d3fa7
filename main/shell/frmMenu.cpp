/*
 * Builds the menu once, in its constructor, and passes each entry's trigger on as a signal of the
 * menu.
 */
#include "shell/frmMenu.h"

#include "shell/ToggleCaption.h"

#include <QAction>

frmMenu::frmMenu(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("TRAYMENU"));
    // addAction makes the menu the action's parent, so the raw member pointers stay good as long
    // as the menu lives and need no delete.
    m_tarvik = addAction(QStringLiteral("Tarvik"));
    m_tarvik->setObjectName(QStringLiteral("mnuTarvik"));
    addSeparator()->setObjectName(QStringLiteral("mnuSep1"));
    m_download = addAction(QString::fromLatin1(togglecaption::Start));
    m_download->setObjectName(QStringLiteral("mnuDownload"));
    addSeparator()->setObjectName(QStringLiteral("mnuSep2"));
    m_monitor = addAction(QString::fromLatin1(MonitorCaption));
    m_monitor->setObjectName(QStringLiteral("mnuMonitor"));
    m_monitor->setCheckable(true);
    m_limitSpeed = addAction(QString::fromLatin1(LimitSpeedCaption));
    m_limitSpeed->setObjectName(QStringLiteral("mnuLimitSpeed"));
    m_limitSpeed->setCheckable(true);
    addSeparator()->setObjectName(QStringLiteral("mnuSep4"));
    m_exit = addAction(QStringLiteral("Exit Tarvik"));
    m_exit->setObjectName(QStringLiteral("mnuExit"));

    connect(m_tarvik, &QAction::triggered, this, &frmMenu::showWindowChosen);
    connect(m_download, &QAction::triggered, this, &frmMenu::downloadChosen);
    // A checkable entry has already turned its mark over when it reports the choice.
    connect(m_monitor, &QAction::triggered, this, &frmMenu::monitorChosen);
    // triggered follows a click or a trigger() call, not setChecked, so code that sets the mark to
    // match a stored state does not get limitSpeedChosen back.
    connect(m_limitSpeed, &QAction::triggered, this, &frmMenu::limitSpeedChosen);
    connect(m_exit, &QAction::triggered, this, &frmMenu::exitChosen);
}
