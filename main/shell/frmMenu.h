#pragma once

// The tray icon's menu. Its entries only say what was chosen; the window acts.

#include <QMenu>

class QAction;

class frmMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr char MonitorCaption[] = "Monitor Video URL's in Clipboard";
    static constexpr char LimitSpeedCaption[] = "Limit speed";

    explicit frmMenu(QWidget* parent = nullptr);

    QAction* mnuTarvik() const { return m_tarvik; }
    QAction* mnuDownload() const { return m_download; }
    QAction* mnuMonitor() const { return m_monitor; }
    QAction* mnuLimitSpeed() const { return m_limitSpeed; }
    QAction* mnuExit() const { return m_exit; }

signals:
    void showWindowChosen();
    // The start/stop entry was chosen.
    void downloadChosen();
    // The monitoring entry was chosen; bState is the opposite of the mark it had.
    void monitorChosen(bool bState);
    // The speed limit entry was chosen; on is the opposite of the mark it had.
    void limitSpeedChosen(bool on);
    void exitChosen();

private:
    QAction* m_tarvik;
    QAction* m_download;
    QAction* m_monitor;
    QAction* m_limitSpeed;
    QAction* m_exit;
};
